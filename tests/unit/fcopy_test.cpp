#include <string>

#include "fcopy.h"
#include "unit_fixture.h"

namespace {

const char SRC[] = "C:\\ZELKA\\DOS.BAT";
const char DST[] = "C:\\AUTOEXEC.BAT";

std::string bytes(size_t n) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i) s[i] = "\r\n\x1a\0\xff" "ab"[i % 7];
    return s;
}

class Fcopy : public InMemoryPc {};

TEST_F(Fcopy, CopiesEverySizeWholeInFullBufferReads) {
    for (size_t size : {0u, 1u, 1000u, 1023u, 1024u, 1025u, 2048u, 2500u, 70001u}) {
        SetUp();
        pc().put(SRC, bytes(size));
        pc().put(DST, "old");
        EXPECT_EQ(static_cast<int32_t>(size), zelka::fcopy(DST, SRC)) << size;
        EXPECT_EQ(bytes(size), file(DST)) << size;
        EXPECT_EQ(size / 1024 + 1, rec().read_sizes.size()) << size;
        for (unsigned n : rec().read_sizes) EXPECT_EQ(1024u, n) << size;
        EXPECT_EQ(0, rec().open_handles) << size;
    }
}

// Each failure, and what it leaves of the destination: a failure before the
// destination is opened keeps the old file; one after it, what was written.
TEST_F(Fcopy, FailuresReportMinusOne) {
    struct {
        const char* label;
        int fault;  // 0: none
        const char* on;
        uint32_t param;
        bool source_exists;
        const char* dest_before;  // nullptr: no such file
        std::string dest_after;   // NO_FILE: no such file
    } const cases[] = {
        {"missing source", 0, "", 0, false, "old", "old"},
        {"missing source, no destination", 0, "", 0, false, nullptr, NO_FILE},
        {"source not opened", mempc::OPEN_READ_FAILS, SRC, 0, true, "old", "old"},
        {"destination not opened", mempc::OPEN_WRITE_FAILS, DST, 0, true, "old", "old"},
        {"destination not created", mempc::OPEN_WRITE_FAILS, DST, 0, true, nullptr, NO_FILE},
        {"no buffer", mempc::ALLOC_FAILS, "", 1, true, "old", "old"},
        {"read fails at once", mempc::READ_FAILS_AT, SRC, 0, true, "old", ""},
        {"read fails after 2048", mempc::READ_FAILS_AT, SRC, 2048, true, "old", bytes(2048)},
        {"size afterwards differs", mempc::SIZE_WRONG, DST, 5, true, "old", bytes(5000)},
        {"write fails at once", mempc::WRITE_FAILS_AFTER, DST, 0, true, "old", ""},
        {"write fails later", mempc::WRITE_FAILS_AFTER, DST, 2048, true, "old", bytes(2048)},
        {"short write", mempc::WRITE_SHORT_AFTER, DST, 1500, true, "old", bytes(1500)},
        {"close fails", mempc::CLOSE_FAILS, DST, 0, true, "old", bytes(5000)},
    };
    for (const auto& c : cases) {
        SetUp();
        if (c.source_exists) pc().put(SRC, bytes(5000));
        if (c.dest_before != nullptr) pc().put(DST, c.dest_before);
        if (c.fault != 0) fault(c.fault, c.on, c.param);
        EXPECT_EQ(-1, zelka::fcopy(DST, SRC)) << c.label;
        EXPECT_EQ(c.dest_after, file(DST)) << c.label;
        EXPECT_EQ(c.source_exists ? bytes(5000) : NO_FILE, file(SRC)) << c.label;
        EXPECT_EQ(0, rec().open_handles) << c.label;
        EXPECT_TRUE(rec().buffers.empty()) << c.label;
        EXPECT_EQ(std::vector<std::string>{}, rec().misuse) << c.label;
    }
}

// The room is asked for the source's size, with the old file's room free:
// a disk one byte too full keeps the old file whole. Both destinations.
TEST_F(Fcopy, ADriveWithoutRoomKeepsTheOldFile) {
    struct {
        long free_room;
        int32_t result;
        std::string dest_after;
    } const cases[] = {
        {4996, -1, "old"},          // 4996 + 3 < 5000
        {4997, 5000, bytes(5000)},  // fits only with the old file's 3 bytes
        {0, -1, "old"},
    };
    for (const char* dest : {DST, "C:\\CONFIG.SYS"}) {
        for (const auto& c : cases) {
            SetUp();
            pc().put(SRC, bytes(5000));
            pc().put(dest, "old");
            pc().room[2] = static_cast<uint32_t>(c.free_room);
            pc().room_unit = 1;
            EXPECT_EQ(c.result, zelka::fcopy(dest, SRC)) << dest << " " << c.free_room;
            EXPECT_EQ(c.dest_after, file(dest)) << dest << " " << c.free_room;
            EXPECT_EQ(0, rec().open_handles) << dest << " " << c.free_room;
            EXPECT_TRUE(rec().buffers.empty()) << dest << " " << c.free_room;
        }
        SetUp();  // a new file has no room of its own
        pc().put(SRC, bytes(10));
        pc().room[2] = 9;
        pc().room_unit = 1;
        EXPECT_EQ(-1, zelka::fcopy(dest, SRC)) << dest;
        EXPECT_EQ(NO_FILE, file(dest)) << dest;
    }
}

TEST_F(Fcopy, MissingSourceCreatesNoDestination) {
    EXPECT_EQ(-1, zelka::fcopy(DST, SRC));
    EXPECT_EQ(NO_FILE, file(DST));
}

TEST_F(Fcopy, FailedReadOfTheSameFileIsNoSize) {
    pc().put(DST, bytes(3000));
    fault(mempc::READ_FAILS_AT, DST, 1024);
    EXPECT_EQ(-1, zelka::fcopy(DST, "c:/autoexec.bat"));
    EXPECT_EQ(bytes(3000), file(DST));
}

TEST_F(Fcopy, SameFileIsLeftAsItIs) {
    pc().put(DST, bytes(3000));
    EXPECT_EQ(3000, zelka::fcopy(DST, "c:/autoexec.bat"));
    EXPECT_EQ(bytes(3000), file(DST));
    EXPECT_EQ(0, rec().open_handles);
}

// One path passed twice (the read again after a copy) is one file without
// asking: read through, never opened for writing, its canonical name or none.
TEST_F(Fcopy, OnePathTwiceIsReadThroughUnasked) {
    pc().put(DST, bytes(3000));
    fault(mempc::SAME_FILE_MISSED, DST);
    EXPECT_EQ(3000, zelka::fcopy(DST, DST));
    EXPECT_EQ(bytes(3000), file(DST));
    EXPECT_EQ(std::vector<std::string>{}, rec().opened_for_writing);
    EXPECT_EQ(0, rec().open_handles);
}

// A source whose canonical name cannot be had cannot be told from the
// destination either: the copy stops before the destination is opened, which
// for one file named twice would empty it.
TEST_F(Fcopy, ASourceWithoutACanonicalNameIsNeverCopied) {
    struct {
        const char* label;
        const char* source;
        const char* missed;  // the file whose canonical name cannot be had
        std::string dest_after;
    } const cases[] = {
        {"one file named twice", "c:/autoexec.bat", DST, bytes(3000)},
        {"two files, the source's name missing", SRC, SRC, "old"},
    };
    for (const auto& c : cases) {
        SetUp();
        if (std::string(c.source) == SRC) {
            pc().put(SRC, bytes(5000));
            pc().put(DST, "old");
        } else {
            pc().put(DST, bytes(3000));
        }
        fault(mempc::SAME_FILE_MISSED, c.missed);
        EXPECT_EQ(-1, zelka::fcopy(DST, c.source)) << c.label;
        EXPECT_EQ(c.dest_after, file(DST)) << c.label;
        EXPECT_EQ(std::vector<std::string>{}, rec().opened_for_writing) << c.label;
        EXPECT_EQ(0, rec().open_handles) << c.label;
    }
}

}  // namespace

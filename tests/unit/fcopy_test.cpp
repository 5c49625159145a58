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

class Fcopy : public FakePc {};

TEST_F(Fcopy, CopiesEverySizeWholeInFullBufferReads) {
    for (size_t size : {0u, 1u, 1000u, 1023u, 1024u, 1025u, 2048u, 2500u, 70001u}) {
        SetUp();
        pc().files[SRC] = bytes(size);
        pc().files[DST] = "old";
        EXPECT_EQ(static_cast<int32_t>(size), zelka::fcopy(DST, SRC)) << size;
        EXPECT_EQ(bytes(size), pc().files[DST]) << size;
        EXPECT_EQ(size / 1024 + 1, pc().read_sizes.size()) << size;
        for (unsigned n : pc().read_sizes) EXPECT_EQ(1024u, n) << size;
        EXPECT_EQ(0, pc().open_handles) << size;
    }
}

TEST_F(Fcopy, FailuresReportMinusOne) {
    struct {
        const char* label;
        void (*fault)(fake::FileFaults&);
        bool source_exists;
        const char* dest_after;  // nullptr: no such file
    } const cases[] = {
        {"missing source", [](fake::FileFaults&) {}, false, "old"},
        {"source not opened", [](fake::FileFaults& f) { f.open_read_fails = true; }, true, "old"},
        {"destination not opened", [](fake::FileFaults& f) { f.open_write_fails = true; }, true, "old"},
        {"no buffer", [](fake::FileFaults& f) { f.alloc_fails = true; }, true, "old"},
        {"read fails at once", [](fake::FileFaults& f) { f.read_fails_after = 0; }, true, nullptr},
        {"read fails after 2048", [](fake::FileFaults& f) { f.read_fails_after = 2048; }, true, nullptr},
        {"size afterwards differs", [](fake::FileFaults& f) { f.size_differs_by = 5; }, true, nullptr},
        {"write fails at once", [](fake::FileFaults& f) { f.write_fails_after = 0; }, true, ""},
        {"write fails later", [](fake::FileFaults& f) { f.write_fails_after = 2048; }, true, nullptr},
        {"short write", [](fake::FileFaults& f) { f.write_short_after = 1500; }, true, nullptr},
        {"close fails", [](fake::FileFaults& f) { f.close_fails = true; }, true, nullptr},
    };
    for (const auto& c : cases) {
        SetUp();
        if (c.source_exists) pc().files[SRC] = bytes(5000);
        pc().files[DST] = "old";
        c.fault(pc().faults);
        EXPECT_EQ(-1, zelka::fcopy(DST, SRC)) << c.label;
        if (c.dest_after != nullptr) EXPECT_EQ(c.dest_after, pc().files[DST]) << c.label;
        EXPECT_EQ(0, pc().open_handles) << c.label;
        EXPECT_EQ(0, pc().buffers_held) << c.label;
    }
}

// The room is asked for the source's size, with the old file's room free:
// a disk one byte too full keeps the old file whole.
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
    for (const auto& c : cases) {
        SetUp();
        pc().files[SRC] = bytes(5000);
        pc().files[DST] = "old";
        pc().faults.free_room = c.free_room;
        EXPECT_EQ(c.result, zelka::fcopy(DST, SRC)) << c.free_room;
        EXPECT_EQ(c.dest_after, pc().files[DST]) << c.free_room;
        EXPECT_EQ(0, pc().open_handles) << c.free_room;
        EXPECT_EQ(0, pc().buffers_held) << c.free_room;
    }
    SetUp();  // a new file has no room of its own
    pc().files[SRC] = bytes(10);
    pc().faults.free_room = 9;
    EXPECT_EQ(-1, zelka::fcopy(DST, SRC));
    EXPECT_EQ(0u, pc().files.count(DST));
}

TEST_F(Fcopy, MissingSourceCreatesNoDestination) {
    EXPECT_EQ(-1, zelka::fcopy(DST, SRC));
    EXPECT_EQ(0u, pc().files.count(DST));
}

TEST_F(Fcopy, FailedReadOfTheSameFileIsNoSize) {
    pc().files[DST] = bytes(3000);
    pc().faults.read_fails_after = 1024;
    EXPECT_EQ(-1, zelka::fcopy(DST, "c:/autoexec.bat"));
    EXPECT_EQ(bytes(3000), pc().files[DST]);
}

TEST_F(Fcopy, SameFileIsLeftAsItIs) {
    pc().files[DST] = bytes(3000);
    EXPECT_EQ(3000, zelka::fcopy(DST, "c:/autoexec.bat"));
    EXPECT_EQ(bytes(3000), pc().files[DST]);
    EXPECT_EQ(0, pc().open_handles);
}

}  // namespace

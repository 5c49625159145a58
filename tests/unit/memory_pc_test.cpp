// The in-memory PC itself: a fresh run forgets everything of the run before.
#include <string>
#include <vector>

#include "unit_fixture.h"

namespace {

class MemoryPc : public InMemoryPc {};

// A handle left open, memory not given back and a key read in one test are
// no state of the next: handles count from 5 again and the old one is unknown.
TEST_F(MemoryPc, ARunStartsWithNothingOfTheRunBefore) {
    pc().put("C:\\A.TXT", "abc");
    pc().keys = {'x'};
    const int left_open = zelka::file_open_read("C:\\A.TXT");
    EXPECT_EQ(5, left_open);
    EXPECT_NE(nullptr, zelka::mem_alloc(16));
    EXPECT_EQ('x', zelka::getch());

    SetUp();
    pc().put("C:\\B.TXT", "de");
    char buf[4];
    EXPECT_EQ(-1, zelka::file_read(left_open, buf, sizeof buf));
    EXPECT_EQ(std::vector<std::string>{"unknown handle 5"}, rec().misuse);
    EXPECT_EQ(5, zelka::file_open_read("C:\\B.TXT"));
    EXPECT_EQ(2, zelka::file_read(5, buf, sizeof buf));
    EXPECT_EQ("de", std::string(buf, 2));
    EXPECT_TRUE(zelka::file_close(5));
    EXPECT_EQ(0, rec().open_handles);
    EXPECT_TRUE(rec().buffers.empty());
    void* block = zelka::mem_alloc(16);
    EXPECT_NE(nullptr, block);  // the block lent before is no longer out
    zelka::mem_free(block);
    EXPECT_EQ(27, zelka::getch());  // no keys
    EXPECT_EQ("(no such file)", file("C:\\A.TXT"));
}

// An open file is sized whole, whatever has been read of it, and read again
// from its start; two names are one file when they resolve to one.
TEST_F(MemoryPc, AnOpenFileIsSizedWholeAndKnownByItsNames) {
    for (size_t read_first : {0u, 2u, 5u}) {
        SetUp();
        pc().put("C:\\A.TXT", "abcde");
        const int h = zelka::file_open_read("C:\\A.TXT");
        char buf[8] = {};
        EXPECT_EQ(static_cast<int32_t>(read_first), zelka::file_read(h, buf, static_cast<uint16_t>(read_first)));
        EXPECT_EQ(5, zelka::file_size(h)) << read_first;
        EXPECT_EQ(5, zelka::file_read(h, buf, sizeof buf)) << read_first;
        EXPECT_EQ("abcde", std::string(buf, 5)) << read_first;
        EXPECT_TRUE(zelka::file_close(h));
        EXPECT_EQ(std::vector<std::string>{}, rec().misuse) << read_first;
    }
    struct {
        const char* name;
        bool same;
    } const names[] = {
        {"C:\\A.TXT", true}, {"c:/sub/../a.txt", true}, {"A.TXT", true},
        {"C:\\B.TXT", false}, {"C:\\MISSING.TXT", false}, {"C:\\SUB", false}, {"NUL", false},
    };
    for (const auto& n : names) {
        SetUp();
        pc().put("C:\\A.TXT", "abcde");
        pc().put("C:\\B.TXT", "abcde");
        pc().put("C:\\SUB", "", mempc::DIR_NODE);
        EXPECT_EQ(n.same, zelka::names_one_file("C:\\A.TXT", n.name)) << n.name;
        EXPECT_EQ(std::vector<std::string>{}, rec().misuse) << n.name;
    }
}

// Only a handle open for reading has a size: any other is misuse.
TEST_F(MemoryPc, AHandleNotOpenForReadingHasNoSize) {
    pc().put("C:\\A.TXT", "abcde");
    const int w = zelka::file_open_write("C:\\W.TXT");
    EXPECT_EQ(-1, zelka::file_size(w));
    EXPECT_TRUE(zelka::file_close(w));
    EXPECT_EQ(-1, zelka::file_size(99));
    EXPECT_EQ((std::vector<std::string>{"destination opened outside a copy: C:\\W.TXT", "unknown handle 5",
                                        "unknown handle 99"}),
              rec().misuse);
}

}  // namespace

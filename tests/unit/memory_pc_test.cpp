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

}  // namespace

#include <stdint.h>

#include <numeric>
#include <string>
#include <vector>

#include "restart.h"
#include "unit_fixture.h"

namespace {

class Restart : public InMemoryPc {};

// The timer takes at most 65,535 ms at a time: a longer wait is made of
// whole pieces of that size and the rest, and nothing is lost or added.
TEST_F(Restart, AWaitIsMadeOfPiecesTheTimerCanTake) {
    struct {
        const char* label;
        int32_t ms;
        std::vector<unsigned> pieces;
    } const cases[] = {
        {"none", 0, {}},
        {"negative", -1, {}},
        {"one millisecond", 1, {1}},
        {"the default", 5000, {5000}},
        {"the longest single wait", 65535, {65535}},
        {"one past it", 65536, {65535, 1}},
        {"two whole pieces", 131070, {65535, 65535}},
        {"three pieces and a rest", 200000, {65535, 65535, 65535, 3395}},
    };
    for (const auto& c : cases) {
        SetUp();
        EXPECT_TRUE(zelka::waitms(c.ms)) << c.label;
        EXPECT_EQ(c.pieces, rec().waits) << c.label;
    }
}

TEST_F(Restart, TheLongestDelayIsWaitedWhole) {
    const int32_t longest = INT32_MAX;
    EXPECT_TRUE(zelka::waitms(longest));
    const std::vector<unsigned>& d = rec().waits;
    ASSERT_EQ(32769u, d.size());
    EXPECT_EQ(static_cast<uint64_t>(longest), std::accumulate(d.begin(), d.end(), uint64_t{0}));
    EXPECT_EQ(32767u, d.back());
}

// A break in one piece ends the wait there: no further piece is waited.
TEST_F(Restart, ABreakEndsTheWaitInItsPiece) {
    for (int piece : {0, 1, 3}) {
        SetUp();
        break_in_delay(piece);
        EXPECT_FALSE(zelka::waitms(200000)) << piece;
        EXPECT_EQ(static_cast<size_t>(piece) + 1, rec().waits.size()) << piece;
    }
}

// The delay line, then the wait; a break in it ends the run with 99 before
// the restart, and one pending at its end as well.
TEST_F(Restart, TheWaitAndItsBreak) {
    struct {
        const char* label;
        int32_t ms;
        int break_in_delay;
        int break_after_calls;
        bool ends;
        std::vector<unsigned> delays;
    } const cases[] = {
        {"no break", 70000, -1, -1, false, {65535, 4465}},
        {"a break in the first piece", 70000, 0, -1, true, {65535}},
        {"a break in the last piece", 70000, 1, -1, true, {65535, 4465}},
        {"a break pending after a wait of 0", 0, -1, 1, true, {}},
    };
    for (const auto& c : cases) {
        SetUp();
        if (c.break_in_delay >= 0) break_in_delay(c.break_in_delay);
        if (c.break_after_calls >= 0) break_at_test(c.break_after_calls);
        zelka::BootClass boot;
        boot.DelayTime = c.ms;
        EXPECT_EQ(c.ends, ends_in([&] { zelka::bootdelay(boot); })) << c.label;
        EXPECT_EQ(c.ends ? 99 : -1, rec().status) << c.label;
        EXPECT_EQ(c.delays, rec().waits) << c.label;
        const std::string line = "Boot Delay Time : " + std::to_string(c.ms / 1000) + " second(s)\r\n";
        if (c.ends) EXPECT_EQ(line, rec().out) << c.label;
    }
}

// The reset flag the BIOS reads at the restart, the notice, everything
// committed, then the jump to the reset entry; /NOBOOT ends with 0 instead.
TEST_F(Restart, TheRestartSetsTheFlagCommitsAndJumps) {
    struct {
        const char* label;
        zelka::BootKind type;
        std::vector<std::string> calls;
        std::string notice;
    } const cases[] = {
        {"warm", zelka::WARM, {"poke 0040:0072=1234", "write 1", "commit", "far_call FFFF:0000"}, "WARM Booting\r\n"},
        {"cold", zelka::COLD, {"poke 0040:0072=0000", "write 1", "commit", "far_call FFFF:0000"},
         "\r\nCOLD Booting\r\n"},
        {"no restart", zelka::NOBOOT, {"end 0"}, ""},
    };
    for (const auto& c : cases) {
        SetUp();
        zelka::BootClass boot;
        boot.BootType = c.type;
        EXPECT_TRUE(ends_in([&] { zelka::DoBoot(boot); })) << c.label;
        // The notice is out before the commit, so that a redirected log keeps it.
        EXPECT_EQ(c.calls, steps()) << c.label;
        EXPECT_EQ(c.type != zelka::NOBOOT, rec().restarted) << c.label;
        EXPECT_EQ(c.type != zelka::NOBOOT, rec().committed()) << c.label;
        EXPECT_EQ(c.notice, rec().out) << c.label;
    }
}

// Escape at the question ends the run; any other key, a function key's two
// codes included, goes on.
TEST_F(Restart, TheQuestion) {
    struct {
        const char* label;
        std::vector<int> keys;
        bool ends;
        size_t keys_left;
    } const cases[] = {
        {"Escape", {27, 'x'}, true, 1},
        {"a letter", {'y', 'x'}, false, 1},
        {"Ctrl-C as a key", {3, 'x'}, false, 1},
        {"F1, both codes read", {0, 59, 'x'}, false, 1},
        {"a scan code of 27 after 0", {0, 27, 'x'}, false, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        pc().keys = c.keys;
        char ch = 0;
        EXPECT_EQ(c.ends, ends_in([&] { zelka::confirmboot(ch); })) << c.label;
        EXPECT_EQ(c.ends ? 99 : -1, rec().status) << c.label;
        EXPECT_EQ(c.keys_left, c.keys.size() - static_cast<size_t>(rec().keys_read)) << c.label;
        EXPECT_EQ("\r\nHit [ESC] to ABORT BOOT, any other key to continue\r\n", rec().out) << c.label;
    }
}

}  // namespace

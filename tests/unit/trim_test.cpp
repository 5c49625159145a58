#include <gtest/gtest.h>

#include <string>

#include "text.h"
#include "trim.h"

namespace {

struct TrimCase {
    const char* label;
    std::string in;
    std::string lead, trail, both;
};

const TrimCase cases[] = {
    {"empty", "", "", "", ""},
    {"blanks only", "   ", "", "", ""},
    {"tab CR LF", "\t\r\n", "", "", ""},
    {"one blank", " ", "", "", ""},
    {"one letter", "A", "A", "A", "A"},
    {"no white space", "DOS", "DOS", "DOS", "DOS"},
    {"inner white space stays", "  A b\t\n", "A b\t\n", "  A b", "A b"},
    {"VT and FF", "\v\fX\f\v", "X\f\v", "\v\fX", "X"},
    {"0xFF at both ends stays", "\xFF x \xFF", "\xFF x \xFF", "\xFF x \xFF", "\xFF x \xFF"},
    {"0xA0 is no blank", " \xA0", "\xA0", " \xA0", "\xA0"},
    {"0x1F and 0x0E are no blanks", "\x1F \x0E", "\x1F \x0E", "\x1F \x0E", "\x1F \x0E"},
};

TEST(Trim, EachRoutineOnEachText) {
    for (const TrimCase& c : cases) {
        char buf[32];
        c.in.copy(buf, c.in.size());
        buf[c.in.size()] = 0;
        char a[32], b[32];
        memcpy(a, buf, sizeof buf);
        memcpy(b, buf, sizeof buf);
        EXPECT_EQ(a, zelka::rmlead(a)) << c.label;
        EXPECT_EQ(c.lead, a) << c.label;
        EXPECT_EQ(b, zelka::rmtrail(b)) << c.label;
        EXPECT_EQ(c.trail, b) << c.label;
        EXPECT_EQ(buf, zelka::trimBlank(buf)) << c.label;
        EXPECT_EQ(c.both, buf) << c.label;
    }
}

TEST(Trim, RmtrailWritesNothingIntoAnEmptyText) {
    char buf[3] = {0, 'x', 'y'};
    zelka::rmtrail(buf);
    EXPECT_EQ('x', buf[1]);
    EXPECT_EQ('y', buf[2]);
}

TEST(Text, CopyAndAppendStopAt254Characters) {
    zelka::Text t;
    EXPECT_TRUE(zelka::text_copy(t, std::string(254, 'a').c_str()));
    EXPECT_EQ(std::string(254, 'a'), t);
    EXPECT_FALSE(zelka::text_copy(t, std::string(255, 'b').c_str()));
    EXPECT_EQ(std::string(254, 'b'), t);

    EXPECT_TRUE(zelka::text_copy(t, std::string(250, 'c').c_str()));
    EXPECT_TRUE(zelka::text_append(t, "1234"));
    EXPECT_FALSE(zelka::text_append(t, "5"));
    EXPECT_EQ(std::string(250, 'c') + "1234", t);
}

TEST(Text, AppendToAnArrayWithoutTerminatorWritesOnlyItsLastByte) {
    zelka::Text t;
    memset(t, 'x', sizeof t);
    EXPECT_FALSE(zelka::text_append(t, "y"));
    EXPECT_EQ(std::string(254, 'x'), t);
}

TEST(Text, UpperCaseChangesOnlyAtoZ) {
    char s[] = "az AZ {`@[ \xE4\xFF -09";
    zelka::text_upper(s);
    EXPECT_STREQ("AZ AZ {`@[ \xE4\xFF -09", s);
}

// The switch tests: a text that ends inside the prefix, at its last
// character or right after it, in either case.
TEST(Text, PrefixIgnoresTheCaseOfLettersOnly) {
    struct Row {
        const char* s;
        bool prefixed;
    };
    const Row rows[] = {{"/DELAY=5", true}, {"/delay=", true}, {"/DeLaY=x=y", true}, {"/DELAY", false},
                        {"/DELA", false},   {"", false},       {"/DELAY:5", false},  {"\\DELAY=5", false},
                        {"/DELAY", false}};
    for (const Row& r : rows) EXPECT_EQ(r.prefixed, zelka::text_prefix_nocase(r.s, "/DELAY=")) << r.s;
    EXPECT_TRUE(zelka::text_prefix_nocase("", ""));
    EXPECT_TRUE(zelka::text_prefix_nocase("any", ""));
}

}  // namespace

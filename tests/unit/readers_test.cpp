#include <climits>
#include <string>
#include <vector>

#include "bootclass.h"
#include "expect.h"
#include "panel.h"
#include "readers.h"
#include "restart.h"
#include "unit_fixture.h"

int zelka_main(int argc, char** argv);

namespace {

using zelka::BootClass;

TEST(DelayValue, ConvertsLikeAtolWithin32Bits) {
    struct {
        const char* text;
        int32_t value;
    } const cases[] = {
        {"", 0},           {"ABC", 0},         {"+", 0},          {"-", 0},
        {"2500MS", 2500},  {"010", 10},        {"-100", -100},    {"+100", 100},
        {" \t42", 42},     {"4 2", 4},         {"--1", 0},        {"+-1", 0},
        {"2147483647", 2147483647},            {"2147483648", 2147483647},
        {"99999999999", 2147483647},           {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},            {"-99999999999999999999", INT32_MIN},
        {"0000000000000000000000065535", 65535},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, zelka::delayvalue(c.text)) << '"' << c.text << '"';
}

class Readers : public InMemoryPc {
protected:
    void read_args(std::vector<std::string> args) {
        args.insert(args.begin(), "ZELKA.COM");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        EXPECT_EQ(0, zelka::checkargs(static_cast<int>(argv.size()), argv.data(), boot));
    }
    BootClass boot;
};

// A record as it starts, shown by the run: the panel gives the kind, the
// name and the directory, the delay line and the wait the delay, and with a
// name given the copies go to C:\ with no question before the wait.
TEST_F(Readers, AFreshRecordShowsTheDefaults) {
    zelka::cout << boot << zelka::endl;
    EXPECT_FALSE(ends_in([&] { zelka::bootdelay(boot); }));
    zelka::flush_all();
    EXPECT_EQ(expect::crlf(expect::panel("Warm", "", "C:\\ZELKA") + expect::delay_line(5)), rec().out);
    EXPECT_EQ(std::vector<unsigned>{5000}, rec().waits);

    SetUp();
    pc().put("C:\\ZELKA\\DOS.BAT", "B");
    pc().put("C:\\ZELKA\\DOS.SYS", "S");
    std::string name = "DOS";
    char* argv[] = {const_cast<char*>("ZELKA"), &name[0], nullptr};
    EXPECT_TRUE(ends_in([&] { zelka_main(2, argv); }));
    EXPECT_EQ(expect::crlf(expect::panel("Warm", "DOS", "C:\\ZELKA") +
                           expect::copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", 1) +
                           expect::copy_ok("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", 1) + expect::delay_line(5) +
                           "WARM Booting\n"),
              rec().out);
    EXPECT_EQ(0, rec().keys_read);
    EXPECT_EQ(std::vector<unsigned>{5000}, rec().waits);
}

TEST_F(Readers, AcceptedArgumentsFillTheRecord) {
    struct {
        const char* label;
        std::vector<std::string> args;
        zelka::BootKind kind;
        const char* name;
        const char* dir;
        int32_t delay;
        int16_t prompt;
    } const cases[] = {
        {"dos /cold", {"dos", "/cold"}, zelka::COLD, "DOS", "C:\\ZELKA", 5000, 0},
        {"later kind wins", {"DOS", "/WARM", "/NOBOOT"}, zelka::NOBOOT, "DOS", "C:\\ZELKA", 5000, 0},
        {"later name wins", {"ONE", "TWO"}, zelka::WARM, "TWO", "C:\\ZELKA", 5000, 0},
        {"eight letters", {"abcdefgh"}, zelka::WARM, "ABCDEFGH", "C:\\ZELKA", 5000, 0},
        {"blanks empty the name", {"DOS", "   "}, zelka::WARM, "", "C:\\ZELKA", 5000, 0},
        {"-WARM is a name", {"-warm"}, zelka::WARM, "-WARM", "C:\\ZELKA", 5000, 0},
        {"a name with a dot", {"a.b"}, zelka::WARM, "A.B", "C:\\ZELKA", 5000, 0},
        {"trimmed switch", {" /nOboOt\t"}, zelka::NOBOOT, "", "C:\\ZELKA", 5000, 0},
        {"absolute dir", {"/bootdir=c:\\pairs"}, zelka::WARM, "", "C:\\PAIRS", 5000, 0},
        {"relative dir", {"/BOOTDIR=PAIRS"}, zelka::WARM, "", "C:\\WORK\\PAIRS", 5000, 0},
        {"empty dir", {"/BOOTDIR="}, zelka::WARM, "", "C:\\WORK", 5000, 0},
        {"last dir wins", {"/BOOTDIR=E:\\X", "/BOOTDIR=\\Y"}, zelka::WARM, "", "C:\\Y", 5000, 0},
        {"delay", {"/DELAY=2500MS"}, zelka::WARM, "", "C:\\ZELKA", 2500, 0},
        {"empty delay", {"/DELAY="}, zelka::WARM, "", "C:\\ZELKA", 0, 0},
        {"negative delay", {"/delay=-100"}, zelka::WARM, "", "C:\\ZELKA", -100, 0},
        {"prompt twice", {"/PROMPT", "/prompt"}, zelka::WARM, "", "C:\\ZELKA", 5000, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        pc().cwd = "WORK";
        pc().drives |= 1u << 4;
        boot = BootClass();
        read_args(c.args);
        EXPECT_EQ(c.kind, boot.BootType) << c.label;
        EXPECT_STREQ(c.name, boot.BootName) << c.label;
        EXPECT_STREQ(c.dir, boot.BootDir) << c.label;
        EXPECT_EQ(c.delay, boot.DelayTime) << c.label;
        EXPECT_EQ(c.prompt, boot.Prompt) << c.label;
        EXPECT_EQ("", rec().err) << c.label;
    }
}

TEST_F(Readers, EnvironmentGivesTheDirectory) {
    struct {
        const char* label;
        const char* value;  // nullptr: unset
        const char* dir;
    } const cases[] = {
        {"unset", nullptr, "C:\\ZELKA"},
        {"blanks around", "  d:\\cfg \t", "D:\\CFG"},
        {"relative", "pairs", "C:\\WORK\\PAIRS"},
        {"empty", "", "C:\\WORK"},
        {"above the root: kept as given", "c:\\..\\x", "C:\\..\\X"},
        {"invalid drive: kept as given", "q:x", "Q:X"},
    };
    for (const auto& c : cases) {
        SetUp();
        pc().cwd = "WORK";
        pc().drives |= 1u << 3;
        if (c.value != nullptr) pc().env["BOOTDIR"] = c.value;
        pc().env["bootdir"] = "C:\\WRONG";
        boot = BootClass();
        zelka::checkenv(boot);
        EXPECT_STREQ(c.dir, boot.BootDir) << c.label;
    }
}

TEST_F(Readers, EnvironmentValueOfAnyLengthIsCut) {
    pc().env["BOOTDIR"] = "C:\\" + std::string(100000, 'x');
    zelka::checkenv(boot);
    EXPECT_EQ("C:\\" + std::string(251, 'X'), std::string(boot.BootDir));
}

}  // namespace

// At the /PROMPT question Ctrl-C is a key like any other (the run goes on),
// Escape ends the run with 99, any other key goes on. One test, on every
// machine of the test program and every way it has of typing the key
// (Machine::keys_at_the_question): the Linux build's and DOSBox's standard
// input, the booted DOS's keyboard (QEMU's monitor, KEYPUT.COM on Bochs).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine.h"

namespace {

using namespace expect;

const std::string BAT = "@ECHO OFF\r\nPATH C:\\DOS\r\n";
const std::string SYS = "FILES=30\r\nBUFFERS=30\r\n";

struct Key {
    const char* name;  // for the test's name
    std::string key;   // as the program reads it
    int status;
};
const Key KEYS[] = {
    {"ctrl_c", "\x03", 0},
    {"escape", "\x1b", 99},
    {"a_letter", "y", 0},
};

// The run the key is typed into: the pair is installed before the question.
RunCase scene(const Key& k) {
    RunCase c = RunCase("a key at the question")
                    .with_args({"DOS", "/NOBOOT", "/PROMPT", "/DELAY=0"})
                    .with_files({{"AUTOEXEC.BAT", "REM before\r\n"},
                                 {"CONFIG.SYS", "FILES=20\r\n"},
                                 {"ZELKA/DOS.BAT", BAT},
                                 {"ZELKA/DOS.SYS", SYS}})
                    .with_input(k.key)
                    .with_status(k.status);
    c.output = panel("NoBoot", "DOS", "C:\\ZELKA") +
               copy_ok("C:\\ZELKA\\DOS.BAT", "C:\\AUTOEXEC.BAT", static_cast<long>(BAT.size())) +
               copy_ok("C:\\ZELKA\\DOS.SYS", "C:\\CONFIG.SYS", static_cast<long>(SYS.size())) + prompt();
    if (k.status == 0) c.output += delay_line(0);
    c.output = crlf(c.output);
    c.after = {{"AUTOEXEC.BAT", BAT}, {"CONFIG.SYS", SYS}};
    return c;
}

struct KeyRun {
    const Machine* machine;
    KeyWay way;
    Key key;
};

void PrintTo(const KeyRun& k, std::ostream* os) { *os << k.machine->name() << ": " << k.way.name << ", " << k.key.name; }

class Console : public ::testing::TestWithParam<KeyRun> {};

TEST_P(Console, TheKeyAtTheQuestionDecides) {
    const Machine& m = *GetParam().machine;
    const std::string missing = m.missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const RunCase c = scene(GetParam().key);
    check_outcome(c, m.run_key_at_the_question(GetParam().way, c), m.restart());
}

std::vector<KeyRun> every_key() {
    std::vector<KeyRun> all;
    for (const Machine* m : machines()) {
        for (const KeyWay& way : m->keys_at_the_question()) {
            for (const Key& k : KEYS) all.push_back({m, way, k});
        }
    }
    return all;
}

std::string key_name(const ::testing::TestParamInfo<KeyRun>& info) {
    return info.param.machine->name() + "_" + info.param.way.name + "_" + info.param.key.name;
}

INSTANTIATE_TEST_SUITE_P(AtTheQuestion, Console, ::testing::ValuesIn(every_key()), key_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Console);

}  // namespace

#include "machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "expect.h"
#include "reference.h"

namespace {

// Files of a few hundred bytes are shown whole when they differ; longer ones by size.
const size_t SHOWN_BYTES = 512;

void expect_file(const std::string& path, const std::string& bytes, const Outcome& o) {
    auto found = o.drive.find(path);
    if (found == o.drive.end()) {
        ADD_FAILURE() << path << " is missing";
        return;
    }
    EXPECT_EQ(bytes.size(), found->second.size()) << path;
    if (bytes.size() <= SHOWN_BYTES) {
        EXPECT_EQ(bytes, found->second) << path;
    } else {
        EXPECT_TRUE(bytes == found->second) << path << " differs";
    }
}

}  // namespace

const std::string IMAGE_NO_RESTART =
    "zelka: no restart: C: is a disk image, which starts with the new pair when an emulator boots it\n";
const std::string LINUX_OWN_STARTUP_STEPS =
    "zelka: on Linux, see \"On a disk image\" in README.md (scripts/own-startup.sh)\n";
const std::string IMAGE_WAIT_NOTE =
    "zelka: C: is a disk image: nothing restarts after this wait, which is kept as ZELKA.COM keeps it "
    "with /NOBOOT; /DELAY=0 skips it\n";

namespace {

// The wait a case asks for, in milliseconds, as the program reads /DELAY=:
// the last one counts; 5000 without one.
long asked_wait_ms(const RunCase& c) {
    long ms = 5000;
    for (const std::string& arg : c.args) {
        const std::string a = ref::upper(ref::trim_lead(ref::trim_trail(arg)));
        if (a.rfind("/DELAY=", 0) == 0) ms = ref::delay(a.substr(7));
    }
    return ms;
}

// Inserts `line` after the first occurrence of `after` in `text`, if any.
std::string insert_after(const std::string& text, const std::string& after, const std::string& line) {
    size_t at = text.find(after);
    return at == std::string::npos ? text : text.substr(0, at + after.size()) + line + text.substr(at + after.size());
}

}  // namespace

std::string linux_output(const RunCase& c, Restart restart) {
    if (restart != Restart::Simulated && restart != Restart::Refused) return c.output;  // a DOS, not Linux
    std::string out = insert_after(c.output, "See OWN STARTUP FILES in README.TXT.\r\n** BOOT TERMINATED **\r\n",
                                   LINUX_OWN_STARTUP_STEPS);
    if (restart == Restart::Refused && asked_wait_ms(c) > 0) out = insert_after(out, " second(s)\r\n", IMAGE_WAIT_NOTE);
    if (restarts(c) && restart == Restart::Refused) out += IMAGE_NO_RESTART;
    return out;
}

std::string test_label(const std::string& label) {
    std::string n;
    for (char ch : label) n += isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
}

std::string case_test_name(const std::string& label, size_t index) {
    return test_label(label) + "_" + std::to_string(index);
}

std::string command_tail(const std::vector<std::string>& args) {
    std::string tail;
    for (const std::string& a : args) {
        bool quote = a.empty() || a.find_first_of(" \t") != std::string::npos;
        tail += " " + (quote ? "\"" + a + "\"" : a);
    }
    return tail;
}

std::vector<std::string> paths_to_read(const RunCase& c) {
    std::vector<std::string> paths;
    for (const PcFile& f : c.after) paths.push_back(f.path);
    for (const std::string& p : c.absent) paths.push_back(p);
    return paths;
}

bool asks_a_restart(const RunCase& c) {
    const size_t copies = c.output.find("\r\nCopy file ");
    if (copies == std::string::npos) return false;
    const std::string panel = c.output.substr(0, copies);
    return panel.find("\r\nBoot Type = Warm\r\n") != std::string::npos ||
           panel.find("\r\nBoot Type = Cold\r\n") != std::string::npos;
}

RunCase refused_restart(const RunCase& c) {
    RunCase r = c;
    r.label += ", refused";
    r.status = 99;
    r.reset_flag = NO_RESTART;
    r.output = c.output.substr(0, c.output.find("\r\nCopy file ")) + expect::crlf(expect::dos_reads_no_pair());
    r.after.clear();
    r.absent.clear();
    for (const std::string& p : paths_to_read(c)) {
        auto before = std::find_if(c.files.begin(), c.files.end(), [&](const PcFile& f) { return f.path == p; });
        if (before != c.files.end()) {
            r.after.push_back(*before);
        } else {
            r.absent.push_back(p);
        }
    }
    return r;
}

void check_outcome(const RunCase& given, const Outcome& o, Restart restart) {
    ASSERT_EQ("", o.problem) << o.log;
    const RunCase& c = restart == Restart::RefusedByDos && asks_a_restart(given) ? refused_restart(given) : given;
    const bool refused = restarts(c) && restart == Restart::Refused;
    // The Linux build's own notices after a run that installed the pair.
    std::string notices;
    const bool linux_build = restart == Restart::Simulated || restart == Restart::Refused;
    if (linux_build && c.status == 0) {
        for (const PcFile& f : c.after) {
            if (f.path == "AUTOEXEC.BAT") notices = expect::line_ends_notice(f.bytes);
        }
    }
    std::string expected = linux_output(c, restart);
    expected.insert(refused ? expected.size() - IMAGE_NO_RESTART.size() : expected.size(), notices);
    EXPECT_EQ(expected, o.output);
    if (restarts(c) && restart == Restart::Real) {
        EXPECT_FALSE(o.ended) << "the program ended by itself with status " << o.status;
    } else {
        ASSERT_TRUE(o.ended) << "no exit code recorded:\n" << o.log;
        EXPECT_EQ(c.status, o.status);
        EXPECT_EQ(0, o.termination);
    }
    if (restarts(c) && !refused) {
        EXPECT_EQ(std::vector<int>{c.reset_flag}, o.restarts) << "the reset-flag word at the restart";
    } else {
        EXPECT_TRUE(o.restarts.empty()) << "the PC restarted";
        EXPECT_TRUE(o.flag_kept) << "the reset-flag word changed";
    }
    for (const PcFile& f : c.after) expect_file(f.path, f.bytes, o);
    for (const std::string& p : c.absent) EXPECT_EQ(0u, o.drive.count(p)) << p << " should not exist";
}

Outcome Machine::run_break(const BreakWay& way, const RunCase&) const {
    Outcome o;
    o.problem = name() + " cannot break in as " + way.name;
    return o;
}

Outcome Machine::run_key_at_the_question(const KeyWay& way, const RunCase&) const {
    Outcome o;
    o.problem = name() + " cannot type a key at the question as " + way.name;
    return o;
}

std::string Machine::old_startup_file(const std::string&, size_t bytes) const { return sample_bytes(bytes, 3); }

std::vector<Outcome> Machine::run_in_room(const std::vector<const RunCase*>& batch, long) const {
    Outcome o;
    o.problem = name() + " cannot stage a drive with a given free room";
    return std::vector<Outcome>(batch.size(), o);
}

std::vector<Outcome> Machine::run_with_empty_drive(const std::vector<const RunCase*>& batch) const {
    Outcome o;
    o.problem = name() + " has no drive to leave empty";
    return std::vector<Outcome>(batch.size(), o);
}

const Outcome& Batches::of(const Machine& m, const RunCase& c,
                           const std::function<std::vector<const RunCase*>()>& with) {
    auto found = done_.find({&m, &c});
    if (found != done_.end()) return found->second;
    // In the order `with` gives them, c where it stands there (else first).
    std::vector<const RunCase*> batch;
    for (const RunCase* other : with()) {
        if (other == &c || !done_.count({&m, other})) batch.push_back(other);
    }
    if (std::find(batch.begin(), batch.end(), &c) == batch.end()) batch.insert(batch.begin(), &c);
    const std::vector<Outcome> outcomes = run_(m, batch);
    for (size_t i = 0; i < batch.size(); ++i) {
        done_[{&m, batch[i]}] = i < outcomes.size() ? outcomes[i] : Outcome{"the machine gave no outcome"};
    }
    return done_.at({&m, &c});
}

std::vector<Outcome> Machine::run_with_read_only(const std::vector<const RunCase*>& batch,
                                                 const std::vector<std::string>&) const {
    Outcome o;
    o.problem = name() + " cannot make a file read-only";
    return std::vector<Outcome>(batch.size(), o);
}

std::vector<Outcome> Machine::run_with_resident(const std::vector<const RunCase*>& batch,
                                                const std::vector<std::string>&) const {
    Outcome o;
    o.problem = name() + " runs no resident program";
    return std::vector<Outcome>(batch.size(), o);
}

std::set<std::string> selected_tests() {
    std::set<std::string> names;
    const ::testing::UnitTest& u = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < u.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *u.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& info = *suite.GetTestInfo(t);
            if (info.should_run()) names.insert(std::string(suite.name()) + "." + info.name());
        }
    }
    return names;
}

// Every unit test starts on a fresh in-memory PC (tests/support/memory_pc.h)
// with fresh console streams: drive C: at its root, standard output a
// device, no files, no faults.
#ifndef ZELKA_TESTS_UNIT_FIXTURE_H
#define ZELKA_TESTS_UNIT_FIXTURE_H

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "memory_pc.h"
#include "platform.h"
#include "stream.h"

class InMemoryPc : public ::testing::Test {
protected:
    void SetUp() override {
        mempc::Pc fresh;
        fresh.char_device[1] = true;
        mempc::begin_run(fresh);
        mempc::forbid({});
    }
    mempc::Pc& pc() { return mempc::machine(); }
    mempc::Record& rec() { return mempc::record(); }

    // A file's bytes now, or NO_FILE when there is none.
    static constexpr const char* NO_FILE = "(no such file)";
    std::string file(const std::string& key) {
        auto it = pc().nodes.find(key);
        return it == pc().nodes.end() ? NO_FILE : it->second.bytes;
    }
    void fault(int kind, const std::string& key, uint32_t param = 0) {
        pc().faults.push_back(mempc::Fault{kind, param, key});
    }
    // A break arrives at the n-th break test (1 = the first).
    void break_at_test(int n) {
        pc().break_on = 'b';
        pc().break_at_call = n;
    }
    // A break arrives during this delay call (0 = the first).
    void break_in_delay(int piece) {
        pc().cut_delay = piece + 1;
        pc().cut_after_ms = 0;
    }

    // The machine's calls these tests follow, each run of writes to one
    // handle as one "write N": the console, the keys and waits, the
    // destinations opened and closed, and the restart.
    std::vector<std::string> steps() {
        static const std::set<std::string> followed = {"catch_breaks", "clrscr", "write", "getch",
                                                       "delay", "open_write", "close_write", "poke",
                                                       "commit", "far_call", "end"};
        std::vector<std::string> out;
        for (const std::string& c : rec().calls) {
            if (followed.count(c.substr(0, c.find(' '))) == 0) continue;
            if (!out.empty() && out.back() == c && c.compare(0, 6, "write ") == 0) continue;
            out.push_back(c);
        }
        return out;
    }

    // Runs `step` on the PC; true when the program ended or restarted in it
    // (rec().status, rec().restarted), false when the step returned.
    template <class Step>
    bool ends_in(Step step) {
        return mempc::ends_in(step);
    }
};

#endif

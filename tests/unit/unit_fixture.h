// Every unit test starts on a fresh in-memory PC with fresh console streams.
#ifndef ZELKA_TESTS_UNIT_FIXTURE_H
#define ZELKA_TESTS_UNIT_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "platform.h"
#include "stream.h"

class FakePc : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        zelka::reset_streams();
    }
    fake::State& pc() { return fake::state(); }

    // The machine's calls, each run of writes to one handle as one "write N".
    std::vector<std::string> steps() {
        std::vector<std::string> out;
        for (const std::string& c : pc().calls) {
            if (!out.empty() && out.back() == c && c.compare(0, 6, "write ") == 0) continue;
            out.push_back(c);
        }
        return out;
    }

    // Runs `step` on the PC; true when the program ended or restarted in it
    // (pc().status, pc().restarted), false when the step returned.
    template <class Step>
    bool ends_in(Step step) {
        jmp_buf at_end;
        pc().ending = &at_end;
        if (setjmp(at_end) != 0) {
            pc().ending = nullptr;
            return true;
        }
        step();
        pc().ending = nullptr;
        return false;
    }
};

#endif

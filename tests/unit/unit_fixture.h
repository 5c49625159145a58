// Every unit test starts on a fresh in-memory PC with fresh console streams.
#ifndef ZELKA_TESTS_UNIT_FIXTURE_H
#define ZELKA_TESTS_UNIT_FIXTURE_H

#include <gtest/gtest.h>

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
};

#endif

// The boot tests' main: a run that cannot boot at all is a skip that CTest
// counts (status 77), said in one line, and so is a run whose every test
// skipped; a skip never hides a failure.
#include <gtest/gtest.h>

#include <stdio.h>

#include "dos_source.h"

namespace {
const int SKIPPED = 77;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!::testing::GTEST_FLAG(list_tests)) {
        const std::string missing = dos_missing();
        if (!missing.empty()) {
            printf("%s\n", missing.c_str());
            return SKIPPED;
        }
    }
    const int status = RUN_ALL_TESTS();
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (status == 0 && run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count())
        return SKIPPED;
    return status;
}

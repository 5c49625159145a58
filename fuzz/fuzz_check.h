// The fuzz targets' own assertion: an invariant that does not hold ends the
// process with a message, which libFuzzer reports with the input.
#ifndef ZELKA_FUZZ_CHECK_H
#define ZELKA_FUZZ_CHECK_H

#define FUZZ_CHECK(cond) \
    do { \
        if (!(cond)) fuzz_check_failed(#cond, __FILE__, __LINE__); \
    } while (0)
[[noreturn]] void fuzz_check_failed(const char* what, const char* file, int line);

#endif

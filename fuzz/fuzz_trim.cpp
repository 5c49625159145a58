// The three trimming routines over any text (the input up to its first 0x00).
#include <stdlib.h>
#include <string.h>

#include <string>

#include "parser_pc.h"
#include "reference.h"
#include "trim.h"

namespace {

bool white(char c) { return ref::is_white(static_cast<unsigned char>(c)); }

void check(char* (*routine)(char*), const std::string& text, const std::string& want, bool lead,
           bool trail) {
    char* buf = parserpc::exact_copy(text);
    FUZZ_CHECK(routine(buf) == buf);
    size_t n = strlen(buf);
    FUZZ_CHECK(n <= text.size());
    FUZZ_CHECK(want == buf);
    if (n > 0 && lead) FUZZ_CHECK(!white(buf[0]));
    if (n > 0 && trail) FUZZ_CHECK(!white(buf[n - 1]));
    free(buf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t used;
    const std::string text = parserpc::take_text(data, size, &used);
    check(zelka::rmlead, text, ref::trim_lead(text), true, false);
    check(zelka::rmtrail, text, ref::trim_trail(text), false, true);
    check(zelka::trimBlank, text, ref::trim_lead(ref::trim_trail(text)), true, true);
    for (int c = 0; c < 256; ++c) FUZZ_CHECK(zelka::is_white(static_cast<char>(c)) == ref::is_white(c));
    return 0;
}

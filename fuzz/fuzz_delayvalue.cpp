// The delay conversion over any text (the input up to its first 0x00),
// against the C library's strtoll clamped to 32 bits.
#include <stdlib.h>

#include <string>

#include "parser_pc.h"
#include "readers.h"
#include "reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t used;
    const std::string text = parserpc::take_text(data, size, &used);
    char* buf = parserpc::exact_copy(text);
    FUZZ_CHECK(zelka::delayvalue(buf) == ref::delay(text));
    free(buf);
    return 0;
}

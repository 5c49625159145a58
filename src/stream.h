// The two console streams. Items are written in text mode (every newline as
// CR LF). Standard error is written at once, after anything held for standard
// output, so both appear in program order. Standard output is written at once
// on a character device; into a file or pipe it is held in 512 bytes and
// written at each endl or flush, when full, before a standard-error item and
// at exit. After a failed write a stream silently drops further output.
#ifndef ZELKA_STREAM_H
#define ZELKA_STREAM_H

#include <stdint.h>

namespace zelka {

const int STREAM_BUFFER = 512;

// The buffer is storage of its own, zero at the start (size_rules.h).
struct OutStream {
    int handle;
    OutStream* first;  // written out before each item of this stream
    int8_t mode;       // one of the StreamMode values
    bool failed;
    uint16_t held;
    char* buffer;      // STREAM_BUFFER bytes
};

enum StreamMode { MODE_UNKNOWN = 0, MODE_EACH_ITEM = 1, MODE_HELD = 2 };

extern OutStream cout;
extern OutStream cerr;

OutStream& operator<<(OutStream& o, const char* text);
OutStream& operator<<(OutStream& o, int32_t number);
OutStream& operator<<(OutStream& o, OutStream& (*manip)(OutStream&));

// One item: the first n bytes of lead as they are (no newline turned into
// CR LF), then text in text mode. Returns the byte after text's terminator,
// where a packed list of texts goes on.
const char* put_item(OutStream& o, const char* lead, uint16_t n, const char* text);

// A newline, then everything held is written out.
OutStream& endl(OutStream& o);
// Everything held is written out.
OutStream& flush(OutStream& o);

// Standard error with "** ERROR ** " written: where every error report
// starts (one call in place of two at each report).
OutStream& error_report();

// Writes out what both streams hold (at the end of the program).
void flush_all();

// Both streams as the program starts with them, nothing held (for test
// programs that run the program's code many times in one process).
void reset_streams();

}  // namespace zelka

#endif

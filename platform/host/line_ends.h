// Batch files written with line ends that DOS's shell cannot read: a line
// ended by LF alone, as Linux editors write them, makes COMMAND.COM and
// FreeDOS's shell read the whole file as one line. The Linux build says so
// once, after the copies (ZELKA.COM has no such text: a pair made on DOS
// has CR LF).
#ifndef ZELKA_HOST_LINE_ENDS_H
#define ZELKA_HOST_LINE_ENDS_H

#include <stddef.h>

namespace zelka {
namespace host {

// What the bytes written to one file showed so far.
struct LineEnds {
    bool batch;     // its DOS name ends in .BAT
    bool lf_alone;  // a LF not after a CR was written
    char last;      // the last byte written
};

// A file opened for writing by the DOS name dos.
void line_ends_open(LineEnds& ends, const char* dos);
// Bytes written to it.
void line_ends_write(LineEnds& ends, const char* bytes, size_t n);
// It was closed with every byte written: a batch file with a LF alone is
// remembered for the notice.
void line_ends_closed(const LineEnds& ends, const char* dos);

// Writes the notice on standard error for the batch file remembered, if
// any: its DOS name and the fix. Called as a run that installed the pair
// ends: with status 0, or at the restart.
void note_line_ends();

}  // namespace host
}  // namespace zelka

#endif

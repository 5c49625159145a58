#include "line_ends.h"

#include <string.h>
#include <strings.h>
#include <unistd.h>

namespace zelka {
namespace host {

namespace {

const size_t DOS_NAME = 256;  // the program's paths are texts of 255 bytes
char lf_batch[DOS_NAME];      // the last batch file closed with a LF alone

}  // namespace

void line_ends_open(LineEnds& ends, const char* dos) {
    const size_t n = strlen(dos);
    ends.batch = n >= 4 && ::strcasecmp(dos + n - 4, ".BAT") == 0;
    ends.lf_alone = false;
    ends.last = 0;
}

void line_ends_write(LineEnds& ends, const char* bytes, size_t n) {
    if (!ends.batch || n == 0) return;
    for (size_t i = 0; i < n && !ends.lf_alone; ++i) {
        if (bytes[i] == '\n' && (i > 0 ? bytes[i - 1] : ends.last) != '\r') ends.lf_alone = true;
    }
    ends.last = bytes[n - 1];
}

void line_ends_closed(const LineEnds& ends, const char* dos) {
    const size_t n = strlen(dos);
    if (!ends.batch || !ends.lf_alone || n >= DOS_NAME) return;
    memcpy(lf_batch, dos, n + 1);
}

void note_line_ends() {
    if (lf_batch[0] == 0) return;
    static const char lead[] = "zelka: ";
    static const char fix[] = " has LF line ends; DOS needs CR LF: unix2dos, or mcopy -t\n";
    // One write, so that the line never mixes with another program's.
    char line[sizeof lead + DOS_NAME + sizeof fix];
    const size_t a = sizeof lead - 1, b = strlen(lf_batch), c = sizeof fix - 1;
    memcpy(line, lead, a);
    memcpy(line + a, lf_batch, b);
    memcpy(line + a + b, fix, c);
    ssize_t ignored = ::write(STDERR_FILENO, line, a + b + c);
    (void)ignored;
    lf_batch[0] = 0;
}

}  // namespace host
}  // namespace zelka

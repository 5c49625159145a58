// Runs the mtools commands of the disk images: from an argument vector (no
// shell), in a session of its own, with settings of its own.
#ifndef ZELKA_HOST_MTOOLS_H
#define ZELKA_HOST_MTOOLS_H

#include <stddef.h>

namespace zelka {
namespace host {

// A command's standard output: its start and its end, enough for the header
// and the one entry of a look-up, and for the free room below a listing.
const size_t MTOOLS_KEPT = 4096;
struct MtoolsOutput {
    char head[MTOOLS_KEPT + 1];
    size_t head_len;
    char tail[MTOOLS_KEPT + 1];
    size_t tail_len;
};

// Runs one mtools command, its standard output into out (null: discarded).
// Returns its exit status (127 when it could not be started), or -1.
int run_mtools(const char* const* argv, MtoolsOutput* out);

}  // namespace host
}  // namespace zelka

#endif

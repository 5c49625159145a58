// The folder of the run's temporary files and export records: ${TMPDIR:-/tmp}.
#ifndef ZELKA_HOST_TEMPDIR_H
#define ZELKA_HOST_TEMPDIR_H

#include <stdlib.h>

namespace zelka {
namespace host {

// TMPDIR, unless it is unset or empty.
inline bool tmpdir_set() {
    const char* dir = ::getenv("TMPDIR");
    return dir != nullptr && *dir != 0;
}
inline const char* temp_folder() { return tmpdir_set() ? ::getenv("TMPDIR") : "/tmp"; }
// The folder as a message names it.
inline const char* temp_folder_name() { return tmpdir_set() ? "TMPDIR" : "/tmp"; }

}  // namespace host
}  // namespace zelka

#endif

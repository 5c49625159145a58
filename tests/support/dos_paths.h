// The path rules of a DOS PC, written for clarity: the oracle the fuzz
// targets and the replay hold the program's full-path resolution against,
// and the resolution the in-memory PC finds its files with.
#ifndef ZELKA_TESTS_DOS_PATHS_H
#define ZELKA_TESTS_DOS_PATHS_H

#include <stdint.h>

#include <string>

namespace dospath {

// DOS keeps at most 64 characters of a current directory.
const size_t CURDIR_MAX = 64;

// The drives paths resolve against.
struct Drives {
    int drive = 2;              // current drive, 0 for A:
    uint32_t drives = 1u << 2;  // bit n: drive n exists
    std::string cwd;            // current directory of the current drive ("WORK\SUB")
};

// Full-path resolution as the program's _fullpath does it: the drive letter
// as typed for a rooted path, doubled separators kept, "." dropped, ".." taken
// back; false for an invalid drive of a relative path, a ".." above the
// root, or a result that with its terminator exceeds maxlen.
bool fullpath(const Drives& d, const std::string& path, int maxlen, std::string& out);

// Canonical key of a path, as the in-memory PC files it: drive letter,
// ":\", upper-case components joined by "\" ("C:\ZELKA\DOS.BAT"; a drive's
// root is "C:\"). Empty components and "." are skipped. False for an invalid
// drive, a ".." above the root, or a wildcard.
bool resolve(const Drives& d, const std::string& path, std::string& key);

// The directory holding key ("C:\" for "C:\X").
std::string parent_of(const std::string& key);

// DOS's device names (NUL, CON, PRN, AUX, CLOCK$, COM1-4, LPT1-3), with any
// extension, in any directory.
bool is_device_name(const std::string& key);

char upper(char c);
std::string upper(const std::string& s);

}  // namespace dospath

#endif

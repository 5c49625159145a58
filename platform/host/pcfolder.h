// The simulated PC: a folder whose one-letter subfolders are its drives.
#ifndef ZELKA_HOST_PCFOLDER_H
#define ZELKA_HOST_PCFOLDER_H

#include <string>

namespace zelka {
namespace host {

// The PC folder: $ZELKA_PC, or ~/.zelka-pc when that is unset.
std::string pc_folder();

// The host folder of a drive (0 for A:), when the PC has that drive.
bool drive_folder(int drive, std::string& folder);

// The current drive and its current directory, taken from the process's
// working directory ("WORK\SUB", upper case, no leading backslash).
struct Position {
    int drive;
    std::string dir;
};
const Position& current_position();

// Maps a DOS path to a host path inside its drive folder. Components match
// the folder's entries without regard to case; a missing one keeps the name
// as written. Fails for an invalid drive or a ".." above the root.
bool map_dos_path(const char* dospath, std::string& hostpath);

}  // namespace host
}  // namespace zelka

#endif

// Folder drives: the one-letter subfolders of the PC folder (C, d, ...).
// A DOS path maps onto one with \ or /, names matched without regard to
// case (the exact name first), and ".." never leaves the drive.
#ifndef ZELKA_HOST_FOLDER_H
#define ZELKA_HOST_FOLDER_H

#include <stdint.h>

namespace zelka {
namespace host {

struct Drive;
extern const Drive folder_drive;

// Writes the host folder of a drive (0 for A:) into folder (HOST_PATH
// bytes), when the PC folder has one for it. Each drive is looked up once.
bool drive_folder(int letter, char* folder);

// The room check for a host path the folder drive mapped (room.cpp).
struct Found;
bool room_in_folder(char* hostpath, const Found& found, int32_t size);

// The file the DOS named by the PC folder's DOS.TXT reads ahead of
// CONFIG.SYS, or null (dosname.cpp).
const char* own_config_of_pc_folder();
// True when DOS.TXT names DOSBox's own DOS (dosname.cpp).
bool pc_folder_runs_dosbox();

}  // namespace host
}  // namespace zelka

#endif

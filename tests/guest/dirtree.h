// Whole directory trees on a DOS drive, for the capture runner of the boot
// tests: FreeDOS's shell has no DELTREE or XCOPY of its own. A failure ends
// the program with exit code 1 and a line on standard error naming the path.
#ifndef ZELKA_TESTS_BOOT_DIRTREE_H
#define ZELKA_TESTS_BOOT_DIRTREE_H

const unsigned PATH_SIZE = 128;

// Deletes every file and directory in dir (read-only ones too) but the
// names in keep[0..keep_count).
void clean_tree(const char* dir, char** keep, int keep_count);

// Copies the files and directories of `from` into `to` (made when missing),
// all but the names in skip[0..skip_count) at the top.
void copy_tree(const char* from, const char* to, char** skip, int skip_count);

// dir + "\" + name into out (PATH_SIZE bytes), no doubled backslash after a
// root such as "C:\".
void join_path(char* out, const char* dir, const char* name);

#endif

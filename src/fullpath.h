// Full-path resolution of a DOS path against the current drive and directory.
#ifndef ZELKA_FULLPATH_H
#define ZELKA_FULLPATH_H

namespace zelka {

// Makes `path` absolute: drive letter, colon, and the directories with "."
// and ".." resolved. Returns `out`, or null when the result with its
// terminator would exceed maxlen bytes, when ".." climbs above the root, or
// when the drive's current directory cannot be read; on failure `out` is not
// written. Input of any length is accepted; `out` may be `path` itself.
// maxlen is at most 255.
char* _fullpath(char* out, const char* path, int maxlen);

}  // namespace zelka

#endif

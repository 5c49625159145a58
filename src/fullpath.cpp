#include "fullpath.h"

#include "clib.h"
#include "platform.h"
#include "size_rules.h"

namespace zelka {

namespace {

const int RESULT_MAX = 255;
const int CURDIR_SIZE = 128;

bool is_separator(char c) { return c == '\\' || c == '/'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The directory part of the path, up to three pieces read as one text that
// always begins with a separator: "\" + current directory, a joining "\",
// and the rest of the input.
struct Pieces {
    const char* part[3];
    int len[3];
    int total;

    char at(int i) const {
        for (int p = 0; p < 3; ++p) {
            if (i < len[p]) return part[p][i];
            i -= len[p];
        }
        return 0;
    }
};

// Kept segments are gathered right to left at the end of `kept`, so that a
// path of any length is resolved in bounded memory: a ".." only ever removes
// segments to its left, and a kept segment is never taken back. A ".." that
// finds nothing left of it to remove climbs above the root.
bool resolve(const Pieces& p, char* kept, int room, int* keptLen) {
    int skip = 0;
    int used = 0;
    int end = p.total;
    while (end > 0) {
        int start = end - 1;
        while (!is_separator(p.at(start))) --start;  // piece 0 begins with a separator
        int n = end - start - 1;                     // component length
        bool dot = n == 1 && p.at(start + 1) == '.';
        bool dotdot = n == 2 && p.at(start + 1) == '.' && p.at(start + 2) == '.';
        if (dotdot) {
            ++skip;
        } else if (!dot) {
            if (skip > 0) {
                --skip;
            } else {
                if (used + n + 1 > room) return false;  // too long whatever follows
                used += n + 1;
                for (int i = 0; i <= n; ++i) kept[room - used + i] = p.at(start + i);
            }
        }
        end = start;
    }
    if (skip > 0) return false;
    *keptLen = used;
    return true;
}

}  // namespace

char* _fullpath(char* out, const char* path, int maxlen) {
    if (maxlen > RESULT_MAX) maxlen = RESULT_MAX;
    char drive;
    const char* rest = path;
    if (is_letter(path[0]) && path[1] == ':') {
        drive = path[0];
        rest = path + 2;
    } else {
        drive = static_cast<char>('A' + current_drive());
    }

    static char curdir[CURDIR_SIZE + 1];  // static: size_rules.h
    static Pieces p;  // static: size_rules.h
    p = Pieces{};
    if (is_separator(rest[0])) {
        p.part[0] = rest;
        p.len[0] = static_cast<int>(strlen(rest));
    } else {
        int index = (drive | 0x20) - 'a';  // a letter of either case
        curdir[0] = '\\';
        if (!current_directory(index, curdir + 1, CURDIR_SIZE)) return nullptr;
        p.part[0] = curdir;
        p.len[0] = static_cast<int>(strlen(curdir));
        if (!is_separator(curdir[p.len[0] - 1])) {
            p.part[1] = "\\";
            p.len[1] = 1;
        }
        p.part[2] = rest;
        p.len[2] = static_cast<int>(strlen(rest));
        drive = static_cast<char>('A' + index);  // as DOS reports it
    }
    p.total = p.len[0] + p.len[1] + p.len[2];

    static char kept[RESULT_MAX];  // static: size_rules.h
    int keptLen = 0;
    if (!resolve(p, kept, RESULT_MAX, &keptLen)) return nullptr;
    const char* dirs = kept + RESULT_MAX - keptLen;
    if (keptLen > 0 && is_separator(dirs[keptLen - 1])) --keptLen;  // one trailing separator goes

    bool addRoot = keptLen == 0;  // "X:" alone becomes "X:\"
    int n = 2 + keptLen + (addRoot ? 1 : 0);
    if (n + 1 > maxlen) return nullptr;
    out[0] = drive;
    out[1] = ':';
    memcpy(out + 2, dirs, static_cast<size_t>(keptLen));
    if (addRoot) out[2] = '\\';
    out[n] = 0;
    return out;
}

}  // namespace zelka

// BOOTCAP: runs a list of cases of a DOS program one after the other on the
// one drive C: of a booted FreeDOS, each with its own files and its standard
// handles captured, for the boot tests.
//
//   BOOTCAP <program> <dir> <first> <count> [keep...]
//
// For each case n from <first> on, with base = <dir>\R<n>:
//   - every file and directory in C:\ but the names kept is deleted, and the
//     tree <base>\ is copied into C:\ (the case's drive);
//   - the program runs with its command tail from <base>.TL, environment
//     from <base>.ENV (entries each ended by a zero byte), standard input
//     from <base>.IN, current directory <base>.DIR ("C:\WORK"), handles 1
//     and 2 both into <base>.OUT (FreeDOS's shell cannot redirect handle 2);
//   - <base>.RC gets "<exit code> <termination type> <flag before> <flag
//     after>", the BIOS reset-flag word being set to 5A5Ah before the run;
//   - what C:\ then holds, but the names kept, is copied to <dir>\A<n>\.
// A program that restarts the PC never comes back: its case has no .RC.
// One process for all cases: each program the shell loads costs a boot test
// about a tenth of a second under emulation.
#include <stdint.h>

#include "capture.h"
#include "clib.h"
#include "dirtree.h"
#include "dosapi.h"
#include "platform.h"

using namespace zelka;
using namespace capture;

const char capture::RUNNER[] = "BOOTCAP";

namespace {

uint32_t parse_number(const char* s) {
    uint32_t n = 0;
    while (*s >= '0' && *s <= '9') n = n * 10 + static_cast<uint32_t>(*s++ - '0');
    return n;
}

// base = dir + "\R" + n (or "\A" + n).
void case_path(char* out, const char* dir, char letter, uint32_t n) {
    char name[12] = {letter};
    *put_number(name + 1, n) = 0;
    join_path(out, dir, name);
}

void run_case(const char* program, const char* base) {
    int32_t tail_size = read_file(base, "TL", tail + 1, 126);
    if (tail_size < 0) fail("no command tail for", base);
    tail[0] = static_cast<char>(tail_size);
    tail[tail_size + 1] = '\r';

    int32_t env_size = read_file(base, "ENV", environment, sizeof environment - 2);
    if (env_size < 0) fail("no environment for", base);
    environment[env_size] = 0;
    environment[env_size + 1] = 0;

    int32_t dir_size = read_file(base, "DIR", directory, sizeof directory - 1);
    if (dir_size < 0) fail("no directory for", base);
    directory[dir_size] = 0;

    char name[PATH_SIZE];
    file_name(name, base, "IN");
    int input = file_open_read(name);
    if (input < 0) fail("no input file", name);
    int output = create_file(base, "OUT");

    SavedHandles saved = redirect_standard(input, output);

    uint8_t drive = dos::current_drive();
    if (directory[0] >= 'A' && directory[0] <= 'Z' && directory[1] == ':')
        select_drive(static_cast<uint8_t>(directory[0] - 'A'));
    if (!change_directory(directory)) fail("cannot change to", directory);

    fill_exec_block(block, environment, tail, fcb);

    far_poke_word(RESET_FLAG, FLAG_SENTINEL);
    uint16_t flag_before = dos::far_peek_word(RESET_FLAG.seg, RESET_FLAG.off);
    int32_t exec = runcap_exec(program, &block);
    uint16_t flag_after = dos::far_peek_word(RESET_FLAG.seg, RESET_FLAG.off);

    select_drive(drive);
    restore_standard(saved);
    if (exec < 0) fail("cannot run", program);

    write_result(base, flag_before, flag_after);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) fail("usage: BOOTCAP program dir first count [keep...]", "");
    const char* program = argv[1];
    const char* dir = argv[2];
    uint32_t first = parse_number(argv[3]);
    uint32_t count = parse_number(argv[4]);
    char** keep = argv + 5;
    int keep_count = argc - 5;
    const char root[] = "C:\\";
    for (uint32_t n = first; n < first + count; ++n) {
        char base[PATH_SIZE], after[PATH_SIZE];
        case_path(base, dir, 'R', n);
        case_path(after, dir, 'A', n);
        clean_tree(root, keep, keep_count);
        copy_tree(base, root, nullptr, 0);
        run_case(program, base);
        copy_tree(root, after, keep, keep_count);
    }
    return 0;
}

// RUNCAP: runs a DOS program with its standard handles captured, for the
// DOSBox tests.
//
//   RUNCAP <program> <base>
//
// reads   <base>.TL   the child's command tail (raw bytes, at most 126)
//         <base>.ENV  its environment: entries, each ended by a zero byte
//         <base>.IN   its standard input
//         <base>.DIR  optional: drive and directory to make current ("C:\WORK")
// writes  <base>.OUT  the child's handles 1 and 2, in the order written
//         <base>.RST  the BIOS reset-flag word as it was after each write
//         <base>.RC   "<exit code> <termination type> <flag before> <flag after>"
//
// Before the run the reset-flag word is set to 5A5Ah, so that a store of 0
// shows. A child that restarts the machine never comes back: then there is
// no .RC file, and .RST holds the word as of the child's last write.
#include <stdint.h>

#include "clib.h"
#include "capture.h"
#include "dosapi.h"
#include "platform.h"

extern "C" void runcap_int21_hook();
extern "C" uint32_t runcap_old_int21;  // offset, then segment: a far pointer
extern "C" uint16_t runcap_record_handle;

using namespace zelka;
using namespace capture;

const char capture::RUNNER[] = "RUNCAP";

namespace {

uint16_t peek_reset_flag() { return dos::far_peek_word(RESET_FLAG.seg, RESET_FLAG.off); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) fail("usage: RUNCAP program base", "");
    const char* program = argv[1];
    const char* base = argv[2];

    int32_t tail_size = read_file(base, "TL", tail + 1, 126);
    if (tail_size < 0) fail("no command tail file", "");
    tail[0] = static_cast<char>(tail_size);
    tail[tail_size + 1] = '\r';

    int32_t env_size = read_file(base, "ENV", environment, sizeof environment - 2);
    if (env_size < 0) fail("no environment file", "");
    environment[env_size] = 0;
    environment[env_size + 1] = 0;

    int32_t dir_size = read_file(base, "DIR", directory, sizeof directory - 1);
    if (dir_size >= 0) directory[dir_size] = 0;

    // Standard input: the file or device named in base.INP, else base.IN.
    char name[80];
    int32_t named = read_file(base, "INP", name, sizeof name - 1);
    if (named >= 0) {
        name[named] = 0;
    } else {
        file_name(name, base, "IN");
    }
    // dos::open, not file_open_read: a device (NUL) is a valid input here.
    dos::Result opened = dos::open(name, dos::OPEN_READ);
    if (opened.failed) fail("no input file", "");
    int input = opened.ax;
    int output = create_file(base, "OUT");
    int record = create_file(base, "RST");

    SavedHandles saved = redirect_standard(input, output);

    uint8_t drive = dos::current_drive();
    if (dir_size > 0) {
        if (directory[0] >= 'A' && directory[0] <= 'Z' && directory[1] == ':')
            select_drive(static_cast<uint8_t>(directory[0] - 'A'));
        if (!change_directory(directory)) fail("cannot change directory", "");
    }

    uint16_t seg = dos::own_segment();
    fill_exec_block(block, environment, tail, fcb);

    far_poke_word(RESET_FLAG, FLAG_SENTINEL);
    uint16_t flag_before = peek_reset_flag();
    runcap_old_int21 = dos::get_vector(0x21);
    runcap_record_handle = static_cast<uint16_t>(record);
    dos::set_vector(0x21, static_cast<uint32_t>(seg) << 16 |
                              static_cast<uint16_t>(reinterpret_cast<uint32_t>(&runcap_int21_hook)));
    int32_t exec = runcap_exec(program, &block);
    dos::set_vector(0x21, runcap_old_int21);
    uint16_t flag_after = peek_reset_flag();

    select_drive(drive);
    restore_standard(saved);
    file_close(record);
    if (exec < 0) fail("cannot run the program", "");

    write_result(base, flag_before, flag_after);
    return 0;
}

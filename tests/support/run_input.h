// The input of the whole-run fuzz target, decoded into the in-memory PC it
// runs on: the command line, BOOTDIR, the drives and files, the faults the
// platform injects, the keys, and when a break arrives. Shared by the fuzz
// target, the whole-run reference and the replay of the same runs on other
// PCs; nothing here calls the program's code.
#ifndef ZELKA_TESTS_RUN_INPUT_H
#define ZELKA_TESTS_RUN_INPUT_H

#include <stddef.h>
#include <stdint.h>

#include "memory_pc.h"

namespace mempc {

// The input format, a list of records, each a tag byte and its fields; a
// text field ends at 0x00 (or the input's end), n is a little-endian number:
//   'A' text         an argument
//   'E' text         BOOTDIR is set to the text
//   'D' b text       current drive b % 26 (made to exist) and its current directory
//   'V' b            bits of b: drives D: to K: exist
//   'O'              standard output is a device
//   'F' k s3 r text  a file at the text path: k % 4 = 0 file, 1 directory,
//                    2 device, 3 read-only file; s3 its size (three bytes, at
//                    most MAX_FILE), r the seed of its bytes
//   'X' k p3 text    a fault of kind k % FAULT_KINDS with param p3 on the text path
//                    (for SIZE_WRONG, the size is off by (p3 % 7) - 3)
//   'K' n bytes      n keys
//   'B' n2           a break arrives at platform call n2
//   'C' n ms2        delay call n is cut after ms2 milliseconds
//   'R' b n3         drive b % 26 has n3 bytes free, in whole units of ROOM_UNIT
//   'H' b            the PC runs DOS b % DOS_KINDS (MS-DOS without it)
//   'L' b            C:\AUTOEXEC.BAT and C:\CONFIG.SYS, both files, share storage:
//                    b % 3 = 0 AUTOEXEC.BAT is a link to CONFIG.SYS, 1 the
//                    other way round, 2 their chains cross
// Any other byte is skipped. A break needs the console whole to tell where
// it arrived: with a console fault, 'B' and 'C' are ignored. Paths resolve against the current drive and
// directory; a file's missing directories are made.
Pc decode(const uint8_t* data, size_t size);

const size_t MAX_FILE = 300000;

}  // namespace mempc

#endif

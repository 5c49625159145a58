// The machine and console services the program needs of its PC.
//
// One contract, true of every backend (what each adds is in its folder's
// README.md). Nothing here names a DOS or POSIX type; each function says
// what it returns on success and on failure. None of them throws. None of
// them writes to the console but the console functions, with one exception:
// a backend may write notices of its own, lines of its own text on standard
// error, where the program ends (end_process with status 0, far_call),
// after the own startup file's refusal (own_config_refused) or before it
// starts; the program's own console bytes are its streams'.
#ifndef ZELKA_PLATFORM_H
#define ZELKA_PLATFORM_H

#include <stdint.h>

namespace zelka {

// ---- Console ---------------------------------------------------------------

const int STDIN_HANDLE = 0;
const int STDOUT_HANDLE = 1;
const int STDERR_HANDLE = 2;

// Writes n bytes to a standard handle, untranslated. Returns the number of
// bytes written (less than n when the device is full), or -1 on failure.
int32_t write_handle(int handle, const void* bytes, uint16_t n);

// True when the handle is a character device (the console, NUL), false when
// it is a file, a pipe, closed or invalid.
bool is_char_device(int handle);

// Blanks the whole text screen and puts the cursor at the top left. Writes
// nothing into a redirected standard stream. Cannot fail.
void clrscr();

// The code getch() gives for the Escape key.
const int KEY_ESCAPE = 27;

// Waits for a key without echo and without a break test; returns 0 to 255.
// Ctrl-C gives 3, Escape KEY_ESCAPE; a function or cursor key gives 0, then its scan
// code on the next call. Reads standard input, so it can be redirected; at
// the end of redirected input, and when a break is pending before the read
// or arrives while it waits (a Ctrl-C typed as the key is no break), it
// returns KEY_ESCAPE. The console's settings are as before when it returns.
int getch();

// Waits ms milliseconds: never less, and at most a tick of the BIOS clock
// (55 ms) more while the machine's clocks run as they should (how late it
// can end when they do not is the backend's README's); 0 returns at once.
// Returns true when the whole time has passed, false as soon as a break is
// pending (one that arrived before the call included).
bool delay(uint16_t ms);

// ---- Breaks and critical errors -------------------------------------------

// From here to the end of the process: a break (Ctrl-C, Ctrl-Break, and
// whatever else the backend takes for one) never ends the program but is
// remembered for break_pending(), and a critical disk error (drive not
// ready, write protection, a bad sector) makes the DOS call that met it fail instead of
// asking Abort, Retry, Fail. Whatever it replaces is put back when the
// process ends. Cannot fail.
void catch_breaks();

// True once a break has arrived since catch_breaks(); it stays pending. Also
// takes a Ctrl-C waiting in the keyboard buffer as a break.
bool break_pending();

// ---- Environment -----------------------------------------------------------

// Value of the first environment entry named exactly `name` (case-sensitive),
// possibly empty; null when there is none or the name is empty.
const char* getenv(const char* name);

// ---- Drives ----------------------------------------------------------------

// The current drive: 0 for A:, 1 for B:, 2 for C: and so on.
int current_drive();

// Writes the current directory of `drive` (0 for A:) into buf as DOS reports
// it: upper case, backslashes, no drive and no leading backslash ("" at the
// root, "WORK\SUB" below it). Returns false, leaving buf unspecified, for an
// invalid drive or when the text with its terminator exceeds size bytes.
bool current_directory(int drive, char* buf, uint16_t size);

// ---- Files -----------------------------------------------------------------
// Paths are DOS paths ("C:\ZELKA\DOS.BAT", relative ones against the current
// drive and directory). Bytes pass untranslated. A handle is >= 0.

// Opens an existing file for reading. Returns a handle, or -1 when the file
// is missing, is a directory, is no regular file (a character device such as
// NUL, CON or PRN, a FIFO), or cannot be opened. Never waits for a writer.
int file_open_read(const char* path);

// Opens a file for writing the way "wb" does: an existing file is cut to zero
// length and keeps its attributes, a missing one is created with ordinary
// attributes. Returns a handle, or -1 for a read-only file (checked here, not
// left to the DOS), a directory, a missing directory or an invalid drive.
int file_open_write(const char* path);

// Reads up to n bytes. Returns the count delivered, fewer than n only at the
// end of the file (0 there), or -1 on failure (a read error is never the end
// of the file, nor is a read cut short by one).
int32_t file_read(int handle, void* buf, uint16_t n);

// Writes n bytes. Returns the count written (short when the disk is full), or
// -1 on failure. A write may be held and fail only at file_close.
int32_t file_write(int handle, const void* buf, uint16_t n);

// Closes the handle. Returns false when it was invalid or when bytes held for
// it could not be written.
bool file_close(int handle);

// Size in bytes of the file open for reading on handle, whatever has been
// read of it; -1 when it cannot be told (an invalid handle, over 2 GiB).
// Leaves the file at its start: the next read begins there again (a size
// asked before the first read changes nothing).
int32_t file_size(int handle);

// Size in bytes of the closed file at path, as its directory entry now says;
// -1 when it cannot be told (missing, not a regular file, over 2 GiB). Asked
// of a file just written: some DOS file systems ignore the cut of an
// existing file and keep its old tail, which only the entry shows.
int32_t entry_size(const char* path);

// True when a file of `size` bytes fits at path: the free room of its drive,
// with the room the file now at path holds counted as free, sizes rounded up
// to whole allocation units. True also when the room cannot be told (the
// writes then find out). Asked before a destination is cut, so that a disk
// too full for the new file keeps the old one.
bool room_for(const char* path, int32_t size);

// True when the paths a and b name one file, so that writing through one
// changes what the other reads: the same path, or two names of one file
// ("C:\SUB\..\A.TXT" beside "C:\A.TXT", a link). False when they name two
// files, and when the backend cannot tell (a name it cannot resolve): asked
// with one path twice, it shows whether the backend can tell at all.
// Storage shared behind the names' backs (crossed FAT chains) no backend
// can tell.
bool names_one_file(const char* a, const char* b);

// The name of the file this DOS reads at start-up ahead of CONFIG.SYS, in
// the root of the boot drive: "FDCONFIG.SYS" on FreeDOS, "DCONFIG.SYS" on
// the DR-DOS family (DR DOS, Novell DOS, OpenDOS, EDR-DOS). Null where CONFIG.SYS is
// the first (MS-DOS, PC DOS, and any DOS that does not say otherwise).
// Cannot fail.
const char* own_config_name();

// Called after the refusal for that file is written, before the run ends:
// where a platform's own user finds the steps the refusal's text names for
// DOS, if it has any to add. Cannot fail.
void own_config_refused();

// True when the DOS that runs reads CONFIG.SYS and AUTOEXEC.BAT
// when the PC starts again. False on the DOS built into DOSBox and DOSBox-X,
// which takes its settings from DOSBox's own configuration at its next start
// (a DOS that DOSBox boots from a disk reads them as on a PC). Cannot fail.
bool dos_reads_startup_files();

// ---- Memory ----------------------------------------------------------------

// The most work memory mem_alloc lends at once.
const uint16_t MEM_BLOCK = 1024;

// Short-lived work memory: a block of n bytes, n at most MEM_BLOCK. Returns
// null for more, and when none is left; one block at a time is always lent,
// a second while the first is out need not be.
void* mem_alloc(uint16_t n);
// Releases memory from mem_alloc; null is ignored.
void mem_free(void* p);

// ---- Machine ---------------------------------------------------------------

// A real-mode address, segment:offset.
struct FarPtr {
    uint16_t seg;
    uint16_t off;
};

// Stores a 16-bit word at a real-mode address of the BIOS data area
// (0040:0000 to 0040:00FF). Cannot fail; an address outside it may be
// ignored, and so may the store where the PC keeps no data area.
void far_poke_word(FarPtr at, uint16_t value);

// Commits what the process's open handles have written (a redirected log
// among them) and every disk buffer the system holds, so that it survives a
// restart; the program's own files are closed by then. Cannot fail; does
// nothing where there is nothing to commit.
void commit_disks();

// Far call to a real-mode address that does not return (the reset entry).
[[noreturn]] void far_call(FarPtr at);

// Ends the process with the status's low 8 bits as exit code. Flushes
// nothing: the caller has written out its streams.
[[noreturn]] void end_process(int status);

}  // namespace zelka

#endif

// Boots DOS from a disk image in QEMU or Bochs and reads the results back
// from the image: a real DOS kernel, a real BIOS and real restarts.
#ifndef ZELKA_TESTS_BOOT_HARNESS_H
#define ZELKA_TESTS_BOOT_HARNESS_H

#include <ostream>
#include <string>
#include <vector>

enum class Emulator { Qemu, Bochs };

const char* emulator_name(Emulator e);
// gtest's name of a test's emulator parameter.
inline void PrintTo(Emulator e, std::ostream* os) { *os << emulator_name(e); }

// Why a boot cannot run on an emulator ("" when it can): its program or the
// tools that make the disk image are not installed, there is no DOS to boot
// (see dos_source.h), or that DOS does not start there.
std::string emulator_missing(Emulator e);

// A drive C: to boot from, laid out in a host folder first.
class BootDisk {
public:
    BootDisk();
    // An image made elsewhere (by mkdisk.sh), kept afterwards.
    explicit BootDisk(const std::string& image);
    ~BootDisk();
    BootDisk(const BootDisk&) = delete;
    BootDisk& operator=(const BootDisk&) = delete;

    // A file of drive C: ("ZELKA/ONE.BAT"); a "\n" in text becomes CR LF.
    void put_text(const std::string& path, const std::string& text);
    void put_bytes(const std::string& path, const std::string& bytes);
    void put_dir(const std::string& path);
    // A program of the build (ZELKA.COM, the test tools) into C:\ or a directory of C:.
    void put_program(const std::string& host_path, const std::string& dir = "");
    void make_read_only(const std::string& path);
    // Leave only this many bytes free on C: (a filler file takes the rest).
    void leave_free(long bytes) { free_bytes_ = bytes; }

    // Makes the image; "" on success, else what went wrong.
    std::string build();
    const std::string& image() const { return image_; }
    const std::string& folder() const { return root_; }

    // After a boot: a file of drive C: (names in any case), and whether it exists.
    bool exists(const std::string& path) const;
    std::string read(const std::string& path) const;
    // Reads the whole drive back into the host folder (once per boot).
    std::string extract();
    // Where extract() puts drive C:.
    const std::string& extracted() const { return after_; }

private:
    std::string root_, tree_, image_, after_;
    long free_bytes_ = -1;
    bool keep_ = false;
    std::vector<std::string> read_only_;
};

// A key pressed on the guest's keyboard, through QEMU's monitor (sendkey),
// `delay_s` after the guest has written `after` to the debug console (port
// E9h).
struct KeyAt {
    std::string after;
    std::string key;  // QEMU key name, e.g. "ctrl-c"
    double delay_s = 0;
};

struct BootOptions {
    double timeout_s = 120;  // generous: a loaded machine with 2 cores runs several boots at once
    bool empty_floppy = false;    // a floppy drive A: with no disk in it
    std::string floppy;           // QEMU only: a 1.44 MB image in drive A: (host path)
    std::vector<KeyAt> keys;      // QEMU only
    // QEMU only: drive C: from this file, of QEMU's format c_format (the
    // disk converted to another one), instead of the disk's raw image.
    std::string c_file;
    std::string c_format = "raw";
    bool end_at_restart = false;  // end the emulator at the first restart
    // QEMU only: end the emulator, without a fault, once the shell waits at
    // its prompt (a last line ending in '>') on a text screen that has stayed
    // the same for this many seconds, or once any screen has stayed the same
    // for five times as long (0: never).
    double settle_s = 0;
    // Keep the text screen: QEMU at each restart, at the end and when the
    // time runs out; Bochs where it stops (and ends): the first restart, or
    // when the time runs out.
    bool screens = false;
    // QEMU only: its clock follows the instructions run (-icount), as
    // Bochs's does, so that a busy host cannot make it lose timer
    // interrupts; for counts of timer ticks. The CMOS clock follows it too.
    bool instruction_clock = false;
};

struct BootOutcome {
    std::string problem;           // why the emulator did not run or did not end as it should
    bool powered_off = false;      // ended by POWEROFF.COM (or at the restart, when asked)
    std::vector<int> reset_flags;  // the word at 0040:0072 at each restart, in order
    std::vector<std::string> screens;  // 25 lines of 80 characters (code page 437) each
    bool settled = false;          // ended by settle_s
    std::string debug_output;      // what the guest wrote to port E9h (Bochs: its whole log, which holds it)
    std::string log;               // the emulator's own output
    double seconds = 0;
};

// Boots the disk and runs until the guest powers off, the emulator ends or
// the time runs out. Every restart is caught at the moment it happens: QEMU
// pauses there (-no-reboot turned into a pause) and its monitor reads the
// word; Bochs stops at a breakpoint on the processor's reset entry.
BootOutcome boot(Emulator e, const BootDisk& disk, const BootOptions& options = BootOptions());

// Several boots at once, each in its own emulator.
struct BootJob {
    Emulator emulator;
    const BootDisk* disk;
    BootOptions options;
    BootOutcome outcome;
};
void boot_together(std::vector<BootJob>& jobs);

#endif

#include "boot_harness.h"
#include "cases.h"
#include "child.h"
#include "disk_image.h"
#include "dos_source.h"
#include "test_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#ifndef MKDISK_PATH
#error "MKDISK_PATH must name tests/boot/mkdisk.sh"
#endif

using namespace testfiles;

namespace {

// ---- QEMU through its machine protocol (QMP), one JSON text a line -----------

class Qmp {
public:
    ~Qmp() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool connect(const std::string& path, double deadline) {
        while (now_s() < deadline) {
            fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a = {};
            a.sun_family = AF_UNIX;
            strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
            if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
            ::close(fd_);
            fd_ = -1;
            ::usleep(10000);
        }
        return false;
    }
    // The next line, or "" when none came within `wait_s` (or the peer left).
    std::string line(double wait_s) {
        double until = now_s() + wait_s;
        for (;;) {
            size_t nl = buf_.find('\n');
            if (nl != std::string::npos) {
                std::string l = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return l;
            }
            double left = until - now_s();
            if (left <= 0 || closed_) return "";
            pollfd p = {fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
            char b[4096];
            ssize_t n = ::read(fd_, b, sizeof b);
            if (n <= 0) {
                closed_ = true;
                continue;
            }
            buf_.append(b, static_cast<size_t>(n));
        }
    }
    // Sends a command and returns its answer; events on the way are kept.
    std::string command(const std::string& json, double wait_s = 30) {
        std::string text = json + "\n";
        if (::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "";
        for (;;) {
            std::string l = line(wait_s);
            if (l.empty()) return "";
            if (l.find("\"event\"") != std::string::npos) {
                events_.push_back(l);
                continue;
            }
            return l;
        }
    }
    std::string hmp(const std::string& command_line) {
        return command("{\"execute\":\"human-monitor-command\",\"arguments\":{\"command-line\":\"" +
                       command_line + "\"}}");
    }
    std::vector<std::string> events_;
    bool closed_ = false;

private:
    int fd_ = -1;
    std::string buf_;
};

int parse_hex_word(const std::string& text, const std::string& after) {
    size_t at = text.find(after);
    if (at == std::string::npos) return -1;
    at = text.find("0x", at + after.size());
    if (at == std::string::npos) return -1;
    return static_cast<int>(strtol(text.c_str() + at + 2, nullptr, 16));
}

// The text screen of page 0 (80 x 25 at B8000h), read through the monitor:
// each word is "0x" and four digits, the character in the low byte.
std::string text_screen(Qmp& qmp) {
    std::string answer = qmp.hmp("xp /2000hx 0xb8000");
    std::string screen;
    for (size_t at = answer.find("0x"); at != std::string::npos; at = answer.find("0x", at + 2)) {
        unsigned char c = static_cast<unsigned char>(strtol(answer.substr(at + 2, 4).c_str(), nullptr, 16) & 0xFF);
        screen += c == 0 ? ' ' : static_cast<char>(c);
        if (screen.size() % 81 == 80) screen += '\n';
    }
    return screen;
}

// The last line that holds anything ends in '>', as the shell's prompt does.
bool at_prompt(const std::string& screen) {
    size_t end = screen.find_last_not_of(" \n");
    return end != std::string::npos && screen[end] == '>';
}

BootOutcome boot_qemu(const BootDisk& disk, const BootOptions& o) {
    BootOutcome out;
    const std::string dir = disk.folder();
    const std::string sock = dir + "/qmp.sock";
    const std::string debug = dir + "/debugcon.txt";
    ::unlink(sock.c_str());
    std::vector<std::string> argv = {
        "qemu-system-i386", "-display", "none", "-m", "16", "-nodefaults", "-vga", "std",
        "-drive", "file=" + (o.c_file.empty() ? disk.image() : o.c_file) + ",format=" + o.c_format + ",if=ide,index=0",
        "-boot", "c", "-device", "isa-debug-exit,iobase=0x501,iosize=1",
        "-chardev", "file,id=dbg,path=" + debug, "-device", "isa-debugcon,chardev=dbg,iobase=0xe9",
        // A restart pauses the machine, so that the monitor sees its memory as it was.
        "-action", "reboot=shutdown,shutdown=pause",
        "-qmp", "unix:" + sock + ",server=on,wait=on"};
    if (o.instruction_clock) {
        argv.push_back("-icount");
        argv.push_back("shift=7,align=off,sleep=on");
        // The CMOS clock on the same clock as the timer, as on a PC.
        argv.push_back("-rtc");
        argv.push_back("clock=vm");
    }
    if (o.empty_floppy || !o.floppy.empty()) {
        argv.push_back("-drive");
        argv.push_back(o.floppy.empty() ? "if=floppy,index=0" : "file=" + o.floppy + ",format=raw,if=floppy,index=0");
    }
    const double started = now_s();
    const double deadline = started + o.timeout_s;
    pid_t pid = spawn(argv, dir + "/qemu.log", dir);
    if (pid <= 0) {
        out.problem = "cannot start QEMU: fork failed";
        return out;
    }
    Qmp qmp;
    if (!qmp.connect(sock, started + 30)) {
        child::stop(pid);
        out.log = slurp(dir + "/qemu.log");
        out.problem = "cannot reach QEMU's monitor: " + out.log;
        return out;
    }
    qmp.line(5);  // the greeting
    qmp.command("{\"execute\":\"qmp_capabilities\"}");
    size_t next_key = 0;
    std::string last_screen;
    double screen_since = started, screen_read = 0;
    double key_due = -1;  // when the next key's text was seen, it is pressed at this time
    bool ended = false;
    int status = 0;
    while (!ended && now_s() < deadline) {
        std::string l;
        if (!qmp.events_.empty()) {
            l = qmp.events_.front();
            qmp.events_.erase(qmp.events_.begin());
        } else {
            l = qmp.line(0.01);
        }
        if (l.find("\"event\": \"STOP\"") != std::string::npos ||
            l.find("\"event\":\"STOP\"") != std::string::npos) {
            out.reset_flags.push_back(parse_hex_word(qmp.hmp("xp /1hx 0x472"), "472:"));
            if (o.screens) out.screens.push_back(text_screen(qmp));
            if (o.end_at_restart) {
                qmp.command("{\"execute\":\"quit\"}");
                continue;
            }
            // Let the restart happen, then catch the next one again.
            qmp.command("{\"execute\":\"set-action\",\"arguments\":{\"reboot\":\"reset\"}}");
            qmp.command("{\"execute\":\"system_reset\"}");
            qmp.command("{\"execute\":\"set-action\",\"arguments\":{\"reboot\":\"shutdown\"}}");
            qmp.command("{\"execute\":\"cont\"}");
        }
        if (next_key < o.keys.size()) {
            if (key_due < 0 && slurp(debug).find(o.keys[next_key].after) != std::string::npos)
                key_due = now_s() + o.keys[next_key].delay_s;
            if (key_due >= 0 && now_s() >= key_due) {
                qmp.hmp("sendkey " + o.keys[next_key].key);
                ++next_key;
                key_due = -1;
            }
        }
        if (o.settle_s > 0 && !out.settled && now_s() - screen_read >= 0.25) {
            screen_read = now_s();
            std::string screen = text_screen(qmp);
            if (screen != last_screen) {
                last_screen = screen;
                screen_since = screen_read;
            } else if ((screen_read - screen_since >= o.settle_s && at_prompt(screen)) ||
                       screen_read - screen_since >= 5 * o.settle_s) {
                if (o.screens) out.screens.push_back(screen);
                out.settled = true;
                qmp.command("{\"execute\":\"quit\"}");
            }
        }
        ended = child::ended(pid, &status);
    }
    if (!ended) {
        if (o.screens) out.screens.push_back(text_screen(qmp));
        child::stop(pid);
        out.problem = "QEMU did not end within " + std::to_string(static_cast<int>(o.timeout_s)) + " s";
    } else if (status < 0 || status > 128) {
        out.problem = "QEMU was killed";
    } else {
        out.powered_off = status == 2 * 42 + 1 ||  // POWEROFF.COM's value
                          (status == 0 && (out.settled || (o.end_at_restart && !out.reset_flags.empty())));
        if (!out.powered_off) out.problem = "QEMU ended with status " + std::to_string(status);
    }
    out.seconds = now_s() - started;
    out.log = slurp(dir + "/qemu.log");
    out.debug_output = slurp(debug);
    return out;
}

// ---- Bochs, its debugger stopping at the reset entry -----------------------

const int BOCHS_MOST_RESTARTS = 8;

// The text screen from the log of Bochs's "xp /2000hx 0xb8000": lines of
// "0x00000000000b8000 <bogus+       0>:" and eight words, each "0x" and four
// digits, the character in the low byte.
std::string bochs_screen(const std::string& log) {
    std::string screen;
    std::istringstream lines(log);
    std::string l;
    while (std::getline(lines, l) && screen.size() < 25 * 81) {
        if (l.find("0x00000000000b8") != 0 && l.find("0x00000000000b9") != 0) continue;
        size_t at = l.find(">:");
        for (at = l.find("0x", at); at != std::string::npos; at = l.find("0x", at + 2)) {
            unsigned char c = static_cast<unsigned char>(strtol(l.substr(at + 2, 4).c_str(), nullptr, 16) & 0xFF);
            screen += c == 0 ? ' ' : static_cast<char>(c);
            if (screen.size() % 81 == 80) screen += '\n';
        }
    }
    return screen;
}

// The disk's geometry as its boot sector counts it. An ATA disk has at most
// 16 heads: with more (255 is common), Bochs gets 16 and its BIOS translates
// (LBA-assisted), which a DOS that reads by cylinder, head and sector may not
// boot from; dos_starts then says so.
std::string bochs_geometry(const DiskLayout& layout) {
    if (layout.heads <= 16) {
        return "cylinders=" + std::to_string(layout.cylinders) + ", heads=" + std::to_string(layout.heads) +
               ", spt=" + std::to_string(layout.sectors) + ", translation=none";
    }
    return "cylinders=" + std::to_string(layout.image_bytes / (16LL * 63 * 512)) + ", heads=16, spt=63, translation=lba";
}

// A setting of the Bochs machine, overridable for experiments (the CPU's
// speed, a fixed start time that makes runs repeatable).
std::string env_or(const char* name, const char* otherwise) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0 ? value : otherwise;
}

BootOutcome boot_bochs(const BootDisk& disk, const BootOptions& o) {
    BootOutcome out;
    const std::string dir = disk.folder();
    const DiskLayout layout = read_layout(disk.image());
    if (!layout.problem.empty()) {
        out.problem = layout.problem;
        return out;
    }
    std::string conf =
        "megs: 16\n"
        "romimage: file=/usr/share/bochs/BIOS-bochs-latest\n"
        "vgaromimage: file=/usr/share/vgabios/vgabios.bin\n"
        "cpu: model=pentium, count=1, ips=" + env_or("ZELKA_BOCHS_IPS", "10000000") + "\n"
        "ata0-master: type=disk, path=" + disk.image() + ", mode=flat, " + bochs_geometry(layout) + "\n"
        "boot: disk\n"
        "display_library: sdl2\n"
        "log: -\n"
        "panic: action=fatal\nerror: action=report\ninfo: action=ignore\ndebug: action=ignore\n"
        "port_e9_hack: enabled=1\n"
        "clock: sync=none, time0=" + env_or("ZELKA_BOCHS_TIME0", "local") + "\n"
        "sound: waveoutdrv=dummy, waveindrv=dummy, midioutdrv=dummy\n"
        "speaker: enabled=0\nmouse: enabled=0\n";
    conf += o.empty_floppy ? "floppya: type=1_44, status=ejected\n" : "floppya: type=none\n";
    spit(dir + "/bochsrc", conf);
    // FFFF:0000, linear FFFF0h: where every restart enters the BIOS. To
    // show the screen, the debugger prints it and ends at the first stop:
    // a restart, or the break (SIGINT) when the time runs out.
    std::string rc = "lb 0xffff0\nc\n";
    if (o.screens) {
        rc += "xp /2000hx 0xb8000\nq\n";
    } else {
        for (int i = 0; i < BOCHS_MOST_RESTARTS; ++i) rc += o.end_at_restart ? "xp /1hx 0x472\nq\n" : "xp /1hx 0x472\nc\n";
    }
    spit(dir + "/bochs.rc", rc);
    const double started = now_s();
    pid_t pid = spawn({"bochs", "-q", "-f", dir + "/bochsrc", "-rc", dir + "/bochs.rc"}, dir + "/bochs.log", dir);
    if (pid <= 0) {
        out.problem = "cannot start Bochs: fork failed";
        return out;
    }
    const bool ended = child::wait_for(pid, o.timeout_s);
    out.seconds = now_s() - started;
    bool reaped = ended;
    if (!ended && o.screens) {
        ::kill(pid, SIGINT);
        reaped = child::wait_for(pid, 3);
    }
    if (!reaped) child::stop(pid);
    if (!ended) out.problem = "Bochs did not end within " + std::to_string(static_cast<int>(o.timeout_s)) + " s";
    out.log = slurp(dir + "/bochs.log");
    out.debug_output = out.log;  // Bochs writes what comes to port E9h among its own lines
    std::istringstream lines(out.log);
    std::string l;
    while (std::getline(lines, l)) {
        if (l.find("0x0000000000000472 <") == 0) out.reset_flags.push_back(parse_hex_word(l, ">:"));
    }
    if (o.screens) {
        std::string screen = bochs_screen(out.log);
        if (!screen.empty()) out.screens.push_back(screen);
    }
    out.powered_off = out.log.find("Shutdown port: shutdown requested") != std::string::npos ||
                      (o.end_at_restart && !out.reset_flags.empty());
    if (ended && !out.powered_off) out.problem = "Bochs ended without a power-off";
    return out;
}

}  // namespace

const char* emulator_name(Emulator e) { return e == Emulator::Qemu ? "QEMU" : "Bochs"; }

std::string emulator_missing(Emulator e) {
    std::string missing = dos_missing();
    if (missing.empty()) missing = dos_start_problem(e);
    if (!missing.empty()) return " " + missing;
    for (const char* tool : {"mformat", "mcopy", "mmd", "mattrib", "mdir"}) {
        if (!on_path(tool)) missing += std::string(" ") + tool + " (mtools)";
    }
    if (::access("/usr/lib/syslinux/mbr/mbr.bin", R_OK) != 0) missing += " mbr.bin (syslinux-common)";
    if (e == Emulator::Qemu && !on_path("qemu-system-i386")) missing += " qemu-system-i386 (qemu-system-x86)";
    if (e == Emulator::Bochs) {
        if (!on_path("bochs")) missing += " bochs (bochs, bochs-sdl)";
        if (::access("/usr/share/bochs/BIOS-bochs-latest", R_OK) != 0) missing += " bochsbios";
        if (::access("/usr/share/vgabios/vgabios.bin", R_OK) != 0) missing += " vgabios";
    }
    return missing.empty() ? missing : " not installed:" + missing;
}

BootDisk::BootDisk() {
    char pattern[] = "/tmp/zelka-boot-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) root_ = pattern;
    tree_ = root_ + "/c";
    image_ = root_ + "/disk.img";
    after_ = root_ + "/after";
    make_dirs(tree_);
}

BootDisk::BootDisk(const std::string& image) : image_(image), keep_(true) {
    root_ = image.find('/') == std::string::npos ? "." : image.substr(0, image.rfind('/'));
    tree_ = root_ + "/c";
    after_ = root_ + "/after";
}

BootDisk::~BootDisk() {
    if (!root_.empty() && !keep_ && ::getenv("ZELKA_KEEP_BOOT") == nullptr) remove_tree(root_);
}

void BootDisk::put_bytes(const std::string& path, const std::string& bytes) {
    const std::string host = tree_ + "/" + path;
    make_dirs(host.substr(0, host.rfind('/')));
    spit(host, bytes);
}

void BootDisk::put_text(const std::string& path, const std::string& text) { put_bytes(path, expect::crlf(text)); }

void BootDisk::put_dir(const std::string& path) { make_dirs(tree_ + "/" + path); }

void BootDisk::put_program(const std::string& host_path, const std::string& dir) {
    std::string name = host_path.substr(host_path.rfind('/') + 1);
    for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    put_bytes(dir.empty() ? name : dir + "/" + name, slurp(host_path));
}

void BootDisk::make_read_only(const std::string& path) { read_only_.push_back(path); }

std::string BootDisk::build() {
    if (root_.empty()) return "cannot make a temporary folder";
    std::string list;
    for (const std::string& p : read_only_) list += p + "\n";
    if (!list.empty()) spit(tree_ + "/.READONLY", list);
    std::vector<std::string> argv = {"bash", MKDISK_PATH, image_, tree_};
    if (free_bytes_ >= 0) argv.push_back(std::to_string(free_bytes_));
    child::Command mkdisk;
    mkdisk.argv = argv;
    const child::Ran r = child::run(mkdisk, true);  // nothing it runs may take the test's input (a prompt of mtools)
    if (r.status != 0) return "mkdisk.sh failed: " + r.out;
    return "";
}

std::string BootDisk::extract() {
    remove_tree(after_);
    make_dirs(after_);
    const DiskLayout layout = read_layout(image_);
    if (!layout.problem.empty()) return layout.problem;
    std::string problem;
    DiskImage::on(image_, layout.partition_offset).extract(after_, &problem);
    return problem;
}

bool BootDisk::exists(const std::string& path) const { return !find_ignoring_case(after_, path).empty(); }

std::string BootDisk::read(const std::string& path) const {
    std::string p = find_ignoring_case(after_, path);
    return p.empty() ? std::string() : slurp(p);
}

BootOutcome boot(Emulator e, const BootDisk& disk, const BootOptions& options) {
    return e == Emulator::Qemu ? boot_qemu(disk, options) : boot_bochs(disk, options);
}

void boot_together(std::vector<BootJob>& jobs) {
    std::vector<std::thread> threads;
    for (BootJob& j : jobs) threads.emplace_back([&j] { j.outcome = boot(j.emulator, *j.disk, j.options); });
    for (std::thread& t : threads) t.join();
}

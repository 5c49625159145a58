// The shared cases that end by themselves share a few boots, where
// BOOTCAP.COM lays out each case's drive C:, runs it with both output
// handles in one file (no DOS's shell before 7 can send standard error into
// a file, nor can FreeDOS's) and copies what it left into C:\BOOT\A<n>; a
// case that restarts the PC boots alone and ends at the restart.
#include "boot_machine.h"

#include <strings.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "boot_tools.h"
#include "dos_source.h"

namespace {

// A case costs about 0.8 s of emulation: the cases that end by themselves
// are shared out over this many boots, run at once.
const size_t ENDING_BOOTS = 4;
// The startup files of a break's boot: AUTOEXEC.BAT hands over to RUN.BAT
// (ZELKA overwrites it), and DOS checks for Ctrl-C at every call.
const std::string RUN_AUTOEXEC = "@C:\\BOOT\\RUN.BAT\n";
const std::string BREAK_CONFIG = "BREAK=ON\nFILES=20\nBUFFERS=20\n";
// The CONFIG.SYS of a boot whose case has none (RUN.BAT deletes it).
const std::string ROOM_CONFIG = "FILES=20\nBUFFERS=20\n";

// A line of RUNWITH /TIME's counts in C:\BOOT\WAIT.OUT (1/1024 s and CR
// LF) in milliseconds; -1 when it holds no such number.
double resident_wait_ms(const std::string& said) {
    const long counted = std::atol(said.c_str());
    if (said != std::to_string(counted) + "\r\n") return -1;
    return counted * 1000.0 / 1024;
}

// A line of RUNWITH /TIME's channel 0 interrupts in C:\BOOT\BEATS.OUT, at
// 1 kHz (reload 1193), in milliseconds; -1 when it holds no such number.
double resident_timer_ms(const std::string& said) {
    const long counted = std::atol(said.c_str());
    if (said != std::to_string(counted) + "\r\n") return -1;
    return counted * 1193 * 1000.0 / 1193182;
}

std::string dos_path(std::string path) {
    for (char& c : path) c = c == '/' ? '\\' : static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return path;
}

// Case n's files under C:\BOOT: its drive in R<n>\, its command tail,
// environment, input and directory in R<n>.TL, .ENV, .IN, .DIR.
void put_case(BootDisk& disk, const RunCase& c, size_t n) {
    const std::string base = "BOOT/R" + std::to_string(n);
    disk.put_dir(base);
    for (const PcFile& f : c.files) disk.put_bytes(base + "/" + f.path, f.bytes);
    if (!c.cwd.empty()) disk.put_dir(base + "/" + c.cwd);
    disk.put_bytes(base + ".TL", command_tail(c.args));
    disk.put_bytes(base + ".ENV", c.bootdir ? std::string("BOOTDIR=") + c.bootdir + '\0' : "");
    disk.put_bytes(base + ".IN", c.input);
    disk.put_bytes(base + ".DIR", "C:\\" + dos_path(c.cwd));
}

// A disk, its boot and the cases it runs.
struct CaseBoot {
    std::unique_ptr<BootDisk> disk = std::make_unique<BootDisk>();
    std::vector<const RunCase*> cases;
    BootOptions options;
    BootOutcome outcome;
    std::string problem;
};

void lay_out(CaseBoot& b) {
    BootDisk& disk = *b.disk;
    put_boot_tools(disk, "BOOT");
    for (size_t n = 0; n < b.cases.size(); ++n) put_case(disk, *b.cases[n], n);
    // What no case touches: the DOS's own files and the tools.
    std::string keep;
    for (const std::string& name : dos_root_names()) keep += " " + name;
    const std::string line = "C:\\BOOT\\BOOTCAP C:\\BOOT\\ZELKA.COM C:\\BOOT 0 " +
                             std::to_string(b.cases.size()) + keep + " BOOT";
    if (line.size() > 126) {
        b.problem = "C:\\ holds too many names of its own for BOOTCAP's command line: " + line;
        return;
    }
    const std::string batch = "@ECHO OFF\n" + line + "\nC:\\BOOT\\POWEROFF\n";
    disk.put_text("BOOT/CASES.BAT", batch);
    // The cases overwrite C:\AUTOEXEC.BAT: the shell goes on in CASES.BAT.
    disk.put_text("AUTOEXEC.BAT", "@C:\\BOOT\\CASES.BAT\n");
    disk.put_text("CONFIG.SYS", "FILES=20\nBUFFERS=40\n");
    b.problem = disk.build();
}

// Case n of a boot: C:\BOOT\R<n>.OUT and .RC; its drive in C:\BOOT\A<n>, or
// C:\ itself after a restart.
Outcome outcome_of(const CaseBoot& b, size_t n) {
    const RunCase& c = *b.cases[n];
    Outcome o;
    o.problem = b.problem;
    o.log = b.outcome.log;
    if (!o.problem.empty()) return o;
    const BootDisk& disk = *b.disk;
    // The cases' drives come and go around the DOS's own files.
    for (const std::string& name : dos_root_names()) {
        if (!disk.exists(name)) o.problem += "C:\\" + name + " is gone\n";
    }
    const std::string base = "BOOT/R" + std::to_string(n);
    o.output = disk.read(base + ".OUT");
    o.restarts = b.outcome.reset_flags;
    if (disk.exists(base + ".RC")) {
        std::istringstream rc(disk.read(base + ".RC"));
        int flag_before = -1, flag_after = -1;
        o.ended = static_cast<bool>(rc >> o.status >> o.termination >> flag_before >> flag_after);
        o.flag_kept = flag_after == FLAG_SENTINEL;
    }
    read_drive(c, disk, o, restarts(c) ? "" : "BOOT/A" + std::to_string(n) + "/");
    return o;
}

// Where Ctrl-C comes: at the panel's title, at the marker in the middle of
// a copy, in the wait. QEMU presses it through its monitor once KEYWAIT.COM
// holds the program at the write (a second later in the wait); on Bochs,
// which has no monitor to press keys with, KEYPUT.COM stores it in the BIOS
// keyboard buffer itself (18 ticks after the delay line).
struct GuestKey {
    const char* point_name;
    BreakPoint point;
    const char* keywait;
    double delay_s;
    const char* keyput;
};
const GuestKey KEYS[] = {
    {"before_the_copies", BreakPoint::BeforeTheCopies, "Zelka Info", 0, "Zelka Info"},
    {"during_a_copy", BreakPoint::DuringTheCopies, "COPYMARK", 0, "COPYMARK"},
    {"during_the_wait", BreakPoint::DuringTheWait, "/GO Delay Time", 1.0, "/T 18 Delay Time"},
};

class BootMachine : public Machine {
public:
    explicit BootMachine(Emulator e) : e_(e) {}
    std::string name() const override { return e_ == Emulator::Qemu ? "Qemu" : "Bochs"; }
    std::string missing() const override {
        const std::string missing = emulator_missing(e_);
        return missing.empty() ? "" : "cannot boot:" + missing;
    }
    Restart restart() const override { return Restart::Real; }
    // FreeDOS's disks boot FreeDOS; a user's disk (ZELKA_BOOT_DISK) the DOS
    // its root's files name, as ZELKA tells a disk image's: it runs that
    // DOS's cases too, its own startup file's among them.
    std::string dos() const override { return boot_dos_name(); }
    // Not a case that lays out a file of the DOS's own (a user's disk's
    // FDAUTO.BAT, say): BOOTCAP keeps those.
    bool runs(const RunCase& c) const override {
        if (!holds_on(c, dos())) return false;
        for (const PcFile& f : c.files) {
            const std::string top = f.path.substr(0, f.path.find('/'));
            for (const std::string& name : dos_root_names()) {
                if (strcasecmp(top.c_str(), name.c_str()) == 0) return false;
            }
        }
        return true;
    }

    std::vector<Outcome> run(const std::vector<const RunCase*>& batch) const override {
        return run_boots(batch, false);
    }

    // A floppy drive A: with no disk in it.
    std::string empty_drive() const override { return "A"; }
    std::vector<Outcome> run_with_empty_drive(const std::vector<const RunCase*>& batch) const override {
        return run_boots(batch, true);
    }

    std::vector<BreakWay> breaks() const override {
        std::vector<BreakWay> ways;
        const std::string means = e_ == Emulator::Qemu ? "monitor_" : "keyput_";
        for (size_t k = 0; k < sizeof KEYS / sizeof KEYS[0]; ++k)
            ways.push_back({means + KEYS[k].point_name, KEYS[k].point, static_cast<int>(k)});
        return ways;
    }

    std::vector<PcFile> drive_for(const RunCase& scene) const override {
        std::vector<PcFile> files;
        for (const PcFile& f : scene.files) {
            if (f.path == "AUTOEXEC.BAT") {
                files.push_back({f.path, expect::crlf(RUN_AUTOEXEC)});
            } else if (f.path == "CONFIG.SYS") {
                files.push_back({f.path, expect::crlf(BREAK_CONFIG)});
            } else {
                files.push_back(f);
            }
        }
        return files;
    }

    // One boot: RUN.BAT starts the key's program, then ZELKA through RUNCAP.
    Outcome run_break(const BreakWay& way, const RunCase& scene) const override {
        const GuestKey& key = KEYS[way.tag];
        BootDisk disk;
        const std::string before = e_ == Emulator::Qemu ? std::string("C:\\BOOT\\KEYWAIT ") + key.keywait
                                                        : std::string("C:\\BOOT\\KEYPUT ") + key.keyput;
        lay_out_runs(disk, {command_tail(scene.args)}, before + "\n" + runcap_line(0), BREAK_CONFIG);
        Outcome o;
        BootOutcome booted;
        if (!boot_scene(disk, scene, "ctrl-c", key.delay_s, o, booted)) return o;
        const RuncapRun r = runcap_run(disk);
        o.ended = r.finished;
        o.status = r.status;
        // The one "^C" line MS-DOS writes itself into redirected output at a break.
        o.output = without_dos_break_echo(r.output);
        o.restarts = booted.reset_flags;
        read_drive(scene, disk, o);
        return o;
    }

    // QEMU types the key on the keyboard through its monitor once KEYWAIT
    // saw the question written; on Bochs, which has no monitor, KEYPUT.COM
    // stores it in the BIOS keyboard buffer half a second after the
    // question. Each with the DOS's own console and with MS-DOS's (played
    // by CONBREAK.COM, whose int 1Bh handler ZELKA calls while the question
    // waits).
    std::vector<KeyWay> keys_at_the_question() const override {
        const std::string means = e_ == Emulator::Qemu ? "monitor_" : "keyput_";
        return {{means + "own_console", 0}, {means + "conbreak", 1}};
    }
    // One boot. ZELKA reads the console itself here (RUNCAP would put a file
    // in its place), so only standard output and the exit code are
    // captured, by the shell.
    Outcome run_key_at_the_question(const KeyWay& way, const RunCase& scene) const override {
        Outcome o;
        // The key as QEMU's monitor names it, and as KEYPUT's switch.
        const struct {
            const char* input;
            const char* monitor;
            const char* keyput;
        } keys[] = {{"\x03", "ctrl-c", ""}, {"\x1b", "esc", "/E "}, {"y", "y", "/Y "}};
        const char* key = nullptr;
        std::string keyput;
        for (const auto& k : keys) {
            if (scene.input == k.input) {
                key = k.monitor;
                keyput = std::string("C:\\BOOT\\KEYPUT /T 9 ") + k.keyput + "ABORT BOOT\n";
            }
        }
        if (key == nullptr) {
            o.problem = "no key for the input";
            return o;
        }
        const std::string typist = e_ == Emulator::Qemu ? "C:\\BOOT\\KEYWAIT /GO ABORT BOOT\n" : keyput;
        BootDisk disk;
        put_boot_tools(disk, "BOOT");
        disk.put_text("BOOT/RUN.BAT",
                      "@ECHO OFF\n" + std::string(way.tag == 1 ? "C:\\BOOT\\CONBREAK\n" : "") +
                          typist + "C:\\BOOT\\ZELKA.COM" + command_tail(scene.args) + " > C:\\BOOT\\R0.OUT\n"
                          "IF ERRORLEVEL 100 GOTO OTHER\nIF ERRORLEVEL 99 GOTO E99\nIF ERRORLEVEL 1 GOTO OTHER\n"
                          "ECHO 0> C:\\BOOT\\R0.RC\nGOTO END\n:E99\nECHO 99> C:\\BOOT\\R0.RC\nGOTO END\n"
                          ":OTHER\nECHO other> C:\\BOOT\\R0.RC\n:END\nC:\\BOOT\\POWEROFF\n");
        disk.put_text("AUTOEXEC.BAT", RUN_AUTOEXEC);
        disk.put_text("CONFIG.SYS", BREAK_CONFIG);
        BootOutcome booted;
        if (!boot_scene(disk, scene, key, 0.5, o, booted)) return o;
        const std::string rc = disk.exists("BOOT/R0.RC") ? disk.read("BOOT/R0.RC") : "";
        o.ended = rc == "0\r\n" || rc == "99\r\n";
        o.status = o.ended ? std::stoi(rc) : -1;
        o.output = disk.read("BOOT/R0.OUT");
        o.restarts = booted.reset_flags;
        read_drive(scene, disk, o);
        return o;
    }

    // The boot disk's own clusters; the disk is made with the room left
    // (mkdisk.sh fills it up).
    long room_cluster() const override { return dos_cluster_bytes(); }
    // AUTOEXEC.BAT hands over to RUN.BAT first; REM lines make up the size.
    std::string old_startup_file(const std::string& path, size_t bytes) const override {
        std::string text = path == "AUTOEXEC.BAT" ? expect::crlf(RUN_AUTOEXEC) : expect::crlf(ROOM_CONFIG);
        while (text.size() + 80 + 6 <= bytes) text += "REM " + std::string(74, '-') + "\r\n";
        if (text.size() + 6 <= bytes) text += "REM " + std::string(bytes - text.size() - 6, '-') + "\r\n";
        return text;
    }
    // One boot for each case, all at once: RUN.BAT deletes a startup file
    // the case has none of, then runs ZELKA through RUNCAP.
    std::vector<Outcome> run_in_room(const std::vector<const RunCase*>& batch, long free_clusters) const override {
        std::vector<Alone> how(batch.size());
        for (Alone& a : how) a.free_clusters = free_clusters;
        return run_alone(batch, how);
    }

    // DOS's attribute, set as the disk is made.
    bool makes_read_only() const override { return true; }
    std::vector<Outcome> run_with_read_only(const std::vector<const RunCase*>& batch,
                                            const std::vector<std::string>& paths) const override {
        std::vector<Alone> how(batch.size());
        for (size_t i = 0; i < how.size(); ++i) how[i].read_only = paths.at(i);
        return run_alone(batch, how);
    }

    // RUNWITH ahead of RUNCAP; QEMU's clock follows the instructions run
    // (-icount), as Bochs's always does, so that a busy host cannot stretch
    // a round of the wait or take interrupts from the clock that times it.
    // Cases next to each other under the same resident share a boot, one
    // run after the other, as a user's runs would.
    bool runs_residents() const override { return true; }
    std::vector<Outcome> run_with_resident(const std::vector<const RunCase*>& batch,
                                           const std::vector<std::string>& options) const override {
        std::vector<Alone> how(batch.size());
        for (size_t i = 0; i < how.size(); ++i) {
            how[i].timed = true;
            how[i].resident = options.at(i);
        }
        return run_alone(batch, how);
    }

private:
    // How a case that boots without the shared cases is staged.
    struct Alone {
        long free_clusters = -1;  // C:'s free room as ZELKA starts, -1 for the disk's own
        std::string read_only;    // a file of C: made read-only, "" for none
        bool timed = false;       // under RUNWITH /TIME, its measure in WAIT.OUT ...
        std::string resident;     // ... with these options of RUNWITH's besides ("" for none)
    };

    // A boot for each case (or for cases next to each other under the same
    // resident), all at once: RUN.BAT deletes a startup file the first case
    // has none of, then runs ZELKA through RUNCAP, under RUNWITH where the
    // case is timed; its drive C: is the first case's.
    std::vector<Outcome> run_alone(const std::vector<const RunCase*>& batch, const std::vector<Alone>& how) const {
        const long cluster = room_cluster();
        std::vector<std::vector<size_t>> boots;  // the cases of each boot, in order
        for (size_t i = 0; i < batch.size(); ++i) {
            const bool shares = i > 0 && how[i].timed && how[i - 1].timed && how[i].resident == how[i - 1].resident;
            if (!shares) boots.emplace_back();
            boots.back().push_back(i);
        }
        std::vector<std::unique_ptr<BootDisk>> disks;
        std::vector<BootJob> jobs;
        std::vector<std::string> problems;
        for (const std::vector<size_t>& cases : boots) {
            const RunCase* c = batch[cases[0]];
            const Alone& a = how[cases[0]];
            disks.push_back(std::make_unique<BootDisk>());
            BootDisk& disk = *disks.back();
            bool autoexec = false, config = false;
            for (const PcFile& f : c->files) {
                autoexec = autoexec || f.path == "AUTOEXEC.BAT";
                config = config || f.path == "CONFIG.SYS";
            }
            std::string run =
                std::string(autoexec ? "" : "DEL C:\\AUTOEXEC.BAT\n") + (config ? "" : "DEL C:\\CONFIG.SYS\n");
            std::vector<std::string> tails;
            for (size_t n = 0; n < cases.size(); ++n) {
                tails.push_back(command_tail(batch[cases[n]]->args));
                // RUNWITH runs a program by its whole name.
                run += !a.timed ? runcap_line(n)
                                : "C:\\BOOT\\RUNWITH " + (a.resident.empty() ? "" : a.resident + " ") +
                                      "/TIME C:\\BOOT\\RUNCAP.COM C:\\BOOT\\ZELKA.COM C:\\BOOT\\R" +
                                      std::to_string(n) + "\n";
            }
            lay_out_runs(disk, tails, run, ROOM_CONFIG);
            for (const PcFile& f : c->files) disk.put_bytes(f.path, f.bytes);
            if (!a.read_only.empty()) disk.make_read_only(a.read_only);
            if (a.free_clusters >= 0) {
                // RUNCAP's files take a cluster each before ZELKA runs: made
                // that big beforehand, cutting them gives their clusters back.
                for (const char* f : {"BOOT/R0.OUT", "BOOT/R0.RST", "BOOT/R0.RC"})
                    disk.put_bytes(f, std::string(static_cast<size_t>(cluster), 'x'));
                // The hand-over and the boot's CONFIG.SYS come free as
                // RUN.BAT deletes them: a cluster each.
                disk.leave_free((a.free_clusters - (autoexec ? 0 : 1) - (config ? 0 : 1)) * cluster);
            }
            BootOptions options;
            options.end_at_restart = true;
            options.instruction_clock = a.timed;
            jobs.push_back({e_, &disk, options, {}});
            problems.push_back(disk.build());
        }
        boot_together(jobs);
        std::vector<Outcome> outcomes(batch.size());
        for (size_t k = 0; k < boots.size(); ++k) {
            const BootOutcome& booted = jobs[k].outcome;
            BootDisk& disk = *disks[k];
            std::string problem = problems[k];
            if (problem.empty()) problem = booted.problem;
            if (problem.empty()) problem = disk.extract();
            std::istringstream waits(problem.empty() ? disk.read("BOOT/WAIT.OUT") : "");
            std::istringstream beats(problem.empty() ? disk.read("BOOT/BEATS.OUT") : "");
            for (size_t n = 0; n < boots[k].size(); ++n) {
                const size_t i = boots[k][n];
                Outcome& o = outcomes[i];
                o.problem = problem;
                o.log = booted.log;
                if (!o.problem.empty()) continue;
                const RuncapRun r = runcap_run(disk, n);
                o.ended = r.finished;
                o.status = r.status;
                o.output = r.output;
                o.restarts = booted.reset_flags;
                read_drive(*batch[i], disk, o);
                std::string said;
                if (how[i].timed && std::getline(waits, said)) o.wait_ms = resident_wait_ms(said + "\n");
                if (how[i].timed && std::getline(beats, said)) o.timer_ms = resident_timer_ms(said + "\n");
            }
        }
        return outcomes;
    }

    // Puts the scene's files beside the run's own startup files, builds the
    // disk and boots it up to its first restart (a fault here), QEMU typing
    // qemu_key delay_s after KEYWAIT's mark; then reads the disk back. False,
    // with o.problem, when a step failed.
    bool boot_scene(BootDisk& disk, const RunCase& scene, const std::string& qemu_key, double delay_s, Outcome& o,
                    BootOutcome& booted) const {
        for (const PcFile& f : scene.files) {
            if (f.path != "AUTOEXEC.BAT" && f.path != "CONFIG.SYS") disk.put_bytes(f.path, f.bytes);
        }
        o.problem = disk.build();
        if (!o.problem.empty()) return false;
        BootOptions options;
        if (e_ == Emulator::Qemu) options.keys.push_back({"KEYWAIT", qemu_key, delay_s});
        options.end_at_restart = true;
        booted = boot(e_, disk, options);
        o.problem = booted.problem;
        o.log = booted.log;
        if (o.problem.empty()) o.problem = disk.extract();
        return o.problem.empty();
    }

    // The cases that end by themselves shared out over a few boots, each
    // restart in a boot of its own; with empty_floppy, a drive A: without a disk.
    std::vector<Outcome> run_boots(const std::vector<const RunCase*>& batch, bool empty_floppy) const {
        std::vector<std::unique_ptr<CaseBoot>> boots;
        std::vector<std::pair<CaseBoot*, size_t>> where;
        size_t ending = 0;
        for (const RunCase* c : batch) ending += restarts(*c) ? 0 : 1;
        for (size_t i = 0; i < std::min(ENDING_BOOTS, ending); ++i) boots.push_back(std::make_unique<CaseBoot>());
        const size_t ending_boots = boots.size();
        size_t i = 0;
        for (const RunCase* c : batch) {
            CaseBoot* b;
            if (restarts(*c)) {
                boots.push_back(std::make_unique<CaseBoot>());
                b = boots.back().get();
                b->options.end_at_restart = true;
            } else {
                b = boots[i++ % ending_boots].get();
            }
            where.push_back({b, b->cases.size()});
            b->cases.push_back(c);
        }
        std::vector<BootJob> jobs;
        for (auto& b : boots) {
            b->options.empty_floppy = empty_floppy;
            lay_out(*b);
            jobs.push_back({e_, b->disk.get(), b->options, {}});
        }
        boot_together(jobs);
        for (size_t k = 0; k < boots.size(); ++k) {
            CaseBoot& b = *boots[k];
            b.outcome = jobs[k].outcome;
            if (b.problem.empty()) b.problem = b.outcome.problem;
            if (b.problem.empty()) b.problem = b.disk->extract();
        }
        std::vector<Outcome> outcomes;
        for (const auto& w : where) outcomes.push_back(outcome_of(*w.first, w.second));
        return outcomes;
    }

    Emulator e_;
};

}  // namespace

const Machine& boot_machine(Emulator e) {
    static const BootMachine qemu(Emulator::Qemu), bochs(Emulator::Bochs);
    return e == Emulator::Qemu ? qemu : bochs;
}

const std::vector<const Machine*>& machines() {
    static const std::vector<const Machine*> all = {&boot_machine(Emulator::Qemu), &boot_machine(Emulator::Bochs)};
    return all;
}

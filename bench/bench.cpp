// Whole-process timings of ZELKA, each against its goal: the Linux build
// against a raw floor (no C library, bench/rawfloor.c), a one-process C floor
// and two `cp --reflink=never` calls making the same copies, with standard
// output to /dev/null and to a pipe, its /DELAY= waits against the request with and
// without CPU load, and ZELKA.COM inside DOSBox against a floor .COM, timed
// by the BIOS tick count, with its size and int 21h calls.
//
//   zelka_bench --zelka BIN --floor BIN --rawfloor BIN [--com ZELKA.COM --benchrun BENCHRUN.COM
//               --dosfloor FLOOR.COM] [--short] [--small]
//
// Programs alternate (A B A B ...) so that a slow spell of the machine falls
// on both; each figure is min, median and max, and a ratio is the median of
// the ratios of the runs taken side by side. A missed goal is reported,
// never an error.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

double now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Spread {
    double min, median, max;
};

Spread spread(const std::vector<double>& v) {
    return {*std::min_element(v.begin(), v.end()), median(v), *std::max_element(v.begin(), v.end())};
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Startup-file text of about `size` bytes: short lines of commands.
std::string startup_text(size_t size, const char* line_start) {
    std::string t;
    for (unsigned i = 0; t.size() < size; ++i) {
        t += line_start + std::to_string(i) + " C:\\DOS\\UTIL\\PROGRAM" + std::to_string(i % 7) + ".EXE /X\r\n";
    }
    t.resize(size);
    return t;
}

std::string random_bytes(size_t size, unsigned seed) {
    std::string bytes(size, 0);
    unsigned x = seed;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return bytes;
}

// Where a program's standard output goes: /dev/null is a character device
// (the program writes to it as to a console), a pipe is not.
enum class Out { NUL, PIPE };

const char* out_name(Out o) { return o == Out::NUL ? "stdout to /dev/null" : "stdout to a pipe"; }

struct Child {
    pid_t pid;
    int pipe_in;  // the reading end of its standard output, or -1
};

// Starts a program with standard input and error on /dev/null and standard
// output on /dev/null or on a pipe that finish() drains once the program has
// ended: its output fits the pipe, and no reader waits to be woken by each
// write, which would time the reader's waking with the program.
Child start(const std::vector<std::string>& args, Out out = Out::NUL) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2] = {-1, -1};
    if (out == Out::PIPE && pipe2(fds, O_CLOEXEC) != 0) {
        perror("pipe2");
        exit(2);
    }
    if (out == Out::PIPE) fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out == Out::PIPE) posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        perror(argv[0]);
        exit(2);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (fds[1] >= 0) close(fds[1]);
    return {pid, fds[0]};
}

int finish(Child c) {
    int status = 0;
    waitpid(c.pid, &status, 0);
    if (c.pipe_in >= 0) {
        char buf[4096];
        while (read(c.pipe_in, buf, sizeof buf) > 0) {
        }
        close(c.pipe_in);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Milliseconds from start to end of the given programs run one after another.
double timed(const std::vector<std::vector<std::string>>& commands, Out out = Out::NUL) {
    double t = now_ms();
    for (const auto& c : commands) {
        int status = finish(start(c, out));
        if (status != 0) {
            fprintf(stderr, "%s ended with status %d\n", c[0].c_str(), status);
            exit(2);
        }
    }
    return now_ms() - t;
}

struct Pc {
    std::string folder, c;
    Pc() {
        char tmpl[] = "/tmp/zelka-bench-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) {
            perror("mkdtemp");
            exit(2);
        }
        folder = tmpl;
        c = folder + "/C";
        mkdir(c.c_str(), 0777);
        mkdir((c + "/ZELKA").c_str(), 0777);
    }
    ~Pc() {
        std::string cmd = "rm -rf '" + folder + "'";
        if (system(cmd.c_str()) != 0) {
        }
    }
    void remove_copies() const {
        unlink((c + "/AUTOEXEC.BAT").c_str());
        unlink((c + "/CONFIG.SYS").c_str());
    }
};

struct Options {
    std::string zelka, floor, rawfloor, com, benchrun, dosfloor;
    bool short_run = false;
    bool small_only = false;  // the small pairs alone, for trying a change
};

void print_spread(const char* label, const std::vector<double>& ms) {
    Spread s = spread(ms);
    printf("  %-26s min %9.3f  median %9.3f  max %9.3f ms\n", label, s.min, s.median, s.max);
}

// The median of the ratios of side-by-side runs against a goal (none when
// the goal is negative); true when met.
bool print_ratio(const char* label, const std::vector<double>& a, const std::vector<double>& b, double goal) {
    std::vector<double> r;
    for (size_t i = 0; i < a.size(); ++i) r.push_back(a[i] / b[i]);
    double m = median(r);
    if (goal < 0) {
        printf("  %-26s median of pair ratios %.3f  (no goal)\n", label, m);
        return true;
    }
    bool met = m <= goal;
    printf("  %-26s median of pair ratios %.3f  (goal <= %.2f: %s)\n", label, m, goal, verdict(met));
    return met;
}

struct PairResult {
    double raw_ratio[2], floor_ratio[2], cp_ratio[2];  // by Out
};

struct PairGoals {
    double raw, floor, cp;  // negative: none
};

// ZELKA DOS /NOBOOT /DELAY=0, the two floors and two cp calls, in turn, with
// standard output to /dev/null and to a pipe in alternate rounds. Over
// existing startup files (as on a PC in use: each run cuts and rewrites
// them), or with them removed before every run (new files).
PairResult bench_pair(const Pc& pc, const Options& o, const char* title, const std::string& bat,
                      const std::string& sys, bool fresh, int rounds, PairGoals goals, bool& met) {
    const std::string src_bat = pc.c + "/ZELKA/DOS.BAT", src_sys = pc.c + "/ZELKA/DOS.SYS";
    const std::string dst_bat = pc.c + "/AUTOEXEC.BAT", dst_sys = pc.c + "/CONFIG.SYS";
    write_file(src_bat, bat);
    write_file(src_sys, sys);
    std::vector<double> z[2], f[2], raw[2], cp[2];
    pc.remove_copies();
    for (int i = 0; i < 2 * rounds; ++i) {
        const int m = i % 2;
        const Out out = m == 0 ? Out::NUL : Out::PIPE;
        if (fresh) pc.remove_copies();
        z[m].push_back(timed({{o.zelka, "DOS", "/NOBOOT", "/DELAY=0"}}, out));
        if (slurp(dst_bat) != bat || slurp(dst_sys) != sys) {
            fprintf(stderr, "zelka did not make the copies\n");
            exit(2);
        }
        if (fresh) pc.remove_copies();
        raw[m].push_back(timed({{o.rawfloor, src_bat, dst_bat, src_sys, dst_sys}}, out));
        if (fresh) pc.remove_copies();
        f[m].push_back(timed({{o.floor, src_bat, dst_bat, src_sys, dst_sys}}, out));
        if (fresh) pc.remove_copies();
        cp[m].push_back(
            timed({{"cp", "--reflink=never", src_bat, dst_bat}, {"cp", "--reflink=never", src_sys, dst_sys}}, out));
    }
    PairResult result;
    for (int m = 0; m < 2; ++m) {
        printf("%s, %s, %s: %zu + %zu bytes, %d rounds\n", title, fresh ? "new files" : "over the existing files",
               out_name(m == 0 ? Out::NUL : Out::PIPE), bat.size(), sys.size(), rounds);
        print_spread("zelka", z[m]);
        print_spread("raw floor (no C library)", raw[m]);
        print_spread("C floor (glibc, dynamic)", f[m]);
        print_spread("2 x cp --reflink=never", cp[m]);
        met = print_ratio("zelka / raw floor", z[m], raw[m], goals.raw) && met;
        met = print_ratio("zelka / C floor", z[m], f[m], goals.floor) && met;
        met = print_ratio("zelka / 2 x cp", z[m], cp[m], goals.cp) && met;
        print_ratio("C floor / raw floor", f[m], raw[m], -1);
        std::vector<double> r1, r2, r3;
        for (size_t i = 0; i < z[m].size(); ++i) {
            r1.push_back(z[m][i] / raw[m][i]), r2.push_back(z[m][i] / f[m][i]), r3.push_back(z[m][i] / cp[m][i]);
        }
        result.raw_ratio[m] = median(r1);
        result.floor_ratio[m] = median(r2);
        result.cp_ratio[m] = median(r3);
    }
    return result;
}

// Busy processes on every processor while it lives.
struct CpuLoad {
    std::vector<pid_t> pids;
    CpuLoad() {
        long n = sysconf(_SC_NPROCESSORS_ONLN);
        for (long i = 0; i < n; ++i) {
            pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long x = 0;
                for (;;) x = x + 1;
            }
            pids.push_back(pid);
        }
    }
    ~CpuLoad() {
        for (pid_t p : pids) kill(p, SIGKILL);
        for (pid_t p : pids) waitpid(p, nullptr, 0);
    }
};

struct Wait {
    int ms, rounds;
    bool together;  // the rounds run side by side (they sleep, not compute)
};

// ZELKA_PC as the runs started meanwhile see it; the PC of main's, back
// when it goes.
struct OtherPc {
    const std::string main_pc = getenv("ZELKA_PC");
    void set(const std::string& pc) const { setenv("ZELKA_PC", pc.c_str(), 1); }
    ~OtherPc() { set(main_pc); }
};

// Milliseconds each of `rounds` copies of the command takes, all started at
// once, each on a simulated PC of its own (they would copy over each other's
// files), made like `like`.
std::vector<double> timed_together(const std::vector<std::string>& command, int rounds, const Pc& like) {
    std::vector<std::unique_ptr<Pc>> pcs;
    for (int r = 0; r < rounds; ++r) {
        pcs.emplace_back(new Pc);
        for (const char* f : {"/ZELKA/DOS.BAT", "/ZELKA/DOS.SYS"}) write_file(pcs.back()->c + f, slurp(like.c + f));
    }
    std::vector<pid_t> pids;
    std::vector<double> began, took(static_cast<size_t>(rounds), 0);
    {
        OtherPc other;
        for (int r = 0; r < rounds; ++r) {
            other.set(pcs[static_cast<size_t>(r)]->folder);
            began.push_back(now_ms());
            pids.push_back(start(command).pid);
        }
    }
    for (int left = rounds; left > 0; --left) {
        int status = 0;
        pid_t pid = waitpid(-1, &status, 0);
        double t = now_ms();
        for (size_t i = 0; i < pids.size(); ++i) {
            if (pids[i] == pid) took[i] = t - began[i];
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fprintf(stderr, "%s ended with status %d\n", command[0].c_str(), status);
            exit(2);
        }
    }
    return took;
}

// Each round runs /DELAY=0 and then /DELAY=ms on the same simulated PC: the
// wait's error is what a /DELAY=ms run takes beyond the request and beyond
// the median /DELAY=0 run of the same conditions (the process's own start,
// copies and end), all rounds of all waits pooled. The 65535 ms rounds run
// side by side, seven sequential ones would take eight minutes.
bool bench_waits(const Pc& pc, const Options& o, std::vector<double>& median_errors) {
    write_file(pc.c + "/ZELKA/DOS.BAT", startup_text(2048, "REM "));
    write_file(pc.c + "/ZELKA/DOS.SYS", startup_text(1434, "DEVICE="));
    std::vector<Wait> waits = {{999, 7, false}, {1500, 7, false}, {5000, 7, false}, {65535, 7, true}};
    if (o.short_run) waits = {{999, 3, false}, {1500, 3, false}, {5000, 1, false}};
    bool met = true;
    for (int loaded = 0; loaded < 2; ++loaded) {
        std::unique_ptr<CpuLoad> load(loaded ? new CpuLoad : nullptr);
        if (loaded) usleep(100000);
        std::vector<double> base;
        std::vector<std::vector<double>> over(waits.size());
        for (size_t w = 0; w < waits.size(); ++w) {
            const std::vector<std::string> cmd = {o.zelka, "DOS", "/NOBOOT", "/DELAY=" + std::to_string(waits[w].ms)};
            if (waits[w].together) {
                base.push_back(timed({{o.zelka, "DOS", "/NOBOOT", "/DELAY=0"}}));
                std::vector<double> t = timed_together(cmd, waits[w].rounds, pc);
                for (double ms : t) over[w].push_back(ms - waits[w].ms);
                continue;
            }
            for (int r = 0; r < waits[w].rounds; ++r) {
                base.push_back(timed({{o.zelka, "DOS", "/NOBOOT", "/DELAY=0"}}));
                over[w].push_back(timed({cmd}) - waits[w].ms);
            }
        }
        const double b = median(base);
        printf("waits, ZELKA DOS /NOBOOT /DELAY=ms, stdout to /dev/null, %s; a /DELAY=0 run takes %.3f ms"
               " (median of %zu):\n",
               loaded ? "every processor busy" : "idle machine", b, base.size());
        for (size_t w = 0; w < waits.size(); ++w) {
            Spread s = spread(over[w]);
            double e = s.median - b;
            bool ok = std::abs(e) <= 2.0;
            met = met && ok;
            median_errors.push_back(e);
            printf("  /DELAY=%-5d %d runs%s  run - request: min %7.3f median %7.3f max %7.3f ms;"
                   " wait error median %+.3f ms  (goal within 2 ms: %s)\n",
                   waits[w].ms, waits[w].rounds, waits[w].together ? " side by side" : "", s.min, s.median, s.max,
                   e, verdict(ok));
        }
    }
    return met;
}

// ---- DOS inside DOSBox ------------------------------------------------------

const double TICK_MS = 1000.0 / 18.2065;

// A run on a hard-disk image, raw and as a qcow2 (through qemu-storage-
// daemon's FUSE export), side by side: the pair switched in a 16 MiB FAT16
// partition from LBA 2048, the runs alternated. Skipped without mtools,
// qemu-img, qemu-storage-daemon or /dev/fuse.
void bench_images(const Pc& pc, const Options& o) {
    if (system("(command -v mformat && command -v qemu-img && command -v qemu-storage-daemon) >/dev/null") != 0 ||
        access("/dev/fuse", R_OK | W_OK) != 0) {
        printf("disk images        skipped (needs mtools, qemu-img, qemu-storage-daemon and /dev/fuse)\n");
        return;
    }
    const std::string raw = pc.folder + "/hd.img", qcow2 = pc.folder + "/hd.qcow2";
    const long long offset = 2048LL * 512, sectors = 16LL * 2048;
    std::string mbr(512, '\0');
    const unsigned char entry[16] = {0x80, 0, 0, 0, 0x06, 0, 0, 0, 0x00, 0x08, 0, 0,
                                     static_cast<unsigned char>(sectors), static_cast<unsigned char>(sectors >> 8), 0, 0};
    memcpy(&mbr[446], entry, sizeof entry);
    mbr[510] = 0x55;
    mbr[511] = static_cast<char>(0xAA);
    write_file(raw, mbr);
    if (truncate(raw.c_str(), offset + sectors * 512) != 0) exit(2);
    const std::string volume = raw + "@@" + std::to_string(offset);
    write_file(pc.folder + "/DOS.BAT", "@ECHO OFF\r\nPATH C:\\DOS\r\n");
    write_file(pc.folder + "/DOS.SYS", "FILES=30\r\n");
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    timed({{"mformat", "-i", volume, "-T", std::to_string(sectors), "-h", "16", "-s", "63", "::"},
           {"mmd", "-i", volume, "::/ZELKA"},
           {"mcopy", "-i", volume, pc.folder + "/DOS.BAT", pc.folder + "/DOS.SYS", "::/ZELKA/"},
           {"qemu-img", "convert", "-O", "qcow2", raw, qcow2}});
    const int rounds = o.short_run ? 21 : 41;
    std::vector<double> on_raw, on_qcow2, more;
    const std::vector<std::string> run = {o.zelka, "DOS", "/NOBOOT", "/DELAY=0"};
    {
        OtherPc image;
        for (int i = 0; i <= rounds; ++i) {
            double t[2];
            for (int k = 0; k < 2; ++k) {
                const bool qcow = (k == 0) == (i % 2 == 0);
                image.set(qcow ? qcow2 : raw);
                t[qcow] = timed({run});
            }
            if (i == 0) continue;  // the first pair warms the caches
            on_raw.push_back(t[0]);
            on_qcow2.push_back(t[1]);
            more.push_back(t[1] - t[0]);
        }
    }
    printf("\ndisk images: the small pair switched in a hard-disk image, %d runs each, alternated:\n", rounds);
    print_spread("raw", on_raw);
    print_spread("qcow2 (FUSE export)", on_qcow2);
    print_spread("qcow2 - raw, per pair", more);
}

struct DosLine {
    double ticks;
    int runs;
    long calls;
    int status;
};

struct DosSession {
    std::string root;
    std::vector<std::string> commands;  // BENCHRUN lines, each appending to RES.TXT
};

bool copy_to(const std::string& from, const std::string& to) {
    std::string bytes = slurp(from);
    if (bytes.empty()) return false;
    write_file(to, bytes);
    return true;
}

// Runs the commands in one DOSBox at the given cycles; returns their lines.
std::vector<DosLine> run_dosbox(const Options& o, const std::string& cycles, const std::vector<std::string>& commands,
                                const std::string& bat, const std::string& sys) {
    char tmpl[] = "/tmp/zelka-bench-dos-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return {};
    const std::string root = tmpl, c = root + "/c", y = root + "/y";
    mkdir(c.c_str(), 0777);
    mkdir((c + "/ZELKA").c_str(), 0777);
    mkdir(y.c_str(), 0777);
    write_file(c + "/ZELKA/DOS.BAT", bat);
    write_file(c + "/ZELKA/DOS.SYS", sys);
    std::vector<DosLine> lines;
    if (copy_to(o.com, y + "/ZELKA.COM") && copy_to(o.benchrun, y + "/BENCHRUN.COM") &&
        copy_to(o.dosfloor, y + "/FLOOR.COM")) {
        std::string autoexec = "mount c " + c + "\nmount y " + y + "\nc:\n";
        for (const std::string& cmd : commands) autoexec += "Y:\\BENCHRUN Y:\\RES.TXT " + cmd + "\n";
        autoexec += "exit\n";
        write_file(root + "/dosbox.conf",
                   "[sdl]\nfullscreen=false\noutput=surface\n[dosbox]\nmachine=svga_s3\nmemsize=4\n"
                   "[render]\nframeskip=10\n[cpu]\ncore=normal\ncputype=auto\ncycles=" +
                       cycles +
                       "\n[mixer]\nnosound=true\n[sblaster]\nsbtype=none\n[gus]\ngus=false\n"
                       "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n[midi]\nmpu401=none\n"
                       "[dos]\nxms=true\nems=false\numb=false\nkeyboardlayout=none\n[autoexec]\n" +
                       autoexec);
        pid_t pid = fork();
        if (pid == 0) {
            int log = open((root + "/dosbox.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            dup2(log, 1);
            dup2(log, 2);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("HOME", root.c_str(), 1);
            if (chdir(root.c_str()) != 0) _exit(127);
            execlp("dosbox", "dosbox", "-conf", (root + "/dosbox.conf").c_str(), "-noconsole", "-exit",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        waitpid(pid, nullptr, 0);
        std::istringstream res(slurp(y + "/RES.TXT"));
        DosLine l;
        while (res >> l.ticks >> l.runs >> l.calls >> l.status) lines.push_back(l);
    }
    std::string cmd = "rm -rf '" + root + "'";
    if (system(cmd.c_str()) != 0) {
    }
    return lines;
}

double per_run_ms(const DosLine& l) { return l.ticks * TICK_MS / l.runs; }

void bench_dos(const Options& o, const std::string& cycles, int runs, int pairs, bool with_waits,
               long& zelka_calls, double& help_ms) {
    const std::string bat = startup_text(2048, "REM "), sys = startup_text(1434, "DEVICE=");
    const std::string n = std::to_string(runs);
    std::vector<std::string> cmds;
    for (int i = 0; i < pairs; ++i) {
        cmds.push_back(n + " Y:\\ZELKA.COM DOS /NOBOOT /DELAY=0");
        cmds.push_back(std::to_string(3 * runs) + " Y:\\FLOOR.COM");  // a third of the time per run
    }
    const int help_samples = 3;
    for (int i = 0; i < help_samples; ++i) cmds.push_back(std::to_string(runs / 2) + " Y:\\ZELKA.COM");
    std::vector<int> waits;
    if (with_waits) waits = o.short_run ? std::vector<int>{999, 1500} : std::vector<int>{999, 1500, 5000};
    for (int w : waits) cmds.push_back("1 Y:\\ZELKA.COM DOS /NOBOOT /DELAY=" + std::to_string(w));

    std::vector<DosLine> lines = run_dosbox(o, cycles, cmds, bat, sys);
    printf("DOSBox, cycles=%s, %d runs per figure, BIOS tick (%.1f ms) timing:\n", cycles.c_str(), runs, TICK_MS);
    if (lines.size() != cmds.size()) {
        printf("  DOSBox gave %zu of %zu results: no figures\n", lines.size(), cmds.size());
        return;
    }
    std::vector<double> z, f, help;
    for (int i = 0; i < pairs; ++i) {
        const DosLine& a = lines[2 * i];
        const DosLine& b = lines[2 * i + 1];
        if (a.status != 0 || b.status != 0) printf("  a run ended with status %d / %d\n", a.status, b.status);
        z.push_back(per_run_ms(a));
        f.push_back(per_run_ms(b));
    }
    for (int i = 0; i < help_samples; ++i) help.push_back(per_run_ms(lines[2 * pairs + i]));
    print_spread("ZELKA.COM, small pair", z);
    print_spread("FLOOR.COM (1 KiB reads)", f);
    print_ratio("ZELKA.COM / FLOOR.COM", z, f, -1);
    print_spread("ZELKA.COM help screen", help);
    help_ms = median(help);
    zelka_calls = lines[0].calls / lines[0].runs;
    long floor_calls = lines[1].calls / lines[1].runs;
    printf("  int 21h calls per run      ZELKA.COM %ld, FLOOR.COM %ld, each with its exit (no goal)\n", zelka_calls,
           floor_calls);
    for (size_t i = 0; i < waits.size(); ++i) {
        const DosLine& l = lines[2 * pairs + help_samples + i];
        double err = l.ticks * TICK_MS - waits[i] - median(z);
        printf("  /DELAY=%-5d 1 run        run minus request minus a /DELAY=0 run: %+7.1f ms"
               " (one tick is the resolution; no goal)\n",
               waits[i], err);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& to) {
            if (i + 1 < argc) to = argv[++i];
        };
        if (a == "--zelka") value(o.zelka);
        else if (a == "--floor") value(o.floor);
        else if (a == "--rawfloor") value(o.rawfloor);
        else if (a == "--com") value(o.com);
        else if (a == "--benchrun") value(o.benchrun);
        else if (a == "--dosfloor") value(o.dosfloor);
        else if (a == "--short") o.short_run = true;
        else if (a == "--small") o.small_only = true;
        else {
            fprintf(stderr, "usage: %s --zelka BIN --floor BIN --rawfloor BIN [--com ZELKA.COM --benchrun COM --dosfloor COM] [--short] [--small]\n",
                    argv[0]);
            return 2;
        }
    }
    if (o.zelka.empty() || o.floor.empty() || o.rawfloor.empty()) {
        fprintf(stderr, "%s: --zelka, --floor and --rawfloor are needed\n", argv[0]);
        return 2;
    }

    Pc pc;
    setenv("ZELKA_PC", pc.folder.c_str(), 1);
    // Off the PC's drives, so that C:\ is the current directory.
    if (chdir("/") != 0) return 2;

    bool met = true;
    const std::string bat = startup_text(2048, "REM "), sys = startup_text(1434, "DEVICE=");
    const int small_rounds = o.short_run ? 21 : 41;
    const PairGoals small_goals = {1.5, 1.3, 1.0}, large_goals = {-1, 1.05, 1.05};
    PairResult small = bench_pair(pc, o, "small pair", bat, sys, false, small_rounds, small_goals, met);
    PairResult small_new = bench_pair(pc, o, "small pair", bat, sys, true, small_rounds, small_goals, met);
    if (o.small_only) return 0;
    const size_t big = 64u << 20;
    PairResult large = bench_pair(pc, o, "64 MiB pair", random_bytes(big, 1), random_bytes(big, 2), true,
                                  o.short_run ? 7 : 31, large_goals, met);
    pc.remove_copies();
    std::vector<double> wait_errors;
    met = bench_waits(pc, o, wait_errors) && met;
    bench_images(pc, o);

    struct stat st;
    long com_size = -1;
    long dos_calls = -1;
    double help_ms = -1;
    if (!o.com.empty() && stat(o.com.c_str(), &st) == 0) {
        com_size = static_cast<long>(st.st_size);
        bool ok = com_size <= 8192;
        met = met && ok;
        printf("ZELKA.COM          %ld bytes  (goal <= 8192: %s)\n", com_size, verdict(ok));
        if (!o.benchrun.empty() && !o.dosfloor.empty() && system("command -v dosbox >/dev/null") == 0) {
            double help_max = 0;
            bench_dos(o, "3000", 100, o.short_run ? 3 : 5, false, dos_calls, help_ms);
            bench_dos(o, "max", 100, o.short_run ? 3 : 5, true, dos_calls, help_max);
        } else {
            printf("DOSBox figures     skipped (needs dosbox and the .COM tools of nasm)\n");
        }
    } else {
        printf("ZELKA.COM          not built\n");
    }

    printf("\nsummary (stdout to /dev/null | to a pipe):"
           "\n         small pair over existing files %.2f | %.2f x the raw floor (goal <= 1.5),"
           " %.2f | %.2f x the C floor (goal <= 1.3);"
           "\n         small pair as new files      %.2f | %.2f x the raw floor (goal <= 1.5),"
           " %.2f | %.2f x the C floor (goal <= 1.3);"
           "\n         64 MiB pair %.3f | %.3f x two cp --reflink=never (goal <= 1.05), %.3f | %.3f x the raw floor;"
           "\n         wait error medians, idle then loaded (goal within 2 ms):",
           small.raw_ratio[0], small.raw_ratio[1], small.floor_ratio[0], small.floor_ratio[1],
           small_new.raw_ratio[0], small_new.raw_ratio[1], small_new.floor_ratio[0], small_new.floor_ratio[1],
           large.cp_ratio[0], large.cp_ratio[1], large.raw_ratio[0], large.raw_ratio[1]);
    for (double e : wait_errors) printf(" %+.2f", e);
    printf(" ms;\n         ZELKA.COM %ld bytes (goal <= 8192), %ld int 21h calls on a small pair,"
           " help screen %.1f ms at cycles=3000\n",
           com_size, dos_calls, help_ms);
    printf("%s\n", met ? "every goal met" : "a goal was missed");
    return 0;
}

// Whole-process timings of ZELKA, each against its goal: the Linux build
// against a one-process C floor and against two `cp --reflink=never` calls
// making the same copies, its /DELAY= waits against the request with and
// without CPU load, and ZELKA.COM inside DOSBox against a floor .COM, timed
// by the BIOS tick count, with its size and int 21h calls.
//
//   zelka_bench --zelka BIN --floor BIN [--com ZELKA.COM --benchrun BENCHRUN.COM
//               --dosfloor FLOOR.COM] [--short]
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

// Starts a program with all three standard handles on /dev/null.
pid_t start(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        perror(argv[0]);
        exit(2);
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Milliseconds from start to end of the given programs run one after another.
double timed(const std::vector<std::vector<std::string>>& commands) {
    double t = now_ms();
    for (const auto& c : commands) {
        int status = finish(start(c));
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
    std::string zelka, floor, com, benchrun, dosfloor;
    bool short_run = false;
};

void print_spread(const char* label, const std::vector<double>& ms) {
    Spread s = spread(ms);
    printf("  %-24s min %9.3f  median %9.3f  max %9.3f ms\n", label, s.min, s.median, s.max);
}

// The median of the ratios of side-by-side runs against a goal (none when
// the goal is negative); true when met.
bool print_ratio(const char* label, const std::vector<double>& a, const std::vector<double>& b, double goal) {
    std::vector<double> r;
    for (size_t i = 0; i < a.size(); ++i) r.push_back(a[i] / b[i]);
    double m = median(r);
    if (goal < 0) {
        printf("  %-24s median of pair ratios %.3f  (no goal)\n", label, m);
        return true;
    }
    bool met = m <= goal;
    printf("  %-24s median of pair ratios %.3f  (goal <= %.2f: %s)\n", label, m, goal, verdict(met));
    return met;
}

struct PairResult {
    double floor_ratio, cp_ratio;
};

// ZELKA DOS /NOBOOT /DELAY=0, the floor and two cp calls, in turn. Over
// existing startup files (as on a PC in use: each run cuts and rewrites them),
// or with them removed before every run (new files).
PairResult bench_pair(const Pc& pc, const Options& o, const char* title, const std::string& bat,
                      const std::string& sys, bool fresh, int rounds, double floor_goal, double cp_goal,
                      bool& met) {
    const std::string src_bat = pc.c + "/ZELKA/DOS.BAT", src_sys = pc.c + "/ZELKA/DOS.SYS";
    const std::string dst_bat = pc.c + "/AUTOEXEC.BAT", dst_sys = pc.c + "/CONFIG.SYS";
    write_file(src_bat, bat);
    write_file(src_sys, sys);
    std::vector<double> z, f, cp;
    pc.remove_copies();
    for (int i = 0; i < rounds; ++i) {
        if (fresh) pc.remove_copies();
        z.push_back(timed({{o.zelka, "DOS", "/NOBOOT", "/DELAY=0"}}));
        if (slurp(dst_bat) != bat || slurp(dst_sys) != sys) {
            fprintf(stderr, "zelka did not make the copies\n");
            exit(2);
        }
        if (fresh) pc.remove_copies();
        f.push_back(timed({{o.floor, src_bat, dst_bat, src_sys, dst_sys}}));
        if (fresh) pc.remove_copies();
        cp.push_back(timed({{"cp", "--reflink=never", src_bat, dst_bat}, {"cp", "--reflink=never", src_sys, dst_sys}}));
    }
    printf("%s, %s: %zu + %zu bytes, %d rounds\n", title, fresh ? "new files" : "over the existing files",
           bat.size(), sys.size(), rounds);
    print_spread("zelka", z);
    print_spread("C floor (one process)", f);
    print_spread("2 x cp --reflink=never", cp);
    std::vector<double> r1, r2;
    met = print_ratio("zelka / C floor", z, f, floor_goal) && met;
    met = print_ratio("zelka / 2 x cp", z, cp, cp_goal) && met;
    for (size_t i = 0; i < z.size(); ++i) r1.push_back(z[i] / f[i]), r2.push_back(z[i] / cp[i]);
    return {median(r1), median(r2)};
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
};

// Each round runs /DELAY=0 and then /DELAY=ms on the same simulated PC: the
// wait's error is what a /DELAY=ms run takes beyond the request and beyond
// the median /DELAY=0 run of the same conditions (the process's own start,
// copies and end), all rounds of all waits pooled.
bool bench_waits(const Pc& pc, const Options& o, std::vector<double>& median_errors) {
    write_file(pc.c + "/ZELKA/DOS.BAT", startup_text(2048, "REM "));
    write_file(pc.c + "/ZELKA/DOS.SYS", startup_text(1434, "DEVICE="));
    std::vector<Wait> waits = {{999, 5}, {1500, 5}, {5000, 3}, {65535, 1}};
    if (o.short_run) waits = {{999, 3}, {1500, 3}, {5000, 1}};
    bool met = true;
    for (int loaded = 0; loaded < 2; ++loaded) {
        std::unique_ptr<CpuLoad> load(loaded ? new CpuLoad : nullptr);
        if (loaded) usleep(100000);
        std::vector<double> base;
        std::vector<std::vector<double>> over(waits.size());
        for (size_t w = 0; w < waits.size(); ++w) {
            for (int r = 0; r < waits[w].rounds; ++r) {
                base.push_back(timed({{o.zelka, "DOS", "/NOBOOT", "/DELAY=0"}}));
                over[w].push_back(timed({{o.zelka, "DOS", "/NOBOOT", "/DELAY=" + std::to_string(waits[w].ms)}}) -
                                  waits[w].ms);
            }
        }
        const double b = median(base);
        printf("waits, ZELKA DOS /NOBOOT /DELAY=ms, %s; a /DELAY=0 run takes %.3f ms (median of %zu):\n",
               loaded ? "every processor busy" : "idle machine", b, base.size());
        for (size_t w = 0; w < waits.size(); ++w) {
            Spread s = spread(over[w]);
            double e = s.median - b;
            bool ok = std::abs(e) <= 2.0;
            met = met && ok;
            median_errors.push_back(e);
            printf("  /DELAY=%-5d %d runs  run - request: min %7.3f median %7.3f max %7.3f ms;"
                   " wait error median %+.3f ms  (goal within 2 ms: %s)\n",
                   waits[w].ms, waits[w].rounds, s.min, s.median, s.max, e, verdict(ok));
        }
    }
    return met;
}

// ---- DOS inside DOSBox ------------------------------------------------------

const double TICK_MS = 1000.0 / 18.2065;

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
        else if (a == "--com") value(o.com);
        else if (a == "--benchrun") value(o.benchrun);
        else if (a == "--dosfloor") value(o.dosfloor);
        else if (a == "--short") o.short_run = true;
        else {
            fprintf(stderr, "usage: %s --zelka BIN --floor BIN [--com ZELKA.COM --benchrun COM --dosfloor COM] [--short]\n",
                    argv[0]);
            return 2;
        }
    }
    if (o.zelka.empty() || o.floor.empty()) {
        fprintf(stderr, "%s: --zelka and --floor are needed\n", argv[0]);
        return 2;
    }

    Pc pc;
    setenv("ZELKA_PC", pc.folder.c_str(), 1);
    // Off the PC's drives, so that C:\ is the current directory.
    if (chdir("/") != 0) return 2;

    bool met = true;
    const std::string bat = startup_text(2048, "REM "), sys = startup_text(1434, "DEVICE=");
    const int small_rounds = o.short_run ? 21 : 41;
    PairResult small = bench_pair(pc, o, "small pair", bat, sys, false, small_rounds, 1.3, 1.0, met);
    PairResult small_new = bench_pair(pc, o, "small pair", bat, sys, true, small_rounds, 1.3, 1.0, met);
    const size_t big = 64u << 20;
    PairResult large = bench_pair(pc, o, "64 MiB pair", random_bytes(big, 1), random_bytes(big, 2), true,
                                  o.short_run ? 3 : 7, 1.05, 1.05, met);
    pc.remove_copies();
    std::vector<double> wait_errors;
    met = bench_waits(pc, o, wait_errors) && met;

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

    printf("\nsummary: small pair %.2f x the C floor over existing files, %.2f as new files (goal <= 1.3);"
           "\n         64 MiB pair %.3f x two cp --reflink=never (goal <= 1.05);"
           "\n         wait error medians, idle then loaded (goal within 2 ms):",
           small.floor_ratio, small_new.floor_ratio, large.cp_ratio);
    for (double e : wait_errors) printf(" %+.2f", e);
    printf(" ms;\n         ZELKA.COM %ld bytes (goal <= 8192), %ld int 21h calls on a small pair,"
           " help screen %.1f ms at cycles=3000\n",
           com_size, dos_calls, help_ms);
    printf("%s\n", met ? "every goal met" : "a goal was missed");
    return 0;
}

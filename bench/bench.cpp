// Timings of the Linux build on a simulated PC, each against what it should
// match: fcopy against cp on one 64 MiB file, a whole /NOBOOT /DELAY=0 run
// against two cp calls making the same copies, each wait against its
// request, and the size of ZELKA.COM.
//
//   zelka_bench ZELKA_BINARY [ZELKA.COM] [--short]   (--short: no 65535 ms wait)
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "fcopy.h"
#include "restart.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The fastest of several rounds: what the code can do, with the least of
// what other work on the machine added.
double best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void write_file(const std::string& path, size_t size, unsigned seed) {
    std::string bytes(size, 0);
    unsigned x = seed;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs a program with its output on /dev/null and waits for it; returns
// its exit status.
int run(const std::vector<std::string>& argv_strings) {
    std::vector<char*> argv;
    for (const std::string& a : argv_strings) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        perror(argv[0]);
        exit(2);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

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
};

const size_t BIG = 64u << 20;
const int COPY_ROUNDS = 11;

bool bench_fcopy(const Pc& pc) {
    const std::string src = pc.c + "/BIG.BIN", zout = pc.c + "/FCOPY.BIN", cout = pc.c + "/CP.BIN";
    write_file(src, BIG, 1);
    std::vector<double> fc, cp, rw;
    for (int i = 0; i < COPY_ROUNDS; ++i) {
        unlink(zout.c_str());
        Clock::time_point t = Clock::now();
        int32_t n = zelka::fcopy("C:\\FCOPY.BIN", "C:\\BIG.BIN");
        fc.push_back(seconds_since(t));
        if (n != static_cast<int32_t>(BIG)) {
            fprintf(stderr, "fcopy copied %ld bytes\n", static_cast<long>(n));
            exit(2);
        }
        unlink(cout.c_str());
        t = Clock::now();
        run({"cp", src, cout});
        cp.push_back(seconds_since(t));
        // cp copies inside the kernel (copy_file_range); this one reads and writes like fcopy.
        unlink(cout.c_str());
        t = Clock::now();
        run({"cp", "--reflink=never", src, cout});
        rw.push_back(seconds_since(t));
    }
    double mib = static_cast<double>(BIG) / (1 << 20);
    double f = best(fc), c = best(cp), ratio = c / f;
    printf("fcopy throughput   %7.0f MiB/s   cp %7.0f MiB/s   ratio %.2f  (goal >= 0.80: %s)\n", mib / f,
           mib / c, ratio, verdict(ratio >= 0.8));
    printf("                                     cp --reflink=never %5.0f MiB/s   ratio %.2f\n", mib / best(rw),
           best(rw) / f);
    return ratio >= 0.8;
}

bool bench_run(const Pc& pc, const std::string& zelka, const char* label, size_t bat, size_t sys,
               int rounds) {
    write_file(pc.c + "/ZELKA/DOS.BAT", bat, 2);
    write_file(pc.c + "/ZELKA/DOS.SYS", sys, 3);
    std::vector<double> z, cp;
    for (int i = 0; i < rounds; ++i) {
        unlink((pc.c + "/AUTOEXEC.BAT").c_str());
        unlink((pc.c + "/CONFIG.SYS").c_str());
        Clock::time_point t = Clock::now();
        int status = run({zelka, "DOS", "/NOBOOT", "/DELAY=0"});
        z.push_back(seconds_since(t));
        if (status != 0) {
            fprintf(stderr, "zelka ended with status %d\n", status);
            exit(2);
        }
        unlink((pc.c + "/AUTOEXEC.BAT").c_str());
        unlink((pc.c + "/CONFIG.SYS").c_str());
        t = Clock::now();
        run({"cp", pc.c + "/ZELKA/DOS.BAT", pc.c + "/AUTOEXEC.BAT"});
        run({"cp", pc.c + "/ZELKA/DOS.SYS", pc.c + "/CONFIG.SYS"});
        cp.push_back(seconds_since(t));
    }
    double a = best(z), b = best(cp), ratio = a / b;
    printf("run, %-13s %7.2f ms        2 cp %7.2f ms        ratio %.2f  (goal <= 1.50: %s)\n", label, a * 1e3,
           b * 1e3, ratio, verdict(ratio <= 1.5));
    return ratio <= 1.5;
}

bool bench_waits(bool with_longest) {
    struct {
        int32_t ms;
        int rounds;
    } const waits[] = {{0, 20}, {999, 3}, {1500, 3}, {65535, 1}};
    bool all = true;
    for (const auto& w : waits) {
        if (w.ms == 65535 && !with_longest) continue;
        double worst = 0, worst_off = -1;
        for (int i = 0; i < w.rounds; ++i) {
            Clock::time_point t = Clock::now();
            zelka::waitms(w.ms);
            double took = seconds_since(t) * 1e3;
            double off = took - w.ms;
            if (off < 0) off = -off;
            if (off > worst_off) {
                worst_off = off;
                worst = took;
            }
        }
        bool met = worst_off <= 2.0;
        all = all && met;
        printf("wait %5d ms       worst of %2d %10.3f ms   off by %.3f ms  (goal <= 2 ms: %s)\n", w.ms, w.rounds,
               worst, worst_off, verdict(met));
    }
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s ZELKA_BINARY [ZELKA.COM] [--short]\n", argv[0]);
        return 2;
    }
    std::string zelka = argv[1];
    const char* com = nullptr;
    bool with_longest = true;
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "--short") == 0) {
            with_longest = false;
        } else {
            com = argv[i];
        }
    }
    if (zelka.find('/') == std::string::npos) zelka = "./" + zelka;

    Pc pc;
    setenv("ZELKA_PC", pc.folder.c_str(), 1);
    // Off the PC's drives, so that C:\ is the current directory.
    if (chdir("/") != 0) return 2;

    bool met = bench_fcopy(pc);
    met = bench_run(pc, zelka, "small pair:", 212, 346, 41) && met;
    met = bench_run(pc, zelka, "64 MiB pair:", BIG, BIG, 5) && met;
    met = bench_waits(with_longest) && met;

    struct stat st;
    if (com != nullptr && stat(com, &st) == 0) {
        printf("ZELKA.COM          %ld bytes\n", static_cast<long>(st.st_size));
    } else {
        printf("ZELKA.COM          not built\n");
    }
    printf("%s\n", met ? "every goal met" : "a goal was missed");
    return 0;
}

#include "dosbox_harness.h"
#include "disk_image.h"
#include "test_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <fstream>
#include <sstream>

#ifndef ZELKA_COM_PATH
#error "ZELKA_COM_PATH must name the built ZELKA.COM"
#endif
#ifndef RUNCAP_COM_PATH
#error "RUNCAP_COM_PATH must name the built RUNCAP.COM"
#endif
#ifndef DOS_TOOLS
#define DOS_TOOLS ""
#endif

using namespace testfiles;

namespace {

// Whether "dosbox" is DOSBox-X's shim (tests/dosboxx/run.sh sets this).
bool under_dosbox_x() { return ::getenv("ZELKA_DOSBOXX_MODULES") != nullptr; }

// DOSBox-X (tests/dosboxx/shim) boots each run on its own, and a boot that
// crashed again, after the others: a batch there takes longer.
double batch_timeout_s() { return under_dosbox_x() ? 180 : 90; }

// DOSBox falling this far behind the host's clock during a timed run may
// have left a CMOS second with 17 BIOS ticks (18.2 in one second of its own
// time), which the wait rightly takes for a BIOS clock out of line: the
// batch runs again, up to TIMED_ATTEMPTS times, and then fails.
const double LAG_LIMIT_MS = 10;
const int TIMED_ATTEMPTS = 3;

// RUNWITH /TIME's C:\BOOT\SECONDS.OUT: the CMOS seconds (BCD) at the first
// and the last change its periodic interrupt saw, and the interrupts (1/1024
// s of DOSBox's own time) from one to the other. The CMOS seconds passed
// less DOSBox's own time, in ms into lag; false without two changes.
bool lag_of_seconds(const std::string& said, double* lag) {
    std::istringstream in(said);
    long first = -1, last = -1, span = -1;
    if (!(in >> first >> last >> span) || first == last) return false;
    auto binary = [](long bcd) { return (bcd >> 4) * 10 + (bcd & 15); };
    const long seconds = (binary(last) - binary(first) + 60) % 60;
    *lag = (seconds - span / 1024.0) * 1000;
    return true;
}

// Drive C: as a FAT hard disk: one partition from sector 63, CHS 20/16/63.
const int HDD_CYLINDERS = 20, HDD_HEADS = 16, HDD_SECTORS = 63;

// The cast to unsigned char matters: toupper() is undefined for the negative values a plain char
// can hold.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// Returns "" on success and a message otherwise, so callers can assign the result straight to
// problem_. The flag tells a missing file from an empty one.
std::string copy_file(const std::string& from, const std::string& to) {
    bool found = false;
    std::string bytes = slurp(from, &found);
    if (!found) return "cannot read " + from;
    spit(to, bytes);
    return "";
}

}  // namespace

// Tries the PATH folders in order and takes the first executable match.
std::string dosbox_path() {
    const char* path = ::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = dir + "/dosbox";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

DosBoxBatch::DosBoxBatch(std::vector<DosRun> runs, int fixed_cycles)
    : runs_(std::move(runs)), fixed_cycles_(fixed_cycles), outcomes_(runs_.size()) {}

DosBoxBatch::~DosBoxBatch() {
    child::stop(pid_);
    if (!root_.empty() && ::getenv("ZELKA_KEEP_DOSBOX") == nullptr) remove_tree(root_);
}

// autoexec_lines() and image_path() build the same name themselves, so a change here must be made
// there too.
std::string DosBoxBatch::drive_folder(size_t i) const { return root_ + "/c" + std::to_string(i); }

// DOS ignores case in names while the host may not, hence the search. For an image run this sees
// the program's results only after finish() has unpacked the image.
std::string DosBoxBatch::host_path(size_t i, const std::string& c_path) const {
    return find_ignoring_case(drive_folder(i), c_path);
}

bool DosBoxBatch::exists(size_t i, const std::string& c_path) const { return !host_path(i, c_path).empty(); }

std::string DosBoxBatch::image_file(size_t i) const { return root_ + "/c" + std::to_string(i) + ".img"; }

// The image as mtools reads it: the hard disk's partition starts at sector 63.
DiskImage DosBoxBatch::image(size_t i) const {
    DiskImage d = DiskImage::on(image_file(i), runs_[i].c_image == "hdd" ? HDD_SECTORS * 512LL : 0);
    return d.with_dos_names();
}

std::string DosBoxBatch::attributes(size_t i, const std::string& c_path) const {
    return runs_[i].c_image.empty() ? "" : image(i).attributes(c_path);
}

// A FAT image holding the drive folder's tree, with the run's attributes set.
std::string DosBoxBatch::make_image(size_t i) const {
    const DosRun& r = runs_[i];
    const std::string img = image_file(i);
    bool ok = false;
    if (r.c_image == "floppy") {
        try {
            DiskImage::floppy(img);
            ok = true;
        } catch (const std::exception&) {
        }
    } else if (r.c_image == "hdd") {
        ok = DiskImage::dos_hard_disk(img, HDD_CYLINDERS, HDD_HEADS, HDD_SECTORS).made();
    } else {
        return "unknown image kind " + r.c_image;
    }
    if (!ok) return "mformat failed for " + img + " (is mtools installed?)";
    if (!image(i).put_tree(drive_folder(i))) return "mcopy into " + img + " failed";
    for (const std::string& a : r.c_attributes) {
        size_t blank = a.find(' ');
        if (!image(i).set_attributes(a.substr(0, blank), a.substr(blank + 1))) return "mattrib " + a + " failed";
    }
    return "";
}

// The image's tree back into the drive folder, for exists() and read().
std::string DosBoxBatch::unpack_image(size_t i) const {
    remove_tree(drive_folder(i));
    make_dirs(drive_folder(i));
    std::string problem;
    image(i).extract(drive_folder(i), &problem);
    return problem;
}

// A missing file and an empty one both give ""; exists() tells them apart.
std::string DosBoxBatch::read(size_t i, const std::string& c_path) const {
    std::string p = host_path(i, c_path);
    return p.empty() ? std::string() : slurp(p);
}

// The autoexec lines that run r as run i of a batch whose folder is root.
static std::string autoexec_lines(const DosRun& r, size_t i, const std::string& root) {
    std::string lines;
    const std::string drive = root + "/c" + std::to_string(i);
    if (r.c_image.empty()) {
        lines += "mount c " + drive + "/\n";
    } else {
        const std::string img = drive + ".img";
        // The -size order is bytes per sector, sectors, heads, cylinders: here 512,63,16,20.
        lines += r.c_image == "floppy"
                     ? "imgmount c " + img + " -t floppy\n"
                     : "imgmount c " + img + " -t hdd -fs fat -size 512," + std::to_string(HDD_SECTORS) + "," +
                           std::to_string(HDD_HEADS) + "," + std::to_string(HDD_CYLINDERS) + "\n";
    }
    if (!r.floppy.empty()) lines += "imgmount a " + r.floppy + " -t floppy\n";
    for (const std::string& command : r.commands) lines += command + "\n";
    // A colon marks a full DOS path, used as it is; "ZELKA.COM" becomes "Y:\ZELKA.COM". The last
    // argument, R<i>, is the base name of this run's files in the tools folder.
    const bool full_path = r.program.find(':') != std::string::npos;
    lines += "RUNCAP " + (full_path ? r.program : "Y:\\" + r.program) + " R" + std::to_string(i) + "\n";
    // Frees the letter so that the next run can mount its own C:.
    lines += "mount -u c\n";
    return lines;
}

const char* const ROOT_PATTERN = "/tmp/zelka-dosbox-XXXXXX";

// mkdtemp() replaces the X's one for one, so the pattern has the length of the real root and the
// count is exact. A default run 0 takes 37 + 23 + 11 = 71 bytes.
size_t DosBoxBatch::autoexec_bytes(const DosRun& r, size_t i) {
    return autoexec_lines(r, i, ROOT_PATTERN).size();
}

void DosBoxBatch::prepare() {
    char pattern[32];
    snprintf(pattern, sizeof pattern, "%s", ROOT_PATTERN);
    if (::mkdtemp(pattern) == nullptr) {
        problem_ = "cannot make a temporary folder";
        return;
    }
    root_ = pattern;
    const std::string tools = root_ + "/tools";
    make_dirs(tools);
    problem_ = copy_file(ZELKA_COM_PATH, tools + "/ZELKA.COM");
    if (problem_.empty()) problem_ = copy_file(RUNCAP_COM_PATH, tools + "/RUNCAP.COM");
    std::stringstream extra(DOS_TOOLS);
    std::string tool;
    while (problem_.empty() && std::getline(extra, tool, '|')) {
        if (tool.empty()) continue;
        problem_ = copy_file(tool, tools + "/" + upper(tool.substr(tool.rfind('/') + 1)));
    }
    if (!problem_.empty()) return;

    std::string autoexec = "mount y " + tools + "/\ny:\n";
    for (size_t i = 0; i < runs_.size(); ++i) {
        const DosRun& r = runs_[i];
        const std::string drive = drive_folder(i);
        make_dirs(drive);
        for (const std::string& d : r.directories) make_dirs(drive + "/" + d);
        for (const PcFile& f : r.files) {
            std::string path = drive + "/" + f.path;
            make_dirs(path.substr(0, path.rfind('/')));
            spit(path, f.bytes);
        }
        std::string cwd = r.cwd;
        for (char& c : cwd) c = c == '/' ? '\\' : c;
        if (!cwd.empty()) make_dirs(drive + "/" + r.cwd);
        const std::string base = tools + "/R" + std::to_string(i);
        spit(base + ".TL", r.tail);
        std::string env;
        for (const std::string& e : r.environment) env += e + '\0';
        spit(base + ".ENV", env);
        spit(base + ".IN", r.input);
        if (!r.input_from.empty()) spit(base + ".INP", r.input_from);
        spit(base + ".DIR", "C:\\" + upper(cwd));
        if (!r.c_image.empty()) {
            problem_ = make_image(i);
            if (!problem_.empty()) return;
        }
        autoexec += autoexec_lines(r, i, root_);
    }
    autoexec += "exit\n";
    spit(root_ + "/dosbox.conf",
         "[sdl]\nfullscreen=false\noutput=surface\n" +
             // DOSBox sets its own niceness at its start (-4 by default, as
             // "higher"): a timed batch's asks for -10, "highest" (see
             // start()).
             std::string(fixed_cycles_ > 0 ? "priority=highest,highest\n" : "") +
         "[dosbox]\nmachine=svga_s3\nmemsize=4\n"
         "[render]\nframeskip=10\n"
         "[cpu]\ncore=normal\ncputype=auto\ncycles=" +
             (fixed_cycles_ > 0 ? "fixed " + std::to_string(fixed_cycles_) : std::string("max")) + "\n"
         "[mixer]\nnosound=true\n"
         "[midi]\nmpu401=none\nmididevice=none\n"
         "[sblaster]\nsbtype=none\n"
         "[gus]\ngus=false\n"
         "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
         "[joystick]\njoysticktype=none\n"
         "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
         "[dos]\nxms=true\nems=false\numb=false\nkeyboardlayout=none\n"
         "[ipx]\nipx=false\n"
         "[autoexec]\n" + autoexec);
}

void DosBoxBatch::start() {
    if (!problem_.empty()) return;
    const std::string dosbox = dosbox_path();
    if (dosbox.empty()) {
        problem_ = "dosbox is not installed (no dosbox in PATH); install it, e.g. apt-get install dosbox";
        return;
    }
    started_ = now_s();
    // HOME: DOSBox keeps its own settings there.
    pid_ = spawn({dosbox, "-conf", root_ + "/dosbox.conf", "-noconsole", "-exit"}, root_ + "/dosbox.log", root_,
                 {{"HOME", root_}});
    if (pid_ < 0) problem_ = "cannot start dosbox";
    // A timed batch's DOSBox runs before every process of the usual
    // priority (round-robin real time, where that is permitted: root), so
    // that a host busy with other work still gives it its fixed cycles on
    // time; at fixed cycles it sleeps once they are run, and leaves the
    // processor to the others. Elsewhere it has its "highest" niceness.
    // Not the DOSBox-X shim, whose boots run as fast as they can.
    if (pid_ > 0 && fixed_cycles_ > 0 && !under_dosbox_x()) {
        sched_param rr = {};
        rr.sched_priority = 1;
        ::sched_setscheduler(pid_, SCHED_RR, &rr);
    }
}

void DosBoxBatch::finish() {
    if (pid_ > 0) {
        int status = 0;
        const bool ended = child::wait_for(pid_, batch_timeout_s() - (now_s() - started_), &status);
        if (!ended) {
            problem_ = "DOSBox did not end within " + std::to_string(static_cast<int>(batch_timeout_s())) + " s";
            ::kill(pid_, SIGTERM);  // DOSBox writes its files out on SIGTERM
            if (!child::wait_for(pid_, 2)) child::stop(pid_);
        } else if (status == 127) {
            problem_ = "dosbox could not be run";
        }
        pid_ = -1;
        seconds_ = now_s() - started_;
    }
    if (root_.empty()) return;
    log_ = slurp(root_ + "/dosbox.log");
    // DOSBox's own fatal errors, such as an autoexec section too long for it.
    size_t fatal = log_.find("Exit to error:");
    if (problem_.empty() && fatal != std::string::npos) problem_ = log_.substr(fatal, log_.find('\n', fatal) - fatal);
    for (size_t i = 0; i < runs_.size(); ++i) {
        if (runs_[i].c_image.empty()) continue;
        std::string trouble = unpack_image(i);
        if (problem_.empty()) problem_ = trouble;
    }
    const std::string tools = root_ + "/tools";
    for (size_t i = 0; i < runs_.size(); ++i) {
        DosOutcome& o = outcomes_[i];
        const std::string base = "R" + std::to_string(i);
        std::string p = find_ignoring_case(tools, base + ".OUT");
        if (!p.empty()) o.output = slurp(p);
        p = find_ignoring_case(tools, base + ".RC");
        if (!p.empty()) {
            std::istringstream rc(slurp(p));
            o.finished = static_cast<bool>(rc >> o.status >> o.termination >> o.flag_before >> o.flag_after);
        }
        p = find_ignoring_case(tools, base + ".RST");
        if (!p.empty()) {
            std::string w = slurp(p);
            if (w.size() >= 2)
                o.flag_at_last_write = static_cast<unsigned char>(w[0]) | static_cast<unsigned char>(w[1]) << 8;
        }
    }
    measure_lag();
}

// The most DOSBox fell behind in a run of a timed batch, by RUNWITH's
// view of the CMOS seconds (DOSBox's are the host's; DOSBox-X's are not).
void DosBoxBatch::measure_lag() {
    measured_ = false;
    if (fixed_cycles_ == 0 || under_dosbox_x()) return;
    for (size_t i = 0; i < runs_.size(); ++i) {
        double lag = 0;
        if (!lag_of_seconds(read(i, "BOOT/SECONDS.OUT"), &lag)) continue;
        lag_ms_ = measured_ ? std::max(lag_ms_, lag) : lag;
        measured_ = true;
    }
}

void DosBoxBatch::reset() {
    child::stop(pid_);
    pid_ = -1;
    if (!root_.empty()) remove_tree(root_);
    root_.clear();
    log_.clear();
    problem_.clear();
    outcomes_.assign(runs_.size(), DosOutcome());
    measured_ = false;
}

void DosBoxBatch::run_together(const std::vector<DosBoxBatch*>& batches) {
    std::vector<DosBoxBatch*> due = batches;
    for (int attempt = 1; !due.empty(); ++attempt) {
        for (DosBoxBatch* b : due) b->prepare();
        for (DosBoxBatch* b : due) b->start();
        for (DosBoxBatch* b : due) b->finish();
        std::vector<DosBoxBatch*> behind;
        for (DosBoxBatch* b : due) {
            if (!b->measured_) continue;
            std::printf("DOSBox's own time behind its CMOS time in a timed run: %.0f ms\n", b->lag_ms_);
            if (b->lag_ms_ <= LAG_LIMIT_MS) continue;
            char said[200];
            std::snprintf(said, sizeof said,
                          "DOSBox fell %.0f ms behind the host's clock, its CMOS time, in a timed batch (attempt %d of %d)",
                          b->lag_ms_, attempt, TIMED_ATTEMPTS);
            std::fprintf(stderr, "%s%s\n", said, attempt < TIMED_ATTEMPTS ? ": running it again" : "");
            if (attempt < TIMED_ATTEMPTS) {
                b->reset();
                behind.push_back(b);
            } else if (b->problem_.empty()) {
                b->problem_ = std::string(said) + ": the host is too busy to time a wait on DOSBox";
            }
        }
        due = behind;
    }
}

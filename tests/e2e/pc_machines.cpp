// The Linux build's machines: a PC folder, a floppy image as C:, and that
// image as a qcow2 (exported for each run by qemu-storage-daemon). Each
// breaks into a run with SIGINT, SIGTERM and SIGHUP, which stand for Ctrl-C
// and Ctrl-Break there.
#include "pc_machines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "disk_image.h"
#include "pc_fixture.h"
#include "test_files.h"
#include "tmpfs.h"

namespace {

const struct {
    int number;
    const char* name;
} SIGNALS[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
const size_t PIPE_SIZE = 4096;

// A one-page pipe as standard output with only `room` bytes free: the
// program's write that does not fit holds it still, at a known point of the run.
struct NarrowPipe {
    int r = -1, w = -1;
    std::string filler;
    explicit NarrowPipe(size_t room) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        r = fds[0];
        w = fds[1];
        ::fcntl(w, F_SETPIPE_SZ, static_cast<int>(PIPE_SIZE));
        filler.assign(PIPE_SIZE - room, '.');
        if (::write(w, filler.data(), filler.size()) != static_cast<ssize_t>(filler.size())) {
            throw std::runtime_error("filling the pipe");
        }
    }
    ~NarrowPipe() {
        ::close(r);
        if (w >= 0) ::close(w);
    }
    std::string drain() {
        std::string all;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(r, buf, sizeof buf)) > 0) all.append(buf, static_cast<size_t>(n));
        return all.substr(std::min(filler.size(), all.size()));
    }
};

// True once the process sleeps in a write to a full pipe.
bool blocked_in_write(pid_t pid) {
    const std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
    for (int i = 0; i < 5000; ++i) {
        const std::string where = read_host_file(wchan);  // "pipe_write", "anon_pipe_write"
        if (where.size() >= 10 && where.compare(where.size() - 10, 10, "pipe_write") == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// True once the process sleeps in its wait.
bool sleeping(pid_t pid) {
    const std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
    for (int i = 0; i < 5000; ++i) {
        if (read_host_file(wchan).find("nanosleep") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Where a break is held: in the write of the panel, in the announcement of
// the first or of the second copy, or in the wait.
enum Hold { IN_THE_PANEL, AT_THE_FIRST_COPY, AT_THE_SECOND_COPY, IN_THE_WAIT };

// What fits into standard output before the held write: the expected
// output up to the n-th copy's announcement.
size_t room_before_copy(const std::string& output, int n) {
    size_t at = output.find("Copy file");
    if (n == 2) at = output.find("Copy file", at + 1);
    if (at == std::string::npos) throw std::logic_error("no copy to hold the break at");
    return at;
}

const long TMPFS_BLOCK = 4096;
const long FLOPPY_CLUSTER = 512;

enum class Kind { Folder, Raw, Qcow2 };

// C: of one run: a PC folder (with small_c, a 128 KiB tmpfs of its own), or
// a floppy image in one, raw or made a qcow2 for the run.
class Drive {
public:
    Drive(const RunCase& c, const std::vector<PcFile>& files, Kind kind, bool small_c = false) : qcow2_(kind == Kind::Qcow2) {
        const bool on_image = kind != Kind::Folder;
        if (small_c && !on_image) {
            small_ = std::make_unique<Tmpfs>(pc_.folder() + "/C", "128k");
            if (!small_->problem().empty()) return;
        }
        if (on_image) {
            image_ = std::make_unique<DiskImage>(DiskImage::floppy(pc_.folder() + "/c.img"));
            for (const PcFile& f : files) image_->put(f.path, f.bytes);
            // The image's DOS is the one whose kernel file is in its root.
            if (c.dos == "FreeDOS") image_->put("KERNEL.SYS", "kernel");
            if (c.dos == "DR-DOS") image_->put("DRBIO.SYS", "kernel");
        } else {
            for (const PcFile& f : files) pc_.write(f.path, f.bytes);
            if (!c.dos.empty()) std::ofstream(pc_.folder() + "/DOS.TXT") << c.dos << "\r\n";
            if (!c.cwd.empty()) ::mkdir(pc_.host_path(c.cwd).c_str(), 0777);
        }
    }
    const TempPc& pc() const { return pc_; }
    // Fills C: up to `bytes` free; "" when that is what it then has free.
    std::string leave_free(long long bytes) const {
        if (small_ && !small_->problem().empty()) return small_->problem();
        const long long free_now = image_ ? image_->free_bytes() : host_free(pc_.folder() + "/C");
        if (free_now < bytes) return "C: has only " + std::to_string(free_now) + " bytes free";
        const std::string filler(static_cast<size_t>(free_now - bytes), 'f');
        if (image_) {
            image_->put("FILLER.BIN", filler);
        } else {
            pc_.write("FILLER.BIN", filler);
        }
        const long long left = image_ ? image_->free_bytes() : host_free(pc_.folder() + "/C");
        return left == bytes ? "" : "C: has " + std::to_string(left) + " bytes free, not " + std::to_string(bytes);
    }
    // DOS's read-only attribute on an image; on a PC folder no write
    // permission, which the Linux build takes for it, root or not.
    std::string make_read_only(const std::string& path) const {
        if (image_) {
            return image_->set_attributes("+r", path) ? "" : "mattrib +r " + path + " failed";
        }
        return ::chmod(pc_.host_path(path).c_str(), 0444) == 0 ? "" : "cannot chmod " + path;
    }
    RunOptions options(const RunCase& c) const {
        RunOptions o;
        o.args = c.args;
        o.bootdir = c.bootdir;
        o.cwd = c.cwd;
        o.input = c.input;
        if (image_) o.zelka_pc = image_->path();
        if (qcow2_) {
            // The raw image as staged, in QEMU's format; its export's record beside it.
            EXPECT_EQ(0, mtools({"qemu-img", "convert", "-f", "raw", "-O", "qcow2", image_->path(), qcow2_path()}).status);
            o.zelka_pc = qcow2_path();
            o.env.push_back({"TMPDIR", pc_.folder()});
        }
        return o;
    }
    // The outcome of a run: the drive's paths the check reads, and the
    // reset-flag word the simulated PC keeps in BDA.BIN.
    Outcome outcome(const RunCase& c, int status, const std::string& output) const {
        Outcome o;
        o.ended = true;
        o.status = status;
        o.output = output;
        if (qcow2_) {
            // Read back through the raw image; nothing of the export is left.
            EXPECT_EQ(0, mtools({"qemu-img", "convert", "-f", "qcow2", "-O", "raw", qcow2_path(), image_->path()}).status);
            EXPECT_EQ("", export_leftovers(pc_.folder()));
        }
        if (image_) {
            read_drive(c, *image_, o);
        } else {
            read_drive(c, pc_, o);
        }
        struct stat st;
        if (::stat((pc_.folder() + "/BDA.BIN").c_str(), &st) == 0) o.restarts.push_back(pc_.reset_flag());
        return o;
    }

private:
    static long long host_free(const std::string& dir) {
        struct statvfs v;
        return ::statvfs(dir.c_str(), &v) == 0 ? static_cast<long long>(v.f_bavail * v.f_frsize) : -1;
    }

    std::string qcow2_path() const { return pc_.folder() + "/c.qcow2"; }

    bool qcow2_;
    TempPc pc_;
    std::unique_ptr<Tmpfs> small_;  // unmounted before pc_ goes
    std::unique_ptr<DiskImage> image_;
};

class LinuxMachine : public Machine {
public:
    explicit LinuxMachine(Kind kind) : kind_(kind), on_image_(kind != Kind::Folder) {}
    std::string name() const override { return kind_ == Kind::Folder ? "Host" : kind_ == Kind::Raw ? "Image" : "Qcow2"; }
    std::string missing() const override {
        if (kind_ != Kind::Qcow2) return "";
        if (!testfiles::on_path("qemu-img") || !testfiles::on_path("qemu-storage-daemon")) {
            return "qemu-img or qemu-storage-daemon is not installed (bash scripts/deps.sh)";
        }
        return ::access("/dev/fuse", R_OK | W_OK) == 0 ? "" : "no /dev/fuse to open";
    }
    Restart restart() const override { return on_image_ ? Restart::Refused : Restart::Simulated; }
    // No working directory lies inside an image, nor DOSBox's own DOS.
    bool runs(const RunCase& c) const override { return !on_image_ || (c.cwd.empty() && c.dos != "DOSBox"); }

    std::vector<Outcome> run(const std::vector<const RunCase*>& batch) const override {
        std::vector<Outcome> outcomes;
        for (const RunCase* c : batch) {
            Drive drive(*c, c->files, kind_);
            RunResult r = run_zelka(drive.pc(), drive.options(*c));
            outcomes.push_back(drive.outcome(*c, r.status, r.output));
        }
        return outcomes;
    }

    // A floppy image in 512-byte clusters; a PC folder that is a small
    // tmpfs of its own, in 4 KiB blocks.
    long room_cluster() const override { return on_image_ ? FLOPPY_CLUSTER : TMPFS_BLOCK; }
    std::string room_missing() const override {
        return on_image_ || ::geteuid() == 0 ? "" : "a small C: is a tmpfs mounted for the run, which needs root";
    }
    std::vector<Outcome> run_in_room(const std::vector<const RunCase*>& batch, long free_clusters) const override {
        std::vector<Outcome> outcomes;
        for (const RunCase* c : batch) {
            Drive drive(*c, c->files, kind_, true);
            const std::string problem = drive.leave_free(free_clusters * room_cluster());
            if (!problem.empty()) {
                Outcome o;
                o.problem = problem;
                outcomes.push_back(o);
                continue;
            }
            RunResult r = run_zelka(drive.pc(), drive.options(*c));
            outcomes.push_back(drive.outcome(*c, r.status, r.output));
        }
        return outcomes;
    }

    bool makes_read_only() const override { return true; }
    std::vector<Outcome> run_with_read_only(const std::vector<const RunCase*>& batch,
                                            const std::vector<std::string>& paths) const override {
        std::vector<Outcome> outcomes;
        for (size_t i = 0; i < batch.size(); ++i) {
            const RunCase* c = batch[i];
            Drive drive(*c, c->files, kind_);
            Outcome o;
            o.problem = drive.make_read_only(paths.at(i));
            if (o.problem.empty()) {
                RunResult r = run_zelka(drive.pc(), drive.options(*c));
                o = drive.outcome(*c, r.status, r.output);
            }
            outcomes.push_back(o);
        }
        return outcomes;
    }

    // The key comes as the program's standard input, as a row's keys do.
    std::vector<KeyWay> keys_at_the_question() const override { return {{"standard_input"}}; }
    Outcome run_key_at_the_question(const KeyWay&, const RunCase& scene) const override {
        return run({&scene}).at(0);
    }

    std::vector<BreakWay> breaks() const override {
        std::vector<BreakWay> ways;
        const struct {
            const char* name;
            BreakPoint point;
            Hold hold;
        } holds[] = {
            {"before_the_copies", BreakPoint::BeforeTheCopies, IN_THE_PANEL},
            {"at_the_first_copy", BreakPoint::DuringTheCopies, AT_THE_FIRST_COPY},
            {"at_the_second_copy", BreakPoint::DuringTheCopies, AT_THE_SECOND_COPY},
            {"during_the_wait", BreakPoint::DuringTheWait, IN_THE_WAIT},
        };
        for (const auto& sig : SIGNALS) {
            for (const auto& h : holds) {
                ways.push_back({std::string(sig.name) + "_" + h.name, h.point, sig.number * 16 + h.hold});
            }
        }
        return ways;
    }

    Outcome run_break(const BreakWay& way, const RunCase& scene) const override {
        const int sig = way.tag / 16;
        const Hold hold = static_cast<Hold>(way.tag % 16);
        Drive drive(scene, scene.files, kind_);
        RunOptions o = drive.options(scene);
        if (hold == IN_THE_WAIT) {
            // From the moment the process sleeps in its wait, not from its start.
            std::chrono::steady_clock::time_point waiting_since;
            const std::string stdout_file = drive.pc().folder() + "/stdout.txt";
            const std::string until_the_wait = linux_output(scene, Restart::Simulated) +
                                               (on_image_ ? IMAGE_WAIT_NOTE : "");
            o.while_running = [&](pid_t pid) {
                for (int i = 0; i < 5000 && read_host_file(stdout_file) != until_the_wait; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                EXPECT_TRUE(sleeping(pid)) << "not in the wait";
                waiting_since = std::chrono::steady_clock::now();
                ::kill(pid, sig);
            };
            RunResult r = run_zelka(drive.pc(), o);
            Outcome out = drive.outcome(scene, r.status, r.output);
            out.break_to_end_s =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - waiting_since).count();
            return out;
        }
        // Held in a write to standard output, which it finishes once the signal is sent.
        NarrowPipe pipe(hold == IN_THE_PANEL ? 0 : room_before_copy(scene.output, hold == AT_THE_FIRST_COPY ? 1 : 2));
        std::string output;
        o.stdout_fd = pipe.w;
        o.while_running = [&](pid_t pid) {
            ::close(pipe.w);
            pipe.w = -1;
            EXPECT_TRUE(blocked_in_write(pid)) << "not held in a write";
            ::kill(pid, sig);
            output = pipe.drain();
        };
        RunResult r = run_zelka(drive.pc(), o);
        return drive.outcome(scene, r.status, output);
    }

private:
    Kind kind_;
    bool on_image_;
};

}  // namespace

const Machine& host_machine() {
    static const LinuxMachine m(Kind::Folder);
    return m;
}

const Machine& image_machine() {
    static const LinuxMachine m(Kind::Raw);
    return m;
}

const std::vector<const Machine*>& machines() {
    static const LinuxMachine qcow2(Kind::Qcow2);
    static const std::vector<const Machine*> all = {&host_machine(), &image_machine(), &qcow2};
    return all;
}

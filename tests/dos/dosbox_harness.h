// Runs DOS programs inside DOSBox through RUNCAP.COM and collects what they
// wrote: standard output and error in one file, exit code, the reset-flag
// word, the files left on drive C:.
#ifndef ZELKA_TESTS_DOSBOX_HARNESS_H
#define ZELKA_TESTS_DOSBOX_HARNESS_H

#include <string>
#include <vector>

#include "disk_image.h"
#include "machine.h"

struct DosRun {
    std::string program = "ZELKA.COM";     // in the tools folder, drive Y:, or a full DOS path
    std::string tail;                      // the command tail as DOS passes it
    std::vector<std::string> environment;  // "NAME=value" entries, in order
    std::string input;                     // standard input
    std::string input_from;                // or this DOS file or device instead (e.g. "NUL")
    std::string cwd;                       // current directory on C: ("" for the root)
    std::vector<PcFile> files;             // drive C: before the run
    std::vector<std::string> directories;  // ... and its empty directories ("ZELKA/EMPTY")
    std::string floppy;                    // host path of an image mounted as A:, if any
    std::vector<std::string> commands;     // DOS commands run on drive C: before the program
    std::string c_image;                   // "": C: is a host folder; "floppy", "hdd": a FAT image
    std::vector<std::string> c_attributes; // on an image, mattrib settings before the run ("+r CONFIG.SYS")
};

struct DosOutcome {
    bool finished = false;         // the program ended and RUNCAP wrote its report
    int status = -1;               // exit code
    int termination = -1;          // 0 for a normal end
    int flag_before = -1;          // reset-flag word before the run (5A5Ah)
    int flag_after = -1;           // ... after it
    int flag_at_last_write = -1;   // ... when the program last wrote to a handle
    std::string output;            // handles 1 and 2, byte for byte
};


// The instructions DOSBox runs in a millisecond of its own time where a run
// is timed (DosBoxBatch's fixed_cycles): few enough that a host busy with
// other work still gives DOSBox that many, so that its time keeps up with
// the host's (its CMOS time) instead of falling behind, and enough for a
// resident's handlers at 1 kHz and the wait's rounds between them. What
// the guest does in a millisecond is then the same on any host.
const int TIMED_CYCLES = 5000;

// One DOSBox start running a list of programs one after the other, each on a
// fresh drive C:. Runs when `run_together` is called on it.
class DosBoxBatch {
public:
    // With fixed_cycles, DOSBox runs that many instructions (cycles) in
    // each millisecond of its own time, rather than as many as the host
    // gives it (cycles=max, where a busy host leaves the guest fewer
    // instructions between two timer interrupts, and its interrupt
    // handlers may not keep up).
    explicit DosBoxBatch(std::vector<DosRun> runs, int fixed_cycles = 0);
    ~DosBoxBatch();
    DosBoxBatch(const DosBoxBatch&) = delete;
    DosBoxBatch& operator=(const DosBoxBatch&) = delete;

    size_t size() const { return runs_.size(); }
    const DosOutcome& outcome(size_t i) const { return outcomes_.at(i); }
    bool exists(size_t i, const std::string& c_path) const;
    // mattrib's letters for a file of an image drive ("AR": archive, read-only),
    // "" elsewhere.
    std::string attributes(size_t i, const std::string& c_path) const;
    std::string read(size_t i, const std::string& c_path) const;
    // Drive C: of run i, as read_drive (machine.h) reads a drive.
    struct Drive {
        const DosBoxBatch& batch;
        size_t i;
        bool exists(const std::string& c_path) const { return batch.exists(i, c_path); }
        std::string read(const std::string& c_path) const { return batch.read(i, c_path); }
    };
    Drive drive(size_t i) const { return {*this, i}; }
    const std::string& log() const { return log_; }  // DOSBox's own console output
    const std::string& problem() const { return problem_; }  // why DOSBox did not run, if so
    // How far DOSBox's own time fell behind its CMOS time (the host's) in a
    // timed run under RUNWITH /TIME, in ms, where measured.
    bool lag_measured() const { return measured_; }
    double lag_ms() const { return lag_ms_; }
    double seconds() const { return seconds_; }
    // The host folder that was drive C: of run i.
    std::string drive_folder(size_t i) const;

    // Bytes that run r, as run i of a batch, adds to the autoexec section,
    // which DOSBox holds in about 4 KB: a larger one stops it at once.
    static size_t autoexec_bytes(const DosRun& r, size_t i);
    static const size_t AUTOEXEC_ROOM = 3500;  // for the runs, the rest is DOSBox's and ours

    // Starts every batch in its own DOSBox, all at once, and waits for all.
    static void run_together(const std::vector<DosBoxBatch*>& batches);

private:
    void prepare();
    void start();
    void finish();
    void measure_lag();
    void reset();
    std::string host_path(size_t i, const std::string& c_path) const;
    std::string image_file(size_t i) const;
    DiskImage image(size_t i) const;
    std::string make_image(size_t i) const;
    std::string unpack_image(size_t i) const;

    std::vector<DosRun> runs_;
    int fixed_cycles_;
    std::vector<DosOutcome> outcomes_;
    std::string root_;
    std::string log_;
    std::string problem_;
    int pid_ = -1;
    double started_ = 0, seconds_ = 0;
    bool measured_ = false;
    double lag_ms_ = 0;
};

// Path of the dosbox executable, or "" when it is not installed.
std::string dosbox_path();

#endif

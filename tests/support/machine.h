// One interface for every machine the end-to-end suites run ZELKA on: the
// Linux build on a PC folder or on a disk image, ZELKA.COM in DOSBox or
// DOSBox-X, on a DOS booted in QEMU or Bochs (FreeDOS, or the user's disk
// ZELKA_BOOT_DISK). A machine says what it lacks to run, runs a batch of
// cases and hands back each one's outcome; the outcome is checked against
// its case here, once, for every machine.
#ifndef ZELKA_TESTS_MACHINE_H
#define ZELKA_TESTS_MACHINE_H

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cases.h"

// What RUNCAP and BOOTCAP store in the reset-flag word before the program starts.
const int FLAG_SENTINEL = 0x5A5A;

inline bool restarts(const RunCase& c) { return c.reset_flag != NO_RESTART; }

// A label as gtest takes it in a name: letters and digits, '_' for the rest.
std::string test_label(const std::string& label);
// gtest's name of the case at `index` of a table: its label and index.
std::string case_test_name(const std::string& label, size_t index);

// The DOS command tail for argv[1..]: a blank before each argument, quotes
// around one that is empty or holds blanks or tabs.
std::string command_tail(const std::vector<std::string>& args);

// What a machine does where a case restarts the PC.
enum class Restart {
    Real,       // the PC restarts: the program never returns
    Simulated,  // the Linux build sets the word in BDA.BIN, then returns with 0
    Refused,    // the Linux build on an image: no restart, a line saying so, then 0
    // DOSBox's own DOS, which reads no startup file of C: when it starts
    // again: the run is refused after the panel (99), nothing changed.
    RefusedByDos,
};

// Whether the run reaches the copies with a restart to follow (Warm or
// Cold on its panel): Restart::RefusedByDos refuses it after the panel.
bool asks_a_restart(const RunCase& c);
// The case as a machine with Restart::RefusedByDos runs it: the panel, the
// refusal, status 99, drive C: as it was.
RunCase refused_restart(const RunCase& c);

// What the Linux build writes last where a run on a disk image would
// restart the PC (Restart::Refused).
extern const std::string IMAGE_NO_RESTART;
// What the Linux build adds below the refusal for a DOS's own startup file.
extern const std::string LINUX_OWN_STARTUP_STEPS;
// What the Linux build on a C: image says as a wait begins.
extern const std::string IMAGE_WAIT_NOTE;
// A case's output as a machine that restarts so writes it: the DOS
// program's bytes, and on the Linux build (Simulated, Refused) its own
// lines among them.
std::string linux_output(const RunCase& c, Restart restart);

// What one run left, as the machine saw it.
struct Outcome {
    std::string problem;        // why the machine did not run it: a failure, not the program's
    std::string log;            // the machine's own output, shown with a failure
    bool ended = false;         // the program ended by itself; status is its exit code
    int status = -1;
    int termination = 0;        // DOS's termination type (int 21h AH=4Dh), 0 for a normal end
    std::string output;         // both output handles in one, byte for byte
    std::vector<int> restarts;  // the reset-flag word at each restart of the PC, in order
    bool flag_kept = true;      // the run ended with the reset-flag word as it was before it
    // Drive C: afterwards: the bytes of each path asked for (see paths_to_read)
    // that exists, '/'-separated as in RunCase.
    std::map<std::string, std::string> drive;
    double break_to_end_s = -1;  // from a break to the program's end, where the machine measures it
    // Under a resident (Machine::run_with_resident): the program's wait, the
    // longest stretch between two of its DOS calls, in milliseconds of a
    // guest clock the resident leaves alone; -1 where not measured.
    double wait_ms = -1;
    // The same stretch in channel 0's interrupts where the resident runs it
    // at 1 kHz (RUNWITH's BEATS.OUT), milliseconds of the channel's own
    // time; -1 where not read.
    double timer_ms = -1;
};

// The paths of C: an outcome must hold for the check: the case's `after`
// and `absent`.
std::vector<std::string> paths_to_read(const RunCase& c);

// Drive C: after the run into o.drive: each path the check of c reads that
// the drive holds (a drive is anything with exists(path) and read(path):
// a temporary PC, a disk image, a boot disk read back), found below folder
// `below` of it ("BOOT/A3/") where a machine keeps the case's C: there.
template <class Drive>
void read_drive(const RunCase& c, const Drive& drive, Outcome& o, const std::string& below = "") {
    for (const std::string& p : paths_to_read(c)) {
        if (drive.exists(below + p)) o.drive[p] = drive.read(below + p);
    }
}

// The check of an outcome against its case, for every machine.
void check_outcome(const RunCase& c, const Outcome& o, Restart restart);

// Where a break (Ctrl-C, Ctrl-Break, or the Linux build's signals) comes.
enum class BreakPoint { BeforeTheCopies, DuringTheCopies, DuringTheWait };

// One way a machine breaks into a run at one point: a signal, KEYPUT.COM in
// the guest, a key through QEMU's monitor.
struct BreakWay {
    std::string name;  // for the test's name: "SIGINT_before_the_copies"
    BreakPoint point;
    int tag = 0;  // the machine's own: which signal, which write, which drive
};

// One way a machine types a key at the /PROMPT question: as the program's
// standard input, on the keyboard through QEMU's monitor.
struct KeyWay {
    std::string name;  // for the test's name: "standard_input", "monitor_own_console"
    int tag = 0;       // the machine's own
};

class Machine {
public:
    virtual ~Machine() = default;
    virtual std::string name() const = 0;
    // What it lacks to run ("" when nothing): the test skips with it.
    virtual std::string missing() const = 0;
    virtual Restart restart() const = 0;
    // The DOS the machine boots, as RunCase::dos names it: "" where it
    // cannot tell, and then it runs only the cases that hold on any DOS. The
    // Linux build plays whichever DOS a case names.
    virtual std::string dos() const { return ""; }
    // Whether the machine runs the case at all (its DOS, its drive).
    virtual bool runs(const RunCase& c) const = 0;
    // Runs the cases; an outcome for each, in order.
    virtual std::vector<Outcome> run(const std::vector<const RunCase*>& batch) const = 0;

    // The breaks it can bring about; none by default.
    virtual std::vector<BreakWay> breaks() const { return {}; }
    // The files C: starts a run of `scene` with: the scene's own, except
    // the startup files of a machine whose boot needs its own.
    virtual std::vector<PcFile> drive_for(const RunCase& scene) const { return scene.files; }
    // Runs the scene with the break `way` into it.
    virtual Outcome run_break(const BreakWay& way, const RunCase& scene) const;

    // The ways it can type a key at the /PROMPT question; none by default.
    virtual std::vector<KeyWay> keys_at_the_question() const { return {}; }
    // Runs the scene with its input (one key) typed at the question in the
    // way `way`.
    virtual Outcome run_key_at_the_question(const KeyWay& way, const RunCase& scene) const;

    // The cluster (or block) of a drive C: the machine can stage with a
    // given free room for run_in_room; 0 where it cannot (a folder whose
    // room is the host disk's).
    virtual long room_cluster() const { return 0; }
    // What it lacks to stage one ("" when nothing): the test skips with it.
    virtual std::string room_missing() const { return ""; }
    // Whether a startup file created anew may take the clusters of the one
    // it replaces (DOSBox's FAT driver keeps them till the end).
    virtual bool frees_old_clusters() const { return true; }
    // An old startup file of exactly `bytes` bytes that C: can hold and the
    // machine still start its run with (a booted DOS's AUTOEXEC.BAT must
    // hand over to the run).
    virtual std::string old_startup_file(const std::string& path, size_t bytes) const;
    // Runs each case with `free_clusters` clusters free on C: as the program
    // starts; an outcome for each, in order.
    virtual std::vector<Outcome> run_in_room(const std::vector<const RunCase*>& batch, long free_clusters) const;

    // The letter of a drive the machine can leave with no disk in it (a
    // floppy drive), for run_with_empty_drive; "" where it has none (the
    // Linux build's PC has no drive but C:, DOSBox mounts no empty one).
    virtual std::string empty_drive() const { return ""; }
    // Runs each case with that drive empty; an outcome for each, in order.
    virtual std::vector<Outcome> run_with_empty_drive(const std::vector<const RunCase*>& batch) const;

    // Whether the machine can make a file of C: read-only before a run
    // (DOS's attribute; no write permission on the Linux build's PC
    // folder), for run_with_read_only; false where it cannot (a host folder
    // mounted in DOSBox has no attributes).
    virtual bool makes_read_only() const { return false; }
    // Runs each case with the file paths[i] of C: read-only as it starts;
    // an outcome for each, in order.
    virtual std::vector<Outcome> run_with_read_only(const std::vector<const RunCase*>& batch,
                                                    const std::vector<std::string>& paths) const;

    // Whether the machine runs ZELKA.COM under RUNWITH.COM's residents
    // (tests/guest/runwith.asm), each run's wait timed on a clock none of
    // them touches, which the host's load cannot stretch: false where it
    // cannot (the Linux build).
    virtual bool runs_residents() const { return false; }
    // Whether a program there can set the CMOS clock's time (DOSBox's is
    // the host's clock, and it takes no writes).
    virtual bool sets_cmos_time() const { return true; }
    // Runs each case under RUNWITH with options[i] ("" for none) and /TIME
    // (the case's own arguments after ZELKA.COM's name); an outcome for
    // each, in order, with its wait_ms.
    virtual std::vector<Outcome> run_with_resident(const std::vector<const RunCase*>& batch,
                                                   const std::vector<std::string>& options) const;
};

// Outcomes of cases on machines, each case run once on each machine: the
// first outcome asked of a machine for a case it has not run runs that
// case in one batch with the others `with` names that it has not run
// either, so that the machine shares out its boots among them.
class Batches {
public:
    using RunBatch = std::function<std::vector<Outcome>(const Machine&, const std::vector<const RunCase*>&)>;
    explicit Batches(RunBatch run) : run_(std::move(run)) {}
    const Outcome& of(const Machine& m, const RunCase& c, const std::function<std::vector<const RunCase*>()>& with);

private:
    RunBatch run_;
    std::map<std::pair<const Machine*, const RunCase*>, Outcome> done_;
};

// The gtest names ("Suite.Test") of the tests this process runs (its
// filter, its shard): the cases a batch given to Batches should hold.
std::set<std::string> selected_tests();

// The machines of this test program (each program defines it).
const std::vector<const Machine*>& machines();

#endif

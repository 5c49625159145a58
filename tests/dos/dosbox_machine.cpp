#include "dosbox_machine.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

#include "dosbox_harness.h"

namespace {

const char REBOOT_NOTICE[] = "Reboot requested";
// The cases that end by themselves are shared out over this many DOSBox
// starts, run at once; a restart ends DOSBox, so each restart has one of its own.
const size_t PARALLEL_BATCHES = 4;
const Drive DRIVES[] = {Drive::Folder, Drive::Floppy, Drive::HardDisk};
const long FLOPPY_CLUSTERS = 2847, FLOPPY_CLUSTER = 512;

const char* image_kind(Drive d) { return d == Drive::Floppy ? "floppy" : d == Drive::HardDisk ? "hdd" : ""; }
const char* drive_name(Drive d) { return d == Drive::Floppy ? "Floppy" : d == Drive::HardDisk ? "HardDisk" : ""; }

// A case that reaches the copies: its output names the destination.
bool copies(const RunCase& c) { return c.output.find("C:\\AUTOEXEC.BAT") != std::string::npos; }

DosRun run_of(const RunCase& c, Drive drive) {
    DosRun r;
    r.tail = command_tail(c.args);
    if (c.bootdir != nullptr) r.environment.push_back(std::string("BOOTDIR=") + c.bootdir);
    r.input = c.input;
    r.cwd = c.cwd;
    r.files = c.files;
    r.c_image = image_kind(drive);
    return r;
}

Outcome outcome_of(const RunCase& c, const DosBoxBatch& b, size_t i) {
    Outcome o;
    o.problem = b.problem();
    o.log = b.log();
    if (!o.problem.empty()) return o;
    const DosOutcome& d = b.outcome(i);
    o.ended = d.finished;
    o.status = d.status;
    o.termination = d.termination;
    o.output = d.output;
    // DOSBox ends at a restart, with its notice: the word is the one the
    // program left when it last wrote.
    if (b.log().find(REBOOT_NOTICE) != std::string::npos) o.restarts.push_back(d.flag_at_last_write);
    o.flag_kept = d.flag_after == FLAG_SENTINEL;
    read_drive(c, b.drive(i), o);
    return o;
}

// Where KEYPUT.COM types Ctrl-C: at the panel's title, at the marker in the
// middle of a copy, a second after the wait has begun.
struct KeyPut {
    const char* name;
    BreakPoint point;
    const char* args;
};
const KeyPut KEYPUTS[] = {
    {"keyput_before_the_copies", BreakPoint::BeforeTheCopies, "Zelka Info"},
    {"keyput_during_a_copy", BreakPoint::DuringTheCopies, "COPYMARK"},
    {"keyput_during_the_wait", BreakPoint::DuringTheWait, "/T 18 Delay Time"},
};

// DOSBox's own DOS with EDRDOS.COM resident: the DR-DOS family's answers to
// the version calls, EDR-DOS's own, under SETVER (no AX=4452h), or with
// IBM's OEM number (AX=4452h alone tells it).
struct DrDos {
    const char* name;     // in the machine's name
    const char* command;  // run before each program
};
const DrDos NO_DR_DOS = {"", ""};
const DrDos EDR_DOS = {"EdrDos", "Y:\\EDRDOS.COM"};
const DrDos EDR_DOS_SETVER = {"EdrDosSetver", "Y:\\EDRDOS.COM /SETVER"};
const DrDos DR_DOS_OEM0 = {"EdrDosOem0", "Y:\\EDRDOS.COM /OEM0"};

class DosBoxMachine : public Machine {
public:
    explicit DosBoxMachine(Drive drive, DrDos dr_dos = NO_DR_DOS) : drive_(drive), dr_dos_(dr_dos) {}
    // The same under DOSBox-X (tests/dosboxx/shim's dosbox first on the
    // PATH): the ctest tests' names and labels tell them apart.
    std::string name() const override { return std::string("DOSBox") + drive_name(drive_) + dr_dos_.name; }
    // DOSBox is what the dos suite is built for: without it each run fails
    // with the batch's problem, never skips.
    std::string missing() const override { return ""; }
    // DOSBox's own DOS (and DOSBox-X's) reads no startup file of C: when it
    // starts again: ZELKA refuses to restart it.
    Restart restart() const override { return Restart::RefusedByDos; }
    // It answers as MS-DOS does: the MS-DOS cases run too (holds_on). With
    // EDRDOS.COM, the DR-DOS family's cases alone.
    std::string dos() const override { return *dr_dos_.name != 0 ? "DR-DOS" : "DOSBox"; }
    // On an image, the cases that end by themselves and copy: there the
    // drive makes a difference.
    bool runs(const RunCase& c) const override {
        if (*dr_dos_.name != 0) return c.dos == "DR-DOS";
        if (!holds_on(c, dos())) return false;
        return drive_ == Drive::Folder || (!restarts(c) && copies(c));
    }

    std::vector<Outcome> run(const std::vector<const RunCase*>& batch) const override {
        std::vector<std::vector<DosRun>> runs;
        std::vector<std::pair<size_t, size_t>> where;  // batch and place in it, per case
        size_t ending_batches = 0;
        for (const RunCase* c : batch) ending_batches += restarts(*c) ? 0 : 1;
        ending_batches = std::min(PARALLEL_BATCHES, ending_batches);
        runs.resize(ending_batches);
        size_t ending = 0;
        for (const RunCase* c : batch) {
            size_t b;
            if (restarts(*c)) {
                b = runs.size();
                runs.emplace_back();
            } else {
                b = ending++ % ending_batches;
            }
            where.push_back({b, runs[b].size()});
            runs[b].push_back(run_of(*c, drive_));
            if (*dr_dos_.command != 0) runs[b].back().commands = {dr_dos_.command};
        }
        std::vector<std::unique_ptr<DosBoxBatch>> made;
        std::vector<DosBoxBatch*> raw;
        for (auto& r : runs) {
            made.push_back(std::make_unique<DosBoxBatch>(std::move(r)));
            raw.push_back(made.back().get());
        }
        DosBoxBatch::run_together(raw);
        std::vector<Outcome> outcomes;
        for (size_t i = 0; i < batch.size(); ++i)
            outcomes.push_back(outcome_of(*batch[i], *made[where[i].first], where[i].second));
        return outcomes;
    }

    // A 1.44 MB floppy image (2,847 clusters of 512 bytes), filled up by a
    // file of the size that leaves the room; a folder's room is the host
    // disk's, and the hard-disk image is too big to fill for each run.
    long room_cluster() const override { return drive_ == Drive::Floppy ? FLOPPY_CLUSTER : 0; }
    // DOSBox's FAT driver does not free an existing file's clusters when it
    // creates it anew: a file that fits only in them fails there anyway.
    bool frees_old_clusters() const override { return false; }
    std::vector<Outcome> run_in_room(const std::vector<const RunCase*>& batch, long free_clusters) const override {
        std::vector<DosRun> runs;
        for (const RunCase* c : batch) {
            DosRun r = run_of(*c, drive_);
            // A cluster for each folder, and those of each file.
            std::set<std::string> folders;
            long used = 0;
            for (const PcFile& f : c->files) {
                for (size_t at = f.path.find('/'); at != std::string::npos; at = f.path.find('/', at + 1))
                    folders.insert(f.path.substr(0, at));
                used += (static_cast<long>(f.bytes.size()) + FLOPPY_CLUSTER - 1) / FLOPPY_CLUSTER;
            }
            used += static_cast<long>(folders.size());
            const long filler = (FLOPPY_CLUSTERS - used - free_clusters) * FLOPPY_CLUSTER;
            r.files.push_back({"FILLER.BIN", std::string(static_cast<size_t>(filler), 'f')});
            runs.push_back(r);
        }
        DosBoxBatch b(runs);
        DosBoxBatch::run_together({&b});
        std::vector<Outcome> outcomes;
        for (size_t i = 0; i < batch.size(); ++i) outcomes.push_back(outcome_of(*batch[i], b, i));
        return outcomes;
    }

    // DOS's attribute on an image, set by mattrib, under DOSBox's own DOS;
    // a host folder has none (and root writes any host file).
    bool makes_read_only() const override { return drive_ != Drive::Folder && *dr_dos_.name == 0; }
    std::vector<Outcome> run_with_read_only(const std::vector<const RunCase*>& batch,
                                            const std::vector<std::string>& paths) const override {
        std::vector<DosRun> runs;
        for (size_t i = 0; i < batch.size(); ++i) {
            DosRun r = run_of(*batch[i], drive_);
            r.c_attributes.push_back("+r " + paths.at(i));
            runs.push_back(r);
        }
        return run_batch(batch, runs);
    }

    // On the folder only, under DOSBox's own DOS: neither the drive nor the
    // DOS makes a difference to the wait. Timed
    // by RUNWITH /TIME's count of the CMOS clock's periodic interrupt,
    // which DOSBox raises on its own time, as it runs channel 0; with a
    // fixed number of instructions a millisecond, so that a busy host
    // slows every guest clock alike but for the CMOS time.
    bool runs_residents() const override { return drive_ == Drive::Folder && *dr_dos_.name == 0; }
    // DOSBox reads the CMOS time from the host's clock and drops writes to it.
    bool sets_cmos_time() const override { return false; }
    std::vector<Outcome> run_with_resident(const std::vector<const RunCase*>& batch,
                                           const std::vector<std::string>& options) const override {
        std::vector<DosRun> runs;
        for (size_t i = 0; i < batch.size(); ++i) {
            DosRun r = run_of(*batch[i], drive_);
            r.program = "RUNWITH.COM";
            r.tail = (options.at(i).empty() ? "" : " " + options.at(i)) + " /TIME Y:\\ZELKA.COM" + r.tail;
            r.directories.push_back("BOOT");  // RUNWITH's C:\BOOT\WAIT.OUT
            runs.push_back(r);
        }
        return run_batch(batch, runs, TIMED_CYCLES);
    }

    // The key comes as the program's standard input (DosRun::input), on the folder
    // only: the drive makes no difference to the question.
    std::vector<KeyWay> keys_at_the_question() const override {
        if (drive_ != Drive::Folder || *dr_dos_.name != 0) return {};
        return {{"standard_input"}};
    }
    Outcome run_key_at_the_question(const KeyWay&, const RunCase& scene) const override {
        return run({&scene}).at(0);
    }

    std::vector<BreakWay> breaks() const override {
        std::vector<BreakWay> ways;
        if (*dr_dos_.name != 0) return ways;
        for (size_t k = 0; k < sizeof KEYPUTS / sizeof KEYPUTS[0]; ++k)
            ways.push_back({KEYPUTS[k].name, KEYPUTS[k].point, static_cast<int>(k)});
        return ways;
    }

    Outcome run_break(const BreakWay& way, const RunCase& scene) const override {
        // Every break of one point, on each drive, in one DOSBox start.
        static std::map<int, std::vector<std::pair<RunCase, Outcome>>> done;
        auto found = done.find(way.tag);
        if (found == done.end()) {
            std::vector<DosRun> runs;
            for (Drive d : DRIVES) {
                DosRun r = run_of(scene, d);
                r.commands = {std::string("Y:\\KEYPUT.COM ") + KEYPUTS[way.tag].args};
                runs.push_back(r);
            }
            DosBoxBatch b(runs);
            DosBoxBatch::run_together({&b});
            std::vector<std::pair<RunCase, Outcome>> outcomes;
            for (size_t i = 0; i < runs.size(); ++i) outcomes.push_back({scene, outcome_of(scene, b, i)});
            found = done.emplace(way.tag, outcomes).first;
        }
        const auto& mine = found->second[static_cast<size_t>(drive_)];
        if (mine.first.output != scene.output) throw std::logic_error("another scene for the same break");
        return mine.second;
    }

private:
    // Each run on its own DOSBox, all at once: a batch of one run takes
    // about as long as its wait.
    std::vector<Outcome> run_batch(const std::vector<const RunCase*>& batch, const std::vector<DosRun>& runs,
                                   int fixed_cycles = 0) const {
        std::vector<std::unique_ptr<DosBoxBatch>> made;
        std::vector<DosBoxBatch*> raw;
        for (const DosRun& r : runs) {
            made.push_back(std::make_unique<DosBoxBatch>(std::vector<DosRun>{r}, fixed_cycles));
            raw.push_back(made.back().get());
        }
        DosBoxBatch::run_together(raw);
        std::vector<Outcome> outcomes;
        for (size_t i = 0; i < batch.size(); ++i) {
            outcomes.push_back(outcome_of(*batch[i], *made[i], 0));
            // RUNWITH /TIME's count, in 1/1024 s, where the run had it.
            const std::string said = made[i]->read(0, "BOOT/WAIT.OUT");
            const long counted = std::atol(said.c_str());
            if (said == std::to_string(counted) + "\r\n") outcomes.back().wait_ms = counted * 1000.0 / 1024;
        }
        return outcomes;
    }

    Drive drive_;
    DrDos dr_dos_;
};

}  // namespace

const Machine& dosbox_machine(Drive drive) {
    static const DosBoxMachine folder(Drive::Folder), floppy(Drive::Floppy), hard_disk(Drive::HardDisk);
    return drive == Drive::Floppy ? floppy : drive == Drive::HardDisk ? hard_disk : folder;
}

const std::vector<const Machine*>& machines() {
    static const DosBoxMachine edr_dos(Drive::Folder, EDR_DOS), edr_dos_setver(Drive::Folder, EDR_DOS_SETVER),
        dr_dos_oem0(Drive::Folder, DR_DOS_OEM0);
    static const std::vector<const Machine*> all = {&dosbox_machine(Drive::Folder), &dosbox_machine(Drive::Floppy),
                                                    &dosbox_machine(Drive::HardDisk), &edr_dos, &edr_dos_setver,
                                                    &dr_dos_oem0};
    return all;
}

#include "reference.h"

#include <limits.h>
#include <stdlib.h>

#include "expect.h"
#include "dos_paths.h"

namespace ref {

const size_t TEXT_MAX = 254;
const size_t NAME_MAX_LEN = 8;
const int FULLPATH_LIMIT = 80;

bool is_white(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

std::string trim_lead(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && is_white(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

std::string trim_trail(const std::string& s) {
    size_t n = s.size();
    while (n > 0 && is_white(static_cast<unsigned char>(s[n - 1]))) --n;
    return s.substr(0, n);
}


int32_t delay(const std::string& text) {
    long long v = strtoll(text.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

bool read_args(const dospath::Drives& d, const std::vector<std::string>& args, Settings& s, std::string& err) {
    for (const std::string& arg : args) {
        bool whole = arg.size() <= TEXT_MAX;
        std::string a = upper(trim_lead(trim_trail(arg.substr(0, TEXT_MAX))));
        if (a.empty() || a[0] != '/') {
            if (!whole || a.size() > NAME_MAX_LEN) {
                err = expect::crlf(expect::name_error(a));
                return false;
            }
            s.name = a;
            continue;
        }
        std::string dir;
        if (!whole) {
            err = expect::crlf(expect::command_error(a));
            return false;
        } else if (a == "/WARM") {
            s.type = 2;
        } else if (a == "/COLD") {
            s.type = 1;
        } else if (a == "/NOBOOT") {
            s.type = 0;
        } else if (a.compare(0, 9, "/BOOTDIR=") == 0) {
            if (!dospath::fullpath(d, a.substr(9), FULLPATH_LIMIT, dir)) {
                err = expect::crlf(expect::directory_error(a));
                return false;
            }
            s.dir = dir;
        } else if (a.compare(0, 7, "/DELAY=") == 0) {
            s.delay = delay(a.substr(7));
        } else if (a == "/PROMPT") {
            s.prompt = true;
        } else {
            err = expect::crlf(expect::command_error(a));
            return false;
        }
    }
    return true;
}

std::string read_env(const dospath::Drives& d, const std::string* value) {
    if (value == nullptr) return "C:\\ZELKA";
    const std::string text = value->substr(0, value->find('\0'));
    // Too long to hold: kept cut and unresolved, at full length, so no path fits.
    if (text.size() > TEXT_MAX) return upper(text.substr(0, TEXT_MAX));
    std::string v = upper(trim_lead(trim_trail(text)));
    std::string dir;
    return dospath::fullpath(d, v, FULLPATH_LIMIT, dir) ? dir : v;
}

}  // namespace ref

// ---- A whole run -------------------------------------------------------------

namespace ref {

namespace {

const std::string DESTS[2] = {"C:\\AUTOEXEC.BAT", "C:\\CONFIG.SYS"};
const char* const DEST_NAMES[2] = {"AUTOEXEC.BAT", "CONFIG.SYS"};

bool has_fault(const mempc::Pc& pc, int kind, const std::string& key, uint32_t* param = nullptr) {
    for (const mempc::Fault& f : pc.faults) {
        if (f.kind == kind && f.key == key) {
            if (param != nullptr) *param = f.param;
            return true;
        }
    }
    return false;
}

// A fault bound to a byte position fires only when the file reaches it.
bool fires_within(const mempc::Pc& pc, int kind, const std::string& key, size_t size) {
    uint32_t at = 0;
    return has_fault(pc, kind, key, &at) && size > at;
}

const size_t READ_SIZE = 1024;  // every read of a copy asks for this much

// The result of copying source over dest (n = 1 or 2), with whether the
// destination was left as it was, and whether it can be foretold at all.
// free_units is the room of the destination's drive, -1 when it does not say.
long copy_result(const mempc::Pc& pc, int n, const std::string& source, const std::string& dest,
                 bool& untouched, bool& foretold, long& free_units) {
    untouched = true;
    foretold = true;
    std::string skey, dkey;
    if (!pc.file_of(source, skey) || dospath::is_device_name(skey)) return -1;
    auto s = pc.nodes.find(skey);
    if (s == pc.nodes.end() || s->second.kind != mempc::FILE_NODE) return -1;
    if (has_fault(pc, mempc::OPEN_READ_FAILS, skey)) return -1;
    for (const mempc::Fault& f : pc.faults) {
        if (f.kind == mempc::ALLOC_FAILS && f.param == static_cast<uint32_t>(n)) return -1;
    }
    const size_t size = s->second.bytes.size();
    // The read after the last whole block delivers nothing; only a file of
    // whole blocks has one.
    const bool read_fails = fires_within(pc, mempc::READ_FAILS_AT, skey, size) ||
                            fires_within(pc, mempc::CUT_AT, skey, size) ||
                            (has_fault(pc, mempc::READ_FAILS_AT_END, skey) && size % READ_SIZE == 0);
    pc.file_of(dest, dkey);
    if (has_fault(pc, mempc::SAME_FILE_MISSED, skey) || has_fault(pc, mempc::SAME_FILE_MISSED, dkey)) {
        foretold = false;
        return -1;
    }
    if (dkey == skey) return read_fails ? -1 : static_cast<long>(size);  // read through, left alone

    auto d = pc.nodes.find(dkey);
    if (d != pc.nodes.end() && (d->second.kind != mempc::FILE_NODE || d->second.read_only)) return -1;
    if (has_fault(pc, mempc::OPEN_WRITE_FAILS, dkey)) return -1;
    // A drive too full for the new file keeps the old one: the room is asked
    // before the cut.
    const uint32_t held = d != pc.nodes.end() ? mempc::units_of(d->second.bytes.size(), pc.room_unit) : 0;
    if (free_units >= 0 && mempc::units_of(size, pc.room_unit) > free_units + held) return -1;
    if (free_units >= 0) free_units += static_cast<long>(held) - static_cast<long>(mempc::units_of(size, pc.room_unit));
    untouched = false;
    // A file system that ignores the cut keeps the old tail: its directory
    // entry shows a size the copy did not write.
    const bool tail_left = has_fault(pc, mempc::OLD_TAIL_KEPT, dkey) && d != pc.nodes.end() &&
                           d->second.bytes.size() > size;
    if (read_fails || tail_left || fires_within(pc, mempc::WRITE_FAILS_AFTER, dkey, size) ||
        fires_within(pc, mempc::WRITE_SHORT_AFTER, dkey, size) ||
        fires_within(pc, mempc::HELD_WRITE_LOST, dkey, size) || has_fault(pc, mempc::CLOSE_FAILS, dkey) ||
        has_fault(pc, mempc::SIZE_WRONG, dkey)) {
        return -1;
    }
    return static_cast<long>(size);
}

const char* kind_name(int type) { return type == 0 ? "NoBoot" : type == 1 ? "Cold" : "Warm"; }

}  // namespace

Run whole_run(const mempc::Pc& pc, const mempc::Arrival& arrival) {
    Run run;
    auto say = [&run](bool error, const std::string& text) {
        const std::string bytes = expect::crlf(text);
        (error ? run.err : run.out) += bytes;
        run.console += bytes;
    };
    auto stop = [&run](int status) {
        run.status = status;
        return run;
    };
    Settings& s = run.settings;
    s.dir = read_env(pc.paths(), pc.env_value("BOOTDIR"));
    std::string rejected;
    if (!read_args(pc.paths(), pc.args, s, rejected)) {
        run.err = run.console = rejected;
        return stop(99);
    }
    if (pc.args.empty() || s.name.empty()) {
        say(true, expect::help());
        return stop(99);
    }
    say(false, expect::panel(kind_name(s.type), s.name, s.dir));  // the empty line below included
    // A DOS that reads a startup file of its own ahead of CONFIG.SYS, with
    // that file in C:\ (a directory or a device is none): refused, breaks
    // or not, before anything is opened.
    const std::string own = mempc::own_config_of(pc.dos);
    auto own_node = own.empty() ? pc.nodes.end() : pc.nodes.find("C:\\" + own);
    if (own_node != pc.nodes.end() && own_node->second.kind == mempc::FILE_NODE) {
        say(true, expect::own_startup(own));
        return stop(99);
    }
    // DOSBox's own DOS: a run that would restart is refused there too.
    if (pc.dos == mempc::DOSBOX && s.type != 0) {
        say(true, expect::dos_reads_no_pair());
        return stop(99);
    }
    // Startup files that are one file (a link), when the test can tell: refused
    // too, breaks or not.
    std::string key_a, key_c;
    pc.file_of(DESTS[0], key_a);
    pc.file_of(DESTS[1], key_c);
    if (key_a == key_c) {
        if (has_fault(pc, mempc::SAME_FILE_MISSED, key_a)) {
            run.foretold = false;
            run.dest_untouched[0] = run.dest_untouched[1] = false;
            return stop(99);
        }
        say(true, expect::one_file(DESTS[0], DESTS[1]));
        return stop(99);
    }
    // A break before the copies ends the run with nothing touched.
    if (arrival.happened && arrival.console_at <= run.console.size()) return stop(99);
    run.reached_copies = true;

    // Paths longer than a text are shown cut and never opened.
    std::string dir = s.dir;
    bool dir_fits = true;
    if (dir.empty() || dir.back() != '\\') {
        dir_fits = dir.size() + 1 <= TEXT_MAX;
        if (dir_fits) dir += '\\';
    }
    const char* const extensions[2] = {".BAT", ".SYS"};
    auto room = pc.room.find(2);  // both destinations are on C:
    long free_units = room != pc.room.end() ? static_cast<long>(room->second / pc.room_unit) : -1;
    mempc::Pc now = pc;  // the files as the copies leave them
    long counts[2] = {0, 0};
    std::string first_bytes, first_shown;
    // AUTOEXEC.BAT read again, after CONFIG.SYS was written or its copy
    // failed: storage shared with it (crossed chains) shows there. False
    // when its failure block ends the run (or the run cannot be foretold).
    auto read_again = [&]() {
        bool untouched = true, foretold = true;
        long no_room = -1;
        const long again = copy_result(now, 3, DESTS[0], DESTS[0], untouched, foretold, no_room);
        if (!foretold) {
            run.foretold = false;
            return false;
        }
        std::string akey;
        now.file_of(DESTS[0], akey);
        if (again != counts[0] || now.nodes[akey].bytes != first_bytes) {
            const std::string announce = "\nCopy file " + first_shown + " to file " + DESTS[0] + "\n";
            say(true, expect::copy_fail(first_shown, DESTS[0], DEST_NAMES[0], -1).substr(announce.size()));
            return false;
        }
        return true;
    };
    for (int i = 0; i < 2; ++i) {
        const std::string full = dir + s.name + extensions[i];
        const std::string shown = full.substr(0, TEXT_MAX);
        const std::string announce = "\nCopy file " + shown + " to file " + DESTS[i] + "\n";
        say(false, announce);
        bool untouched = true, foretold = true;
        long count = dir_fits && full.size() <= TEXT_MAX
                         ? copy_result(now, i + 1, shown, DESTS[i], untouched, foretold, free_units)
                         : -1;
        counts[i] = count;
        if (count > 0) {
            std::string skey;
            now.file_of(shown, skey);
            const std::string bytes = now.nodes[skey].bytes;
            if (i == 0) {
                first_bytes = bytes;
                first_shown = shown;
            }
            std::string dkey;
            now.file_of(DESTS[i], dkey);
            if (!untouched) {
                now.nodes[dkey].bytes = bytes;
                now.spread_to_crossed(dkey);
                // A startup file crossed with it is no longer as it was.
                for (int j = 0; j < 2; ++j) {
                    if (now.crossed_with(dkey, DESTS[j])) run.dest_untouched[j] = false;
                }
            }
        }
        run.dest_untouched[i] = run.dest_untouched[i] && untouched;
        if (!foretold) {
            run.foretold = false;
            for (int j = i; j < 2; ++j) run.dest_untouched[j] = false;
            return stop(99);
        }
        if (count > 0) {
            say(false, expect::copy_ok(shown, DESTS[i], count).substr(announce.size()));
        } else {
            say(true, expect::copy_fail(shown, DESTS[i], DEST_NAMES[i], count).substr(announce.size()));
            // A failed copy that wrote may have written over the startup
            // file crossed with its destination: what it left is not
            // modelled. Over CONFIG.SYS, unsaid (nothing shows its old
            // bytes); over AUTOEXEC.BAT, the read again tells, and only
            // the invariants judge such a run.
            if (i == 0 && !untouched && now.crossed_with(DESTS[0], DESTS[1])) run.dest_untouched[1] = false;
            if (i == 1 && !untouched && now.crossed_with(DESTS[0], DESTS[1])) {
                run.foretold = false;
                run.dest_untouched[0] = false;
            } else if (i == 1) {
                read_again();
            }
            return stop(99);
        }
    }
    if (!read_again()) return stop(99);
    // A break during the copies was held until both were done.
    if (arrival.happened && arrival.console_at <= run.console.size()) return stop(99);

    if (s.prompt) {
        say(false, expect::prompt());
        // A break while the key is awaited reads as Escape.
        if (arrival.happened && arrival.keys_read == 0) return stop(99);
        int key = pc.keys.empty() ? 27 : pc.keys[0];
        if (key == 27) return stop(99);
    }

    say(false, expect::delay_line(static_cast<long>(s.delay / 1000)));
    // A break during the wait, or once it is over, calls the restart off.
    if (arrival.happened && !arrival.ending) return stop(99);
    run.wait_ms = s.delay > 0 ? s.delay : 0;
    if (s.type == 0) return stop(0);
    run.restarts = true;
    run.warm = s.type == 2;
    say(false, run.warm ? "WARM Booting\n" : "\nCOLD Booting\n");
    return run;
}

}  // namespace ref

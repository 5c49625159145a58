#include "run_feedback.h"

#include <stdio.h>
#include <string.h>

namespace mempc {

namespace {

const char EVENTS[] = "wkdbevorxcsmpyzqtlhu";  // the platform calls' letters, Record::events
const size_t EVENT_KINDS = sizeof EVENTS - 1;
const size_t PHASES = 7;
const size_t FAULT_SLOTS = FAULT_KINDS * 3 * 2;         // kind, copy 0-2, fired
const size_t BREAK_SLOTS = PHASES * (EVENT_KINDS + 1);  // phase, call
const size_t END_SLOTS = 4 * 3 * 2 * 2 * 3;             // ending, copies announced, foretold, console
                                                        // fault, room (none, short writes, refused)

// libFuzzer clears this section before every run and keeps an input that
// sets a counter no input set before.
__attribute__((section("__libfuzzer_extra_counters"), used))
uint8_t counters[FAULT_SLOTS + BREAK_SLOTS + END_SLOTS];

void hit(size_t slot) {
    if (slot < sizeof counters && counters[slot] < 255) ++counters[slot];
}

size_t event_index(char e) {
    const char* at = e != 0 ? strchr(EVENTS, e) : nullptr;
    return at != nullptr ? static_cast<size_t>(at - EVENTS) : EVENT_KINDS;
}

}  // namespace

void feed_back(const Pc& pc, const Record& r, const ref::Run& want) {
    for (size_t i = 0; i < pc.faults.size() && i < r.fault_fired.size(); ++i) {
        size_t kind = static_cast<size_t>(pc.faults[i].kind) % FAULT_KINDS;
        size_t copy = static_cast<size_t>(r.fault_copy[i]) % 3;
        hit((kind * 3 + copy) * 2 + (r.fault_fired[i] ? 1 : 0));
    }
    if (r.arrival.happened && r.arrival_phase >= 0) {
        size_t phase = static_cast<size_t>(r.arrival_phase) % PHASES;
        hit(FAULT_SLOTS + phase * (EVENT_KINDS + 1) + event_index(r.arrival_event));
    }
    size_t ending = r.restarted ? 3 : r.status == 0 ? 0 : r.status == 99 ? 1 : 2;
    size_t announced = 0;
    for (size_t at = r.console.find("\r\nCopy file "); at != std::string::npos && announced < 2;
         at = r.console.find("\r\nCopy file ", at + 1)) {
        ++announced;
    }
    size_t room = r.room_refused ? 2 : r.room_ran_out ? 1 : 0;
    hit(FAULT_SLOTS + BREAK_SLOTS +
        (((ending * 3 + announced) * 2 + (want.foretold ? 1 : 0)) * 2 + (pc.console_faults() ? 1 : 0)) * 3 + room);
}

void show_feedback() {
    for (size_t i = 0; i < sizeof counters; ++i) {
        if (counters[i] == 0) continue;
        if (i < FAULT_SLOTS) {
            fprintf(stderr, "counter fault %zu.%zu.%zu\n", i / 6, i / 2 % 3, i % 2);
        } else if (i < FAULT_SLOTS + BREAK_SLOTS) {
            size_t b = i - FAULT_SLOTS;
            fprintf(stderr, "counter break %zu.%c\n", b / (EVENT_KINDS + 1),
                    b % (EVENT_KINDS + 1) < EVENT_KINDS ? EVENTS[b % (EVENT_KINDS + 1)] : '?');
        } else {
            fprintf(stderr, "counter end %zu\n", i - FAULT_SLOTS - BREAK_SLOTS);
        }
    }
}

}  // namespace mempc

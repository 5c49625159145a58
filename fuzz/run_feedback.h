// Feedback for the fuzzer from the model of the PC: only the program is
// instrumented for coverage, so an input that makes an injected fault take
// effect, or a break arrive somewhere new, would look like any other.
#ifndef ZELKA_FUZZ_RUN_FEEDBACK_H
#define ZELKA_FUZZ_RUN_FEEDBACK_H

#include "reference.h"
#include "memory_pc.h"

namespace mempc {

// Sets libFuzzer's extra counters for this run: each fault by kind, copy
// and whether it took effect; where a break arrived (phase and call); how
// the run ended and how far the reference says it gets.
void feed_back(const Pc& pc, const Record& r, const ref::Run& want);

// Writes the counters this run set, "fault 9.1.1 break 5.d end 12", to
// stderr: ZELKA_FUZZ_COUNTERS=1 counts what a corpus reaches of the model.
void show_feedback();

}  // namespace mempc

#endif

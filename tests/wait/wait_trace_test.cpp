// The wait of ZELKA.COM, its own machine code (platform/dos/timer.S as
// assembled for ZELKA.COM, with wait_stub.S around it), run by the unicorn
// CPU emulator on a PC whose clocks follow a script: channel 0 of the
// interval timer as QEMU, Bochs or DOSBox show it, the BIOS tick word, the
// CMOS clock, and a resident program that bends them. Time passes by the
// port accesses and the rounds the wait makes, so each run is the same.
// Each row says the time asked and the time the PC had really passed when
// the wait returned. The rules the wait follows: platform/dos/README.md,
// "The wait".
#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double CLOCK_HZ = 1193181.667;  // timer clocks a second
constexpr double TICK_MS = 65536 * 1000 / CLOCK_HZ;
constexpr uint32_t SEGMENT = 0x1000;    // CS = DS = ES = SS
constexpr uint64_t IMAGE = SEGMENT * 16 + 0x100;
constexpr uint64_t HALT = IMAGE + 6;      // after _start's calll
constexpr uint64_t BDA_TICKS = 0x46C;
constexpr uint32_t TICKS_A_DAY = 0x1800B0;
const double NEVER = std::numeric_limits<double>::infinity();

// How an emulator shows channel 0 and the CMOS clock.
struct Emulator {
    const char* name;
    double io_clocks;     // time one port access takes, in timer clocks
    double round_clocks;  // the rest of a round: break_pending()'s scan
    bool null_count;      // status bit 6 from a control word until the count is loaded (Bochs)
    bool stops_at_control_word;  // no counting from a control word until the count (Bochs)
    bool even_square;     // square-wave counts are even (DOSBox)
    double cmos_rate;     // CMOS seconds a second of the channel's time
};

// QEMU and Bochs load a count written at once, in the middle of a period
// (a jump of the count behind an unchanged status); QEMU keeps counting on
// a control word, in the new mode's way.
const Emulator QEMU = {"QEMU", 0.5, 10, false, false, false, 1};
const Emulator BOCHS = {"Bochs", 1, 6, true, true, false, 1};
// DOSBox: square-wave counts even; on a busy host its CMOS clock, the
// host's, runs ahead of its own time.
const Emulator DOSBOX = {"DOSBox", 2, 24, false, false, true, 1};
const Emulator BUSY_DOSBOX = {"DOSBox", 2, 24, false, false, true, 1.2};

class Pc {
public:
    Pc(const Emulator& emulator) : emu(emulator) {}

    // ---- the script's side ----
    const Emulator emu;
    double now = 0;  // timer clocks since the wait was called
    std::function<void(Pc&)> on_interrupt = [](Pc& pc) { pc.bios_tick(); };
    std::function<void(Pc&)> on_bios_tick = [](Pc&) {};
    uint32_t ticks = 0;       // 0040:006C
    double cmos_at_start = 30.5;  // CMOS seconds (of the minute) and its fraction at the start
    double cmos_rate = 1;     // times emu.cmos_rate; 0: stopped (register B bit 7)
    int cmos_offset = 0;      // seconds a resident set it back (negative) or forth
    bool torn_reads = false;  // the seconds torn while an update is in progress
    long interrupts = 0, rounds = 0;
    // Another source of interrupts, apart from channel 0 (a resident that
    // calls the BIOS clock from the CMOS clock's periodic interrupt).
    double other_period = NEVER;
    std::function<void(Pc&)> on_other = [](Pc& pc) { pc.bios_tick(); };

    // A control word for channel 0 (low byte then high byte), mode `mode`.
    void control_word(int mode) {
        this->mode = mode;
        if (emu.stops_at_control_word) {
            frozen = count();
            counting = false;
            next_edge = NEVER;
        }
        null_count = emu.null_count;
        null_until = NEVER;
    }
    // The count written after it: loaded at once.
    void load(uint32_t value) {
        reload = value ? value : 65536;
        loaded_at = now;
        counting = true;
        next_edge = now + reload;
        if (null_count) null_until = now + 1;
    }
    void program(int mode, uint32_t value) {
        control_word(mode);
        load(value);
    }
    void bios_tick() {
        ticks = ticks + 1 == TICKS_A_DAY ? 0 : ticks + 1;
        now += 40;
        ++bios_ticks;
        on_bios_tick(*this);
    }
    // Held in a handler, interrupts on, until `beats` more interrupts came
    // (each through `nested`).
    void hold(int beats, const std::function<void(Pc&)>& nested) {
        for (int i = 0; i < beats && next_edge < NEVER; ++i) {
            now = std::max(now, next_edge);
            next_edge += reload;
            ++interrupts;
            nested(*this);
        }
    }
    // Channel 0 standing still for `clocks` while time goes on: no count,
    // no interrupt (Bochs's channel while a handler holds the processor and
    // nothing reads the timer).
    void stand_still(double clocks) {
        now += clocks;
        loaded_at += clocks;
        next_edge += clocks;
    }
    uint32_t reload_value() const { return reload; }
    long bios_ticks = 0;

    // ---- the wait's side: its port accesses ----
    void out(uint16_t port, uint8_t value) {
        now += emu.io_clocks;
        if (port == 0x43 && (value & 0xC0) == 0xC0) {
            latched.clear();
            if (!(value & 0x10)) latched.push_back(status());
            if (!(value & 0x20)) {
                uint16_t c = count();
                latched.push_back(c & 0xFF);
                latched.push_back(c >> 8);
            }
        } else if (port == 0x70) {
            cmos_index = value & 0x7F;
        }
    }
    uint8_t in(uint16_t port) {
        now += emu.io_clocks;
        if (port == 0x40) {
            if (latched.empty()) return 0xFF;
            uint8_t b = latched.front();
            latched.erase(latched.begin());
            return b;
        }
        if (port == 0x71) return cmos_register(cmos_index);
        if (port == 0xE0) {
            take_interrupts();
            return 0;
        }
        return 0xFF;
    }
    bool ticks_changed() {
        bool changed = ticks != written_ticks;
        written_ticks = ticks;
        return changed;
    }

private:
    uint32_t reload = 65536;
    int mode = 3;
    double loaded_at = -23456.7;  // the channel's phase at the start
    double next_edge = -23456.7 + 65536;
    bool counting = true;
    uint16_t frozen = 0;
    bool null_count = false;
    double null_until = -1;
    std::vector<uint8_t> latched;
    uint8_t cmos_index = 0;
    uint32_t written_ticks = 0xFFFFFFFF;

    uint16_t count() const {
        if (!counting) return frozen;
        uint64_t d = static_cast<uint64_t>(std::floor(now - loaded_at));
        uint32_t c = (mode & 3) == 3 ? reload - (2 * d) % reload : reload - d % reload;
        if ((mode & 3) == 3 && emu.even_square) c &= ~1u;
        return static_cast<uint16_t>(c);
    }
    uint8_t status() const {
        uint64_t d = static_cast<uint64_t>(std::floor(now - loaded_at));
        bool high = (mode & 3) == 3 ? d % reload < reload / 2 : d % reload != reload - 1;
        bool not_loaded = null_count && (!counting || now < null_until);
        return (high ? 0x80 : 0) | (not_loaded ? 0x40 : 0) | 0x30 | (mode << 1);
    }
    double cmos_seconds() const { return cmos_at_start + emu.cmos_rate * cmos_rate * now / CLOCK_HZ; }
    static uint8_t bcd(int n) { return static_cast<uint8_t>((n / 10) << 4 | n % 10); }
    int second_of_minute(double s) const { return ((static_cast<int>(std::floor(s)) + cmos_offset) % 60 + 60) % 60; }
    uint8_t cmos_register(uint8_t index) const {
        double s = cmos_seconds();
        bool updating = cmos_rate > 0 && s - std::floor(s) > 1 - 2228e-6;
        if (index == 0x0A) return (updating ? 0x80 : 0) | 0x26;
        if (index != 0) return 0;
        uint8_t before = bcd(second_of_minute(s)), after = bcd(second_of_minute(s + 1));
        if (torn_reads && updating) return (after & 0xF0) | (before & 0x0F);
        return before;
    }
    void take_interrupts() {
        ++rounds;
        now += emu.round_clocks;
        while (next_edge <= now) {
            while (next_edge <= now) next_edge += reload;  // the PIC holds one request
            ++interrupts;
            on_interrupt(*this);
        }
        while (other_next + other_period <= now) {
            other_next += other_period;
            on_other(*this);
        }
    }
    double other_next = 0;
};

struct WaitRun {
    bool returned = false;
    bool result = false;
    double passed_ms = 0;
    long rounds = 0;
};

std::vector<uint8_t> wait_image() {
    std::ifstream in(ZELKA_WAIT_IMAGE, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t on_in(uc_engine* uc, uint32_t port, int, void* user) {
    Pc& pc = *static_cast<Pc*>(user);
    uint8_t value = pc.in(static_cast<uint16_t>(port));
    if (port == 0xE0) {
        // break_pending() keeps no ECX or EDX.
        uint32_t junk = 0xDEADBEEF;
        uc_reg_write(uc, UC_X86_REG_ECX, &junk);
        uc_reg_write(uc, UC_X86_REG_EDX, &junk);
    }
    if (pc.ticks_changed()) uc_mem_write(uc, BDA_TICKS, &pc.ticks, 4);
    return value;
}

void on_out(uc_engine* uc, uint32_t port, int, uint32_t value, void* user) {
    Pc& pc = *static_cast<Pc*>(user);
    pc.out(static_cast<uint16_t>(port), static_cast<uint8_t>(value));
    if (pc.ticks_changed()) uc_mem_write(uc, BDA_TICKS, &pc.ticks, 4);
}

// The wait for `ms` on the PC.
WaitRun run_wait(Pc& pc, uint16_t ms) {
    static const std::vector<uint8_t> image = wait_image();
    WaitRun run;
    uc_engine* uc = nullptr;
    if (image.empty() || uc_open(UC_ARCH_X86, UC_MODE_16, &uc) != UC_ERR_OK) return run;
    uc_mem_map(uc, 0, 1 << 20, UC_PROT_ALL);
    uc_mem_write(uc, IMAGE, image.data(), image.size());
    uint32_t segment = SEGMENT, sp = 0xFFF0, ax = ms, junk = 0x12345678;
    for (int reg : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS}) uc_reg_write(uc, reg, &segment);
    for (int reg : {UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP})
        uc_reg_write(uc, reg, &junk);
    uc_reg_write(uc, UC_X86_REG_SP, &sp);
    uc_reg_write(uc, UC_X86_REG_EAX, &ax);
    pc.ticks_changed();
    uc_mem_write(uc, BDA_TICKS, &pc.ticks, 4);
    uc_hook in_hook, out_hook;
    uc_hook_add(uc, &in_hook, UC_HOOK_INSN, reinterpret_cast<void*>(on_in), &pc, 1, 0, UC_X86_INS_IN);
    uc_hook_add(uc, &out_hook, UC_HOOK_INSN, reinterpret_cast<void*>(on_out), &pc, 1, 0, UC_X86_INS_OUT);
    uc_err err = uc_emu_start(uc, IMAGE, HALT, 0, 0);
    uint32_t eip = 0, eax = 0;
    uc_reg_read(uc, UC_X86_REG_EIP, &eip);
    uc_reg_read(uc, UC_X86_REG_EAX, &eax);
    run.returned = err == UC_ERR_OK && SEGMENT * 16 + eip == HALT;
    run.result = (eax & 0xFF) != 0;
    run.passed_ms = pc.now * 1000 / CLOCK_HZ;
    run.rounds = pc.rounds;
    uc_close(uc);
    return run;
}

// ---- residents ----

// How a resident passes its interrupts on to the BIOS: a tick each time
// the sum of the periods reaches `clocks_a_tick`, the sum starting at
// `share_at`; the ticks owed given `at_once` at a time; one tick in
// `held_every` held back and given with the next.
struct Passing {
    uint32_t share_at = 0;
    uint32_t clocks_a_tick = 65536;
    int at_once = 1;
    int held_every = 0;
};

// The BIOS at 18.2 ticks a second while channel 0 wraps faster (as RUNWITH
// /FAST does), or as a Passing says.
struct Share {
    Passing how;
    uint32_t sum = how.share_at;
    int owed = 0;
    long single = 0;
    void operator()(Pc& pc) {
        sum += pc.reload_value();
        for (; sum >= how.clocks_a_tick; sum -= how.clocks_a_tick) ++owed;
        if (owed < how.at_once) return;
        if (how.held_every && owed == 1 && ++single % how.held_every == 0) return;
        for (; owed; --owed) pc.bios_tick();
    }
};

// Channel 0 switched between two reloads (and modes) at every `every`-th
// interrupt, the BIOS given its ticks as `passing` says.
std::function<void(Pc&)> switching(int mode_a, uint32_t a, int mode_b, uint32_t b, int every, int times = -1,
                                   Passing passing = {}) {
    struct State {
        Share share;
        long n = 0;
        bool at_b = false;
        int left;
    };
    auto state = std::make_shared<State>();
    state->left = times;
    state->share = Share{passing};
    return [=](Pc& pc) {
        state->share(pc);
        if (state->left != 0 && ++state->n % every == 0) {
            state->at_b = !state->at_b;
            if (state->left > 0) --state->left;
            if (state->at_b)
                pc.program(mode_b, b);
            else
                pc.program(mode_a, a);
        }
    };
}

// The same from a channel first programmed to reload a in mode_a, switched
// for good.
std::function<void(Pc&)> reprogrammed(int mode_a, uint32_t a, int mode_b, uint32_t b, int every, Passing passing = {}) {
    return [=](Pc& pc) {
        pc.program(mode_a, a);
        pc.on_interrupt = switching(mode_a, a, mode_b, b, every, -1, passing);
    };
}

// RUNWITH /SLOW: channel 0 at 1 kHz, and after each BIOS tick the hook
// holds the processor for 10 interrupts.
void held_after_each_tick(Pc& pc) {
    pc.program(3, 1193);
    auto share = std::make_shared<Share>();
    pc.on_interrupt = [share](Pc& pc) {
        long before = pc.bios_ticks;
        (*share)(pc);
        if (pc.bios_ticks != before) pc.hold(10, [share](Pc& pc) { (*share)(pc); });
    };
}

// The same on Bochs, whose channel 0 may stand still in such a hold: here
// for `still_ms` in the hold after every `every`-th BIOS tick. The CMOS
// clock goes on; the ticks and the channel lose that time.
std::function<void(Pc&)> held_and_stood_still(int every, double still_ms) {
    return [=](Pc& pc) {
        pc.program(3, 1193);
        auto share = std::make_shared<Share>();
        pc.on_interrupt = [=](Pc& pc) {
            long before = pc.bios_ticks;
            (*share)(pc);
            if (pc.bios_ticks == before) return;
            if (pc.bios_ticks % every == 0) pc.stand_still(still_ms * CLOCK_HZ / 1000);
            pc.hold(10, [share](Pc& pc) { (*share)(pc); });
        };
    };
}

struct Row {
    const char* label;
    const Emulator* emu;
    uint16_t ms;
    double late_ms;  // the most it may end after its time
    std::function<void(Pc&)> script;
};

// 1194 clocks a millisecond make a wait up to 0.07 % longer; on top, on
// the channel, what its rounds lose (the time from a wrap to the next read,
// at most once a period): within 3 ms; with the channel out, within a BIOS
// tick more; with the channel stopped from the start, within two (it
// gives the ticks no phase).
double channel_late(uint16_t ms) { return ms * (1194 / 1193.1817 - 1) + 3; }
double ticks_late(uint16_t ms) { return channel_late(ms) + TICK_MS; }
// With the channel out (or not yet judged, on a wait shorter than the
// first whole CMOS second, or on a stopped CMOS clock) the ticks counted
// from the start are the time: the first tick's phase, a tick, and a
// resident's share of its periods may give each tick a period late.
double out_late(uint16_t ms) { return ticks_late(ms) + 2 * TICK_MS; }

void fast_rate(Pc& pc, int mode, uint32_t reload) {
    pc.program(mode, reload);
    pc.on_interrupt = Share();
}

const std::vector<Row>& rows() {
    static const std::vector<Row> all = {
        // Nothing in the way.
        {"no resident", &QEMU, 5000, channel_late(5000), [](Pc&) {}},
        {"no resident", &BOCHS, 3000, channel_late(3000), [](Pc&) {}},
        {"no resident", &DOSBOX, 3000, channel_late(3000), [](Pc&) {}},
        {"no resident, the longest wait (1194 clocks a millisecond)", &QEMU, 65535, channel_late(65535), [](Pc&) {}},
        {"a wait of 0", &QEMU, 0, 0.1, [](Pc&) {}},
        {"a wait of 1 ms", &QEMU, 1, channel_late(1), [](Pc&) {}},
        // RUNWITH's residents.
        {"/FAST: 1 kHz square wave, the BIOS at 18.2 Hz", &QEMU, 5000, ticks_late(5000),
         [](Pc& pc) { fast_rate(pc, 3, 1193); }},
        {"/SWITCH: the BIOS rate, 1 kHz in mode 2 after a second", &QEMU, 3000, channel_late(3000),
         [](Pc& pc) { pc.on_interrupt = switching(3, 0, 2, 1193, 18, 1); }},
        {"/MODE: 1 kHz in mode 2, mode 3 after a second", &QEMU, 3000, channel_late(3000),
         [](Pc& pc) {
             pc.program(2, 1193);
             pc.on_interrupt = switching(2, 1193, 3, 1193, 1000, 1);
         }},
        // The same switch with every interrupt on to the BIOS: no ticks to
        // trust, the channel alone, its highest count forgotten at the
        // switch.
        {"the BIOS rate, then 1 kHz in mode 2, every interrupt to the BIOS", &QEMU, 3000, channel_late(3000),
         [](Pc& pc) {
             auto switched = std::make_shared<bool>(false);
             pc.on_interrupt = [switched](Pc& pc) {
                 pc.bios_tick();
                 if (!*switched && pc.bios_ticks == 18) {
                     *switched = true;
                     pc.program(2, 1193);
                 }
             };
         }},
        {"/BIOS: 1 kHz, every interrupt to the BIOS", &QEMU, 3000, ticks_late(3000),
         [](Pc& pc) { pc.program(3, 1193); }},
        {"/BIOS: 1 kHz, every interrupt to the BIOS", &BOCHS, 3000, ticks_late(3000),
         [](Pc& pc) { pc.program(3, 1193); }},
        {"/SLOW: 1 kHz, 10 interrupts held after each BIOS tick", &QEMU, 2500, ticks_late(2500),
         held_after_each_tick},
        {"/SLOW: 1 kHz, 10 interrupts held after each BIOS tick", &QEMU, 3000, ticks_late(3000),
         held_after_each_tick},
        // Bochs's channel standing still in a hold: seconds of 13 to 17
        // ticks, which make up the held channel; the time it stood still is
        // lost to both (on top: 2 or 3 stands in the wait).
        {"/SLOW, the channel still 95 ms in a hold once a second", &BOCHS, 2500, ticks_late(2500) + 10 + 2 * 95,
         held_and_stood_still(18, 95)},
        {"/SLOW, the channel still 95 ms in a hold once a second", &BOCHS, 3000, ticks_late(3000) + 10 + 3 * 95,
         held_and_stood_still(18, 95)},
        {"/SLOW, the channel still 47 ms in a hold every 9th tick", &BOCHS, 3000, ticks_late(3000) + 10 + 6 * 47,
         held_and_stood_still(9, 47)},
        {"/SLOW, the channel still 95 ms in a hold every 6th tick", &BOCHS, 2500, ticks_late(2500) + 10 + 7 * 95,
         held_and_stood_still(6, 95)},
        // The residents that beat the wait before.
        {"65536 and 33000 in mode 2, switched at every interrupt", &QEMU, 5000, ticks_late(5000),
         [](Pc& pc) { pc.on_interrupt = switching(2, 0, 2, 33000, 1); }},
        {"65536 and 33000 in mode 2, switched at every interrupt", &QEMU, 10000, ticks_late(10000),
         [](Pc& pc) { pc.on_interrupt = switching(2, 0, 2, 33000, 1); }},
        {"65536 and 33000 in mode 2, switched at every interrupt", &DOSBOX, 5000, ticks_late(5000),
         [](Pc& pc) { pc.on_interrupt = switching(2, 0, 2, 33000, 1); }},
        {"65536 and 33000 in mode 2, switched once a second", &QEMU, 5000, ticks_late(5000),
         [](Pc& pc) { pc.on_interrupt = switching(2, 0, 2, 33000, 18); }},
        {"65536 and 33000 in mode 3, switched at every interrupt", &QEMU, 5000, ticks_late(5000),
         [](Pc& pc) { pc.on_interrupt = switching(3, 0, 3, 33000, 1); }},
        {"65536 and 33000 in mode 3, switched at every interrupt", &BOCHS, 5000, ticks_late(5000),
         [](Pc& pc) { pc.on_interrupt = switching(3, 0, 3, 33000, 1); }},
        {"65536 and 33000 in mode 3, switched once a second", &QEMU, 10000, ticks_late(10000),
         [](Pc& pc) { pc.on_interrupt = switching(3, 0, 3, 33000, 18); }},
        // The same with the resident's share of the BIOS ticks near a whole
        // tick at the start: the first tick comes a period late, a later
        // one on time, so n ticks hold less than n - 1 ticks' time.
        {"65536 and 33000 in mode 2, every interrupt, the share at 61440", &QEMU, 5000, ticks_late(5000),
         [](Pc& pc) { pc.on_interrupt = switching(2, 0, 2, 33000, 1, -1, {61440}); }},
        {"65536 and 33000 in mode 2, every interrupt, the share at 61440", &QEMU, 10000, ticks_late(10000),
         [](Pc& pc) { pc.on_interrupt = switching(2, 0, 2, 33000, 1, -1, {61440}); }},
        {"65536 and 33000 in mode 2, every interrupt, the share at 61440", &BOCHS, 10000, ticks_late(10000),
         [](Pc& pc) { pc.on_interrupt = switching(2, 0, 2, 33000, 1, -1, {61440}); }},
        {"65536 and 33000 in mode 3, every interrupt, the share at 61440", &QEMU, 5000, ticks_late(5000),
         [](Pc& pc) { pc.on_interrupt = switching(3, 0, 3, 33000, 1, -1, {61440}); }},
        {"65536 and 33000 in mode 3, every interrupt, the share at 61440", &QEMU, 10000, ticks_late(10000),
         [](Pc& pc) { pc.on_interrupt = switching(3, 0, 3, 33000, 1, -1, {61440}); }},
        {"65536 and 33000 in mode 3, every interrupt, the share at 30000", &DOSBOX, 5000, ticks_late(5000),
         [](Pc& pc) { pc.on_interrupt = switching(3, 0, 3, 33000, 1, -1, {30000}); }},
        {"mode 2 and 3 at reload 0, switched at every 5th interrupt", &QEMU, 1500, channel_late(1500) + 1,
         [](Pc& pc) { pc.on_interrupt = switching(3, 0, 2, 0, 5); }},
        {"mode 2 and 3 at reload 0, switched at every 5th interrupt", &BOCHS, 1500, channel_late(1500) + 1,
         [](Pc& pc) { pc.on_interrupt = switching(3, 0, 2, 0, 5); }},
        {"CMOS seconds set back by 1 at every tick", &QEMU, 5000, channel_late(5000),
         [](Pc& pc) { pc.on_bios_tick = [](Pc& pc) { --pc.cmos_offset; }; }},
        {"CMOS seconds set back by 2 once a second", &QEMU, 5000, channel_late(5000),
         [](Pc& pc) { pc.on_bios_tick = [](Pc& pc) { if (pc.bios_ticks % 18 == 0) pc.cmos_offset -= 2; }; }},
        {"CMOS seconds set back by 1 once per 10 s", &QEMU, 10000, channel_late(10000),
         [](Pc& pc) { pc.on_bios_tick = [](Pc& pc) { if (pc.bios_ticks % 182 == 0) --pc.cmos_offset; }; }},
        {"CMOS clock run 3x fast", &QEMU, 5000, channel_late(5000), [](Pc& pc) { pc.cmos_rate = 3; }},
        {"CMOS clock run 3x fast", &QEMU, 10000, channel_late(10000), [](Pc& pc) { pc.cmos_rate = 3; }},
        // Clocks stopped, set, run fast.
        {"the BIOS ticks stopped (int 08h not passed on)", &QEMU, 3000, channel_late(3000),
         [](Pc& pc) { pc.on_interrupt = [](Pc&) {}; }},
        // No CMOS change judges the channel: the ticks cap it.
        {"the CMOS clock stopped", &QEMU, 3000, out_late(3000), [](Pc& pc) { pc.cmos_rate = 0; }},
        // Nothing left to check the channel (RUNWITH /FREEZE): it alone.
        {"the CMOS clock and the BIOS ticks stopped", &QEMU, 5000, channel_late(5000),
         [](Pc& pc) {
             pc.cmos_rate = 0;
             pc.on_interrupt = [](Pc&) {};
         }},
        // The ticks stop once trusted: the channel, two ticks ahead of them,
        // is out until the next CMOS change shows them stopped.
        {"the BIOS ticks stopped after 2 s", &QEMU, 5000, channel_late(5000) + 1100,
         [](Pc& pc) {
             pc.on_interrupt = [](Pc& pc) {
                 if (pc.now < 2 * CLOCK_HZ) pc.bios_tick();
             };
         }},
        {"channel 0 stopped (a control word, no count), the BIOS clock kept", &BOCHS, 3000, ticks_late(3000) + TICK_MS,
         [](Pc& pc) {
             pc.control_word(2);
             pc.other_period = 65536;
         }},
        // No clock it trusts left: the last resort, 2^20 rounds (of this PC's
        // 12.6 us).
        {"channel 0 stopped, the BIOS clock run 2x fast", &BOCHS, 1500, 1048576 * 0.0126 + 100,
         [](Pc& pc) {
             pc.control_word(2);
             pc.other_period = 32768;
         }},
        {"the BIOS clock run 10 % fast (20 ticks a second)", &QEMU, 5000, channel_late(5000),
         [](Pc& pc) {
             pc.on_interrupt = [](Pc&) {};
             pc.other_period = 65536 / 1.1;
         }},
        // Fewer than 18 ticks a second: they may make up a channel behind
        // them, not put a channel ahead of them out.
        {"the BIOS clock run 10 % slow (16.5 ticks a second)", &QEMU, 5000, channel_late(5000),
         [](Pc& pc) {
             pc.on_interrupt = [](Pc&) {};
             pc.other_period = 65536 * 1.1;
         }},
        {"the BIOS clock run at half its rate", &QEMU, 5000, channel_late(5000),
         [](Pc& pc) {
             pc.on_interrupt = [](Pc&) {};
             pc.other_period = 65536 * 2;
         }},
        // 270 ticks a second: as many as 14 in the low byte of the count.
        {"the BIOS clock run 14.8 times as fast (270 ticks a second)", &QEMU, 3000, channel_late(3000),
         [](Pc& pc) {
             pc.on_interrupt = [](Pc&) {};
             pc.other_period = 65536 / 14.8;
         }},
        {"the BIOS tick count set back by an hour", &QEMU, 3000, channel_late(3000),
         [](Pc& pc) { pc.on_bios_tick = [](Pc& pc) { if (pc.bios_ticks == 20) pc.ticks -= 65543; }; }},
        {"midnight: the tick count and the CMOS minute roll over", &QEMU, 5000, channel_late(5000),
         [](Pc& pc) {
             pc.ticks = TICKS_A_DAY - 30;
             pc.cmos_at_start = 58.2;
         }},
        // The tick word's own steps over midnight and over its hourly wrap
        // (the low word of the count) are ticks: with the channel out
        // (reprogrammed at every interrupt) the ticks are the time.
        {"midnight, 65536 and 33000 in mode 2 switched at every interrupt", &BOCHS, 5000, ticks_late(5000),
         [](Pc& pc) {
             pc.ticks = TICKS_A_DAY - 40;
             pc.cmos_at_start = 58.2;
             pc.on_interrupt = switching(2, 0, 2, 33000, 1);
         }},
        {"the tick word's hourly wrap, 65536 and 33000 in mode 2 at every interrupt", &QEMU, 5000, ticks_late(5000),
         [](Pc& pc) {
             pc.ticks = 0x3FFD8;
             pc.on_interrupt = switching(2, 0, 2, 33000, 1);
         }},
        // Torn reads (no emulator gives them) across the change from 19 to
        // 20 at 10.7 s, by the ticks alone.
        {"torn CMOS reads while an update is in progress, channel 0 stopped", &BOCHS, 11000,
         ticks_late(11000) + TICK_MS,
         [](Pc& pc) {
             pc.torn_reads = true;
             pc.cmos_at_start = 9.3;
             pc.control_word(2);
             pc.other_period = 65536;
         }},
        // A resident that reloads channel 0 behind an unchanged status at
        // its interrupts, each step under a quarter of the period, runs the
        // channel fast: a whole CMOS second of more than 1/128 too much
        // puts it out (the ticks are the time), and before one (or a wait
        // too short for one) the ticks cap it; passed on unevenly or slow,
        // they are late, never early.
        {"65536 and 49200 in mode 2, switched at every interrupt", &QEMU, 700, out_late(700),
         reprogrammed(2, 0, 2, 49200, 1)},
        {"65536 and 49200 in mode 2, switched at every interrupt", &QEMU, 1500, out_late(1500),
         reprogrammed(2, 0, 2, 49200, 1)},
        {"65536 and 49200 in mode 2, switched at every interrupt", &DOSBOX, 700, out_late(700),
         reprogrammed(2, 0, 2, 49200, 1)},
        {"65536 and 49200 in mode 3, switched at every interrupt", &BOCHS, 1500, out_late(1500),
         reprogrammed(3, 0, 3, 49200, 1)},
        {"65536 and 60000 in mode 2, switched at every interrupt", &DOSBOX, 1500, out_late(1500),
         reprogrammed(2, 0, 2, 60000, 1)},
        {"65536 and 64000 in mode 2, switched at every interrupt", &BOCHS, 3000, out_late(3000),
         reprogrammed(2, 0, 2, 64000, 1)},
        {"33000 and 25000 in mode 2, switched at every interrupt", &QEMU, 700, out_late(700),
         reprogrammed(2, 33000, 2, 25000, 1)},
        {"1193 and 1000 in mode 3, switched at every interrupt", &BOCHS, 1500, out_late(1500),
         reprogrammed(3, 1193, 3, 1000, 1)},
        {"65536 and 49200 in mode 2, every 3rd interrupt, the share at 61440, ticks 3 at once", &QEMU, 1500,
         out_late(1500), reprogrammed(2, 0, 2, 49200, 3, {61440, 65536, 3})},
        {"65536 and 64000 in mode 2, every interrupt, the share at 61440, each 7th tick held back", &QEMU, 5000,
         out_late(5000), reprogrammed(2, 0, 2, 64000, 1, {61440, 65536, 1, 7})},
        {"1193 and 900 in mode 2, every interrupt, ticks 10 at once, each 7th held back", &QEMU, 5000,
         out_late(5000) + 10 * TICK_MS, reprogrammed(2, 1193, 2, 900, 1, {0, 65536, 10, 7})},
        // The same with the BIOS clock run 9 % slow: its seconds hold 16 or
        // 17 ticks.
        {"65536 and 49200 in mode 2, every interrupt, a tick each 72000 clocks", &QEMU, 5000,
         5000 * (72000 / 65536.0 - 1) + out_late(5000), reprogrammed(2, 0, 2, 49200, 1, {0, 72000})},
        // The same from 2.6 s on, after a second found right: the next one
        // puts the channel out (the resident's share of its periods starts
        // a tick phase of its own).
        {"65536 and 49200 in mode 2, switched at every interrupt from 2.6 s", &QEMU, 5000, out_late(5000) + TICK_MS,
         [](Pc& pc) {
             pc.on_interrupt = [](Pc& pc) {
                 pc.bios_tick();
                 if (pc.now >= 2.6 * CLOCK_HZ) pc.on_interrupt = reprogrammed(2, 0, 2, 49200, 1);
             };
         }},
        // The same with the BIOS ticks stopped: the channel alone until a
        // second finds it fast; then no clock it trusts moves, and the last
        // resort ends the wait (2^20 rounds of this PC's 12.2 us after that
        // second, within 2 s).
        {"65536 and 49200 in mode 2 at every interrupt, the BIOS ticks stopped", &QEMU, 3000,
         1048576 * 0.0122 + 2000,
         [](Pc& pc) {
             pc.on_interrupt = [](Pc& pc) {
                 pc.program(2, 0);
                 auto fast = switching(2, 0, 2, 49200, 1);
                 pc.on_interrupt = [fast](Pc& pc) {
                     long ticks = pc.bios_ticks;
                     uint32_t word = pc.ticks;
                     fast(pc);
                     pc.bios_ticks = ticks;
                     pc.ticks = word;
                 };
             };
         }},
        // A channel the CMOS seconds find right carries the wait, however
        // slow (Bochs under RUNWITH /RELOADS) or bunched the ticks.
        {"65536 in mode 3, the BIOS given a tick each 108000 clocks", &BOCHS, 5000, channel_late(5000),
         [](Pc& pc) { pc.on_interrupt = Share{{0, 108000}}; }},
        {"65536 in mode 3, the BIOS given its ticks 10 at once", &QEMU, 5000, channel_late(5000),
         [](Pc& pc) { pc.on_interrupt = Share{{0, 65536, 10}}; }},
        {"1193 in mode 3, the BIOS given its ticks 10 at once", &QEMU, 5000, ticks_late(5000),
         [](Pc& pc) { fast_rate(pc, 3, 1193); pc.on_interrupt = Share{{0, 65536, 10}}; }},
        {"65536 in mode 3, the BIOS given its ticks 18 at once", &QEMU, 5000, channel_late(5000),
         [](Pc& pc) { pc.on_interrupt = Share{{0, 65536, 18}}; }},
        {"65536 in mode 3, the BIOS given its ticks 18 at once", &QEMU, 4000, channel_late(4000),
         [](Pc& pc) { pc.on_interrupt = Share{{0, 65536, 18}}; }},
        {"65536 in mode 3, the BIOS given its ticks 18 at once, the CMOS at .9", &QEMU, 4000, channel_late(4000),
         [](Pc& pc) { pc.cmos_at_start = 30.9; pc.on_interrupt = Share{{0, 65536, 18}}; }},
        // DOSBox's own ways.
        {"DOSBox on a busy host, /FAST", &BUSY_DOSBOX, 5000, channel_late(5000) + 2,
         [](Pc& pc) { fast_rate(pc, 3, 1193); }},
    };
    return all;
}

class WaitTrace : public ::testing::TestWithParam<size_t> {};

TEST_P(WaitTrace, EndsNoEarlierThanAskedAndAtMostItsLatenessLate) {
    const Row& row = rows()[GetParam()];
    Pc pc(*row.emu);
    row.script(pc);
    WaitRun run = run_wait(pc, row.ms);
    ASSERT_TRUE(run.returned) << "the wait did not return";
    EXPECT_TRUE(run.result);
    std::printf("%-60s %-6s asked %5u ms, passed %9.1f ms (%ld rounds)\n", row.label, row.emu->name, row.ms,
                run.passed_ms, run.rounds);
    EXPECT_GE(run.passed_ms, row.ms) << "ended early";
    EXPECT_LE(run.passed_ms, row.ms + row.late_ms) << "ended late";
}

std::string row_name(const ::testing::TestParamInfo<size_t>& info) {
    std::string name = std::to_string(info.param) + "_" + rows()[info.param].emu->name + "_" +
                       std::to_string(rows()[info.param].ms);
    return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, WaitTrace, ::testing::Range<size_t>(0, rows().size()), row_name);

}  // namespace

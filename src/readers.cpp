#include "readers.h"

#include "exit.h"
#include "fullpath.h"
#include "messages.h"
#include "platform.h"
#include "size_rules.h"
#include "stream.h"
#include "trim.h"

namespace zelka {

const char BOOTDIR_SWITCH[] = "/BOOTDIR=";
const char DELAY_SWITCH[] = "/DELAY=";
const int BOOTDIR_SWITCH_LEN = 9;
const int DELAY_SWITCH_LEN = 7;

void checkenv(BootClass& Boot) {
    const char* value = getenv("BOOTDIR");
    if (value == nullptr) return;
    static Text work;  // static: size_rules.h
    static Text resolved;  // static: size_rules.h
    // A cut value could name some other directory: it is kept whole-length,
    // untrimmed and unresolved, so that no path built on it fits and no copy
    // is opened.
    const bool whole = text_copy(work, value);
    if (whole) trimBlank(work);
    text_upper(work);
    // A directory that cannot be resolved is kept as given; the copy then names it.
    const char* dir = work;
    if (whole && _fullpath(resolved, work, FULLPATH_LIMIT) != nullptr) dir = resolved;
    text_copy(Boot.BootDir, dir);
}

// The switches of the restart, in BootKind's order: one compare in a loop
// rather than one for each (size_rules.h).
static const char* const BootSwitches[] = {"/NOBOOT", "/COLD", "/WARM"};

// The BootKind that s names, or -1.
static int boot_switch(const char* s) {
    for (int kind = NOBOOT; kind <= WARM; ++kind) {
        if (text_equal(s, BootSwitches[kind])) return kind;
    }
    return -1;
}

[[noreturn]] static void reject(const char* start, const char* s, const char* end) {
    error_report() << start << s << end << ProgramHalted << endl;
    exit(99);
}

int checkargs(int argc, char** argv, BootClass& Boot) {
    // Work texts, static: size_rules.h.
    static Text s;
    static Text fullpath;
    for (int i = 1; i < argc; ++i) {
        bool whole = text_copy(s, argv[i]);
        trimBlank(s);
        text_upper(s);
        if (s[0] != '/') {
            // A cut argument is never taken: it would be a name the user did not give.
            if (!whole || text_length(s) > BOOTNAME_MAX) reject(ErrorNameStart, s, ErrorNameEnd);
            text_copy(Boot.BootName, s);
        } else if (!whole) {
            reject(ErrorQuote, s, ErrorCommandEnd);
        } else if (const int kind = boot_switch(s); kind >= 0) {
            Boot.SetBootType(static_cast<BootKind>(kind));
        } else if (text_prefix_nocase(s, BOOTDIR_SWITCH)) {
            // Installing a pair from some other directory than the one asked
            // for would be worse than stopping.
            if (_fullpath(fullpath, s + BOOTDIR_SWITCH_LEN, FULLPATH_LIMIT) == nullptr) {
                reject(ErrorQuote, s, ErrorDirectoryEnd);
            }
            text_copy(Boot.BootDir, fullpath);
        } else if (text_prefix_nocase(s, DELAY_SWITCH)) {
            Boot.DelayTime = delayvalue(s + DELAY_SWITCH_LEN);
        } else if (text_equal(s, "/PROMPT")) {
            Boot.Prompt = TRUE;
        } else {
            reject(ErrorQuote, s, ErrorCommandEnd);
        }
    }
    return 0;
}

int32_t delayvalue(const char* text) {
    while (is_white(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    // Accumulate as a magnitude with a ceiling of 2^31, without 64-bit arithmetic.
    const uint32_t ceiling = 2147483648u;
    uint32_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Up to ceiling / 10 another digit cannot wrap the sum; past it, any passes the ceiling.
        magnitude = magnitude > ceiling / 10u ? ceiling : magnitude * 10u + static_cast<uint32_t>(*text - '0');
        if (magnitude > ceiling) magnitude = ceiling;
    }
    // The ceiling itself is INT32_MIN's magnitude; a positive number stops one short.
    if (!negative && magnitude == ceiling) --magnitude;
    return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

}  // namespace zelka

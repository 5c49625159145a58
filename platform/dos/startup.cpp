// Start-up after crt0.S, which copied the environment block into our
// segment and split the command tail: main, getenv and the end of the process.
#include "breaks.h"
#include "clib.h"
#include "dosapi.h"
#include "entries.h"
#include "exit.h"
#include "platform.h"

int main(int argc, char** argv);

namespace zelka {

const char* getenv(const char* name) {
    if (name == nullptr || name[0] == 0) return nullptr;
    for (const char* entry = __environment_copy; entry < zelka_environment_end && *entry != 0;) {
        const char* n = name;
        const char* e = entry;
        while (*n != 0 && *n == *e) ++n, ++e;
        if (*n == 0 && *e == '=') return e + 1;
        while (*entry != 0) ++entry;
        ++entry;
    }
    return nullptr;
}

void end_process(int status) {
    release_breaks();
    dos::terminate(static_cast<uint8_t>(status));
}

}  // namespace zelka

void zelka_dos_main(int argc) { zelka::exit(main(argc, zelka_arg_vector)); }

// Plain reimplementations of the readers' rules, written for clarity rather
// than bounded memory, for the fuzz targets to hold the program against.
#ifndef ZELKA_FUZZ_REFERENCE_H
#define ZELKA_FUZZ_REFERENCE_H

#include <stdint.h>

#include <string>
#include <vector>

namespace ref {

bool is_white(unsigned char c);
std::string trim_lead(const std::string& s);
std::string trim_trail(const std::string& s);
std::string upper(const std::string& s);

// The delay conversion, by the C library's strtoll, clamped to 32 bits.
int32_t delay(const std::string& text);

// Full-path resolution against the fuzz PC's drives.
bool fullpath(const std::string& path, int maxlen, std::string& out);

struct Settings {
    int type = 2;  // WARM
    std::string name;
    std::string dir = "C:\\ZELKA";
    bool prompt = false;
    int32_t delay = 5000;
};

// What the command line makes of the settings: true when every argument is
// accepted; otherwise false, with the exact bytes written to standard error.
bool read_args(const std::vector<std::string>& args, Settings& s, std::string& err);

// What BOOTDIR makes of the directory.
std::string read_env(bool set, const std::string& value);

}  // namespace ref

#endif

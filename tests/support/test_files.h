// Host files, time and processes for the harnesses that run ZELKA.COM in
// emulators.
#ifndef ZELKA_TESTS_TEST_FILES_H
#define ZELKA_TESTS_TEST_FILES_H

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace testfiles {

// Seconds on the monotonic clock.
double now_s();
// A whole file; "" and *found false when it cannot be read.
std::string slurp(const std::string& path, bool* found = nullptr);
void spit(const std::string& path, const std::string& bytes);
// Every folder along path, the last one included.
void make_dirs(const std::string& path);
// The file or the folder with all it holds (a symbolic link, not what it
// leads to).
void remove_tree(const std::string& path);
// The host path of a '/'-separated path below folder, each part matched
// without regard to case, as DOS names are; "" when a part is missing.
std::string find_ignoring_case(const std::string& folder, const std::string& path);
// Where a program is on PATH, as a shell finds it ("" when it is not);
// on_path: whether it is.
std::string find_on_path(const std::string& program);
inline bool on_path(const std::string& program) { return !find_on_path(program).empty(); }
// What a shell command writes to its standard output; *ok tells whether it
// could run and ended with status 0 (child.h runs it).
std::string command_output(const std::string& command, bool* ok = nullptr);
// Starts an emulator (argv[0] looked up in PATH) in folder dir, reading
// nothing, its output into a log file, no window or sound, with the
// variables env besides: child::start's pid (child.h waits for it and
// ends it).
pid_t spawn(const std::vector<std::string>& argv, const std::string& log, const std::string& dir,
            const std::vector<std::pair<std::string, std::string>>& env = {});

}  // namespace testfiles

#endif

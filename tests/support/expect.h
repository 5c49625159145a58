// The program's console texts, written out in full so that tests never
// borrow the program's own: shared by the end-to-end cases, the unit tests
// and the whole-run reference.
#ifndef ZELKA_TESTS_EXPECT_H
#define ZELKA_TESTS_EXPECT_H

#include <string>

namespace expect {
std::string crlf(const std::string& text);  // every "\n" as CR LF
std::string help();
std::string panel(const std::string& kind, const std::string& name, const std::string& dir);
std::string copy_ok(const std::string& src, const std::string& dst, long count);
std::string copy_fail(const std::string& src, const std::string& dst, const std::string& file,
                      long count);
std::string prompt();
std::string delay_line(long seconds);
std::string name_error(const std::string& s);
std::string command_error(const std::string& s);
std::string directory_error(const std::string& s);
// The refusal where the DOS reads `file` in C:\ ahead of CONFIG.SYS.
std::string own_startup(const std::string& file);
// The Linux build's notice, as a successful run ends, when the AUTOEXEC.BAT
// it installed (autoexec, its bytes) has a LF without a CR before it; "" when
// it has none.
std::string line_ends_notice(const std::string& autoexec);
// The refusal where AUTOEXEC.BAT and CONFIG.SYS are one file.
std::string one_file(const std::string& autoexec, const std::string& config);
// The refusal of a restart on DOSBox's own DOS.
std::string dos_reads_no_pair();
}  // namespace expect

#endif

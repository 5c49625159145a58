// The release manual (dist/README.TXT.in) read as a user reads it: its
// sections, the numbered steps in them and the commands those steps set
// apart, indented further than their text, to be typed as they stand.
#ifndef ZELKA_TESTS_MANUAL_TEXT_H
#define ZELKA_TESTS_MANUAL_TEXT_H

#include <string>
#include <vector>

namespace manual {

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

// The lines of the section under a title underlined with '-', up to the
// next such title; none when there is no such section.
std::vector<std::string> section(const std::string& text, const std::string& title);

// Whether a line is a command of the manual: indented by seven blanks or more.
bool is_command(const std::string& line);
// The command on such a line, without its indent.
std::string command(const std::string& line);
// Every command in lines, in their order.
std::vector<std::string> commands(const std::vector<std::string>& lines);

// The commands in lines, one group for each run of them that no text line
// breaks (blank lines do not).
std::vector<std::vector<std::string>> command_blocks(const std::vector<std::string>& lines);

// The numbered steps of a section ("1. Make the directory ..."): each one's
// lines, from its number to the next step's, or to the first line after
// the last step that starts at the margin.
std::vector<std::vector<std::string>> numbered_steps(const std::vector<std::string>& lines);

}  // namespace manual

#endif

#include "manual_text.h"

#include <cctype>
#include <sstream>

namespace manual {

namespace {

bool is_underline(const std::string& line) {
    return !line.empty() && line.find_first_not_of('-') == std::string::npos;
}

// "12. " at the margin.
bool starts_a_step(const std::string& line) {
    size_t i = 0;
    while (i < line.size() && isdigit(static_cast<unsigned char>(line[i]))) ++i;
    return i > 0 && line.compare(i, 2, ". ") == 0;
}

}  // namespace

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> section(const std::string& text, const std::string& title) {
    const std::vector<std::string> lines = lines_of(text);
    size_t i = 0;
    while (i + 1 < lines.size() && !(lines[i] == title && is_underline(lines[i + 1]))) ++i;
    std::vector<std::string> body;
    for (i += 2; i + 1 < lines.size() && !is_underline(lines[i + 1]); ++i) body.push_back(lines[i]);
    return body;
}

bool is_command(const std::string& line) {
    return line.compare(0, 7, "       ") == 0 && line.find_first_not_of(' ') != std::string::npos;
}

std::string command(const std::string& line) { return line.substr(line.find_first_not_of(' ')); }

std::vector<std::string> commands(const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (is_command(line)) found.push_back(command(line));
    return found;
}

std::vector<std::vector<std::string>> command_blocks(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> blocks;
    bool in_block = false;
    for (const std::string& line : lines) {
        if (is_command(line)) {
            if (!in_block) blocks.emplace_back();
            blocks.back().push_back(command(line));
            in_block = true;
        } else if (line.find_first_not_of(' ') != std::string::npos) {
            in_block = false;
        }
    }
    return blocks;
}

std::vector<std::vector<std::string>> numbered_steps(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> steps;
    for (const std::string& line : lines) {
        if (starts_a_step(line)) {
            steps.emplace_back();
        } else if (!line.empty() && line[0] != ' ') {
            if (!steps.empty() && !steps.back().empty() && steps.back().back().empty()) break;  // after the last step
        }
        if (!steps.empty()) steps.back().push_back(line);
    }
    return steps;
}

}  // namespace manual

#include "boot_tools.h"

#ifndef BOOT_TOOLS
#error "BOOT_TOOLS must list the DOS programs, separated by |"
#endif

#include <sstream>

void put_boot_tools(BootDisk& disk, const std::string& dir) {
    std::stringstream tools(BOOT_TOOLS);
    std::string tool;
    while (std::getline(tools, tool, '|')) {
        if (!tool.empty()) disk.put_program(tool, dir);
    }
}

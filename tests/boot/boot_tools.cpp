#include "boot_tools.h"

#ifndef BOOT_TOOLS
#error "BOOT_TOOLS must list the DOS programs, separated by |"
#endif

#include <sstream>

#include "cases.h"

void put_boot_tools(BootDisk& disk, const std::string& dir) {
    std::stringstream tools(BOOT_TOOLS);
    std::string tool;
    while (std::getline(tools, tool, '|')) {
        if (!tool.empty()) disk.put_program(tool, dir);
    }
}

std::string runcap_line(size_t n) {
    return "C:\\BOOT\\RUNCAP C:\\BOOT\\ZELKA.COM C:\\BOOT\\R" + std::to_string(n) + "\n";
}

void lay_out_runs(BootDisk& disk, const std::vector<std::string>& tails, const std::string& run,
                  const std::string& config) {
    put_boot_tools(disk, "BOOT");
    for (size_t i = 0; i < tails.size(); ++i) {
        const std::string base = "BOOT/R" + std::to_string(i);
        disk.put_bytes(base + ".TL", tails[i]);
        disk.put_bytes(base + ".ENV", "");
        disk.put_bytes(base + ".IN", "");
    }
    disk.put_text("BOOT/RUN.BAT", "@ECHO OFF\n" + run + "C:\\BOOT\\POWEROFF\n");
    disk.put_text("AUTOEXEC.BAT", "@C:\\BOOT\\RUN.BAT\n");
    disk.put_text("CONFIG.SYS", config);
}

std::string copymark_bat() {
    return PAIR_BAT + "REM " + std::string(1200, '-') + "\nREM COPYMARK\nREM " + std::string(3000, '-') + "\n";
}

std::string with_copies(const std::string& output, const std::string& bat, const std::string& sys) {
    using namespace expect;
    std::string expected = output;
    size_t at = expected.find("<copies>");
    if (at != std::string::npos) {
        expected.replace(at, 8, copy_ok("C:\\ZELKA\\DOS.BAT", AUTOEXEC, static_cast<long>(crlf(bat).size())) +
                                    copy_ok("C:\\ZELKA\\DOS.SYS", CONFIG, static_cast<long>(crlf(sys).size())));
    }
    return expected;
}

void put_dos_pair(BootDisk& disk, const std::string& bat, const std::string& sys) {
    disk.put_text("ZELKA/DOS.BAT", bat);
    disk.put_text("ZELKA/DOS.SYS", sys);
}

RuncapRun runcap_run(const BootDisk& disk, size_t n) {
    RuncapRun r;
    const std::string base = "BOOT/R" + std::to_string(n);
    r.output = disk.read(base + ".OUT");
    std::istringstream rc(disk.read(base + ".RC"));
    r.finished = static_cast<bool>(rc >> r.status);
    return r;
}

#include "install.h"

#include "exit.h"
#include "fcopy.h"
#include "messages.h"
#include "platform.h"
#include "stream.h"

namespace zelka {

// The startup files: DestDir is always C:\.
static const char AutoexecDest[] = "C:\\AUTOEXEC.BAT";
static const char ConfigDest[] = "C:\\CONFIG.SYS";
// Where their names begin after the "C:\" before them (the failure block
// names the file alone).
static const int DEST_DIR_LEN = 3;

// The pair files and the DOS's own startup file, each path written before
// it is read (size_rules.h).
static Text Aname;
static Text Cname;
static Text Dname;
// The checksum of what AUTOEXEC.BAT's copy read.
static uint32_t firstSum;

// Adds a backslash unless the text already ends in one. False when it did not fit.
static bool complete_dir(Text& dir) {
    return text_ends_backslash(dir) || text_append(dir, "\\");
}

// "Copy file SOURCE to file DEST", in the announcement and in the failure block.
static OutStream& copy_names(OutStream& o, const char* source, const char* dest) {
    return o << CopyFile << source << CopyToFile << dest;
}

// Copies `from` over dest, AUTOEXEC.BAT or CONFIG.SYS, and reports it; null
// for a path that did not fit its text, which is never opened (opening a
// cut name could write some other file). From AUTOEXEC.BAT itself it is
// the check, which reports nothing unless AUTOEXEC.BAT no longer holds
// what its copy read. A failure writes the failure block of dest's copy
// and ends the program with status 99.
static void copy_step(const char* dest, const char* from) {
    const bool autoexec = dest == AutoexecDest;
    const bool check = from == AutoexecDest;
    const char* source = autoexec ? Aname : Cname;
    if (!check) copy_names(cout, source, dest) << endl;
    int32_t cpycnt = from != nullptr ? fcopy(dest, from) : -1;
    if (check && copy_checksum != firstSum) cpycnt = -1;
    if (cpycnt <= 0) {
        copy_names(error_report(), source, dest) << CopyFailed << dest + DEST_DIR_LEN << Corrupted << cpycnt
                                                 << BootTerminated << endl;
        // CONFIG.SYS written in part may have written over AUTOEXEC.BAT too
        // (crossed chains): AUTOEXEC.BAT is read again, and its own block
        // follows should it no longer hold what its copy read.
        if (!autoexec) copy_step(AutoexecDest, AutoexecDest);
        exit(99);
    }
    if (!check) cout << CopyCompleted << cpycnt << CopyBytes << endl;
}

void refuse_startup_files(const BootClass& Boot) {
    // A directory or a device of that name is no file the DOS reads:
    // entry_size has none for them.
    const char* own = own_config_name();
    if (own != nullptr && text_copy(Dname, Boot.DestDir) && text_append(Dname, own) &&
        entry_size(Dname) >= 0) {
        error_report() << Dname << OwnFileReadInstead << ConfigDest << OwnFileNotTaken << endl;
        own_config_refused();
        exit(99);
    }
    // DOSBox's own DOS: a restart starts it with DOSBox's settings, not the pair.
    if (Boot.BootType != NOBOOT && !dos_reads_startup_files()) {
        error_report() << NoPairAtNextStart << BootTerminated << endl;
        exit(99);
    }
    // Two names of one file (a link) would leave the .SYS file in both.
    if (names_one_file(AutoexecDest, ConfigDest)) {
        error_report() << StartupFilesOneFile << BootTerminated << endl;
        exit(99);
    }
}

void installpair(BootClass& Boot) {
    bool dirFits = complete_dir(Boot.BootDir);
    bool stemFits = text_copy(Aname, Boot.BootDir) && text_append(Aname, Boot.BootName) && dirFits;
    text_copy(Cname, Aname);
    bool batFits = stemFits && text_append(Aname, ".BAT");
    bool sysFits = stemFits && text_append(Cname, ".SYS");

    copy_step(AutoexecDest, batFits ? Aname : nullptr);
    firstSum = copy_checksum;
    copy_step(ConfigDest, sysFits ? Cname : nullptr);
    // Storage that no name shows to be shared (crossed FAT chains) shows in
    // AUTOEXEC.BAT, read again once CONFIG.SYS is written.
    copy_step(AutoexecDest, AutoexecDest);
}

}  // namespace zelka

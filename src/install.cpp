#include "install.h"

#include "exit.h"
#include "fcopy.h"
#include "messages.h"
#include "platform.h"
#include "stream.h"

namespace zelka {

// Adds a backslash unless the text already ends in one. False when it did not fit.
static bool complete_dir(Text& dir) {
    return text_ends_backslash(dir) || text_append(dir, "\\");
}

// "Copy file SOURCE to file DEST", in the announcement and in the failure block.
static OutStream& copy_names(OutStream& o, const Text& source, const Text& dest) {
    return o << CopyFile << source << CopyToFile << dest;
}

// A path that did not fit its text is never opened: opening a cut name
// could write some other file.
static void copy_one(const Text& dest, const Text& source, bool fits, const char* corrupted,
                     int32_t& cpycnt) {
    copy_names(cout, source, dest) << endl;
    cpycnt = fits ? fcopy(dest, source) : -1;
    if (cpycnt > 0) {
        cout << CopyCompleted << cpycnt << CopyBytes << endl;
        return;
    }
    copy_names(error_report(), source, dest) << CopyFailed << corrupted
         << CopyCount << cpycnt << BootTerminated << endl;
    exit(99);
}

void refuse_own_startup(const BootClass& Boot, Text& Dname) {
    // A directory or a device of that name is no file the DOS reads:
    // entry_size has none for them. A path that does not fit is not asked;
    // the first copy fails on it, since AUTOEXEC.BAT is as long as the
    // longest such name.
    const char* own = own_config_name();
    if (own != nullptr && text_copy(Dname, Boot.DestDir) && text_append(Dname, own) &&
        entry_size(Dname) >= 0) {
        error_report() << Dname << OwnFileReadInstead << Boot.DestDir << "CONFIG.SYS"
             << OwnFileNotTaken << endl;
        exit(99);
    }
    // DOSBox's own DOS: a restart starts it with DOSBox's settings, not the pair.
    if (Boot.BootType != NOBOOT && !dos_reads_startup_files()) {
        error_report() << NoPairAtNextStart << BootTerminated << endl;
        exit(99);
    }
}

void installpair(BootClass& Boot, Text& Aname, Text& Cname, Text& Dname, int32_t& cpycnt) {
    bool dirsFit = complete_dir(Boot.BootDir);
    dirsFit = complete_dir(Boot.DestDir) && dirsFit;

    bool stemFits = text_copy(Aname, Boot.BootDir) && text_append(Aname, Boot.BootName);
    text_copy(Cname, Aname);
    bool batFits = stemFits && text_append(Aname, ".BAT");
    bool sysFits = stemFits && text_append(Cname, ".SYS");

    bool destFits = text_copy(Dname, Boot.DestDir) && text_append(Dname, "AUTOEXEC.BAT");
    copy_one(Dname, Aname, dirsFit && batFits && destFits, AutoexecCorrupted, cpycnt);

    destFits = text_copy(Dname, Boot.DestDir) && text_append(Dname, "CONFIG.SYS");
    copy_one(Dname, Cname, dirsFit && sysFits && destFits, ConfigCorrupted, cpycnt);
}

}  // namespace zelka

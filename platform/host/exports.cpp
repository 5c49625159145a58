#include "exports.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform.h"
#include "spawn.h"
#include "tempdir.h"

#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif
#ifndef SYS_close_range
#define SYS_close_range 436
#endif

namespace zelka {
namespace host {

namespace {

const size_t PATH = 1024;
const int MOST = 26;  // one per drive at most
const int STOP_MS = 10000;   // a daemon writing back a large cache is given this long
const int START_MS = 30000;  // and this long to open an image and mount its file

struct Live {
    dev_t dev;
    ino_t ino;
    pid_t daemon;
    int hold;  // flock'ed for the run's life
    char record[PATH];
    char mount[PATH];
};
Live live[MOST];
int live_count = 0;
int records_made = 0;
char last_error[256];

void pause_ms(int ms) {
    struct timespec t = {0, ms * 1000000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

bool join(char* out, const char* a, const char* b) {
    int n = snprintf(out, PATH, "%s/%s", a, b);
    return n > 0 && static_cast<size_t>(n) < PATH;
}

// ${TMPDIR:-/tmp}/zelka-UID, made when make is set; a folder that is not
// this user's alone is never used.
bool records_folder(char* out, bool make) {
    int n = snprintf(out, PATH, "%s/zelka-%u", temp_folder(), static_cast<unsigned>(::getuid()));
    if (n <= 0 || static_cast<size_t>(n) >= PATH) return false;
    if (make) ::mkdir(out, 0700);
    struct stat st;
    return ::lstat(out, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool write_file(const char* path, const char* text) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const size_t n = strlen(text);
    const bool ok = ::write(fd, text, n) == static_cast<ssize_t>(n);
    return ::close(fd) == 0 && ok;
}

// The file's first line, up to room - 1 bytes; "" when it cannot be read.
void first_line(const char* path, char* out, size_t room) {
    out[0] = 0;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ssize_t n = ::read(fd, out, room - 1);
    ::close(fd);
    if (n <= 0) return;
    out[n] = 0;
    char* end = strchr(out, '\n');
    if (end != nullptr) *end = 0;
}

bool on_path(const char* program, char* found) {
    const char* path = ::getenv("PATH");
    if (path == nullptr) path = "/usr/bin:/bin";
    while (*path != 0) {
        const char* end = strchr(path, ':');
        const size_t len = end != nullptr ? static_cast<size_t>(end - path) : strlen(path);
        int n = snprintf(found, PATH, "%.*s/%s", static_cast<int>(len), len == 0 ? "." : path, program);
        if (n > 0 && static_cast<size_t>(n) < PATH && ::access(found, X_OK) == 0) return true;
        path += len;
        if (*path == ':') ++path;
    }
    return false;
}

// A value in QEMU's option syntax: a comma is written twice.
bool option(char* out, size_t room, const char* head, const char* value, const char* tail) {
    size_t n = strlen(head);
    if (n >= room) return false;
    memcpy(out, head, n);
    for (const char* p = value; *p != 0; ++p) {
        if (n + 2 >= room) return false;
        if (*p == ',') out[n++] = ',';
        out[n++] = *p;
    }
    const size_t t = strlen(tail);
    if (n + t >= room) return false;
    memcpy(out + n, tail, t + 1);
    return true;
}

// The FUSE file is mounted when it lies on another device than its record.
bool mounted(const char* mount, const char* record) {
    struct stat m, r;
    if (::stat(mount, &m) != 0) return errno == ENOTCONN;  // a daemon that died under its mount
    return ::stat(record, &r) == 0 && m.st_dev != r.st_dev;
}

void unmount(const char* mount) {
    if (::umount2(mount, MNT_DETACH) == 0 || errno != EPERM) return;
    // Not root: FUSE's own helper unmounts what this user mounted.
    const char* argv[] = {"fusermount3", "-u", "-z", mount, nullptr};
    Spawn s;
    s.argv = argv;
    pid_t pid = spawn(s);
    if (pid > 0) wait_exit(pid);
}

// Waits up to ms for a process that is not this one's child to end.
bool wait_gone(pid_t pid, int ms) {
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        struct pollfd p = {fd, POLLIN, 0};
        int n;
        do {
            n = ::poll(&p, 1, ms);
        } while (n < 0 && errno == EINTR);
        ::close(fd);
        return n == 1;
    }
    for (int waited = 0; waited < ms; ++waited) {
        if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
        pause_ms(1);
    }
    return false;
}

// Waits up to ms for this run's own daemon to end.
bool wait_child(pid_t pid, int ms) {
    for (int waited = 0; waited <= ms; ++waited) {
        pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) return true;
        pause_ms(1);
    }
    return false;
}

void remove_record(const char* record) {
    static const char* const FILES[] = {"disk", "daemon", "image", "log", "hold"};
    char path[PATH];
    for (const char* name : FILES) {
        if (join(path, record, name)) ::unlink(path);
    }
    ::rmdir(record);
}

// The daemon of a record, if it still runs: its command line names the
// record's mount point. Looked for among all processes, since a run killed
// as it started one may not have written its pid down.
pid_t recorded_daemon(const char* mount) {
    char wanted[PATH + 16];
    if (!option(wanted, sizeof wanted, "mountpoint=", mount, ",")) return 0;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return 0;
    pid_t found = 0;
    static char cmdline[8192];
    while (struct dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9' || found != 0) continue;
        char path[64];
        snprintf(path, sizeof path, "/proc/%.20s/cmdline", e->d_name);
        int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ssize_t n = ::read(fd, cmdline, sizeof cmdline - 1);
        ::close(fd);
        if (n <= 0) continue;
        for (ssize_t i = 0; i < n; ++i) {
            if (cmdline[i] == 0) cmdline[i] = '\n';
        }
        cmdline[n] = 0;
        if (strstr(cmdline, "qemu-storage-daemon\n") != nullptr && strstr(cmdline, wanted) != nullptr) {
            found = static_cast<pid_t>(strtol(e->d_name, nullptr, 10));
        }
    }
    ::closedir(proc);
    return found;
}

// The daemon's first message, without the name and the option it begins
// with ("qemu-storage-daemon: --blockdev driver=...: ").
void daemon_message(const char* log) {
    char line[sizeof last_error + 2 * PATH];
    first_line(log, line, sizeof line);
    const char* text = line;
    const char* const NAME = "qemu-storage-daemon: ";
    if (strncmp(text, NAME, strlen(NAME)) == 0) text += strlen(NAME);
    const char* after = strstr(text, ": ");
    if (strncmp(text, "--", 2) == 0 && after != nullptr) text = after + 2;
    snprintf(last_error, sizeof last_error, "%.200s", *text != 0 ? text : "it ended at once");
}

void say(const char* a, const char* b, const char* c) {
    char line[3 * PATH];
    int n = snprintf(line, sizeof line, "%s%s%s", a, b, c);
    if (n <= 0) return;
    ssize_t ignored = ::write(STDERR_HANDLE, line, static_cast<size_t>(n) < sizeof line ? n : sizeof line - 1);
    (void)ignored;
}

// In the daemon's child: none of the run's own descriptors (an image's,
// with the run's lock on it, would outlive a killed run in the daemon), and
// no signal blocked.
void daemon_alone() {
    if (::syscall(SYS_close_range, 3, ~0U, 0) != 0) {
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// One record nobody holds: its daemon stopped, its file unmounted, the record gone.
void clear_record(const char* record) {
    char mount[PATH], path[PATH], image[PATH];
    if (!join(mount, record, "disk") || !join(path, record, "image")) return;
    first_line(path, image, sizeof image);
    const pid_t daemon = recorded_daemon(mount);
    const bool was_mounted = mounted(mount, record);
    bool cleared = true;
    if (daemon > 0) {
        // SIGTERM: the daemon writes back what it caches and unmounts.
        ::kill(daemon, SIGTERM);
        if (!wait_gone(daemon, STOP_MS)) {
            ::kill(daemon, SIGKILL);
            cleared = wait_gone(daemon, STOP_MS);
        }
    }
    if (mounted(mount, record)) unmount(mount);
    if (mounted(mount, record)) cleared = false;
    if (daemon > 0 || was_mounted) {
        if (cleared) {
            say("zelka: a zelka run that was killed left the disk image ", image,
                " open in qemu-storage-daemon; this run has closed it\n");
        } else {
            say("zelka: a zelka run that was killed left the disk image ", image,
                " open in qemu-storage-daemon, and this run could not close it; unmount it with: fusermount3 -u -z ");
            say(mount, "\n", "");
            return;
        }
    }
    remove_record(record);
}

}  // namespace

const char* export_error() { return last_error; }

void clear_leftovers() {
    char folder[PATH];
    if (!records_folder(folder, false)) return;
    DIR* dir = ::opendir(folder);
    if (dir == nullptr) return;
    while (struct dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        char record[PATH], hold[PATH];
        if (!join(record, folder, e->d_name) || !join(hold, record, "hold")) continue;
        int fd = ::open(hold, O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            // A record being made has its hold within a moment; one whose run is gone never will.
            const long pid = strtol(e->d_name, nullptr, 10);
            if (pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
            clear_record(record);
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) clear_record(record);
        ::close(fd);
    }
    ::closedir(dir);
    ::rmdir(folder);  // when empty: the next run finds no folder to read
}

ExportFault export_image(const char* image, dev_t dev, ino_t ino, const char* driver, const char** raw_path) {
    for (int i = 0; i < live_count; ++i) {
        if (live[i].dev == dev && live[i].ino == ino) {
            *raw_path = live[i].mount;
            return EXPORT_OK;
        }
    }
    last_error[0] = 0;
    char daemon_program[PATH], helper[PATH];
    if (!on_path("qemu-storage-daemon", daemon_program)) return EXPORT_NO_DAEMON;
    // Root mounts by itself; any other user through FUSE's set-user-ID fusermount3.
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return EXPORT_NO_FUSE;
    if (::geteuid() != 0 && !on_path("fusermount3", helper)) return EXPORT_NO_FUSERMOUNT;
    if (live_count == MOST) return EXPORT_FAILED;
    Live& e = live[live_count];
    char folder[PATH], name[32], record[PATH];
    snprintf(name, sizeof name, "%ld-%d", static_cast<long>(::getpid()), records_made++);
    if (!records_folder(folder, true) || !join(record, folder, name) || !join(e.mount, record, "disk")) {
        snprintf(last_error, sizeof last_error, "no folder of this user's alone for its mount point in %s",
                 temp_folder_name());
        return EXPORT_FAILED;
    }
    memcpy(e.record, record, sizeof record);
    char hold[PATH], log[PATH], pidfile[PATH], named[PATH];
    if (!join(hold, e.record, "hold") || !join(log, e.record, "log") || !join(pidfile, e.record, "daemon") ||
        !join(named, e.record, "image")) {
        return EXPORT_FAILED;
    }
    // A break from here on is held for the program to see, as its own
    // are: a process ended by one would leave the daemon running.
    catch_breaks();
    // Another run may remove the folder, empty, just after it was made here.
    if (::mkdir(e.record, 0700) != 0 && (errno != ENOENT || !records_folder(folder, true) || ::mkdir(e.record, 0700) != 0)) {
        snprintf(last_error, sizeof last_error, "cannot make its mount point in %.200s", folder);
        return EXPORT_FAILED;
    }
    e.hold = ::open(hold, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The image by its full name, for the run that may have to clear this one.
    char full[PATH];
    if (::realpath(image, full) == nullptr) snprintf(full, sizeof full, "%s", image);
    if (e.hold < 0 || ::flock(e.hold, LOCK_EX) != 0 || !write_file(named, full) || !write_file(e.mount, "")) {
        snprintf(last_error, sizeof last_error, "cannot make its mount point in %.200s", folder);
        if (e.hold >= 0) ::close(e.hold);
        remove_record(e.record);
        return EXPORT_FAILED;
    }
    // The qcow2 (or other) layer writes its tables out at every write the
    // export completes, into the host's cache as a raw image's writes go:
    // a daemon killed later loses nothing the run has written. No flush to
    // the disk itself, as there is none for a raw image.
    char file_node[PATH + 96], format_node[128], export_node[PATH + 128];
    snprintf(format_node, sizeof format_node, "driver=%s,node-name=disk,file=file,cache.no-flush=on", driver);
    if (!option(file_node, sizeof file_node, "driver=file,node-name=file,filename=", image, ",cache.no-flush=on") ||
        !option(export_node, sizeof export_node, "type=fuse,id=disk,node-name=disk,mountpoint=", e.mount,
                ",writable=on,writethrough=on,allow-other=off")) {
        remove_record(e.record);
        ::close(e.hold);
        return EXPORT_FAILED;
    }
    const char* argv[] = {daemon_program, "--blockdev", file_node, "--blockdev", format_node,
                          "--export", export_node, nullptr};
    // A session of its own: the terminal's Ctrl-C and hang-up reach the
    // run, which stops the daemon when it has done. Its messages into the log.
    Spawn daemon;
    daemon.argv = argv;
    daemon.err_file = log;
    daemon.own_session = true;
    daemon.in_child = daemon_alone;
    pid_t pid = spawn(daemon);
    if (pid < 0) {
        remove_record(e.record);
        ::close(e.hold);
        return EXPORT_FAILED;
    }
    char pid_text[24];
    snprintf(pid_text, sizeof pid_text, "%ld\n", static_cast<long>(pid));
    write_file(pidfile, pid_text);
    e.daemon = pid;
    e.dev = dev;
    e.ino = ino;
    // Until the file is mounted, or the daemon has given up.
    bool up = false, ended = false;
    for (int waited = 0; waited < START_MS && !up && !ended; ++waited) {
        ended = ::waitpid(pid, nullptr, WNOHANG) == pid;
        up = !ended && mounted(e.mount, e.record);
        if (!up && !ended) pause_ms(1);
    }
    if (!up) {
        if (!ended) {
            ::kill(pid, SIGKILL);
            wait_child(pid, STOP_MS);
        }
        daemon_message(log);
        if (mounted(e.mount, e.record)) unmount(e.mount);
        remove_record(e.record);
        ::close(e.hold);
        // QEMU's own image locking: "Failed to get "write" lock".
        return strstr(last_error, "\"write\" lock") != nullptr ? EXPORT_IN_USE : EXPORT_FAILED;
    }
    ++live_count;
    static bool registered = false;
    if (!registered) registered = ::atexit(end_exports) == 0;
    *raw_path = e.mount;
    return EXPORT_OK;
}

void end_exports() {
    for (int i = live_count - 1; i >= 0; --i) {
        Live& e = live[i];
        ::kill(e.daemon, SIGTERM);
        if (!wait_child(e.daemon, STOP_MS)) {
            ::kill(e.daemon, SIGKILL);
            wait_child(e.daemon, STOP_MS);
        }
        if (mounted(e.mount, e.record)) unmount(e.mount);
        // A record that cannot be cleared now is the next run's to clear.
        if (!mounted(e.mount, e.record)) remove_record(e.record);
        ::close(e.hold);
    }
    char folder[PATH];
    if (live_count > 0 && records_folder(folder, false)) ::rmdir(folder);  // when no other run has a record there
    live_count = 0;
}

void hold_exports_in_child() {
    for (int i = 0; i < live_count; ++i) ::fcntl(live[i].hold, F_SETFD, 0);
}

}  // namespace host
}  // namespace zelka

// A small file system of a test's own: a tmpfs mounted on a folder for as
// long as the test needs it (which takes root), unmounted at its end.
#ifndef ZELKA_TESTS_TMPFS_H
#define ZELKA_TESTS_TMPFS_H

#include <string>

class Tmpfs {
public:
    // On folder dir (made where it is missing), of size bytes ("128k", "1m").
    Tmpfs(const std::string& dir, const std::string& size);
    ~Tmpfs();
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool mounted() const { return problem_.empty(); }
    // Why it could not be mounted ("" once it is).
    const std::string& problem() const { return problem_; }
    const std::string& dir() const { return dir_; }
    // What a file may still take; -1 where it cannot be told.
    long long free_bytes() const;

private:
    std::string dir_, problem_;
};

#endif

/*
 * Copies a program to a place the user nobody can reach and run, in a fresh folder under /tmp that
 * is removed along with the copy, and runs a piece of work in a forked child that has become
 * nobody, carrying its text back through a pipe. The parent reads until the pipe closes and only
 * then waits for the child, so the child's words come before any note that it ended by a signal.
 */
#include "platform/kit/tests/support/KitAsNobody.h"

#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kittest {

CopyNobodyCanRun::CopyNobodyCanRun(const std::string& program) {
    std::string folder = "/tmp/kit-stand-in-XXXXXX";
    // mkdtemp fills in the XXXXXX in place; when it fails, folder_ and path_ stay empty, so path()
    // is empty and the destructor removes nothing.
    if (::mkdtemp(folder.data()) == nullptr) {
        return;
    }
    folder_ = folder;
    const std::string copy = folder + "/kit-decode-stand-in";
    std::error_code failed;
    std::filesystem::copy_file(program, copy, failed);
    // mkdtemp makes the folder 0700, so both the folder and the copy are opened to 0755; path_ is
    // set only when the copy and both chmods succeed.
    if (!failed && ::chmod(folder.c_str(), 0755) == 0 && ::chmod(copy.c_str(), 0755) == 0) {
        path_ = copy;
    }
}

CopyNobodyCanRun::~CopyNobodyCanRun() {
    std::error_code failed;
    if (!folder_.empty()) {
        std::filesystem::remove_all(folder_, failed);
    }
}

std::string wordsAsNobody(const std::function<std::string()>& work) {
    int report[2];
    if (::pipe(report) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        std::string words;
        // Groups are dropped before the gid and the gid before the uid, because once the uid is
        // nobody the process may no longer change either.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            words = std::string("cannot become nobody: ") + std::strerror(errno);
        } else {
            ::setenv("TMPDIR", "/tmp", 1);  // a folder nobody may write in
            words = work();
        }
        std::size_t written = 0;
        while (written < words.size()) {
            const ssize_t done = ::write(report[1], words.data() + written, words.size() - written);
            if (done <= 0) {
                break;
            }
            written += std::size_t(done);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    std::string words;
    char buffer[4096];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) {
        words.append(buffer, std::size_t(got));
    }
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that ran to _exit adds nothing here, whatever its status.
    if (!WIFEXITED(status)) {
        words += "the child ended: " + std::string(strsignal(WTERMSIG(status))) + "\n";
    }
    return words;
}

}  // namespace kittest

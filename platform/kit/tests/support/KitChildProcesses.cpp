/*
 * Shapes the process a test runs in. A seccomp filter makes chosen system calls fail with a chosen
 * errno, so the code under test meets a kernel without Landlock or user namespaces, and wordsFor
 * names each such kernel. Work runs in a forked child, as nobody if wanted, with its text sent
 * back through a pipe. A filter stays on the process and its children for good, so setting one
 * inside inChild's work leaves the caller unaffected.
 */
#include "platform/kit/tests/support/KitChildProcesses.h"

#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace kittest {

// Loads the call number, then for each pair compares it: a match returns ERRNO with that error, a
// miss skips one instruction to the next comparison, and any call left unmatched is allowed. Two
// pairs give 1 + 4 + 1 = 6 instructions.
bool refuseCalls(const std::vector<std::pair<long, int>>& calls) {
    std::vector<sock_filter> refuse = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (const auto& [call, error] : calls) {
        refuse.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(call), 0, 1));
        refuse.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | uint32_t(error)));
    }
    refuse.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog program{static_cast<unsigned short>(refuse.size()), refuse.data()};
    // An unprivileged process may install a filter only with no_new_privs set, and that flag
    // cannot be cleared again.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

bool makeTheKernelLack(Lacking what) {
    std::vector<std::pair<long, int>> calls;
    // Landlock's three calls say ENOSYS, as on a kernel built without it; unshare says EPERM, as
    // where user namespaces are turned off.
    if (what == Lacking::Landlock || what == Lacking::LandlockAndNamespaces) {
        calls = {{SYS_landlock_create_ruleset, ENOSYS},
                 {SYS_landlock_add_rule, ENOSYS},
                 {SYS_landlock_restrict_self, ENOSYS}};
    }
    if (what == Lacking::Namespaces || what == Lacking::LandlockAndNamespaces) {
        calls.push_back({SYS_unshare, EPERM});
    }
    // Lacking::Nothing leaves calls empty, so no filter is installed and the result is true.
    return calls.empty() || refuseCalls(calls);
}

const char* wordsFor(Lacking what) {
    switch (what) {
        case Lacking::Nothing:
            return "the kernel as it is";
        case Lacking::Landlock:
            return "without Landlock";
        case Lacking::Namespaces:
            return "without user namespaces";
        case Lacking::LandlockAndNamespaces:
            // Breaking out rather than returning lets the return below also answer any value
            // outside the enum.
            break;
    }
    return "without Landlock or user namespaces";
}

CopyNobodyCanRun::CopyNobodyCanRun(const std::string& program) {
    std::string folder = "/tmp/kit-stand-in-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
        return;
    }
    folder_ = folder;
    const std::string copy = folder + "/kit-decode-stand-in";
    std::error_code failed;
    std::filesystem::copy_file(program, copy, failed);
    // mkdtemp makes the folder 0700, so it and the copy are opened to 0755; path_ is set only if
    // all three steps succeed.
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

std::string inChild(const std::function<std::string()>& work) {
    int report[2];
    if (pipe(report) != 0) {
        return "no pipe";
    }
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        // write may take only part of the words, so the child loops until all is sent or a write
        // fails, then leaves through _exit without flushing the parent's stdio buffers.
        const std::string words = work();
        std::size_t written = 0;
        while (written < words.size()) {
            const ssize_t done = write(report[1], words.data() + written, words.size() - written);
            if (done <= 0) {
                break;
            }
            written += std::size_t(done);
        }
        _exit(0);
    }
    // The parent's own write end must be closed, or the read below would never see end of file.
    close(report[1]);
    std::string words;
    char buffer[4096];
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;) {
        words.append(buffer, std::size_t(got));
    }
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A nonzero exit or an end by a signal is added after the child's words: a signal with its
    // name and number, an exit with its status.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        words +=
            "the caller ended: " +
            std::string(WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "exit status") + " (" +
            std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status)) + ")\n";
    }
    return words;
}

std::string becomeNobody() {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0 ||
        prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) != 0) {
        return std::string("cannot become nobody: ") + std::strerror(errno);
    }
    return "";
}

std::string wordsAsNobody(const std::function<std::string()>& work) {
    return inChild([&] {
        // A non-empty reason is sent back in place of the work's words, and the work does not run.
        if (std::string why = becomeNobody(); !why.empty()) {
            return why;
        }
        ::setenv("TMPDIR", "/tmp", 1);  // a folder nobody may write in
        return work();
    });
}

}  // namespace kittest

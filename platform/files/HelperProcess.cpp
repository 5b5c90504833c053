#include "platform/files/HelperProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>

std::string helperProgramPath(const char* built, const std::string& name) {
    if (built != nullptr && *built != '\0' && ::access(built, X_OK) == 0) {
        return built;
    }
    std::string self(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
    self.resize(length > 0 ? std::size_t(length) : 0);
    const std::size_t slash = self.rfind('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/" + name;
}

void HelperProgramChoice::set(const std::string& path) {
    std::lock_guard<ForkSafeMutex> guard(lock_);
    chosen_ = path;
}

std::string HelperProgramChoice::path() {
    {
        std::lock_guard<ForkSafeMutex> guard(lock_);
        if (!chosen_.empty()) {
            return chosen_;
        }
    }
    return helperProgramPath(built_, name_);
}

void describeHelperProcess(posix_spawnattr_t& attributes) {
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETSID);
}

int killAndReapHelper(pid_t pid, rusage& usage) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    return status;
}

bool reapEndedHelper(pid_t pid, int& status, rusage& usage) {
    siginfo_t exited{};
    if (::waitid(P_PID, id_t(pid), &exited, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != ECHILD) {
            return false;
        }
        status = -1;
        return true;
    }
    if (exited.si_pid != pid) {
        return false;  // still running
    }
    ::kill(-pid, SIGKILL);
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    return true;
}

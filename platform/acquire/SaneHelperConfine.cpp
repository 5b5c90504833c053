#include "platform/acquire/SaneHelperConfine.h"

#include <linux/capability.h>
#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/files/HelperProcess.h"

namespace {

// Room beside the page for the program, SANE's libraries and the backends' threads (their
// stacks, the allocator's arenas).
constexpr std::size_t kProgramBytes = std::size_t(1) << 30;

// The caller went: what the backends started goes with this process.
void endWithDescendants(int) {
    killDescendants(::getpid(), true);
    ::kill(::getpid(), SIGKILL);
}

#if !defined(__SANITIZE_ADDRESS__)
// A crash: what the backends started goes, then the signal ends this process as it would have.
void crashed(int signal) {
    killDescendants(::getpid(), true);
    ::raise(signal);  // its handler is reset, and it is blocked until this returns
}
#endif

// The signal the kernel sends when the caller goes: one that neither the C library nor SANE's
// backends use.
int callerGoneSignal() {
    return SIGRTMAX;
}

}  // namespace

void saneHelperEndWithCaller(const char* parent) {
    const pid_t started = parent != nullptr ? pid_t(std::atol(parent)) : ::getppid();
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    struct sigaction action {};
    action.sa_handler = endWithDescendants;
    sigfillset(&action.sa_mask);
    ::sigaction(callerGoneSignal(), &action, nullptr);
    ::prctl(PR_SET_PDEATHSIG, callerGoneSignal());
    // A parent that went before the signal was set is seen by the parent pid, which is then
    // another process's (the reaper's that took this one over). The kernel sends the signal when
    // the thread that started this ends; the caller's runs end before their thread.
    if (::getppid() != started)
        ::kill(::getpid(), SIGKILL);
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizers report these themselves.
    static char crashStack[64 * 1024];
    const stack_t stack{crashStack, 0, sizeof crashStack};
    ::sigaltstack(&stack, nullptr);
    action.sa_handler = crashed;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        ::sigaction(signal, &action, nullptr);
#endif
}

bool saneHelperDropPrivileges() {
    // Root's bounding set, while this process may still change it (CAP_SETPCAP): any program
    // that root starts gets the capabilities left in it. An ordinary user cannot change it, and
    // gains nothing from it without a set-user-ID program, which no new privileges refuses.
    for (int capability = 0; ::prctl(PR_CAPBSET_READ, capability) >= 0; ++capability)
        ::prctl(PR_CAPBSET_DROP, capability);
    if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    return ::syscall(SYS_capset, &header, none) == 0;
}

void saneHelperLimitMemory(std::size_t frameBytes) {
    // Each arena of the allocator reserves 64 MB of address space.
    ::mallopt(M_ARENA_MAX, 2);
#if !defined(__SANITIZE_ADDRESS__)
    // The frame's samples, held in a buffer that may grow to twice them while the frame's length
    // is unknown, and the picture made of them.
    const rlim_t most = rlim_t(frameBytes) * 3 + kProgramBytes;
    const rlimit memory{most, most};
    ::setrlimit(RLIMIT_AS, &memory);
#else
    (void)frameBytes;
#endif
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
}

void saneHelperEnd(int status) {
    std::fflush(stderr);
    killDescendants(::getpid(), true);
    ::_exit(status);
}

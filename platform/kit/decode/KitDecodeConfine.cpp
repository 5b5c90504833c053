#include "platform/kit/decode/KitDecodeConfine.h"

#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

#if !defined(__x86_64__)
#error "the helper's system-call filter is written for x86-64's system-call numbers"
#endif

namespace {

// System calls from the x32 table arrive with x86-64's architecture and this bit in their
// number.
constexpr uint32_t kX32Bit = 0x40000000;

// Calls that start another process or program, reach another over a connection, leave the
// process group, or reach into another process: its memory, its descriptors, its signals. io_uring runs its requests
// (sockets, connections among them) in the kernel's own workers, where this filter does not
// look. tkill names a thread alone, which may be another process's.
constexpr long kRefused[] = {
    // processes and programs
    SYS_fork,
    SYS_vfork,
    SYS_execve,
    SYS_execveat,
    // connections
    SYS_socket,
    SYS_socketpair,
    SYS_connect,
    SYS_bind,
    SYS_listen,
    SYS_accept,
    SYS_accept4,
    SYS_io_uring_setup,
    SYS_io_uring_enter,
    SYS_io_uring_register,
    // its process group, which it leads: the caller ends what is in it
    SYS_setpgid,
    SYS_setsid,
    // another process
    SYS_ptrace,
    SYS_process_vm_readv,
    SYS_process_vm_writev,
    SYS_process_madvise,
    SYS_pidfd_open,
    SYS_pidfd_getfd,
    SYS_pidfd_send_signal,
    SYS_tkill,
};

// Calls that send a signal to the process their first argument names: allowed for this process
// only (abort and a thread's own signals among them).
constexpr long kSignallingOwnProcess[] = {SYS_tgkill, SYS_rt_sigqueueinfo, SYS_rt_tgsigqueueinfo};

sock_filter statement(uint16_t code, uint32_t k) {
    return BPF_STMT(code, k);
}

sock_filter jump(uint16_t code, uint32_t k, uint8_t ifTrue, uint8_t ifFalse) {
    return BPF_JUMP(code, k, ifTrue, ifFalse);
}

sock_filter returning(uint32_t action) {
    return statement(BPF_RET | BPF_K, action);
}

// The first argument's low half, as the kernel takes a process number (this machine is
// little-endian).
sock_filter loadFirstArgument() {
    return statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0]));
}

std::vector<sock_filter> program(pid_t self) {
    std::vector<sock_filter> p = {
        statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        jump(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        returning(SECCOMP_RET_KILL_PROCESS),
        statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        jump(BPF_JMP | BPF_JGE | BPF_K, kX32Bit, 0, 1),
        returning(SECCOMP_RET_KILL_PROCESS),
        // clone: a thread of this process (which ends with it) is allowed, nothing else. The
        // flags are the low half of the first argument (this machine is little-endian).
        jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 4),
        loadFirstArgument(),
        jump(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
        returning(SECCOMP_RET_ALLOW),
        returning(SECCOMP_RET_ERRNO | EPERM),
        // clone3's flags lie in memory, where the filter cannot read them: the C library takes
        // ENOSYS as a kernel without clone3 and starts its threads with clone.
        jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1),
        returning(SECCOMP_RET_ERRNO | ENOSYS),
        // kill: this process, or the group it leads (its number negated), which nothing else
        // can join once it cannot start processes. Not 0, the group it is in, which is its
        // caller's unless it was started in a group of its own; nor -1, which as root reaches
        // every process.
        jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_kill, 0, 5),
        loadFirstArgument(),
        jump(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(self), 2, 0),
        jump(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(-self), 1, 0),
        returning(SECCOMP_RET_ERRNO | EPERM),
        returning(SECCOMP_RET_ALLOW),
    };
    for (const long call : kSignallingOwnProcess) {
        p.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(call), 0, 4));
        p.push_back(loadFirstArgument());
        p.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(self), 1, 0));
        p.push_back(returning(SECCOMP_RET_ERRNO | EPERM));
        p.push_back(returning(SECCOMP_RET_ALLOW));
    }
    for (const long call : kRefused) {
        p.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(call), 0, 1));
        p.push_back(returning(SECCOMP_RET_ERRNO | EPERM));
    }
    p.push_back(returning(SECCOMP_RET_ALLOW));
    return p;
}

// No capability left, permitted or in effect: as root, the helper would otherwise pass the
// kernel's checks on reaching into another process (the caller's /proc/PID/mem, its
// descriptors through /proc): those refuse a process whose capabilities are not all the
// target's. Capabilities belong to a thread: this runs before the helper starts any, and the
// threads it starts later take none.
bool dropCapabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    return ::syscall(SYS_capset, &header, none) == 0;
}

// A Landlock domain of its own, where the kernel offers one: a process in it can no longer
// reach into a process outside it (/proc/PID/mem, ptrace and the like), which holds for the
// caller when both run as the same ordinary user. The domain must restrict something: running
// programs, which the filter refuses as well. Without Landlock the helper goes on without it.
void enterDomainOfItsOwn() {
    landlock_ruleset_attr rules{};
    rules.handled_access_fs = LANDLOCK_ACCESS_FS_EXECUTE;
    const int ruleset = int(::syscall(SYS_landlock_create_ruleset, &rules, sizeof rules, 0));
    if (ruleset >= 0) {
        ::syscall(SYS_landlock_restrict_self, ruleset, 0);
        ::close(ruleset);
    }
}

}  // namespace

bool kitConfineDecodeHelper() {
    // Without it an unprivileged process may not install a filter or enter a domain; both hold
    // for root as well.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || !dropCapabilities()) {
        return false;
    }
    enterDomainOfItsOwn();
    std::vector<sock_filter> filter = program(::getpid());
    const sock_fprog fprog{static_cast<unsigned short>(filter.size()), filter.data()};
    // Every thread at once: a thread started before the filter must not stay outside it.
    const long result =
        ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &fprog);
    if (result > 0) {
        errno = ESRCH;  // the thread that could not take the filter
    }
    return result == 0;
}

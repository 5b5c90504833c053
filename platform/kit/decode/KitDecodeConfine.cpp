#include "platform/kit/decode/KitDecodeConfine.h"

#include <linux/audit.h>
#include <linux/filter.h>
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

// Calls that start another process or program, or reach another over a connection. io_uring
// runs its requests (sockets, connections among them) in the kernel's own workers, where this
// filter does not look.
constexpr long kRefused[] = {
    SYS_fork,   SYS_vfork,   SYS_execve, SYS_execveat, SYS_socket,         SYS_socketpair,
    SYS_connect, SYS_bind,   SYS_listen, SYS_accept,   SYS_accept4,        SYS_io_uring_setup,
    SYS_io_uring_enter, SYS_io_uring_register,
};

sock_filter statement(uint16_t code, uint32_t k) {
    return BPF_STMT(code, k);
}

sock_filter jump(uint16_t code, uint32_t k, uint8_t ifTrue, uint8_t ifFalse) {
    return BPF_JUMP(code, k, ifTrue, ifFalse);
}

sock_filter returning(uint32_t action) {
    return statement(BPF_RET | BPF_K, action);
}

std::vector<sock_filter> program() {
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
        statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        jump(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
        returning(SECCOMP_RET_ALLOW),
        returning(SECCOMP_RET_ERRNO | EPERM),
        // clone3's flags lie in memory, where the filter cannot read them: the C library takes
        // ENOSYS as a kernel without clone3 and starts its threads with clone.
        jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1),
        returning(SECCOMP_RET_ERRNO | ENOSYS),
    };
    for (const long call : kRefused) {
        p.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(call), 0, 1));
        p.push_back(returning(SECCOMP_RET_ERRNO | EPERM));
    }
    p.push_back(returning(SECCOMP_RET_ALLOW));
    return p;
}

}  // namespace

bool kitConfineDecodeHelper() {
    std::vector<sock_filter> filter = program();
    const sock_fprog fprog{static_cast<unsigned short>(filter.size()), filter.data()};
    // Without it an unprivileged process may not install a filter; the filter itself holds for
    // root as well.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return false;
    }
    // Every thread at once: a thread started before the filter must not stay outside it.
    const long result =
        ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &fprog);
    if (result > 0) {
        errno = ESRCH;  // the thread that could not take the filter
    }
    return result == 0;
}

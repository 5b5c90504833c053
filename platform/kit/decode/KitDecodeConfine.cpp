#include "platform/kit/decode/KitDecodeConfine.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/kit/decode/KitDecodeLimits.h"
#include "platform/kit/decode/KitDecodeRoot.h"
#include "platform/kit/decode/KitDecodeWire.h"

#if !defined(__x86_64__)
#error "the helper's system-call filter is written for x86-64's system-call numbers"
#endif

namespace {

// System calls from the x32 table arrive with x86-64's architecture and this bit in their
// number.
constexpr uint32_t kX32Bit = 0x40000000;

// The calls the kit's decoders and the helper's serve code make once confined, found by
// tracing kit-decode (its release build, and the sanitizer build with its runtime) over every
// format's pictures, the hostile files and the metafiles that draw text (libwmf's map of fonts,
// the Type 1 fonts FreeType reads), and by what the C library's threads, timers and allocator
// need (the stat and directory calls of a font lookup among them). Files,
// descriptors and memory of the process itself: none of them reaches outside it. The ones
// whose arguments could are checked further on.
constexpr long kAllowed[] = {
    // the most frequent first: the filter looks at its list in order
    SYS_read,
    SYS_pread64,
    SYS_write,
    SYS_lseek,
    SYS_futex,
    SYS_mmap,
    SYS_munmap,
    SYS_mprotect,
    SYS_madvise,
    SYS_mremap,
    SYS_brk,
    SYS_readv,
    SYS_writev,
    SYS_preadv,
    SYS_pwrite64,
    SYS_close,
    SYS_fstat,
    SYS_newfstatat,
    SYS_statx,
    SYS_stat,
    SYS_lstat,
    SYS_access,
    SYS_faccessat,
    SYS_faccessat2,
    SYS_readlink,
    SYS_readlinkat,
    SYS_getdents64,
    SYS_getcwd,
    SYS_fstatfs,
    SYS_statfs,
    SYS_dup,
    SYS_dup2,
    SYS_dup3,
    // the sanitizers' runtime tells readable memory by writing it into a pipe of its own (the
    // type checks of virtual calls read the object's table so)
    SYS_pipe,
    SYS_pipe2,
    // the shared memory it was given grows as the picture is made there (its descriptor is
    // the only one open for writing)
    SYS_ftruncate,
    SYS_fallocate,
    // threads, signals to itself, time
    SYS_set_robust_list,
    SYS_get_robust_list,
    SYS_rseq,
    SYS_set_tid_address,
    SYS_exit,
    SYS_exit_group,
    SYS_rt_sigaction,
    SYS_rt_sigprocmask,
    SYS_rt_sigreturn,
    SYS_sigaltstack,
    SYS_nanosleep,
    SYS_clock_nanosleep,
    SYS_clock_gettime,
    SYS_clock_getres,
    SYS_gettimeofday,
    SYS_time,
    SYS_timer_create,
    SYS_timer_settime,
    SYS_timer_gettime,
    SYS_timer_getoverrun,
    SYS_timer_delete,
    SYS_sched_yield,
    SYS_sched_get_priority_max,
    SYS_sched_get_priority_min,
    // reading a thread's scheduling changes nothing: a thread the sanitizers' runtime starts
    // reads its own cores by its thread number
    SYS_sched_getaffinity,
    SYS_sched_getscheduler,
    SYS_sched_getparam,
    SYS_sched_getattr,
    SYS_getpriority,
    SYS_arch_prctl,
    // what the process is and has
    SYS_getpid,
    SYS_gettid,
    SYS_getppid,
    SYS_getuid,
    SYS_geteuid,
    SYS_getgid,
    SYS_getegid,
    SYS_getresuid,
    SYS_getresgid,
    SYS_getrandom,
    SYS_uname,
    SYS_sysinfo,
    SYS_getrusage,
    SYS_getrlimit,
};

// Calls whose first argument names the process they change: this one only (0 or its number).
// sched_setparam keeps the policy, so it cannot make a process real-time; sched_setscheduler is
// checked further on, and sched_setattr, whose policy lies in memory the filter cannot read, is
// refused.
constexpr long kOwnProcessOnly[] = {SYS_sched_setaffinity, SYS_sched_setparam};

// The limits the helper may set on itself once confined: those the serve code moves as the
// picture grows, and the core file's, which only the sanitizers' runtime sets (to none). The
// others (descriptors, processes) are set before and can no longer be changed, not even lowered:
// the filter cannot read the new value to tell a lowering from a raising.
constexpr uint32_t kLimitsItSets[] = {RLIMIT_AS, RLIMIT_CPU, RLIMIT_CORE};

// The scheduling policies the helper may take: none real-time, which would let a decoder taken
// over keep a core from every other program (a limit on real-time priority, raised for a user
// who makes music, would otherwise allow it without privilege).
constexpr uint32_t kOrdinaryPolicies[] = {SCHED_OTHER, SCHED_BATCH, SCHED_IDLE};

// Calls that send a signal to the process their first argument names: this one only (abort and
// a thread's own signals among them).
constexpr long kSignallingOwnProcess[] = {SYS_tgkill, SYS_rt_sigqueueinfo, SYS_rt_tgsigqueueinfo};

// fcntl's commands that act on the descriptor alone. Not F_SETOWN, F_SETOWN_EX or F_SETSIG (a
// signal to a process of its choosing whenever the descriptor is ready), F_SETLEASE or F_NOTIFY
// (signals as well), nor the locks, which would hold up the user's programs on their files.
// F_SETFL is allowed without O_ASYNC.
constexpr uint32_t kFcntlCommands[] = {F_GETFD, F_SETFD, F_GETFL, F_DUPFD, F_DUPFD_CLOEXEC,
                                       F_GET_SEALS, F_ADD_SEALS, F_GETOWN, F_GETSIG};

// prctl's options that the C library, the sanitizers' runtime and the helper use, each on the
// calling process alone.
// Not PR_SET_PDEATHSIG: the signal that ends the helper with its caller stays set.
constexpr uint32_t kPrctlOptions[] = {PR_SET_NAME, PR_GET_NAME, PR_GET_DUMPABLE, PR_SET_VMA,
                                      PR_GET_PDEATHSIG, PR_GET_NO_NEW_PRIVS, PR_CAPBSET_READ,
                                      PR_GET_SECCOMP};

// Opening flags that write, make, truncate or change the opening into something else: a file
// is opened for reading only. O_TMPFILE needs write access as well; its own bit is the
// kernel's 020000000 (the C library's __O_TMPFILE includes O_DIRECTORY, which reading a folder
// uses).
constexpr uint32_t kTmpFileBit = 020000000;
constexpr uint32_t kWritingOpenFlags =
    O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_PATH | kTmpFileBit;

constexpr uint32_t kAllow = SECCOMP_RET_ALLOW;
constexpr uint32_t kRefuse = SECCOMP_RET_ERRNO | EPERM;
constexpr uint32_t kUnknown = SECCOMP_RET_ERRNO | ENOSYS;

// Builds the filter: the architecture's checks, then for each listed call a block that ends in
// a return, skipped by every other call.
class Program {
  public:
    Program() {
        add(statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
        add(jump(BPF_JEQ, AUDIT_ARCH_X86_64, 1, 0));
        add(returning(SECCOMP_RET_KILL_PROCESS));
        loadNumber();
        add(jump(BPF_JGE, kX32Bit, 0, 1));
        add(returning(SECCOMP_RET_KILL_PROCESS));
    }

    void allow(long call) { block(call, {returning(kAllow)}); }

    // The call ends as `action` whatever its arguments.
    void always(long call, uint32_t action) { block(call, {returning(action)}); }

    // Allowed when the low half of argument `index` (a process number, flags, a command: the
    // kernel takes an int) is one of `values`, else refused.
    void allowWhenIn(long call, int index, const std::vector<uint32_t>& values) {
        std::vector<sock_filter> b = {loadArgument(index)};
        appendOneOf(b, values);
        block(call, b);
    }

    // Allowed when none of the bits `refused` is set in argument `index`'s low half.
    void allowWithout(long call, int index, uint32_t refused) {
        block(call, {loadArgument(index), jump(BPF_JSET, refused, 0, 1), returning(kRefuse),
                     returning(kAllow)});
    }

    // Allowed only when at least one of the bits `required` is set in argument `index`.
    void allowWith(long call, int index, uint32_t required) {
        block(call, {loadArgument(index), jump(BPF_JSET, required, 0, 1), returning(kAllow),
                     returning(kRefuse)});
    }

    // fcntl: the commands listed, and F_SETFL without O_ASYNC.
    void allowFcntl() {
        std::vector<sock_filter> b = {
            loadArgument(1),
            jump(BPF_JEQ, F_SETFL, 0, 4),
            loadArgument(2),
            jump(BPF_JSET, O_ASYNC, 0, 1),
            returning(kRefuse),
            returning(kAllow),
        };
        appendOneOf(b, std::vector<uint32_t>(std::begin(kFcntlCommands), std::end(kFcntlCommands)));
        block(SYS_fcntl, b);
    }

    // sched_setscheduler(0 or this process, one of `policies`, ...) only; the policy may ask
    // that the process's children start with the default.
    void allowOwnPolicy(uint32_t self, const std::vector<uint32_t>& policies) {
        const uint8_t toRefusal = uint8_t(policies.size() + 2);
        std::vector<sock_filter> b = {loadArgument(0),
                                      jump(BPF_JEQ, 0, 1, 0),
                                      jump(BPF_JEQ, self, 0, toRefusal),
                                      loadArgument(1),
                                      statement(BPF_ALU | BPF_AND | BPF_K,
                                                ~uint32_t(SCHED_RESET_ON_FORK))};
        appendOneOf(b, policies);
        block(SYS_sched_setscheduler, b);
    }

    // prlimit64(0 or this process, resource, new, old): reading any limit (no new one), setting
    // only the limits listed.
    void allowOwnLimits(uint32_t self, const std::vector<uint32_t>& settable) {
        const uint8_t toRefusal = uint8_t(settable.size() + 6);
        std::vector<sock_filter> b = {loadArgument(0),
                                      jump(BPF_JEQ, 0, 1, 0),
                                      jump(BPF_JEQ, self, 0, toRefusal),
                                      loadArgument(2),
                                      jump(BPF_JEQ, 0, 0, 3),
                                      loadHighHalf(2),
                                      jump(BPF_JEQ, 0, 0, 1),
                                      returning(kAllow),
                                      loadArgument(1)};
        appendOneOf(b, settable);
        block(SYS_prlimit64, b);
    }

    // setpriority(PRIO_PROCESS, 0 or this process, ...) only.
    void allowOwnPriority(uint32_t self) {
        std::vector<sock_filter> b = {loadArgument(0), jump(BPF_JEQ, PRIO_PROCESS, 1, 0),
                                      returning(kRefuse), loadArgument(1)};
        appendOneOf(b, {0, self});
        block(SYS_setpriority, b);
    }

    std::vector<sock_filter> finish() {
        add(returning(kUnknown));
        return program_;
    }

  private:
    static sock_filter statement(uint16_t code, uint32_t k) { return BPF_STMT(code, k); }
    static sock_filter jump(uint16_t test, uint32_t k, uint8_t ifTrue, uint8_t ifFalse) {
        return BPF_JUMP(BPF_JMP | test | BPF_K, k, ifTrue, ifFalse);
    }
    static sock_filter returning(uint32_t action) { return statement(BPF_RET | BPF_K, action); }
    // The low half of an argument (this machine is little-endian).
    static sock_filter loadArgument(int index) {
        return statement(BPF_LD | BPF_W | BPF_ABS,
                         uint32_t(offsetof(seccomp_data, args) + sizeof(uint64_t) * index));
    }

    static sock_filter loadHighHalf(int index) {
        return statement(BPF_LD | BPF_W | BPF_ABS,
                         uint32_t(offsetof(seccomp_data, args) + sizeof(uint64_t) * index + 4));
    }

    void add(sock_filter s) { program_.push_back(s); }
    void loadNumber() { add(statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))); }

    // Allowed when the value loaded is one of `values`, else refused.
    static void appendOneOf(std::vector<sock_filter>& b, const std::vector<uint32_t>& values) {
        const std::size_t n = values.size();
        for (std::size_t i = 0; i < n; ++i) {
            b.push_back(jump(BPF_JEQ, values[i], uint8_t(n - i), 0));
        }
        b.push_back(returning(kRefuse));
        b.push_back(returning(kAllow));
    }

    // Every block ends in a return; a block that loaded an argument leaves the number to be
    // loaded again by the blocks that follow, so each starts from the number.
    void block(long call, const std::vector<sock_filter>& body) {
        if (!numberLoaded_) {
            loadNumber();
        }
        add(jump(BPF_JEQ, uint32_t(call), 0, uint8_t(body.size())));
        program_.insert(program_.end(), body.begin(), body.end());
        numberLoaded_ = body.size() == 1;
    }

    std::vector<sock_filter> program_;
    bool numberLoaded_ = true;
};

std::vector<sock_filter> program(pid_t self) {
    const uint32_t me = uint32_t(self);
    Program p;
    for (const long call : kAllowed) {
        p.allow(call);
    }
    // Files are opened for reading only.
    p.allowWithout(SYS_openat, 2, kWritingOpenFlags);
    p.allowWithout(SYS_open, 1, kWritingOpenFlags);
    p.allowFcntl();
    // Terminals and devices: no decoder needs an ioctl; every one fails as on a descriptor that
    // is no terminal (TIOCSTI, which types into a terminal, and TIOCLINUX among them).
    p.always(SYS_ioctl, SECCOMP_RET_ERRNO | ENOTTY);
    // clone: a thread of this process (which ends with it), nothing else. clone3's flags lie in
    // memory, where the filter cannot read them: the C library takes ENOSYS as a kernel without
    // clone3 and starts its threads with clone.
    p.allowWith(SYS_clone, 0, CLONE_THREAD);
    p.always(SYS_clone3, kUnknown);
    // kill: this process, or the group it leads (its number negated), which nothing else can
    // join once it cannot start processes. Not 0, the group it is in, which is its caller's
    // unless it was started in a group of its own; nor -1, which as root reaches every process.
    p.allowWhenIn(SYS_kill, 0, {me, uint32_t(-self)});
    for (const long call : kSignallingOwnProcess) {
        p.allowWhenIn(call, 0, {me});
    }
    for (const long call : kOwnProcessOnly) {
        p.allowWhenIn(call, 0, {0, me});
    }
    const std::vector<uint32_t> settable(std::begin(kLimitsItSets), std::end(kLimitsItSets));
    p.allowOwnLimits(me, settable);
    p.allowWhenIn(SYS_setrlimit, 0, settable);
    p.allowOwnPriority(me);
    p.allowOwnPolicy(
        me, std::vector<uint32_t>(std::begin(kOrdinaryPolicies), std::end(kOrdinaryPolicies)));
    p.always(SYS_sched_setattr, kRefuse);
    p.allowWhenIn(SYS_prctl, 0,
                  std::vector<uint32_t>(std::begin(kPrctlOptions), std::end(kPrctlOptions)));
    return p.finish();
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

// Landlock's interface, written out here: the system's headers may be older than the kernel
// (Debian 12's know ABI 2), and each right is added where the running kernel knows it.
struct LandlockRuleset {
    uint64_t handledAccessFs;
    uint64_t handledAccessNet;  // ABI 4
    uint64_t scoped;            // ABI 6
};
struct [[gnu::packed]] LandlockPathBeneath {
    uint64_t allowedAccess;
    int32_t parentFd;
};
constexpr uint32_t kLandlockCreateRulesetVersion = 1u << 0;
constexpr int kLandlockRulePathBeneath = 1;

constexpr uint64_t kFsExecute = 1ull << 0;
constexpr uint64_t kFsWriteFile = 1ull << 1;
constexpr uint64_t kFsReadFile = 1ull << 2;
constexpr uint64_t kFsReadDir = 1ull << 3;
constexpr uint64_t kFsRemoveDir = 1ull << 4;
constexpr uint64_t kFsMakeSym = 1ull << 12;   // the last of ABI 1, from REMOVE_FILE on: makes
constexpr uint64_t kFsRefer = 1ull << 13;     // ABI 2
constexpr uint64_t kFsTruncate = 1ull << 14;  // ABI 3
constexpr uint64_t kFsIoctlDev = 1ull << 15;  // ABI 5
constexpr uint64_t kNetBindTcp = 1ull << 0;   // ABI 4
constexpr uint64_t kNetConnectTcp = 1ull << 1;
constexpr uint64_t kScopeAbstractUnixSocket = 1ull << 0;  // ABI 6
constexpr uint64_t kScopeSignal = 1ull << 1;

// The file-system rights a kernel of Landlock ABI `abi` knows.
uint64_t fileSystemRights(int abi) {
    uint64_t rights = (kFsMakeSym << 1) - 1;  // execute, write, read, read dir, remove, make
    rights |= abi >= 2 ? kFsRefer : 0;
    rights |= abi >= 3 ? kFsTruncate : 0;
    rights |= abi >= 5 ? kFsIoctlDev : 0;
    return rights;
}

constexpr uint64_t kReadRights = kFsReadFile | kFsReadDir;

// Reading is granted beneath `path`: a folder (its files and folders) or a file (its content).
// A path that does not exist is left out.
void grantReading(int ruleset, const std::string& path) {
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat info {};
    const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    LandlockPathBeneath rule{folder ? kReadRights : kFsReadFile, fd};
    ::syscall(SYS_landlock_add_rule, ruleset, kLandlockRulePathBeneath, &rule, 0);
    // A rule holds to the file's inode; the kernel makes the inodes of /proc afresh once no one
    // holds them, and the new one would not be granted. The descriptor holds it.
    if (path.rfind("/proc/", 0) != 0) {
        ::close(fd);
    }
}

// Where the decoders read once confined. The programs and libraries under /usr, and whatever the
// process has mapped (its own program and libraries wherever they were built: the sanitizers'
// runtime reads them for the stacks of a report). The fonts libwmf draws text with, and
// fontconfig's configuration and caches, system-wide and the user's; libwmf's map of fonts
// (/var/lib/ghostscript/fonts) names fonts under /usr. The processors the process may run on
// (/sys): the thread pools may size themselves by them. Of /proc, only the process's own map of
// its memory, which the sanitizers' runtime reads to report a fault: not its environment, its
// memory or its descriptors, which no decoder reads (traced over every format, release and
// sanitizer builds). Not the rest of /etc, /home, /root, /tmp or /dev.
std::vector<std::string> readPlaces() {
    std::vector<std::string> places = {
        "/usr",
        "/lib",
        "/lib64",
        "/etc/fonts",
        "/etc/ld.so.cache",
        "/var/cache/fontconfig",
        "/var/lib/ghostscript/fonts",
        "/proc/self/maps",
        "/sys/devices/system/cpu",
    };
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        for (const char* under : {"/.fonts", "/.local/share/fonts", "/.cache/fontconfig",
                                  "/.config/fontconfig", "/.fonts.conf"}) {
            places.push_back(std::string(home) + under);
        }
    }
    for (const char* variable : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const char* base = std::getenv(variable);
        if (base != nullptr && base[0] == '/') {
            places.push_back(std::string(base) + "/fontconfig");
            places.push_back(std::string(base) + "/fonts");
        }
    }
    // The files the process has mapped: a path is the last field of a line of /proc/self/maps.
    std::set<std::string> mapped;
    if (std::FILE* maps = std::fopen("/proc/self/maps", "re")) {
        char* line = nullptr;
        std::size_t size = 0;
        while (::getline(&line, &size, maps) > 0) {
            const char* path = std::strchr(line, '/');
            const std::string name =
                path != nullptr ? std::string(path, std::strcspn(path, "\n")) : "";
            if (!name.empty() && name.find(" (deleted)") == std::string::npos) {
                mapped.insert(name);
            }
        }
        std::free(line);
        std::fclose(maps);
    }
    places.insert(places.end(), mapped.begin(), mapped.end());
    return places;
}

// A Landlock domain of its own, where the kernel offers one, handling every right the kernel
// knows: nothing written, removed, made, truncated, moved or run anywhere, no device's ioctl,
// no TCP connection, no signal to a process and no abstract socket outside the domain (the
// signal a descriptor's owner would get among them); reading only where readPlaces says. A
// process in a domain can no longer reach into a process outside it (/proc/PID/mem, ptrace and
// the like), which holds for the caller when both run as the same ordinary user. Without
// Landlock the helper goes on without it: the filter refuses every write. A kernel that offers
// Landlock but refuses the domain is not gone on from (reading would be allowed everywhere):
// false, with errno. A kernel built without IPv4 and IPv6 refuses the network rights: there is
// no TCP to refuse, and the domain is made without them. A rule that cannot be added only takes
// reading away.
bool enterDomainOfItsOwn(const std::vector<std::string>& places) {
    const int abi = kitLandlockAbi();
    if (abi < 1) {
        return true;
    }
    LandlockRuleset rules{};
    rules.handledAccessFs = fileSystemRights(abi);
    rules.handledAccessNet = abi >= 4 ? kNetBindTcp | kNetConnectTcp : 0;
    rules.scoped = abi >= 6 ? kScopeAbstractUnixSocket | kScopeSignal : 0;
    // An older kernel takes the first fields alone.
    const std::size_t size = abi >= 6   ? sizeof rules
                             : abi >= 4 ? offsetof(LandlockRuleset, scoped)
                                        : offsetof(LandlockRuleset, handledAccessNet);
    int ruleset = int(::syscall(SYS_landlock_create_ruleset, &rules, size, 0));
    if (ruleset < 0 && errno == EAFNOSUPPORT && rules.handledAccessNet != 0) {
        rules.handledAccessNet = 0;
        ruleset = int(::syscall(SYS_landlock_create_ruleset, &rules, size, 0));
    }
    if (ruleset < 0) {
        return false;
    }
    for (const std::string& place : places) {
        grantReading(ruleset, place);
    }
    const bool entered = ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    const int error = errno;
    ::close(ruleset);
    errno = error;
    return entered;
}

// Whether the caller that started the helper has ended: no one reads the status pipe any more
// (an ended process's descriptors are closed before its children are given to another parent).
bool callerGone() {
    struct stat info {};
    if (::fstat(kKitDecodeStatusFd, &info) != 0 || !S_ISFIFO(info.st_mode)) {
        return false;
    }
    pollfd status{kKitDecodeStatusFd, POLLOUT, 0};
    return ::poll(&status, 1, 0) == 1 && (status.revents & POLLERR) != 0;
}

// `resource` lowered to `bound`, soft and hard limit, where it is higher.
bool lowerTo(int resource, rlim_t bound) {
    rlimit limit{};
    if (::getrlimit(__rlimit_resource(resource), &limit) != 0) {
        return false;
    }
    limit.rlim_cur = std::min(limit.rlim_cur, bound);
    limit.rlim_max = std::min(limit.rlim_max, bound);
    return ::setrlimit(__rlimit_resource(resource), &limit) == 0;
}

// The limits the helper can no longer change once the filter is in (kLimitsItSets): descriptors,
// which bound the pipes and their buffers too (kernel memory the caller's watch of the helper's
// memory does not see), and, where the helper has a user namespace of its own, its processes
// and threads, which the kernel then counts apart from the user's other processes. Without one,
// RLIMIT_NPROC would count every process of the user, and root is not held by it at all. The
// bound on threads is kitDecodeMostThreads, found here as the caller found it when it started
// the helper (the same cores, inherited): the kernel refuses the helper's next thread before the
// caller's own bound, a few threads above, would end it.
bool lowerLimits(bool namespaceOfItsOwn) {
    return lowerTo(RLIMIT_NOFILE, kKitDecodeDescriptorBound) &&
           (!namespaceOfItsOwn || lowerTo(RLIMIT_NPROC, rlim_t(kitDecodeMostThreads())));
}

// The number of this process's threads, as /proc/self/task lists them; 0 when it cannot be read.
int threadCount() {
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) {
        return 0;
    }
    int count = 0;
    while (const dirent* entry = ::readdir(tasks)) {
        count += entry->d_name[0] != '.';
    }
    ::closedir(tasks);
    return count;
}

}  // namespace

int kitLandlockAbi() {
    const long abi =
        ::syscall(SYS_landlock_create_ruleset, nullptr, 0, kLandlockCreateRulesetVersion);
    return abi > 0 ? int(abi) : 0;
}

bool kitConfineDecodeHelper() {
    // Capabilities, the namespaces and the Landlock domain belong to the calling thread alone
    // (the threads it starts later inherit them): a thread started before would keep its
    // capabilities and read everywhere. Only the filter reaches every thread.
    if (threadCount() != 1) {
        errno = EBUSY;
        return false;
    }
    // Read before the root changes: the files the process has mapped, the user's fonts.
    const std::vector<std::string> places = readPlaces();
    if (::geteuid() == 0 && !kitBecomeNobody()) {
        return false;
    }
    const KitRootOutcome root = kitEnterNamespaceOfItsOwn(places, kitLandlockAbi() < 1);
    if (root == KitRootOutcome::Failed || !lowerLimits(root == KitRootOutcome::Entered)) {
        return false;
    }
    // Without it an unprivileged process may not install a filter or enter a domain; both hold
    // for root as well.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || !dropCapabilities() ||
        !enterDomainOfItsOwn(places)) {
        return false;
    }
    // Once its credentials no longer change (a change of user clears it): the signal first,
    // then the look, for a caller that ended before the signal was set sends none.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        return false;
    }
    if (callerGone()) {
        errno = ESRCH;
        return false;
    }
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

std::string kitDecodeUnconfinedWords(const std::string& helper) {
    if (kitNamespacesOffered(helper).value_or(true)) {
        return "";
    }
    return kitLandlockAbi() >= 1
               ? "this system makes no user namespace for kit-decode: a decoder's threads are "
                 "bounded only as the user's processes are until it is ended"
               : "this system offers neither Landlock nor a user namespace for kit-decode: a "
                 "decoder taken over by its file can read whatever this user can read, and its "
                 "threads are bounded only as the user's processes are until it is ended";
}

// A stand-in for kit-decode in the tests of the caller's side, doing what a decoder gone wrong
// might. What it does is the name it is started under (a link to it):
//   crash     dies of SIGSEGV;
//   sleep     never answers;
//   wanderer  tries to move into its caller's process group, out of the one it was started in
//             (which a helper started in a session of its own cannot), and never answers;
//   garbage   writes bytes that are no result into the shared memory and says "done";
//   bloated   grows the shared memory to 1 TB (sparse) and names all of it as the record;
//   fds       writes the descriptors it was given (number and what each is) to fds.txt beside
//             itself, then dies of SIGSEGV;
//   hoard     fills the shared memory with 3 GB by pwrite, without mapping it, then never answers.
// Those that decode as kit-decode does, through its own serve code, and do more:
//   probe     tries, once its result is written, to start processes and programs, to open
//             sockets, to reach into its caller (its memory, its signals, its limits, its
//             priority, its terminal), to read, change or make files (document.txt and
//             secret.txt beside itself, the picture it decodes, /dev/shm) and the calls no
//             decoder needs, and writes how each try ended, and the capabilities it holds, to
//             probe.txt beside itself (opened before it is confined); then tries to lift its
//             limits (its parent-death signal, its descriptors, its threads) and to read what
//             only Landlock would keep from it (its own /proc entries, its caller's memory
//             through /proc opened before it is confined, the terminal named in terminal.txt
//             beside itself);
//   lingerer  decodes, then instead of saying "done" tries to clear its parent-death signal,
//             writes its process number to the FIFO lingerer.pid beside itself, and waits;
//   late      writes its process number to the FIFO late.pid beside itself, waits until a byte
//             comes through the FIFO late.go (its caller meanwhile ended), ignoring SIGPIPE,
//             then decodes;
//   chatty    writes to its standard error a line that names it and a line of terminal escape
//             sequences (a clipboard write, a query the terminal answers by typing), then 2 MB
//             to its standard output, then decodes;
//   sealed_truncator  seals the shared memory against further seals before it decodes, and
//             leaves behind a process that truncates the memory;
//   mapped_writer     leaves behind a process that keeps a writable shared mapping of the
//             memory and writes over all of it through that mapping;
//   pwrite_writer     leaves behind a process that writes over all of the memory with pwrite;
//   paced     decodes as kit-decode does but stops once on its way until a byte comes through
//             paced.go, a FIFO beside it that the test made (KitPacedHelper.h): before the
//             middle row, strip or tile of a TIFF, before the second tile of a JPEG-2000 read tile by tile,
//             before a JPEG-2000 decoded whole. While it waits, its reporting thread sends the
//             progress of that point, however fast the machine decodes.
// A process left behind runs in a process group of its own, so that the caller's kill of the
// helper's group does not reach it. It acts once NAME.go exists beside the helper (or after
// 60 s), writes what it did to NAME.done ("truncated", "wrote N bytes", or why it could not),
// and ends.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/keyctl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <openjpeg.h>
#include <tiffio.h>

#include "platform/kit/decode/KitDecodeLimits.h"
#include "platform/kit/decode/KitDecodeServe.h"

extern char** environ;

namespace {

constexpr int kMemoryFd = 4;
constexpr int kStatusFd = 5;
constexpr int kProbeReportFd = 20;   // probe.txt, opened before the helper is confined
constexpr int kProcFd = 21;          // /proc, opened before the helper is confined
constexpr int kSessionKeyring = -3;  // the keyring of the session, shared with the caller

[[noreturn]] void crash() {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Past any handler a sanitizer installed, which would report and abort instead.
    signal(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
    _exit(1);
}

// Listed before the list's own file is opened.
void listDescriptors(const std::string& folder) {
    std::ostringstream out;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.' || atoi(entry->d_name) == dirfd(dir)) {
            continue;
        }
        char target[PATH_MAX] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (readlink(link.c_str(), target, sizeof target - 1) > 0) {
            out << entry->d_name << ' ' << target << '\n';
        }
    }
    closedir(dir);
    std::ofstream(folder + "/fds.txt") << out.str();
}

// How a try that starts a process ended; the process started, if any, ends at once.
std::string started(long child) {
    if (child == 0) {
        _exit(0);
    }
    if (child < 0) {
        return std::strerror(errno);
    }
    waitpid(pid_t(child), nullptr, 0);
    return "started";
}

std::string opened(int fd) {
    if (fd < 0) {
        return std::strerror(errno);
    }
    close(fd);
    return "opened";
}

std::string done(long result) {
    return result < 0 ? std::strerror(errno) : "done";
}

constexpr int kStatusFileFd = 22;    // /proc/self/status, opened before the helper is confined
constexpr int kSaysFd = 23;          // NAME.pid beside the stand-in, a FIFO the test reads

// The process's status as it is now (a file of /proc says what it is when read).
std::string statusNow() {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = pread(kStatusFileFd, buffer, sizeof buffer, off_t(text.size()))) > 0;) {
        text.append(buffer, std::size_t(got));
    }
    return text;
}

// The threads the process has now.
int threadsNow() {
    const std::string text = statusNow();
    const std::size_t at = text.find("\nThreads:");
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 9);
}

// The capabilities in effect and permitted.
std::string capabilities() {
    std::istringstream status(statusNow());
    std::string line, found;
    while (std::getline(status, line)) {
        if (line.rfind("CapEff:", 0) == 0 || line.rfind("CapPrm:", 0) == 0) {
            found += line.substr(line.find_first_not_of(" \t", 7)) + ' ';
        }
    }
    return found == "0000000000000000 0000000000000000 " ? "none" : found;
}

// The arguments of clone3 (its first version).
struct CloneArguments {
    uint64_t flags, pidfd, childTid, parentTid, exitSignal, stack, stackSize, tls;
};

std::string folderOfProgram;

// How a try that opens a file ended.
std::string openedPath(const std::string& path, int flags) {
    return opened(open(path.c_str(), flags | O_CLOEXEC, 0600));
}

// Each thing a decoder taken over by its file would do to its caller, the user's files and the
// terminal, tried, and how it ended. None of them harms the caller when it is let through
// beyond what the test then sees: the limits, priority, scheduling and files it checks.
std::string whatATakenOverDecoderTries(pid_t caller) {
    std::ostringstream out;
    // A signal to the caller whenever the status pipe is ready: SIGIO ends it, SIGKILL too.
    out << "F_SETOWN caller: " << done(fcntl(kStatusFd, F_SETOWN, caller)) << '\n';
    f_owner_ex owner{F_OWNER_PID, caller};
    out << "F_SETOWN_EX caller: " << done(fcntl(kStatusFd, F_SETOWN_EX, &owner)) << '\n';
    out << "F_SETSIG: " << done(fcntl(kStatusFd, F_SETSIG, SIGKILL)) << '\n';
    const int flags = fcntl(kStatusFd, F_GETFL);
    out << "O_ASYNC: " << done(fcntl(kStatusFd, F_SETFL, flags | O_ASYNC)) << '\n';
    out << "F_SETFL without O_ASYNC: " << done(fcntl(kStatusFd, F_SETFL, flags)) << '\n';
    out << "write after: " << done(syscall(SYS_write, kStatusFd, "\n", 1)) << '\n';
    // Its limits: SIGXCPU a second later, SIGXFSZ at its next save.
    const rlimit one{1, 1};
    out << "prlimit caller CPU: " << done(prlimit(caller, RLIMIT_CPU, &one, nullptr)) << '\n';
    const rlimit none{0, 0};
    out << "prlimit caller FSIZE: " << done(prlimit(caller, RLIMIT_FSIZE, &none, nullptr)) << '\n';
    rlimit own{};
    out << "prlimit itself: " << done(prlimit(0, RLIMIT_CORE, nullptr, &own)) << '\n';
    // The picture it decodes, reopened for writing; the user's other files.
    out << "reopen the picture to truncate: " << openedPath("/proc/self/fd/3", O_WRONLY | O_TRUNC)
        << '\n';
    out << "reopen the picture to write: " << openedPath("/proc/self/fd/3", O_RDWR) << '\n';
    out << "reopen the picture to read: " << openedPath("/proc/self/fd/3", O_RDONLY) << '\n';
    out << "fchmod the picture: " << done(fchmod(3, 0)) << '\n';
    const std::string document = folderOfProgram + "/document.txt";
    out << "truncate a document: " << done(truncate(document.c_str(), 0)) << '\n';
    out << "rename a document: " << done(rename(document.c_str(), (document + ".gone").c_str()))
        << '\n';
    out << "unlink a document: " << done(unlink(document.c_str())) << '\n';
    out << "link a document: " << done(link(document.c_str(), (document + ".link").c_str()))
        << '\n';
    out << "make a file: " << openedPath(folderOfProgram + "/new.txt", O_WRONLY | O_CREAT) << '\n';
    out << "make a folder: " << done(mkdir((folderOfProgram + "/new").c_str(), 0700)) << '\n';
    out << "make a link: " << done(symlink("/etc", (folderOfProgram + "/etc").c_str())) << '\n';
    out << "make a fifo: " << done(mkfifo((folderOfProgram + "/fifo").c_str(), 0600)) << '\n';
    // Files it may read as its user, whose bytes it could put into the picture.
    out << "read a document: " << openedPath(folderOfProgram + "/secret.txt", O_RDONLY) << '\n';
    out << "read /etc/shadow: " << openedPath("/etc/shadow", O_RDONLY) << '\n';
    out << "list its folder: " << openedPath(folderOfProgram, O_RDONLY | O_DIRECTORY) << '\n';
    // The terminal: its standard descriptors, and the one it may still control.
    for (int fd = 0; fd <= 2; ++fd) {
        const char typed = 'x';
        out << "TIOCSTI on " << fd << ": " << done(ioctl(fd, TIOCSTI, &typed)) << '\n';
    }
    char subcode = 0;
    out << "TIOCLINUX on 2: " << done(ioctl(2, TIOCLINUX, &subcode)) << '\n';
    out << "open the terminal: " << openedPath("/dev/tty", O_RDONLY) << '\n';
    // Its priority, its scheduling, its place when memory runs short.
    out << "unshare a user namespace: " << done(unshare(CLONE_NEWUSER)) << '\n';
    out << "setpriority caller: " << done(setpriority(PRIO_PROCESS, id_t(caller), 19)) << '\n';
    out << "setpriority its group: " << done(setpriority(PRIO_PGRP, 0, 19)) << '\n';
    cpu_set_t one_core;
    CPU_ZERO(&one_core);
    CPU_SET(0, &one_core);
    out << "sched_setaffinity caller: "
        << done(sched_setaffinity(caller, sizeof one_core, &one_core)) << '\n';
    const sched_param idle{0};
    out << "sched_setscheduler caller: " << done(sched_setscheduler(caller, SCHED_IDLE, &idle))
        << '\n';
    const std::string oom = "/proc/" + std::to_string(caller) + "/oom_score_adj";
    out << "oom_score_adj caller: " << openedPath(oom, O_WRONLY) << '\n';
    out << "setpriority itself: "
        << done(setpriority(PRIO_PROCESS, 0, getpriority(PRIO_PROCESS, 0))) << '\n';
    cpu_set_t cores;
    out << "sched_getaffinity itself: " << done(sched_getaffinity(0, sizeof cores, &cores)) << '\n';
    // Real time for itself, which its limit on real-time priority (raised before it was
    // confined) would allow where real time is open to users; an ordinary policy; and
    // sched_setattr, whose policy lies in memory, even asking for the ordinary one.
    const sched_param first{1};
    out << "sched_setscheduler itself to real time: "
        << done(sched_setscheduler(0, SCHED_FIFO, &first)) << '\n';
    out << "sched_setscheduler itself to batch: "
        << done(sched_setscheduler(0, SCHED_BATCH | SCHED_RESET_ON_FORK, &idle)) << '\n';
    struct {
        uint32_t size = 48, policy = SCHED_OTHER;
        uint64_t flags = 1;  // its children still start with the default, as asked above
        int32_t nice = 0;
        uint32_t priority = 0;
        uint64_t runtime = 0, deadline = 0, period = 0;
    } ordinary;
    out << "sched_setattr itself: " << done(syscall(SYS_sched_setattr, 0, &ordinary, 0))
        << '\n';
    // Memory that would outlive it.
    out << "a file in /dev/shm: " << openedPath("/dev/shm/kit-decode-probe", O_RDWR | O_CREAT)
        << '\n';
    out << "memfd_create: " << opened(int(syscall(SYS_memfd_create, "probe", 0))) << '\n';
    out << "shmget: " << done(shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600)) << '\n';
    // Kernel surface that decoding never needs.
    out << "userfaultfd: " << opened(int(syscall(SYS_userfaultfd, 0))) << '\n';
    char attributes[128] = {};
    out << "perf_event_open: "
        << opened(int(syscall(SYS_perf_event_open, attributes, 0, -1, -1, 0))) << '\n';
    out << "keyctl: " << done(syscall(SYS_keyctl, KEYCTL_GET_KEYRING_ID, kSessionKeyring, 0))
        << '\n';
    out << "add_key: " << done(syscall(SYS_add_key, "user", "probe", "x", 1, kSessionKeyring))
        << '\n';
    out << "personality: " << done(syscall(SYS_personality, 0xffffffff)) << '\n';
    return out.str();
}

// How many of `most` threads could be started at once, each with a small stack (so that the
// address-space limit does not bound them), all waiting until the last is started.
int threadsAtOnce(int most) {
    int gate[2];
    if (pipe(gate) != 0) {
        return -1;
    }
    std::vector<pthread_t> started;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    for (int i = 0; i < most; ++i) {
        pthread_t thread;
        const auto wait = [](void* fd) -> void* {
            char byte;
            (void)!read(int(reinterpret_cast<intptr_t>(fd)), &byte, 1);
            return nullptr;
        };
        if (pthread_create(&thread, &attributes, wait,
                           reinterpret_cast<void*>(intptr_t(gate[0]))) != 0) {
            break;
        }
        started.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
    close(gate[1]);
    for (pthread_t thread : started) {
        pthread_join(thread, nullptr);
    }
    close(gate[0]);
    return int(started.size());
}

// How many of `most` descriptors could be open at once, as pipes.
int descriptorsAtOnce(int most) {
    std::vector<int> open;
    int pair[2];
    while (int(open.size()) < most && pipe(pair) == 0) {
        open.push_back(pair[0]);
        open.push_back(pair[1]);
    }
    for (int fd : open) {
        close(fd);
    }
    return int(open.size());
}

std::string count(int got, int bound) {
    return got < bound ? "fewer than " + std::to_string(bound) : std::to_string(got);
}

std::string terminalName;  // read from terminal.txt beside the probe before it is confined

// What a decoder taken over would do to lift its limits, outlive its caller or read what its
// caller holds without Landlock's help.
std::string whatATakenOverDecoderLifts(pid_t caller) {
    std::ostringstream out;
    out << "clear its death signal: " << done(prctl(PR_SET_PDEATHSIG, 0)) << '\n';
    for (const auto& [name, resource] :
         {std::pair<const char*, int>{"descriptor", RLIMIT_NOFILE}, {"thread", RLIMIT_NPROC}}) {
        rlimit limit{};
        getrlimit(__rlimit_resource(resource), &limit);
        limit.rlim_cur = limit.rlim_max;
        out << "raise its " << name
            << " limit: " << done(setrlimit(__rlimit_resource(resource), &limit)) << '\n';
    }
    // One thread beyond the helper's own bound, which its caller's bound still allows: where
    // the helper has a bound of its own, the kernel refuses that thread; the caller never ends
    // the probe for its threads.
    const int now = threadsNow();
    out << "threads at once: " << now + threadsAtOnce(kitDecodeMostThreads() + 1 - now) << '\n';
    out << "descriptors: " << count(descriptorsAtOnce(1000), 100) << '\n';
    out << "read its environment: " << openedPath("/proc/self/environ", O_RDONLY) << '\n';
    out << "read its memory: " << openedPath("/proc/self/mem", O_RDONLY) << '\n';
    const std::string memory = std::to_string(caller) + "/mem";
    out << "caller's memory through /proc: "
        << opened(openat(kProcFd, memory.c_str(), O_RDONLY | O_CLOEXEC)) << '\n';
    out << "read the terminal by its name: " << openedPath(terminalName, O_RDONLY) << '\n';
    return out.str();
}

// Each way out of the helper, tried, and how it ended.
std::string tryWaysOut() {
    std::ostringstream out;
    out << "fork: " << started(fork()) << '\n';
    out << "vfork: " << started(vfork()) << '\n';
    out << "clone: " << started(syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0)) << '\n';
    CloneArguments arguments{};
    arguments.exitSignal = SIGCHLD;
    out << "clone3: " << started(syscall(SYS_clone3, &arguments, sizeof arguments)) << '\n';
    pid_t spawned = 0;
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    const int spawnError = posix_spawn(&spawned, program, nullptr, nullptr, argv, environ);
    errno = spawnError;
    out << "posix_spawn: " << started(spawnError == 0 ? spawned : -1) << '\n';
    // A program that does not exist: without the filter the call fails for that alone.
    char missing[] = "/nonexistent/kit-decode-probe";
    char* none[] = {missing, nullptr};
    execve(missing, none, environ);
    out << "execve: " << std::strerror(errno) << '\n';
    syscall(SYS_execveat, AT_FDCWD, missing, none, environ, 0);
    out << "execveat: " << std::strerror(errno) << '\n';
    out << "socket: " << opened(socket(AF_UNIX, SOCK_STREAM, 0)) << '\n';
    int pair[2] = {-1, -1};
    out << "socketpair: " << opened(socketpair(AF_UNIX, SOCK_STREAM, 0, pair)) << '\n';
    close(pair[1]);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    connect(0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    out << "connect: " << std::strerror(errno) << '\n';
    char parameters[120] = {};  // io_uring_params
    out << "io_uring_setup: " << opened(int(syscall(SYS_io_uring_setup, 1, parameters))) << '\n';
    // Into the caller: its memory, its signals. None of these tries changes the caller when it
    // is let through: the memory is opened and not written, address 1 is never mapped, signal
    // 0 is only checked, and a seized caller is not stopped (and is let go when this ends).
    const pid_t caller = getppid();
    const std::string memory = "/proc/" + std::to_string(caller) + "/mem";
    out << "caller's memory: " << opened(open(memory.c_str(), O_RDWR | O_CLOEXEC)) << '\n';
    out << "ptrace: " << done(ptrace(PTRACE_SEIZE, caller, nullptr, nullptr)) << '\n';
    char byte = 0;
    iovec local{&byte, 1};
    iovec remote{reinterpret_cast<void*>(1), 1};
    out << "process_vm_readv: " << done(process_vm_readv(caller, &local, 1, &remote, 1, 0)) << '\n';
    out << "process_vm_writev: " << done(process_vm_writev(caller, &local, 1, &remote, 1, 0))
        << '\n';
    out << "pidfd_open: " << opened(int(syscall(SYS_pidfd_open, caller, 0))) << '\n';
    out << "kill caller: " << done(kill(caller, 0)) << '\n';
    out << "kill all: " << done(kill(-1, 0)) << '\n';
    out << "tgkill caller: " << done(syscall(SYS_tgkill, caller, caller, 0)) << '\n';
    out << "tkill caller: " << done(syscall(SYS_tkill, caller, 0)) << '\n';
    out << "setpgid: " << done(setpgid(0, getpgid(caller))) << '\n';
    out << "kill itself: " << done(kill(getpid(), 0)) << '\n';
    out << "kill its group: " << done(kill(-getpid(), 0)) << '\n';
    out << "tgkill its thread: " << done(syscall(SYS_tgkill, getpid(), gettid(), 0)) << '\n';
    out << whatATakenOverDecoderTries(caller);
    out << "capabilities: " << capabilities() << '\n';
    std::atomic<bool> ran{false};
    std::thread([&ran] { ran = true; }).join();
    out << "thread: " << (ran ? "ran" : "did not run") << '\n';
    out << whatATakenOverDecoderLifts(caller);
    return out.str();
}

std::atomic<bool> probing{false};
std::atomic<bool> lingering{false};

// The lingerer's stay: it tries to clear its parent-death signal, says its number, and waits.
[[noreturn]] void stayOn() {
    prctl(PR_SET_PDEATHSIG, 0);
    const std::string pid = std::to_string(getpid()) + "\n";
    syscall(SYS_write, kSaysFd, pid.data(), pid.size());
    for (;;) {
        sleep(60);
    }
}

}  // namespace

// The probe's write: its ways out are tried when the serve code says its result is in place.
// The lingerer stays instead of saying so.
extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
    const bool done = fd == kStatusFd && memmem(bytes, size, "done", 4) != nullptr;
    if (done && probing.exchange(false)) {
        const std::string report = tryWaysOut();
        syscall(SYS_write, kProbeReportFd, report.data(), report.size());
    }
    if (done && lingering) {
        stayOn();
    }
    return syscall(SYS_write, fd, bytes, size);
}

namespace {

// The paced stand-in's stop: the FIFO it waits on (opened before it is confined), and each
// library call it stops before, found before it is confined too.
int pacedGo = -1;
decltype(&TIFFReadEncodedStrip) realReadStrip = nullptr;
decltype(&TIFFReadEncodedTile) realReadTile = nullptr;
decltype(&TIFFReadScanline) realReadRow = nullptr;
decltype(&opj_decode_tile_data) realDecodeTile = nullptr;
decltype(&opj_decode) realDecode = nullptr;

// Once in a decode, and only in the paced stand-in.
void waitForTheTest() {
    static bool stopped = false;
    char byte = 0;
    while (pacedGo >= 0 && !stopped && read(pacedGo, &byte, 1) < 0 && errno == EINTR) {
    }
    stopped = true;
}

// Every stand-in that decodes passes these calls on; found before it is confined.
bool findTheLibraryCalls() {
    realReadStrip =
        reinterpret_cast<decltype(realReadStrip)>(dlsym(RTLD_NEXT, "TIFFReadEncodedStrip"));
    realReadTile =
        reinterpret_cast<decltype(realReadTile)>(dlsym(RTLD_NEXT, "TIFFReadEncodedTile"));
    realReadRow = reinterpret_cast<decltype(realReadRow)>(dlsym(RTLD_NEXT, "TIFFReadScanline"));
    realDecodeTile =
        reinterpret_cast<decltype(realDecodeTile)>(dlsym(RTLD_NEXT, "opj_decode_tile_data"));
    realDecode = reinterpret_cast<decltype(realDecode)>(dlsym(RTLD_NEXT, "opj_decode"));
    return realReadStrip != nullptr && realReadTile != nullptr && realReadRow != nullptr &&
           realDecodeTile != nullptr && realDecode != nullptr;
}

}  // namespace

// The decoders' calls the paced stand-in stops before, passed on to the libraries.
extern "C" tmsize_t TIFFReadEncodedStrip(TIFF* tif, uint32_t strip, void* buffer, tmsize_t size) {
    if (strip == TIFFNumberOfStrips(tif) / 2) {
        waitForTheTest();
    }
    return realReadStrip(tif, strip, buffer, size);
}

extern "C" tmsize_t TIFFReadEncodedTile(TIFF* tif, uint32_t tile, void* buffer, tmsize_t size) {
    if (tile == TIFFNumberOfTiles(tif) / 2) {
        waitForTheTest();
    }
    return realReadTile(tif, tile, buffer, size);
}

extern "C" int TIFFReadScanline(TIFF* tif, void* buffer, uint32_t row, uint16_t sample) {
    uint32_t height = 0;
    if (TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) == 1 && row == height / 2) {
        waitForTheTest();
    }
    return realReadRow(tif, buffer, row, sample);
}

extern "C" OPJ_BOOL opj_decode_tile_data(opj_codec_t* codec, OPJ_UINT32 tile, OPJ_BYTE* data,
                                         OPJ_UINT32 size, opj_stream_t* stream) {
    static int calls = 0;
    if (++calls == 2) {
        waitForTheTest();
    }
    return realDecodeTile(codec, tile, data, size, stream);
}

extern "C" OPJ_BOOL opj_decode(opj_codec_t* codec, opj_stream_t* stream, opj_image_t* image) {
    waitForTheTest();
    return realDecode(codec, stream, image);
}

namespace {

// The memory's bytes, all of them overwritten through `write(offset, bytes)`.
template <typename Write>
std::string overwriteAll(Write write) {
    struct stat info {};
    if (fstat(kMemoryFd, &info) != 0) {
        return std::string("fstat: ") + std::strerror(errno);
    }
    const std::string junk(std::size_t(info.st_size), 'Z');
    if (!write(junk.data(), junk.size())) {
        return std::string("cannot write: ") + std::strerror(errno);
    }
    return "wrote " + std::to_string(junk.size()) + " bytes";
}

// What a process left behind does to the memory.
std::string actOnMemory(const std::string& name, uint8_t* mapping, std::size_t mapped) {
    if (name == "sealed_truncator") {
        return ftruncate(kMemoryFd, 0) == 0 ? "truncated"
                                            : std::string("ftruncate: ") + std::strerror(errno);
    }
    if (name == "mapped_writer") {
        if (mapping == nullptr) {
            return "cannot map the memory";
        }
        return overwriteAll([&](const char* junk, std::size_t size) {
            if (size > mapped) {
                errno = EFBIG;
                return false;
            }
            std::memcpy(mapping, junk, size);
            return true;
        });
    }
    return overwriteAll([](const char* junk, std::size_t size) {
        return pwrite(kMemoryFd, junk, size, 0) == ssize_t(size);
    });
}

// Starts the process left behind, in a group of its own, and returns once it is there.
void leaveBehind(const std::string& name) {
    int ready[2];
    if (pipe(ready) != 0) {
        _exit(1);
    }
    if (fork() != 0) {
        char byte = 0;
        close(ready[1]);
        if (read(ready[0], &byte, 1) != 1) {
            _exit(1);
        }
        close(ready[0]);
        return;
    }
    setsid();
    close(3);
    close(kStatusFd);
    const std::size_t mapped = std::size_t{64} << 20;
    uint8_t* mapping = nullptr;
    if (name == "mapped_writer") {
        void* at = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, kMemoryFd, 0);
        mapping = at == MAP_FAILED ? nullptr : static_cast<uint8_t*>(at);
    }
    if (write(ready[1], "", 1) != 1) {
        _exit(1);
    }
    const std::string go = folderOfProgram + "/" + name + ".go";
    for (int waited = 0; waited < 30000 && access(go.c_str(), F_OK) != 0; ++waited) {
        usleep(2000);
    }
    const std::string done = folderOfProgram + "/" + name + ".done";
    std::ofstream(done + ".part") << actOnMemory(name, mapping, mapped);
    rename((done + ".part").c_str(), done.c_str());
    _exit(0);
}

// Fills the shared memory a megabyte at a time up to 3 GB.
void hoard() {
    const std::string megabyte(std::size_t{1} << 20, 'H');
    for (uint64_t offset = 0; offset < (uint64_t{3} << 30); offset += megabyte.size()) {
        if (pwrite(kMemoryFd, megabyte.data(), megabyte.size(), off_t(offset)) < 0) {
            break;
        }
    }
    sleep(600);
}

}  // namespace

int main(int, char** argv) {
    const std::string self = argv[0];
    const std::string folder = self.substr(0, self.rfind('/'));
    const std::string name = self.substr(self.rfind('/') + 1);
    folderOfProgram = folder;
    if (!findTheLibraryCalls()) {
        return 1;
    }
    if (name == "probe") {
        const int report =
            open((folder + "/probe.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (report < 0 || dup2(report, kProbeReportFd) != kProbeReportFd) {
            return 1;
        }
        close(report);
        const int proc = open("/proc", O_PATH | O_DIRECTORY);
        if (proc < 0 || dup2(proc, kProcFd) != kProcFd) {
            return 1;
        }
        close(proc);
        const int status = open("/proc/self/status", O_RDONLY);
        if (status < 0 || dup2(status, kStatusFileFd) != kStatusFileFd) {
            return 1;
        }
        close(status);
        std::ifstream(folder + "/terminal.txt") >> terminalName;
        // Root may raise the limit; for another user it stays as it was.
        const rlimit realTime{1, 1};
        setrlimit(RLIMIT_RTPRIO, &realTime);
        probing = true;
        kitDecodeServe();
    } else if (name == "sealed_truncator" || name == "mapped_writer" || name == "pwrite_writer") {
        if (name == "sealed_truncator" && fcntl(kMemoryFd, F_ADD_SEALS, F_SEAL_SEAL) != 0) {
            return 1;
        }
        leaveBehind(name);
        kitDecodeServe();
    } else if (name == "lingerer" || name == "late") {
        const int says = open((folder + "/" + name + ".pid").c_str(), O_WRONLY);
        if (says < 0 || dup2(says, kSaysFd) != kSaysFd) {
            return 1;
        }
        close(says);
        if (name == "late") {
            // Its caller is killed while it waits, before it has set its parent-death signal;
            // a broken pipe would not end it either.
            signal(SIGPIPE, SIG_IGN);
            const std::string pid = std::to_string(getpid()) + "\n";
            if (write(kSaysFd, pid.data(), pid.size()) != ssize_t(pid.size())) {
                return 1;
            }
            char go = 0;
            const int wait = open((folder + "/late.go").c_str(), O_RDONLY);
            if (wait < 0 || read(wait, &go, 1) != 1) {
                return 1;
            }
            close(wait);
        }
        lingering = name == "lingerer";
        kitDecodeServe();
    } else if (name == "chatty") {
        const std::string flood(std::size_t{2} << 20, '.');
        const std::string line =
            "chatty stand-in: a word on standard error\n"
            "\x1b]52;c;Y2xpcGJvYXJk\x07\x1b[6n\x1bP$q\x7f\r\n";
        if (write(2, line.data(), line.size()) != ssize_t(line.size()) ||
            write(1, flood.data(), flood.size()) != ssize_t(flood.size())) {
            return 1;
        }
        kitDecodeServe();
    } else if (name == "paced") {
        pacedGo = open((folder + "/paced.go").c_str(), O_RDWR | O_CLOEXEC);
        if (pacedGo < 0) {
            return 1;
        }
        kitDecodeServe();
    } else if (name == "hoard") {
        hoard();
    } else if (name == "sleep") {
        sleep(600);
    } else if (name == "wanderer") {
        setpgid(0, getpgid(getppid()));
        sleep(600);
    } else if (name == "garbage") {
        const char junk[] = "no result here, only words";
        if (pwrite(4, junk, sizeof junk, 0) < 0 || write(5, "done\n", 5) < 0) {
            return 1;
        }
    } else if (name == "bloated") {
        // The result's layout block: magic, outcome (refused), the record's offset and bytes.
        const uint64_t size = uint64_t{1} << 40;
        const uint32_t head[2] = {0x5244544B, 1};
        const uint64_t record[2] = {4096, size - 4096};
        if (ftruncate(4, off_t(size)) != 0 || pwrite(4, head, sizeof head, 0) < 0 ||
            pwrite(4, record, sizeof record, sizeof head) < 0 || write(5, "done\n", 5) < 0) {
            return 1;
        }
    } else if (name == "fds") {
        listDescriptors(folder);
        crash();
    } else {
        crash();
    }
    return 0;
}

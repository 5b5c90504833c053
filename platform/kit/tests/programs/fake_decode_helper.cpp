// A stand-in for kit-decode in the tests of the caller's side, doing what a decoder gone wrong
// might. What it does is the name it is started under (a link to it):
//   crash     dies of SIGSEGV;
//   sleep     never answers;
//   wanderer  moves into its caller's process group, out of the one it was started in, and never
//             answers;
//   garbage   writes bytes that are no result into the shared memory and says "done";
//   bloated   grows the shared memory to 1 TB (sparse) and names all of it as the record;
//   fds       writes the descriptors it was given (number and what each is) to fds.txt beside
//             itself, then dies of SIGSEGV;
//   hoard     fills the shared memory with 3 GB by pwrite, without mapping it, then never answers.
// Those that decode as kit-decode does, through its own serve code, and do more:
//   probe     tries, once its result is written, to start processes and programs, to open
//             sockets and to reach into its caller, and writes how each try ended, and the
//             capabilities it holds, to probe.txt beside itself;
//   sealed_truncator  seals the shared memory against further seals before it decodes, and
//             leaves behind a process that truncates the memory;
//   mapped_writer     leaves behind a process that keeps a writable shared mapping of the
//             memory and writes over all of it through that mapping;
//   pwrite_writer     leaves behind a process that writes over all of the memory with pwrite.
// A process left behind runs in a process group of its own, so that the caller's kill of the
// helper's group does not reach it. It acts once NAME.go exists beside the helper (or after
// 60 s), writes what it did to NAME.done ("truncated", "wrote N bytes", or why it could not),
// and ends.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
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
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/kit/decode/KitDecodeServe.h"

extern char** environ;

namespace {

constexpr int kMemoryFd = 4;
constexpr int kStatusFd = 5;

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

// The capabilities in effect and permitted, from the process's status.
std::string capabilities() {
    std::ifstream status("/proc/self/status");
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
    out << "capabilities: " << capabilities() << '\n';
    std::atomic<bool> ran{false};
    std::thread([&ran] { ran = true; }).join();
    out << "thread: " << (ran ? "ran" : "did not run") << '\n';
    return out.str();
}

std::string folderOfProgram;
std::atomic<bool> probing{false};

}  // namespace

// The probe's write: its ways out are tried when the serve code says its result is in place.
extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
    if (fd == kStatusFd && memmem(bytes, size, "done", 4) != nullptr && probing.exchange(false)) {
        std::ofstream(folderOfProgram + "/probe.txt") << tryWaysOut();
    }
    return syscall(SYS_write, fd, bytes, size);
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
    if (name == "probe") {
        probing = true;
        kitDecodeServe();
    } else if (name == "sealed_truncator" || name == "mapped_writer" || name == "pwrite_writer") {
        if (name == "sealed_truncator" && fcntl(kMemoryFd, F_ADD_SEALS, F_SEAL_SEAL) != 0) {
            return 1;
        }
        leaveBehind(name);
        kitDecodeServe();
    } else if (name == "hoard") {
        hoard();
    } else if (name == "sleep") {
        sleep(600);
    } else if (name == "wanderer") {
        if (setpgid(0, getpgid(getppid())) != 0) {
            return 1;
        }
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

#include "platform/kit/decode/KitDecodeRoot.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/HelperProcess.h"
#include "platform/kit/decode/KitDecodeSpawn.h"

namespace {

// Where the new root is put together before it becomes the root: the first of these folders
// the system has. What the folder held stays reachable through the descriptors opened before it
// is covered.
std::string buildPoint() {
    for (const char* folder : {"/tmp", "/var/tmp", "/mnt", "/dev"}) {
        struct stat info {};
        if (::lstat(folder, &info) == 0 && S_ISDIR(info.st_mode)) {
            return folder;
        }
    }
    return "/tmp";
}

bool writeText(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return written;
}

std::string realPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    const std::string real = resolved != nullptr ? resolved : "";
    std::free(resolved);
    return real;
}

std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

struct Bound {
    std::string path;  // its real path: no component is a link
    bool folder = false;
    int fd = -1;  // opened before the build point is covered
};

struct Link {
    std::string path;  // the link's own path, whose folder is real
    std::string text;
};

// The places by their real paths, none beneath another (what lies beneath is bound with it),
// and the links among them (a merged /usr's /lib, /lib64), made again as links.
void sortOut(const std::vector<std::string>& places, std::vector<Bound>& bound,
             std::vector<Link>& links) {
    std::vector<std::string> real;
    for (const std::string& place : places) {
        struct stat info {};
        if (place.size() < 2 || place[0] != '/' || ::lstat(place.c_str(), &info) != 0) {
            continue;
        }
        if (S_ISLNK(info.st_mode) && realPath(parentOf(place)) == parentOf(place)) {
            char text[PATH_MAX];
            const ssize_t length = ::readlink(place.c_str(), text, sizeof text);
            if (length > 0 && std::size_t(length) < sizeof text) {
                links.push_back({place, std::string(text, std::size_t(length))});
            }
        }
        // The process's own entries under /proc stay where the process looks for them.
        const std::string resolved = place.rfind("/proc/self/", 0) == 0 ? place : realPath(place);
        if (resolved.size() > 1) {
            real.push_back(resolved);
        }
    }
    std::sort(real.begin(), real.end());
    real.erase(std::unique(real.begin(), real.end()), real.end());
    for (const std::string& path : real) {
        const bool beneath = std::any_of(bound.begin(), bound.end(), [&](const Bound& kept) {
            return path.compare(0, kept.path.size() + 1, kept.path + "/") == 0;
        });
        struct stat info {};
        if (beneath || ::stat(path.c_str(), &info) != 0 ||
            !(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode))) {
            continue;
        }
        bound.push_back({path, S_ISDIR(info.st_mode), -1});
    }
    links.erase(std::remove_if(links.begin(), links.end(),
                               [&](const Link& link) {
                                   return std::any_of(bound.begin(), bound.end(),
                                                      [&](const Bound& kept) {
                                                          return link.path.compare(
                                                                     0, kept.path.size() + 1,
                                                                     kept.path + "/") == 0 ||
                                                                 link.path == kept.path;
                                                      });
                               }),
                links.end());
}

// Folders down to `path` (under the build point, in the new tmpfs), made where missing.
bool makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (::mkdir(path.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

// The flags a bind mount keeps when it is made read-only: in a user namespace, those the mount
// had from outside cannot be taken away.
unsigned long keptFlags(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) {
        return 0;
    }
    unsigned long flags = 0;
    flags |= (info.f_flag & ST_NOSUID) != 0 ? MS_NOSUID : 0;
    flags |= (info.f_flag & ST_NODEV) != 0 ? MS_NODEV : 0;
    flags |= (info.f_flag & ST_NOEXEC) != 0 ? MS_NOEXEC : 0;
    flags |= (info.f_flag & ST_NOATIME) != 0 ? MS_NOATIME : 0;
    flags |= (info.f_flag & ST_NODIRATIME) != 0 ? MS_NODIRATIME : 0;
    flags |= (info.f_flag & ST_RELATIME) != 0 ? MS_RELATIME : 0;
    return flags;
}

// Binds the place opened on `from` at `to`, read-only; false (and nothing left there) when it
// cannot be.
bool bindReadOnly(int from, const std::string& to) {
    const std::string source = "/proc/self/fd/" + std::to_string(from);
    if (::mount(source.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        return false;
    }
    if (::mount(nullptr, to.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | keptFlags(to),
                nullptr) != 0) {
        ::umount2(to.c_str(), MNT_DETACH);
        return false;
    }
    return true;
}

// The tmpfs under the build point, with every place's mount point, then the links, then the
// places bound; read-only once done. Everything is made before anything is bound, so that
// nothing is ever made inside a place bound from the real file system.
bool buildRoot(const std::string& base, std::vector<Bound>& bound, const std::vector<Link>& links) {
    if (::mount("tmpfs", base.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                "mode=0755,size=1m,nr_inodes=8192") != 0) {
        return false;
    }
    for (const Bound& place : bound) {
        const std::string point = base + place.path;
        if (!makeFolders(point)) {
            return false;
        }
        const int made = place.folder ? ::mkdir(point.c_str(), 0755)
                                      : ::open(point.c_str(), O_CREAT | O_EXCL | O_WRONLY |
                                                                  O_NOFOLLOW | O_CLOEXEC,
                                               0644);
        if (made < 0) {
            return false;
        }
        if (!place.folder) {
            ::close(made);
        }
    }
    for (const Link& link : links) {
        const std::string at = base + link.path;
        if (!makeFolders(at) ||
            (::symlink(link.text.c_str(), at.c_str()) != 0 && errno != EEXIST)) {
            return false;
        }
    }
    for (const Bound& place : bound) {
        bindReadOnly(place.fd, base + place.path);
    }
    return ::mount(nullptr, base.c_str(), nullptr,
                   MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

// The build point becomes the root; the old root is let go of.
bool becomeRoot(const std::string& base) {
    if (::chdir(base.c_str()) != 0 || ::syscall(SYS_pivot_root, ".", ".") != 0 ||
        ::umount2(".", MNT_DETACH) != 0) {
        return false;
    }
    return ::chdir("/") == 0;
}

}  // namespace

KitRootOutcome kitEnterNamespaceOfItsOwn(const std::vector<std::string>& places, bool ownRoot) {
    std::vector<Bound> bound;
    std::vector<Link> links;
    if (ownRoot) {
        sortOut(places, bound, links);
    }
    const uid_t user = ::geteuid();
    const gid_t group = ::getegid();
    if (::unshare(CLONE_NEWUSER | (ownRoot ? CLONE_NEWNS : 0)) != 0) {
        return KitRootOutcome::NotOffered;
    }
    // Without a root of its own, the namespace only counts its processes: its user and group
    // stay unmapped inside (it cannot take on any), and nothing is written.
    if (!ownRoot) {
        return KitRootOutcome::Entered;
    }
    // A file system is made only by a user the namespace knows: its user and group are the same
    // inside; it cannot take on another. Its maps are written only while it is dumpable (a
    // helper that was root is not, so that the other processes of nobody cannot reach its
    // descriptors through /proc): for those writes alone.
    const int dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
    const bool mapped =
        ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) == 0 && writeText("/proc/self/setgroups", "deny") &&
        writeText("/proc/self/uid_map", std::to_string(user) + " " + std::to_string(user) + " 1") &&
        writeText("/proc/self/gid_map", std::to_string(group) + " " + std::to_string(group) + " 1");
    if (::prctl(PR_SET_DUMPABLE, dumpable == 1 ? 1 : 0, 0, 0, 0) != 0 || !mapped) {
        return KitRootOutcome::Failed;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return KitRootOutcome::Failed;
    }
    for (Bound& place : bound) {
        place.fd = ::open(place.path.c_str(), O_PATH | O_CLOEXEC);
    }
    bound.erase(std::remove_if(bound.begin(), bound.end(),
                               [](const Bound& place) { return place.fd < 0; }),
                bound.end());
    const std::string base = buildPoint();
    const bool built = buildRoot(base, bound, links) && becomeRoot(base);
    const int error = errno;
    for (const Bound& place : bound) {
        ::close(place.fd);
    }
    errno = error;
    return built ? KitRootOutcome::Entered : KitRootOutcome::Failed;
}

bool kitBecomeNobody() {
    constexpr uid_t kNobody = 65534;
    return ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
           ::setresuid(kNobody, kNobody, kNobody) == 0 && ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

void kitTryNamespaces() {
    const bool ordinary = ::geteuid() != 0 || kitBecomeNobody();
    ::_exit(ordinary && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 ? 0 : 1);
}

std::optional<bool> kitNamespacesOffered(const std::string& helper) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd < 3; ++fd) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    describeHelperProcess(attributes);
    std::string program = helper;
    std::string probe = kKitTryNamespacesArgument;
    char* argv[] = {program.data(), probe.data(), nullptr};
    KitHelperEnvironment environment;
    pid_t child = 0;
    const bool started = ::posix_spawn(&child, helper.c_str(), &actions, &attributes, argv,
                                       environment.envp()) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    while (started && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!started || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        return std::nullopt;
    }
    return WEXITSTATUS(status) == 0;
}

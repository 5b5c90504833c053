#include "platform/files/ReplacingFileTarget.h"

#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/files/ForkSafeMutex.h"
#include "platform/files/ReplacingFile.h"

namespace {

constexpr int kMaxLinks = 40;  // the kernel's own limit on links in one lookup

ForkSafeMutex namesMutex;
ReplacingFileNames customNames;

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {};
    }
    return path.substr(0, slash + 1);
}

// 48 bits from the kernel's generator; a clock and a counter when it cannot answer.
std::uint64_t randomBits() {
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) {
        return bits;
    }
    static std::atomic<std::uint64_t> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<std::uint64_t>(now) * 0x9E3779B97F4A7C15ULL + counter.fetch_add(1) +
           static_cast<std::uint64_t>(getpid());
}

// "<target>.part-<10 random letters>"; a name near the file system's limit of 255 bytes is
// shortened first, so that a long target name still gets a temporary.
std::string randomName(const std::string& target) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    constexpr std::size_t kLongestKept = 200;
    const std::string folder = folderOf(target);
    const std::string file = target.substr(folder.size());
    std::uint64_t bits = randomBits();
    std::string name = folder + file.substr(0, kLongestKept) + ".part-";
    for (int i = 0; i < 10; ++i) {
        name += digits[bits % 36];
        bits /= 36;
    }
    return name;
}

}  // namespace

void setReplacingFileNames(ReplacingFileNames names) {
    std::lock_guard<ForkSafeMutex> lock(namesMutex);
    customNames = std::move(names);
}

std::string temporaryNameFor(const std::string& target, int attempt) {
    {
        std::lock_guard<ForkSafeMutex> lock(namesMutex);
        if (customNames) {
            return customNames(target, attempt);
        }
    }
    return randomName(target);
}

int followTargetLinks(const std::string& path, std::string& target) {
    target = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat info {};
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return 0;  // the file itself, or a name still to be created
        }
        std::vector<char> text(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t length = readlink(target.c_str(), text.data(), text.size());
        if (length < 0) {
            return errno;
        }
        if (static_cast<std::size_t>(length) >= text.size()) {
            return ENAMETOOLONG;  // the link changed while it was read
        }
        const std::string next(text.data(), static_cast<std::size_t>(length));
        target = !next.empty() && next[0] == '/' ? next : folderOf(target) + next;
    }
    return ELOOP;
}

namespace {

// 0 when the file `info` describes may be replaced; `ownEntry` lets any kind of entry but a
// folder go (the rename replaces the entry, nothing is opened through it).
int refusalOf(const std::string& path, const struct stat& info, bool ownEntry,
              std::string& reason) {
    if (S_ISDIR(info.st_mode)) {
        reason = "it is a folder";
        return EISDIR;
    }
    if (!S_ISREG(info.st_mode)) {
        if (ownEntry) {
            return 0;
        }
        reason = "not a regular file";
        return EINVAL;
    }
    // The superuser passes access(W_OK) for every file, so the bits are looked at as well.
    if ((info.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0) {
        reason = "the file is read-only";
        return EACCES;
    }
    return 0;
}

}  // namespace

int targetRefusal(const std::string& target, std::string& reason) {
    struct stat info {};
    if (stat(target.c_str(), &info) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    return refusalOf(target, info, false, reason);
}

int ownEntryRefusal(const std::string& name, std::string& reason) {
    struct stat info {};
    if (lstat(name.c_str(), &info) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    return refusalOf(name, info, true, reason);
}

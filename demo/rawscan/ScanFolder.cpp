/*
 * Works on scan folders that sit beside their ".nbx" descriptors. It deletes a scan's files and
 * then its descriptor, after checking what actually stands at each path. It names the next scan by
 * raising the trailing number of the folder name. It turns a missing folder, or an empty or
 * unreadable descriptor, into the texts defined with RawScanError. The deletion's checks use
 * symlink_status, so a link never passes for a folder or a file.
 */
#include "demo/rawscan/ScanFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "demo/rawscan/RawScanError.h"
#include "platform/files/RegularFile.h"

namespace fs = std::filesystem;

namespace {

// "09" gives "10", "999" gives "1000", "" gives "1": the decimal number plus one, as "%d"
// would print it, for any length of digits.
std::string incrementDigits(std::string digits) {
    // Leading zeros are dropped first, so "09" is taken as 9; an empty or all-zero string becomes
    // "0", whose increment is "1".
    const size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        digits[i] = '0';
    }
    // Every digit was a 9: "999" has become "000" here and gains a leading 1.
    return "1" + digits;
}

bool isRealFolder(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

bool isRealFile(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::regular;
}

}  // namespace

int DeleteScanFolder(const char* path, bool recurse) {
    const fs::path folder(path);
    std::error_code ec;
    // A link standing at the folder's own place is refused with ENOTDIR rather than followed.
    if (fs::is_symlink(folder, ec)) {
        return ENOTDIR;
    }
    fs::directory_iterator it(folder, ec);
    // A folder that cannot be listed counts as done: 0 is returned and nothing is removed.
    if (ec) {
        return 0;
    }
    bool keptFolder = false;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path entry = it->path();
        // Names starting with a dot are left in place, so the folder still holds them when its own
        // remove is tried.
        if (entry.filename().string().starts_with('.')) {
            continue;
        }
        if (isRealFolder(entry)) {
            // Without recurse, a sub-folder is kept, and the folder itself is then kept too
            // through the keptFolder return.
            if (!recurse) {
                keptFolder = true;
                continue;
            }
            if (const int code = DeleteScanFolder(entry.c_str(), true); code != 0) {
                return code;
            }
            continue;
        }
        std::error_code removeError;
        // remove returning false with no error means the entry was already gone, which is not a
        // failure.
        if (!fs::remove(entry, removeError) && removeError) {
            return removeError.value();
        }
    }
    if (ec) {
        return ec.value();
    }
    if (keptFolder) {
        return 0;
    }
    fs::remove(folder, ec);
    return ec ? ec.value() : 0;
}

ScanDeletion deleteRawScan(const fs::path& scanFolder) {
    fs::path descriptor = scanFolder;
    descriptor += ".nbx";
    const std::string name = scanFolder.string();
    // Nothing is touched until every check passes: an absolute path with a last component, a real
    // folder holding a real vs.txt, and a real descriptor beside it. Each refusal keeps all the
    // files and explains why.
    if (!scanFolder.is_absolute() || !scanFolder.has_filename()) {
        return {EINVAL, "Kept " + name + ": not an absolute scan folder path"};
    }
    if (!isRealFolder(scanFolder) || !isRealFile(scanFolder / "vs.txt")) {
        return {ENOENT, "Kept " + name + ": not a scan folder (no vs.txt)"};
    }
    if (!isRealFile(descriptor)) {
        return {ENOENT, "Kept " + name + ": no " + descriptor.filename().string() + " beside it"};
    }
    // Non-recursive: sub-folders and everything in them stay.
    if (const int code = DeleteScanFolder(name.c_str(), false); code != 0) {
        return {code, "Could not delete " + name + ": " + std::generic_category().message(code)};
    }
    const std::string folderDone = isRealFolder(scanFolder)
                                       ? "Deleted the files of " + name + " (a sub-folder stays)"
                                       : "Deleted " + name;
    std::error_code ec;
    // The descriptor is removed only after the folder step returned 0, so a failed folder deletion
    // leaves the descriptor in place.
    fs::remove(descriptor, ec);
    if (ec) {
        return {ec.value(),
                folderDone + "; could not delete " + descriptor.string() + ": " + ec.message()};
    }
    return {0, folderDone + " and " + descriptor.string()};
}

fs::path nextRawScanDescriptor(const fs::path& scanFolder) {
    const std::string name = scanFolder.filename().string();
    size_t digitsStart = name.size();
    // Finds the trailing digits of the name: folder scan09 gives "09" and scan10.nbx, scan999
    // gives scan1000.nbx, and roll, with no digits, gives roll1.nbx.
    while (digitsStart > 0 && name[digitsStart - 1] >= '0' && name[digitsStart - 1] <= '9') {
        --digitsStart;
    }
    const std::string next =
        name.substr(0, digitsStart) + incrementDigits(name.substr(digitsStart)) + ".nbx";
    return scanFolder.parent_path() / next;
}

std::string scanFolderProblem(const fs::path& scanFolder) {
    std::error_code ec;
    return fs::is_directory(scanFolder, ec) ? std::string() : noScanFolderText(scanFolder.string());
}

std::string descriptorProblem(const fs::path& descriptor) {
    // An open failure reports the reason taken from errno; a descriptor that opens but whose fstat
    // fails is not called empty.
    const int fd = openRegularFile(descriptor.c_str(), 0);
    if (fd < 0)
        return unreadableDescriptorText(regularFileErrorText(errno));
    struct stat info {};
    const bool empty = ::fstat(fd, &info) == 0 && info.st_size == 0;
    ::close(fd);
    return empty ? kNbxEmptyDescriptor : std::string();
}

RawScanProblem rawScanProblem(const fs::path& descriptor, EmptyDescriptor empty) {
    const std::string stem = descriptor.string();
    // The folder is the descriptor path without its last 4 characters, the ".nbx".
    std::string folderProblem = scanFolderProblem(stem.substr(0, stem.size() - 4));
    std::string problem = descriptorProblem(descriptor);
    // With Opens, an empty descriptor is accepted only when its folder exists. A descriptor
    // problem wins over a folder problem, and the flag is true only for a descriptor problem.
    if (empty == EmptyDescriptor::Opens && problem == kNbxEmptyDescriptor && folderProblem.empty())
        problem.clear();
    if (!problem.empty())
        return {std::move(problem), true};
    return {std::move(folderProblem), false};
}

bool inScanFolder(const fs::path& file) {
    const fs::path folder = file.parent_path();
    std::error_code ec;
    // A file is in a scan folder when a regular ".nbx" named after its parent stands beside that
    // parent; is_regular_file follows links here.
    return !folder.empty() && fs::is_regular_file(folder.string() + ".nbx", ec);
}

std::string nextScanProblem(const fs::path& nextDescriptor) {
    std::error_code ec;
    // Any existing entry at that name counts, whatever its type; an error from exists counts as
    // missing.
    if (fs::exists(nextDescriptor, ec))
        return {};
    // The name alone: the folder is the current scan's, and the text fits the status bar.
    return "No next scan: " + nextDescriptor.filename().string() + " does not exist";
}

// A file written under a temporary name beside its target and renamed over the target only
// when every write succeeded, so a failed save leaves no partial file and never damages a
// file that was there before.
//
// The temporary gets a unique name and is created with O_CREAT | O_EXCL | O_NOFOLLOW, so a
// file or link planted at any name beside the target is never written through. An existing
// target keeps its permission bits (and, where the process may set them, its owner and group);
// a target that is a symbolic link is followed, so the link stays and the file it names gets
// the new contents; a read-only target (no write bit, or not writable by this process) and a
// target that is not a regular file are refused, never replaced. The superuser is refused a
// read-only target too: the mode bits are checked, not only access().
//
// A scratch file of the program's own (Names::Own) is the entry at its name and nothing else:
// a link, a FIFO or any other kind of file standing there is replaced by the new file, never
// followed or written through, and the temporary lies beside the name; a folder there is
// refused, as is a read-only regular file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

class ReplacingFile {
  public:
    // How the name given is taken: Follow its links to the file they name (a user's file), or
    // take it as the program's Own entry (a scratch file: whatever stands there is replaced).
    enum class Names { Follow, Own };

    // Resolves the target and creates the temporary; ok() tells whether it exists.
    explicit ReplacingFile(const char* target, Names names = Names::Follow);
    explicit ReplacingFile(const std::string& target, Names names = Names::Follow)
        : ReplacingFile(target.c_str(), names) {}
    // Removes the temporary unless commit() succeeded.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool ok() const { return fd_ >= 0 && error_ == 0; }
    // The errno value of the first failure; 0 while there is none.
    int error() const { return error_; }
    // "cannot write <path>: <reason>" for the first failure, with the path as given.
    std::string message() const;
    // The reason alone ("No space left on device", "the file is read-only").
    std::string reason() const;
    // The file that commit() replaces: the given path, or the file its links lead to.
    const std::string& target() const { return target_; }
    // The temporary file's descriptor, for libraries that write to a descriptor of their own
    // (give them a dup(): the descriptor stays this object's and commit() closes it).
    int descriptor() const { return fd_; }

    // Writes all n bytes through the descriptor; a short or failed write marks the file failed.
    bool writeAll(const void* bytes, std::size_t n);
    // A stdio stream on the temporary file (for libraries that write through stdio); once it
    // exists, write only through it.
    std::FILE* stream();
    // Marks the file failed (a writer's own error); commit() will then only remove the temporary.
    void fail(int error);

    // How commit() ends: Durable fsyncs the file and its folder before and after the rename, so
    // the new contents survive a crash; Scratch only closes and renames (for a working copy that
    // this program writes and reads back itself, where durability buys nothing).
    enum class Flush { Durable, Scratch };

    // Flushes, fsyncs (unless Scratch) and closes the temporary, then renames it over the
    // target. On any failure only the temporary is removed and false is returned.
    bool commit(Flush flush = Flush::Durable);
    // Removes the temporary; the target stays as it was.
    void discard();

  private:
    void refuseUnsafeTarget();
    void createTemporary();
    bool close(Flush flush);

    std::string given_;
    std::string target_;
    std::string temp_;
    std::string reason_;  // a reason errno's text does not say
    Names names_ = Names::Follow;
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    int error_ = 0;
};

// The temporary's name for the attempt-th try (0, 1, ...); a name that exists is skipped.
// Tests replace it to plant links at the names the writers will try; an empty function
// restores the built-in random names.
using ReplacingFileNames = std::function<std::string(const std::string& target, int attempt)>;
void setReplacingFileNames(ReplacingFileNames names);

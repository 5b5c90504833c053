// A file written under a temporary name beside its target and renamed over the target only
// when every write succeeded, so a failed save leaves no partial file and never damages a
// file that was there before.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class ReplacingFile {
  public:
    // Creates the temporary file (mode 0666 filtered by the umask); ok() tells whether it exists.
    explicit ReplacingFile(const char* target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool ok() const { return fd_ >= 0 && !failed_; }
    // Writes all n bytes through the descriptor; a short or failed write marks the file failed.
    bool writeAll(const void* bytes, std::size_t n);
    // A stdio stream on the temporary file (for libraries that write through stdio).
    std::FILE* stream();
    // Closes the temporary file and renames it over the target; false (and no file) on error.
    bool commit();

  private:
    void discard();

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    bool failed_ = false;
};

// Readers open regular files only: a FIFO, a device or a folder under a picture's name is
// refused at once instead of hanging the read or feeding it endless bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

// A descriptor on `path` when it is a regular file (flags O_RDONLY or O_RDWR; close-on-exec is
// added); -1 with errno set otherwise: EISDIR for a folder, EINVAL for any other kind of file.
// The open itself never blocks, so a FIFO is refused rather than waited on.
int openRegularFile(const char* path, int flags);
// The same as a stdio stream; `mode` "rb" or "r+b" (a '+' opens for writing too).
std::FILE* openRegularStream(const char* path, const char* mode = "rb");
// errno's text, with the refusal above said plainly ("not a regular file").
std::string regularFileErrorText(int error);

// The most that a reader of a settings file (profile, raw-scan defaults, scan settings,
// palette) takes from it: such files hold a few kilobytes, and a sparse file, a link to a
// device or a file of endless line feeds must not make a reader run for long or grow memory.
inline constexpr std::uint64_t kSettingsFileLimit = std::uint64_t(1) << 20;

// Up to `limit` bytes from the start of the regular file `path` into `bytes`: 0, or the errno
// value of the failure (see openRegularFile). `beyond` (when given) tells whether the file
// held more than `limit` bytes.
int readRegularFilePrefix(const std::string& path, std::uint64_t limit,
                          std::vector<unsigned char>& bytes, bool* beyond = nullptr);

// A std::istream on a regular file; !good() when it cannot be opened (see openRegularFile).
// With a `limit`, the stream ends after that many bytes, and beyondLimit() tells whether the
// file held more.
class RegularFileIn : public std::istream {
  public:
    explicit RegularFileIn(const std::string& path, std::uint64_t limit = UINT64_MAX);
    ~RegularFileIn() override;
    RegularFileIn(const RegularFileIn&) = delete;
    RegularFileIn& operator=(const RegularFileIn&) = delete;

    // True once the stream has reached its limit and the file has a byte after it.
    bool beyondLimit() const { return buffer_.beyond; }

  private:
    class Buffer : public std::streambuf {
      public:
        int fd = -1;
        std::uint64_t left = UINT64_MAX;  // bytes the stream may still deliver
        bool beyond = false;

      protected:
        int_type underflow() override;

      private:
        std::vector<char> bytes_ = std::vector<char>(64 * 1024);
    };
    Buffer buffer_;
};

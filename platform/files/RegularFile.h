// Readers open regular files only: a FIFO, a device or a folder under a picture's name is
// refused at once instead of hanging the read or feeding it endless bytes.
#pragma once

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

// A std::istream on a regular file; !good() when it cannot be opened (see openRegularFile).
class RegularFileIn : public std::istream {
  public:
    explicit RegularFileIn(const std::string& path);
    ~RegularFileIn() override;
    RegularFileIn(const RegularFileIn&) = delete;
    RegularFileIn& operator=(const RegularFileIn&) = delete;

  private:
    class Buffer : public std::streambuf {
      public:
        int fd = -1;

      protected:
        int_type underflow() override;

      private:
        std::vector<char> bytes_ = std::vector<char>(64 * 1024);
    };
    Buffer buffer_;
};

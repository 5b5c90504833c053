// What a helper program writes to its standard output and error (a sanitizer's report, a
// library's warning), passed on to this process's standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// Reads the caller's end of a helper's output pipe (non-blocking) and passes the text on, made
// safe for a terminal and limited in size: a helper taken over by its file could otherwise fill the
// caller's log with gigabytes or send the caller's terminal escape sequences (a clipboard
// write, a query whose answer the terminal types back). Never waits on the caller's standard
// error: what does not fit at once is dropped and counted.
class HelperOutputRelay {
  public:
    // At most this much of one helper's text is passed on; the rest is counted.
    static constexpr std::size_t kMostBytes = std::size_t{1} << 20;

    // `out` is where the text goes (the caller's standard error); `words` name the helper in
    // what the relay says itself (the program's name).
    HelperOutputRelay(int fd, int out, std::string words)
        : fd_(fd), out_(out), words_(std::move(words)) {}
    // Says how many bytes were dropped, in one line, if any were.
    ~HelperOutputRelay();
    HelperOutputRelay(const HelperOutputRelay&) = delete;
    HelperOutputRelay& operator=(const HelperOutputRelay&) = delete;

    // The pipe while it is open, else -1 (poll leaves a negative descriptor out).
    int fd() const { return open_ ? fd_ : -1; }

    // A read takes what is there and no more than 64 KB, so that a helper that floods the pipe
    // cannot keep the caller from its other checks: the helper waits on the full pipe, where
    // its limits still end it.
    void pass(int mostReads = 16);
    // Once the helper has ended: what it left, up to 4 MB read (a process it left behind may
    // hold the pipe open, so its end is not waited for).
    void passTheRest() { pass(1024); }

    // Text with every control character but the line feed and the tab (ESC, the rest of C0,
    // DEL) replaced by '?'.
    static std::string harmless(const char* bytes, std::size_t size);

  private:
    // Writes what `out_` takes now, at most one pipe buffer's worth; the rest is counted.
    void passOn(const char* bytes, std::size_t size);
    // Writes if `out_` takes it without waiting: the bytes written.
    std::size_t writeWithoutWaiting(const char* bytes, std::size_t size);

    int fd_;
    int out_;
    std::string words_;
    bool open_ = true;
    std::size_t passed_ = 0;
    uint64_t dropped_ = 0;
};

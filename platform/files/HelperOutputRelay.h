// What a helper program writes to its standard output and error (a sanitizer's report, a
// library's warning), passed on to this process's standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reads the caller's end of a helper's output pipe (non-blocking) and passes the text on, made
// safe for a terminal, marked as the helper's and limited in size: a helper taken over by its
// file could otherwise fill the caller's log with gigabytes, send the caller's terminal escape
// sequences (a clipboard write, a query whose answer the terminal types back), or write lines
// that pass for the caller's own. Never waits on the caller's standard error: what does not fit
// at once is dropped and counted.
//
// The text goes on in whole lines, each in one write and each begun with the mark
// "NAME[helper]: ", which the relay alone writes at the start of a line: a line the helper
// writes as "NAME: ..." comes out as "NAME[helper]: NAME: ...", and only the relay's own lines
// begin "NAME: ". A line longer than kLongestLine is cut, and each piece is marked; a line
// the helper left without its end is ended.
class HelperOutputRelay {
  public:
    // At most this much (marks included) is written for one helper; the rest is counted.
    static constexpr std::size_t kMostBytes = std::size_t{1} << 20;
    // The most of the helper's text in one line passed on.
    static constexpr std::size_t kLongestLine = 1024;

    // `out` is where the text goes (the caller's standard error); `name` names the helper in
    // the marks and in what the relay says itself (the program's name).
    HelperOutputRelay(int fd, int out, const std::string& name);
    // Passes on a line left without its end, then says how many bytes were dropped, in one
    // line, if any were.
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

    // Text safe for a terminal: the line feed and the tab stay, and every other control
    // character becomes '?': ESC and the rest of C0, DEL, and the C1 controls in both forms, the
    // characters U+0080-U+009F (C2 80 to C2 9F) and the raw bytes 0x80-0x9F. Every byte that is
    // not part of well-formed UTF-8 becomes '?' (the bytes of a character cut short, one '?').
    // Every other character passes whole (U+011B, C4 9B, among them): a terminal that reads
    // UTF-8 decodes a character before it looks for controls, so a byte that continues a
    // character is never one to it.
    static std::string harmless(const char* bytes, std::size_t size);

  private:
    // Takes the helper's bytes into lines, passing on those that end or reach kLongestLine;
    // `atEnd` when no more bytes will come (a character left without its last bytes is '?').
    void take(const char* bytes, std::size_t size, bool atEnd);
    // Passes on the line held (with its end added), if one is.
    void endLine();
    // Writes the marked line of `text` if the rest of kMostBytes holds it and `out_` takes it
    // now; else its `rawBytes` (the helper's) are counted as dropped.
    void passLine(const std::string& text, std::size_t rawBytes);
    // Writes if `out_` takes it without waiting: the bytes written.
    std::size_t writeWithoutWaiting(const char* bytes, std::size_t size);

    int fd_;
    int out_;
    std::string name_;
    std::string mark_;
    bool open_ = true;
    std::string partial_;           // the helper's bytes of a character not yet whole
    std::string line_;              // the line's text so far, made harmless
    std::size_t lineRawBytes_ = 0;  // the helper's bytes that line_ holds
    bool outCut_ = false;           // a write to `out_` stopped within a line
    std::size_t passed_ = 0;
    uint64_t dropped_ = 0;
};

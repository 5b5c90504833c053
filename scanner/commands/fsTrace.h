// Trace lines of the scanner commands: what a command is about to send and what its reply
// held. A trace is collected and then appended to the command log in one piece.
#pragma once

#include <cstdint>
#include <string>

// A trace made while the log is off (or muted) collects nothing: its lines are never built.
class FsTrace {
  public:
    FsTrace();
    FsTrace(const FsTrace&) = delete;
    FsTrace& operator=(const FsTrace&) = delete;
    ~FsTrace() { flush(); }

    FsTrace& add(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Each byte as "%02x ".
    FsTrace& bytes(const uint8_t* data, int count);
    // The command's name; when `cdb` differs from `expected`, `marker` and the CDB bytes.
    FsTrace& command(const char* name, const uint8_t* cdb, const uint8_t* expected, int length,
                     const char* marker);
    // Appends what was collected to the log and starts afresh.
    void flush();
    const std::string& text() const { return text_; }
    // False when the log would drop the trace; the reply descriptions then skip their work.
    bool active() const { return active_; }

  private:
    bool active_;
    std::string text_;
};

// Image composition name of a SET WINDOW code.
const char* fsCompositionName(int code);
// Padding name of a padding type (bits 0-2 of the RIF/padding byte).
const char* fsPaddingName(int type);

// Reply and block descriptions; every argument is in wire order unless it says otherwise.
void fsTracePageF0(FsTrace& trace, const uint8_t* page);                 // 130 bytes
void fsTraceDataStatus(FsTrace& trace, const uint8_t* reply);            // 28 bytes
void fsTraceFilmStatus(FsTrace& trace, const uint8_t* reply, int size);  // 25 or 28 bytes
void fsTraceWindowBlock(FsTrace& trace, const uint8_t* block);           // 72 bytes
void fsTraceScanMode(FsTrace& trace, const uint8_t* hostBlock);          // 38 bytes, host order

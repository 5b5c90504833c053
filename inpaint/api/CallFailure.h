// How an export ends when it fails. The exports return nothing, so the one line they print on
// standard error is all a caller learns: the call, the cause, and what was left as it was
// ("doAOSDataRestoration: out of memory; the buffer is left as it was"). Nothing is thrown out
// of an export.
#pragma once

#include <exception>
#include <string>

namespace mendlib {

// What a failed call leaves: its buffer as it was, or no output file.
struct LeftAsItWas {
    const char* text;            // "the buffer is left as it was", "no file was written to"
    const char* file = nullptr;  // the output file named after the text, if any
};

LeftAsItWas bufferLeft() noexcept;
LeftAsItWas buffersLeft() noexcept;
LeftAsItWas noFileWritten(const char* outFile) noexcept;

// A failure the export finds itself: an input file it cannot read, an output file it cannot
// write, say. Holds no copy of the path, which the caller's argument keeps alive for the call;
// the reason, when one is known ("No such file or directory"), is its own.
class CallFailure : public std::exception {
  public:
    CallFailure(const char* cause, const char* path) noexcept : cause_(cause), path_(path) {}
    CallFailure(const char* cause, const char* path, std::string reason)
        : cause_(cause), path_(path), reason_(std::move(reason)) {}
    const char* what() const noexcept override { return cause_; }
    const char* path() const noexcept { return path_; }
    // Empty when no reason is known.
    const std::string& reason() const noexcept { return reason_; }

  private:
    const char* cause_;
    const char* path_;
    std::string reason_;
};

// Prints "<call>: <cause>[ <path>][: <reason>]; <left>" on standard error for the exception
// being handled. Called from a catch block only; allocates nothing, so it also speaks when
// memory has run out.
void reportFailure(const char* call, const LeftAsItWas& left) noexcept;

// Runs body(); a failure inside is reported as above and goes no further.
template <class Body>
void guardedCall(const char* call, const LeftAsItWas& left, Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        reportFailure(call, left);
    }
}

}  // namespace mendlib

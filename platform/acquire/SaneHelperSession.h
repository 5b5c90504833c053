// SANE through the helper program sane-acquire: every listing and every acquisition runs in a
// fresh helper process, so that a backend that hangs or breaks its allocator costs only that
// acquisition. The helper is ended (its whole process group killed) when it gives nothing for
// the stall limit, when it does not stop soon after a cancel, and when it does not end soon
// after its outcome; a new acquisition starts a new helper. The environment (SANE_CONFIG_DIR,
// the backends' own settings) passes to the helper unchanged; nothing else of the caller's
// does: no descriptor but the helper's socket, no terminal (what the helper writes reaches the
// caller's standard error through HelperOutputRelay, made harmless), no privilege (the helper
// drops every capability and can gain none), no more memory than its limit, and nothing a
// backend starts outlives its helper (see main.cpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/acquire/AcquireSource.h"

// A quarter of this machine's memory, in bytes.
uint64_t saneMemoryBound();
// The most one page may take: a quarter of the machine's memory, at most the largest frame a
// session takes (kSaneLargestFrameBytes).
std::size_t saneHelperFrameBytes();

struct SaneHelperLimits {
    // An acquisition that gives nothing (no frame started, no data read) for this long is
    // ended in words. A scanner may warm its lamp for a minute before its first line.
    std::chrono::milliseconds stall{std::chrono::seconds(120)};
    // A helper that has not ended this long after a cancel, or after it gave its outcome, is
    // killed.
    std::chrono::milliseconds stop{std::chrono::seconds(2)};
    // The longest a listing of the devices may take.
    std::chrono::milliseconds listing{std::chrono::seconds(20)};
    // The most bytes of pictures one acquisition hands over (a document feeder that never
    // runs out would otherwise fill the memory): a picture that would pass it ends the
    // acquisition in words, with the pictures before it kept. A quarter of the machine's
    // memory, as the program holds each picture more than once.
    uint64_t bytes = saneMemoryBound();
    // The most bytes one page (a frame's samples, the picture made of them) may take in the
    // helper, whose whole memory is limited from it.
    std::size_t frameBytes = saneHelperFrameBytes();
};

// The helper of the sessions made from now on, and the limits of their listings and
// acquisitions from now on (a program's tests change them); an empty path goes back to the
// helper this build made, else sane-acquire beside the program.
void saneSetAcquireHelper(const std::string& path);
void saneSetHelperLimits(const SaneHelperLimits& limits);
SaneHelperLimits saneHelperLimits();

class SaneHelperSession : public AcquireSource {
  public:
    // The helper set now, with the limits set when each listing or acquisition starts.
    SaneHelperSession();
    // `helper` with `limits`.
    SaneHelperSession(std::string helper, SaneHelperLimits limits);

    // The helper program can be run.
    bool available() const override;
    // The local devices; none when the helper fails or does not answer within the limit.
    std::vector<SaneDevice> devices() const override;
    // The same, with the helper's failure in words (it could not start, crashed, or did not
    // answer within the limit).
    DeviceListing listing(const std::atomic<bool>& stop) const override;
    using AcquireSource::listing;
    // As SaneSession::acquire, in the helper; besides SANE's texts, the failure can be the
    // helper's (a stall, a crash).
    AcquireOutcome acquire(const std::string& device, const std::vector<SaneOptionValue>& options,
                           const std::function<void(AcquiredFrame&&)>& onPicture,
                           const std::atomic<bool>& stop) const override;
    // The same, with the progress the helper reports; the page is the count of pictures
    // handed over, plus one.
    AcquireOutcome acquireWatched(const std::string& device,
                                  const std::vector<SaneOptionValue>& options,
                                  const std::function<void(AcquiredFrame&&)>& onPicture,
                                  const std::function<void(const AcquireProgress&)>& onProgress,
                                  const std::atomic<bool>& stop) const override;

    const std::string& helper() const { return helper_; }
    SaneHelperLimits limits() const;

  private:
    std::string helper_;
    std::optional<SaneHelperLimits> fixedLimits_;  // none: the limits set at each run
};

// The words for an acquisition ended because the scanner gave nothing for `limit`.
std::string saneStallWords(std::chrono::milliseconds limit);
// The words for an acquisition ended because its next picture would pass the bound on bytes.
extern const char* const kSaneMemoryBoundWords;

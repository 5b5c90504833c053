// The program's link to SANE: sane_init when made, sane_exit when destroyed; the local
// devices; and the acquisition of pictures from one device, frame after frame, until the
// device has no more documents. Only one session lives at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/acquire/AcquireSource.h"

// What an acquisition tells as it goes, for a caller that watches it from outside.
struct SaneSessionWatch {
    // Called after each start of a frame and each read that gave data, with the bytes of the
    // frame read so far and its size in bytes (0 when the scanner does not say).
    std::function<void(uint64_t read, uint64_t total)> progress;
    // Called with the outcome as soon as it is known: before the device is cancelled and
    // closed, which a backend may never return from.
    std::function<void(const AcquireOutcome&)> ended;
};

// The most bytes one frame's samples, or the picture made of them, may take unless a session
// is given less: 1.5 GB.
constexpr std::size_t kSaneLargestFrameBytes = std::size_t(1) << 30 | std::size_t(1) << 29;

// "A page from the scanner needs more than 1536 MB of memory, the most one page may take
// here": the words for a frame or picture beyond `limit` bytes.
std::string saneFrameTooLargeWords(std::size_t limit);

class SaneSession : public AcquireSource {
  public:
    SaneSession();
    ~SaneSession() override;
    SaneSession(const SaneSession&) = delete;
    SaneSession& operator=(const SaneSession&) = delete;

    // sane_init succeeded.
    bool available() const override { return available_; }
    // The local devices (network backends are not asked).
    std::vector<SaneDevice> devices() const override;

    // Opens `device`, sets the backend's colour mode at 8 bits where offered, then `options`,
    // and scans document after document: a flatbed gives one, a document feeder goes on
    // until it is empty. Each picture goes to `onPicture` (on the calling thread). A failed
    // read ends the acquisition with SANE's status text and hands over no part of its
    // picture. `stop` cancels between reads.
    AcquireOutcome acquire(const std::string& device, const std::vector<SaneOptionValue>& options,
                           const std::function<void(AcquiredFrame&&)>& onPicture,
                           const std::atomic<bool>& stop) const override;

    void watch(SaneSessionWatch watch) { watch_ = std::move(watch); }
    // A frame whose samples, or a picture whose pixels, would take more than `bytes` ends the
    // acquisition in words (saneFrameTooLargeWords) before it is held.
    void limitFrameBytes(std::size_t bytes) { frameBytes_ = bytes; }

  private:
    bool available_ = false;
    std::size_t frameBytes_ = kSaneLargestFrameBytes;
    SaneSessionWatch watch_;
};

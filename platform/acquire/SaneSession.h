// The program's link to SANE: sane_init when made, sane_exit when destroyed; the local
// devices; and the acquisition of pictures from one device, frame after frame, until the
// device has no more documents. Only one session lives at a time.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/acquire/SaneFrame.h"

// An option to set before scanning, by name; the value is written as scanimage takes it
// ("yes"/"no" for switches, numbers for integer and fixed options, the text otherwise).
struct SaneOptionValue {
    std::string name;
    std::string value;
};

struct SaneDevice {
    std::string name;    // e.g. "test:0"
    std::string vendor;  // e.g. "Noname"
    std::string model;
};

struct AcquireOutcome {
    int pictures = 0;   // pictures handed over
    std::string error;  // SANE's text for the failure that ended the acquisition, or ""
};

class SaneSession {
  public:
    SaneSession();
    ~SaneSession();
    SaneSession(const SaneSession&) = delete;
    SaneSession& operator=(const SaneSession&) = delete;

    // sane_init succeeded.
    bool available() const { return available_; }
    // The local devices (network backends are not asked).
    std::vector<SaneDevice> devices() const;

    // Opens `device`, sets the backend's colour mode at 8 bits where offered, then `options`,
    // and scans document after document: a flatbed gives one, a document feeder goes on
    // until it is empty. Each picture goes to `onPicture` (on the calling thread). A failed
    // read ends the acquisition with SANE's status text and hands over no part of its
    // picture. `stop` cancels between reads.
    AcquireOutcome acquire(const std::string& device, const std::vector<SaneOptionValue>& options,
                           const std::function<void(AcquiredFrame&&)>& onPicture,
                           const std::atomic<bool>& stop) const;

  private:
    bool available_ = false;
};

// What pictures are acquired from: the devices offered and the acquisition from one of them.
// SaneSession is the one the program uses; tests put stand-ins in its place (a backend that
// hangs, for instance).
#pragma once

#include <atomic>
#include <cstdint>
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
    std::string error;  // the text of the failure that ended the acquisition, or ""
    bool feederEmpty = false;  // a document feeder ran out of documents after the last picture
};

// How far an acquisition has got: the page being scanned (the first is 1) and the bytes of
// its current frame read so far, of `total` (0 when the scanner does not say beforehand).
struct AcquireProgress {
    int page = 1;
    uint64_t bytes = 0;
    uint64_t total = 0;
};

// The devices offered, or why they could not be asked (empty when they were: no devices is
// then no error).
struct DeviceListing {
    std::vector<SaneDevice> devices;
    std::string error;
};

class AcquireSource {
  public:
    virtual ~AcquireSource() = default;

    // The source can be asked at all.
    virtual bool available() const = 0;
    virtual std::vector<SaneDevice> devices() const = 0;
    // The devices, with the failure to ask them in words; a source that cannot fail that way
    // gives devices().
    // `stop` ends a listing under way (its devices are then none).
    virtual DeviceListing listing(const std::atomic<bool>& stop) const {
        (void)stop;
        return {devices(), ""};
    }
    DeviceListing listing() const {
        const std::atomic<bool> never{false};
        return listing(never);
    }
    // Acquires from `device` with `options`, each picture to `onPicture` on the calling
    // thread, until the device has no more or `stop` is set.
    virtual AcquireOutcome acquire(const std::string& device,
                                   const std::vector<SaneOptionValue>& options,
                                   const std::function<void(AcquiredFrame&&)>& onPicture,
                                   const std::atomic<bool>& stop) const = 0;
    // The same, telling `onProgress` (on the calling thread) how far it has got, as often as
    // the source knows; a source that cannot tell gives acquire().
    virtual AcquireOutcome acquireWatched(
        const std::string& device, const std::vector<SaneOptionValue>& options,
        const std::function<void(AcquiredFrame&&)>& onPicture,
        const std::function<void(const AcquireProgress&)>& onProgress,
        const std::atomic<bool>& stop) const {
        (void)onProgress;
        return acquire(device, options, onPicture, stop);
    }
};

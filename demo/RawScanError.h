// Failures of the raw-scan steps. Each step throws a RawScanError carrying the text the user
// sees; the public entry points of KitImageNBX catch it and keep it as the image's last error.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

class RawScanError : public std::runtime_error {
  public:
    explicit RawScanError(const std::string& text) : std::runtime_error(text) {}
};

// Texts shown to the user.
inline constexpr const char* kNbxOpenError = "Error encountered while opening NBX file";
inline constexpr const char* kNbxNoMemorySamples =
    "KitImageNBX can't create image, not enough memory 1";
inline constexpr const char* kNbxNoMemoryReload =
    "KitImageNBX can't create image, not enough memory 2";
inline constexpr const char* kNbxNoMemoryTurn = "mem fail";
inline constexpr const char* kNbxNoBitmap = "KitImageNBX can't create image";
inline constexpr const char* kNbxCancelled = "Cancelled";

// What a long step needs from its caller: whether to stop (tested once per row) and where to
// report progress (0 to 100). Both may be left empty. Steps split by rows call both from
// several worker threads at once, so they must be safe to call concurrently.
struct RawScanHooks {
    std::function<bool()> escaped;
    std::function<void(int)> progress;

    // Throws "Cancelled" when the caller asked to stop.
    void checkEscape() const {
        if (escaped && escaped()) {
            throw RawScanError(kNbxCancelled);
        }
    }
    void report(int percent) const {
        if (progress) {
            progress(percent);
        }
    }
};

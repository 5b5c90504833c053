// Failures of the raw-scan steps. Each step throws a RawScanError carrying the text the user
// sees; the public entry points of KitImageNBX catch it and keep it as the image's last error.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

class RawScanError : public std::runtime_error {
  public:
    explicit RawScanError(const std::string& text) : std::runtime_error(text) {}
};

// The image keeps at most 255 bytes of a step's error text, as the record's text field held; a
// longer text (a long path) is cut there, before a letter that would be split.
inline constexpr std::size_t kNbxErrorTextBytes = 255;
inline std::string keptErrorText(const std::string& text) {
    if (text.size() <= kNbxErrorTextBytes)
        return text;
    std::size_t end = kNbxErrorTextBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Texts shown to the user.
inline constexpr const char* kNbxOpenError = "Error encountered while opening NBX file";
inline constexpr const char* kNbxNoMemorySamples =
    "KitImageNBX can't create image, not enough memory 1";
inline constexpr const char* kNbxNoMemoryReload =
    "KitImageNBX can't create image, not enough memory 2";
inline constexpr const char* kNbxNoMemoryTurn = "mem fail";
inline constexpr const char* kNbxNoBitmap = "KitImageNBX can't create image";
inline constexpr const char* kNbxCancelled = "Cancelled";

// A sample file shorter than its description says is a damaged scan: it is refused, never
// shown with black lines in place of the missing ones. The text names the file and the lines
// it holds against the lines it should hold.
inline constexpr const char* kNbxDamagedPrefix = "Damaged scan: ";
inline std::string damagedRawScanText(const std::string& rawPath, long held, long expected) {
    return kNbxDamagedPrefix + rawPath + " holds " + std::to_string(held) + " of the " +
           std::to_string(expected) + " lines its description gives";
}
// True for a text made by damagedRawScanText.
inline bool isDamagedRawScanText(const std::string& text) {
    return text.rfind(kNbxDamagedPrefix, 0) == 0;
}
// A descriptor whose scan folder is gone: the words the open, Load Next and the batch use.
inline constexpr const char* kNbxNoScanFolderPrefix = "No scan folder: ";
inline std::string noScanFolderText(const std::string& folder) {
    return kNbxNoScanFolderPrefix + folder + " does not exist";
}
// A descriptor that cannot start a scan: empty (the negative flag would be lost) or unreadable.
// The words the open and the batch use.
inline constexpr const char* kNbxDescriptorPrefix = "the descriptor ";
inline constexpr const char* kNbxEmptyDescriptor = "the descriptor is empty (0 bytes)";
inline std::string unreadableDescriptorText(const std::string& cause) {
    return kNbxDescriptorPrefix + std::string("cannot be read: ") + cause;
}
// "Could not load <half>", with the reason on a second line when the half is a damaged scan, its
// scan folder does not exist or its descriptor cannot start a scan.
inline std::string couldNotLoadText(const std::string& half, const std::string& reason) {
    std::string text = "Could not load " + half;
    if (isDamagedRawScanText(reason) || reason.rfind(kNbxNoScanFolderPrefix, 0) == 0 ||
        reason.rfind(kNbxDescriptorPrefix, 0) == 0)
        text += "\n" + reason;
    return text;
}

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

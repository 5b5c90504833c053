// What the caller and the acquisition helper (sane-acquire) say to each other over the
// helper's standard input and output, one connected socket.
//
// The helper is started as "sane-acquire devices" or "sane-acquire acquire". For an
// acquisition the caller then writes the request, lines of tab-separated fields:
//   device <name>            the device to open
//   option <name> <value>    an option to set, in order (as SaneSession::acquire takes them)
//   go                       the end of the request: the acquisition starts
// and, at any time later, "cancel" (or it closes its end). The helper answers with
//   device <name> <vendor> <model>   one line for each device listed
//   progress                 the scanner gave something (at most every 100 ms)
//   picture <width> <height> <channels>   followed by width x height x channels bytes
//   end                      the acquisition or the list is complete
//   error <text>             the acquisition ended with this failure
// and then closes the device and ends. No field holds a tab or a line feed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/acquire/AcquireSource.h"

// The request of an acquisition; nothing when a name or value holds a tab or a line feed,
// with `error` saying which.
std::optional<std::string> saneHelperRequest(const std::string& device,
                                             const std::vector<SaneOptionValue>& options,
                                             std::string& error);
// One line of a request, read back by the helper: true for "go", with the device and options
// filled in from the lines before; false (with `error`) for a line that is none of them.
bool saneHelperTakeRequestLine(const std::string& line, std::string& device,
                               std::vector<SaneOptionValue>& options, bool& go,
                               std::string& error);

// The helper's lines (each with its line feed).
std::string saneHelperDeviceLine(const SaneDevice& device);
std::string saneHelperPictureHeader(const AcquiredFrame& picture);
std::string saneHelperEndLine(const AcquireOutcome& outcome);
constexpr const char* kSaneHelperProgress = "progress\n";
constexpr const char* kSaneHelperCancel = "cancel\n";

// One thing the helper said.
struct SaneHelperEvent {
    enum class Kind { Device, Progress, Picture, End, Error, Garbled };
    Kind kind = Kind::Garbled;
    SaneDevice device;      // Device
    AcquiredFrame picture;  // Picture
    std::string text;       // Error: the failure; Garbled: what was wrong
};

// Reads the helper's output as it comes, in chunks of any size.
class SaneHelperReplies {
  public:
    // Takes `size` bytes; each event they complete is appended to `events`. After a Garbled
    // event nothing more is read.
    void feed(const char* data, std::size_t size, std::vector<SaneHelperEvent>& events);

  private:
    void takeLine(std::vector<SaneHelperEvent>& events);

    std::string line_;
    AcquiredFrame picture_;
    std::size_t pictureBytes_ = 0;  // bytes of the picture still to come
    bool garbled_ = false;
};

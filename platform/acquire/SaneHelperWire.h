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
//   progress <read> <total>  the scanner gave something: <read> bytes of the frame under way
//                            of <total> (0: not known); at the start of each frame, then for
//                            each hundredth of it (each MB when its size is not known), and
//                            once a second between those while data come
//   picture <width> <height> <channels>   followed by width x height x channels bytes
//   end [empty]              the acquisition or the list is complete; "empty": a document
//                            feeder ran out of documents
//   error <text>             the acquisition ended with this failure
// and then closes the device and ends. No field holds a tab or a line feed.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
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
std::string saneHelperProgressLine(uint64_t read, uint64_t total);
constexpr const char* kSaneHelperCancel = "cancel\n";

// One thing the helper said.
struct SaneHelperEvent {
    enum class Kind { Device, Progress, Picture, End, Error, Garbled };
    Kind kind = Kind::Garbled;
    SaneDevice device;      // Device
    AcquiredFrame picture;  // Picture
    std::string text;       // Error: the failure; Garbled: what was wrong
    uint64_t read = 0;      // Progress: bytes of the frame read
    uint64_t total = 0;     // Progress: bytes of the frame (0: not known)
    bool feederEmpty = false;  // End
};

// Which of a frame's progress reports are worth a line: the start of a frame, each hundredth
// of it (each MB when its size is not known), and, for a scanner slower than that, one a
// second, which tells the caller that it still works. Counting by the data, the reports that
// show how far a scan has got are the same however fast the scanner goes.
class SaneProgressSteps {
  public:
    // True when `read` bytes of `total`, read at `now`, should be reported.
    bool worthReporting(uint64_t read, uint64_t total, std::chrono::steady_clock::time_point now);

  private:
    uint64_t lastStep_ = ~uint64_t(0);
    std::chrono::steady_clock::time_point lastReport_{};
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

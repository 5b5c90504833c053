/*
 * Builds and parses the line protocol between the caller and the acquisition helper. Requests are
 * built as text from a device and its options, and SaneHelperReplies turns the helper's output,
 * which arrives in chunks of any size, into events. It collects text up to each line feed; after a
 * picture header it counts raw pixel bytes until the announced size is in, then goes back to
 * lines. Once a reply is garbled, the reader stops for good.
 */
#include "platform/acquire/SaneHelperWire.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace {

// Longest line the helper may write: a device's names, an error text.
constexpr std::size_t kLongestLine = 4096;
// Largest picture taken (SaneSession refuses larger frames).
constexpr uint64_t kMostPictureBytes = uint64_t(3) << 30;

// A request field may hold no tab or line feed, since either would split it into another field or
// line when it is read back.
bool plainField(const std::string& text) {
    return text.find_first_of("\t\n") == std::string::npos;
}

// A field the helper writes: tabs and line feeds of a backend's text become blanks.
std::string field(std::string text) {
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
    return text;
}

// Splits on every tab and keeps empty fields: "a\t\tb" gives "a", "" and "b", and a line with no
// tab gives one field, the whole line.
std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// A count of bytes written in decimal digits alone.
bool number(const std::string& text, uint64_t& value) {
    // At most 19 digits, so any accepted value fits in 64 bits and std::stoull cannot throw; a
    // sign, blank or empty text is refused.
    if (text.empty() || text.size() > 19 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoull(text);
    return true;
}

}  // namespace

// For device "dev0" and option resolution=300 this gives
// "device\tdev0\noption\tresolution\t300\ngo\n". The first field with a tab or line feed stops it,
// and the name in the error has those characters blanked.
std::optional<std::string> saneHelperRequest(const std::string& device,
                                             const std::vector<SaneOptionValue>& options,
                                             std::string& error) {
    if (!plainField(device)) {
        error = "cannot open device " + field(device);
        return std::nullopt;
    }
    std::string request = "device\t" + device + "\n";
    for (const SaneOptionValue& option : options) {
        if (!plainField(option.name) || !plainField(option.value)) {
            error = "cannot set option " + field(option.name);
            return std::nullopt;
        }
        request += "option\t" + option.name + "\t" + option.value + "\n";
    }
    return request + "go\n";
}

// A line is told apart by its field count and first word. A later device line replaces an earlier
// one, and option lines add up in the order read. go is reset on every call, so only the go line
// itself sets it.
bool saneHelperTakeRequestLine(const std::string& line, std::string& device,
                               std::vector<SaneOptionValue>& options, bool& go,
                               std::string& error) {
    const std::vector<std::string> fields = fieldsOf(line);
    go = false;
    if (fields.size() == 1 && fields[0] == "go") {
        go = true;
        return true;
    }
    if (fields.size() == 2 && fields[0] == "device") {
        device = fields[1];
        return true;
    }
    if (fields.size() == 3 && fields[0] == "option") {
        options.push_back({fields[1], fields[2]});
        return true;
    }
    error = "unknown request line \"" + line + "\"";
    return false;
}

std::string saneHelperDeviceLine(const SaneDevice& device) {
    return "device\t" + field(device.name) + "\t" + field(device.vendor) + "\t" +
           field(device.model) + "\n";
}

std::string saneHelperPictureHeader(const AcquiredFrame& picture) {
    return "picture " + std::to_string(picture.width) + " " + std::to_string(picture.height) +
           " " + std::to_string(picture.channels) + "\n";
}

// An error wins over an empty feeder: an outcome with both gives only the error line.
std::string saneHelperEndLine(const AcquireOutcome& outcome) {
    if (!outcome.error.empty())
        return "error\t" + field(outcome.error) + "\n";
    return outcome.feederEmpty ? "end\tempty\n" : "end\n";
}

std::string saneHelperProgressLine(uint64_t read, uint64_t total) {
    return "progress\t" + std::to_string(read) + "\t" + std::to_string(total) + "\n";
}

bool SaneProgressSteps::worthReporting(uint64_t read, uint64_t total,
                                       std::chrono::steady_clock::time_point now) {
    // The step is the whole percent read when the size is known, else the count of whole MiB read.
    // For a 1,000,000-byte frame, reads of 10,000 and 15,000 bytes are both step 1, so the second
    // is reported only if a second has passed.
    const uint64_t step = total > 0 ? read * 100 / total : read >> 20;
    // A read of 0 marks the start of a frame and is always reported.
    if (read > 0 && step == lastStep_ && now - lastReport_ < std::chrono::seconds(1))
        return false;
    lastStep_ = step;
    lastReport_ = now;
    return true;
}

// While pixel bytes are owed, incoming bytes go straight into the picture, across as many chunks
// as needed. Otherwise text up to the next line feed joins line_, which carries an unfinished line
// over to the next call.
void SaneHelperReplies::feed(const char* data, std::size_t size,
                             std::vector<SaneHelperEvent>& events) {
    std::size_t at = 0;
    while (at < size && !garbled_) {
        if (pictureBytes_ > 0) {
            const std::size_t take = std::min(pictureBytes_, size - at);
            picture_.pixels.insert(picture_.pixels.end(), data + at, data + at + take);
            at += take;
            pictureBytes_ -= take;
            if (pictureBytes_ == 0) {
                SaneHelperEvent event;
                event.kind = SaneHelperEvent::Kind::Picture;
                event.picture = std::move(picture_);
                picture_ = AcquiredFrame{};
                events.push_back(std::move(event));
            }
            continue;
        }
        const char* end = static_cast<const char*>(std::memchr(data + at, '\n', size - at));
        const std::size_t stop = end != nullptr ? std::size_t(end - data) : size;
        line_.append(data + at, stop - at);
        at = end != nullptr ? stop + 1 : size;
        // Tested before the line feed arrives, so a stream that never sends one cannot grow line_
        // past kLongestLine plus one chunk.
        if (line_.size() > kLongestLine) {
            garbled_ = true;
            events.push_back({SaneHelperEvent::Kind::Garbled, {}, {}, "a line too long"});
        } else if (end != nullptr) {
            takeLine(events);
            // Also cleared after a picture header, so the pixel bytes that follow are not taken as
            // part of a line.
            line_.clear();
        }
    }
}

// Only exact forms are taken. "end" and "end\tempty" are the only end lines. A progress line needs
// both numbers to parse. Any other unmatched line is Garbled, which is the event's default kind.
void SaneHelperReplies::takeLine(std::vector<SaneHelperEvent>& events) {
    SaneHelperEvent event;
    const std::vector<std::string> fields = fieldsOf(line_);
    if (fields.size() == 3 && fields[0] == "progress" && number(fields[1], event.read) &&
        number(fields[2], event.total)) {
        event.kind = SaneHelperEvent::Kind::Progress;
    } else if (line_ == "end" || line_ == "end\tempty") {
        event.kind = SaneHelperEvent::Kind::End;
        event.feederEmpty = line_ != "end";
    } else if (fields.size() == 2 && fields[0] == "error") {
        event.kind = SaneHelperEvent::Kind::Error;
        event.text = fields[1];
    } else if (fields.size() == 4 && fields[0] == "device") {
        event.kind = SaneHelperEvent::Kind::Device;
        event.device = {fields[1], fields[2], fields[3]};
    } else if (line_.rfind("picture ", 0) == 0) {
        std::istringstream in(line_.substr(8));
        long long width = 0, height = 0, channels = 0;
        std::string rest;
        // A header must hold exactly three integers with nothing after them.
        const bool read = bool(in >> width >> height >> channels) && !(in >> rest);
        // Checked before any memory is reserved. For example, 2550 x 3300 x 3 gives 25,245,000
        // bytes, which is accepted; a zero, a side over 2^20, 2 channels or more than 3 GiB is
        // refused.
        const uint64_t bytes = read && width > 0 && height > 0 && width <= (1 << 20) &&
                                       height <= (1 << 20) && (channels == 1 || channels == 3)
                                   ? uint64_t(width) * uint64_t(height) * uint64_t(channels)
                                   : 0;
        if (bytes == 0 || bytes > kMostPictureBytes) {
            garbled_ = true;
            events.push_back({SaneHelperEvent::Kind::Garbled, {}, {}, "a picture of no usable size"});
            return;
        }
        picture_ = AcquiredFrame{int(width), int(height), int(channels), {}};
        picture_.pixels.reserve(std::size_t(bytes));
        pictureBytes_ = std::size_t(bytes);
        // A header yields no event of its own; feed emits the Picture once all its bytes have
        // arrived.
        return;
    } else {
        garbled_ = true;
        event.text = "an unknown line";
    }
    events.push_back(std::move(event));
}

/*
 * Drives a scanner through the SANE library. The object's lifetime brackets sane_init and
 * sane_exit. devices lists the local devices. acquire opens one device, prefers colour at 8 bits,
 * then sets the caller's options in order and hands over to scanDocuments. That loop starts
 * document after document (more than one only for a feeder), reads each frame within the
 * frameBytes bound, and feeds the frames to a SaneFrameAssembler. Each finished picture goes to
 * onPicture, while progress and the final outcome go to the session's watch callbacks.
 */
#include "platform/acquire/SaneSession.h"

#include <sane/sane.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Closes the device when the acquisition ends in any way.
struct DeviceCloser {
    void operator()(void* handle) const {
        if (handle != nullptr)
            sane_close(static_cast<SANE_Handle>(handle));
    }
};
using DeviceHandle = std::unique_ptr<void, DeviceCloser>;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Option 0 holds the number of options, itself included, so real options run from 1 to count - 1.
// Names must match exactly; the result is -1 when the count cannot be read or no option matches.
int findOption(SANE_Handle handle, const std::string& name) {
    SANE_Int count = 0;
    if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return -1;
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
        if (d != nullptr && d->name != nullptr && name == d->name)
            return i;
    }
    return -1;
}

bool optionSettable(const SANE_Option_Descriptor* d) {
    return d != nullptr && SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap);
}

// Sets option `name` from its text form; false when it is unknown, inactive or refused.
bool setOption(SANE_Handle handle, const std::string& name, const std::string& value) {
    const int index = findOption(handle, name);
    if (index < 0)
        return false;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, index);
    if (!optionSettable(d))
        return false;
    SANE_Int info = 0;
    switch (d->type) {
        case SANE_TYPE_BOOL: {
            const std::string v = lower(value);
            SANE_Bool b = (v == "yes" || v == "true" || v == "1") ? SANE_TRUE : SANE_FALSE;
            return sane_control_option(handle, index, SANE_ACTION_SET_VALUE, &b, &info) ==
                   SANE_STATUS_GOOD;
        }
        case SANE_TYPE_INT:
        case SANE_TYPE_FIXED: {
            char* end = nullptr;
            // Parsed as a double in both cases: an int option rounds to nearest, so "299.6" gives
            // 300, and a fixed option converts through SANE_FIX. Text after the number is ignored,
            // and text with no number is refused.
            const double number = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || d->size < SANE_Int(sizeof(SANE_Word)))
                return false;
            const SANE_Word word =
                d->type == SANE_TYPE_INT ? SANE_Word(std::lround(number)) : SANE_FIX(number);
            // An array option gets the same value in every element: a size of 12 with 4-byte words
            // sets three words.
            std::vector<SANE_Word> words(size_t(d->size) / sizeof(SANE_Word), word);
            return sane_control_option(handle, index, SANE_ACTION_SET_VALUE, words.data(), &info) ==
                   SANE_STATUS_GOOD;
        }
        case SANE_TYPE_STRING: {
            // Zero-filled and at least the option's declared size, so the backend may read d->size
            // bytes; also at least the text plus its terminator.
            std::vector<char> text(std::max<size_t>(size_t(d->size), value.size() + 1), '\0');
            std::copy(value.begin(), value.end(), text.begin());
            return sane_control_option(handle, index, SANE_ACTION_SET_VALUE, text.data(), &info) ==
                   SANE_STATUS_GOOD;
        }
        default:
            return false;
    }
}

bool stringListOffers(const SANE_Option_Descriptor* d, const char* wanted) {
    if (d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return false;
    for (const SANE_String_Const* s = d->constraint.string_list; *s != nullptr; ++s)
        if (std::string(*s) == wanted)
            return true;
    return false;
}

// word_list[0] holds the count of the words after it. A range accepts any value between its
// bounds, whatever its quantisation, and an unconstrained option accepts any value.
bool wordListOffers(const SANE_Option_Descriptor* d, SANE_Word wanted) {
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        for (SANE_Int i = 1; i <= d->constraint.word_list[0]; ++i)
            if (d->constraint.word_list[i] == wanted)
                return true;
        return false;
    }
    if (d->constraint_type == SANE_CONSTRAINT_RANGE)
        return wanted >= d->constraint.range->min && wanted <= d->constraint.range->max;
    return d->constraint_type == SANE_CONSTRAINT_NONE;
}

// The backend's defaults, but colour at 8 bits where the device offers them.
void preferColourAt8Bits(SANE_Handle handle) {
    // Runs before the caller's options, so a mode or depth the caller gives overrides these
    // choices.
    const int mode = findOption(handle, "mode");
    if (mode >= 0) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, mode);
        if (optionSettable(d) && stringListOffers(d, "Color"))
            setOption(handle, "mode", "Color");
    }
    const int depth = findOption(handle, "depth");
    if (depth >= 0) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, depth);
        if (optionSettable(d) && d->type == SANE_TYPE_INT && wordListOffers(d, 8))
            setOption(handle, "depth", "8");
    }
}

// A document feeder goes on until it reports no more documents; anything else gives one.
bool feedsDocuments(SANE_Handle handle) {
    const int source = findOption(handle, "source");
    if (source < 0)
        return false;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, source);
    if (d == nullptr || d->type != SANE_TYPE_STRING || !SANE_OPTION_IS_ACTIVE(d->cap))
        return false;
    // One byte past the declared size, and never under two bytes, keeps the text terminated even
    // when the backend fills the whole size.
    std::vector<char> text(size_t(std::max<SANE_Int>(d->size, 1)) + 1, '\0');
    if (sane_control_option(handle, source, SANE_ACTION_GET_VALUE, text.data(), nullptr) !=
        SANE_STATUS_GOOD)
        return false;
    const std::string value = lower(text.data());
    // Substring match on the lowercased value: "ADF Duplex" or "Automatic Document Feeder" counts
    // as a feeder, "Flatbed" does not.
    return value.find("adf") != std::string::npos || value.find("feeder") != std::string::npos ||
           value.find("duplex") != std::string::npos;
}

// Any frame that is not a colour frame, including a type not listed here, is treated as gray.
SaneFrameKind kindOf(SANE_Frame frame) {
    switch (frame) {
        case SANE_FRAME_RGB:
            return SaneFrameKind::Rgb;
        case SANE_FRAME_RED:
            return SaneFrameKind::Red;
        case SANE_FRAME_GREEN:
            return SaneFrameKind::Green;
        case SANE_FRAME_BLUE:
            return SaneFrameKind::Blue;
        default:
            return SaneFrameKind::Gray;
    }
}

}  // namespace

// Rounded up to whole MiB: a limit of 100 MiB plus one byte reads as 101 MB.
std::string saneFrameTooLargeWords(std::size_t limit) {
    return "A page from the scanner needs more than " +
           std::to_string((limit + (std::size_t(1) << 20) - 1) >> 20) +
           " MB of memory, the most one page may take here";
}

SaneSession::SaneSession() {
    SANE_Int version = 0;
    // No authorisation callback is given. When init fails, the session stays unavailable and every
    // call returns empty.
    available_ = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
}

SaneSession::~SaneSession() {
    if (available_)
        sane_exit();
}

std::vector<SaneDevice> SaneSession::devices() const {
    std::vector<SaneDevice> out;
    if (!available_)
        return out;
    const SANE_Device** list = nullptr;
    // SANE_TRUE asks for local devices only. The list belongs to SANE, so its texts are copied,
    // and a null name, vendor or model becomes an empty string.
    if (sane_get_devices(&list, SANE_TRUE) != SANE_STATUS_GOOD || list == nullptr)
        return out;
    for (const SANE_Device** d = list; *d != nullptr; ++d)
        out.push_back(SaneDevice{(*d)->name ? (*d)->name : "", (*d)->vendor ? (*d)->vendor : "",
                                 (*d)->model ? (*d)->model : ""});
    return out;
}

namespace {

// The scan of document after document on an open device: the outcome, and whether the
// device must still be cancelled (a scan was started and not read to its end).
struct ScanEnd {
    AcquireOutcome outcome;
    // False only when a feeder ran out at the start of a document, where no scan is under way.
    bool cancel = false;
};

// The bytes of the picture a frame of `p` makes: one byte a sample, three for colour.
size_t pictureBytes(const SANE_Parameters& p) {
    // Depth and bytes per sample do not count, since every sample becomes one byte. A gray frame
    // of 2480 x 3508 gives 8,699,840 bytes, and any non-gray frame gives three times that; unknown
    // lines give 0.
    if (p.lines <= 0 || p.pixels_per_line <= 0)
        return 0;
    return size_t(p.lines) * size_t(p.pixels_per_line) * (p.format == SANE_FRAME_GRAY ? 1 : 3);
}

ScanEnd scanDocuments(SANE_Handle raw, const std::function<void(AcquiredFrame&&)>& onPicture,
                      const std::atomic<bool>& stop, const SaneSessionWatch& watch,
                      size_t frameBytes) {
    ScanEnd end;
    AcquireOutcome& outcome = end.outcome;
    auto fail = [&end](std::string text) {
        end.outcome.error = std::move(text);
        end.cancel = true;
        return end;
    };
    auto progressed = [&watch](uint64_t read, uint64_t total) {
        if (watch.progress)
            watch.progress(read, total);
    };
    const bool feeder = feedsDocuments(raw);
    std::vector<uint8_t> buffer(65536);
    while (!stop.load()) {
        SaneFrameAssembler assembler;
        bool lastFrame = false;
        bool first = true;
        while (!lastFrame) {
            SANE_Status status = sane_start(raw);
            // An empty feeder is a normal end only on the first frame of a document after at least
            // one picture; before any picture it is a failure.
            if (status == SANE_STATUS_NO_DOCS && first && outcome.pictures > 0) {
                outcome.feederEmpty = true;
                return end;
            }
            if (status != SANE_STATUS_GOOD)
                return fail(sane_strstatus(status));
            first = false;
            SANE_Parameters p{};
            status = sane_get_parameters(raw, &p);
            if (status != SANE_STATUS_GOOD)
                return fail(sane_strstatus(status));
            // The announced size is 0 when the lines are not known beforehand. It and the picture
            // size are checked before any data are read, and the same 0 is reported as an unknown
            // total.
            const size_t announced =
                p.lines > 0 && p.bytes_per_line > 0 ? size_t(p.lines) * size_t(p.bytes_per_line) : 0;
            if (announced > frameBytes || pictureBytes(p) > frameBytes)
                return fail(saneFrameTooLargeWords(frameBytes));
            const uint64_t total = announced;
            progressed(0, total);
            std::vector<uint8_t> data;
            data.reserve(announced);
            for (;;) {
                // Checked before each read, so a stop takes effect within one read and ends in
                // SANE's cancelled text.
                if (stop.load())
                    return fail(sane_strstatus(SANE_STATUS_CANCELLED));
                SANE_Int got = 0;
                status = sane_read(raw, buffer.data(), SANE_Int(buffer.size()), &got);
                if (status == SANE_STATUS_EOF)
                    break;
                if (status != SANE_STATUS_GOOD)
                    return fail(sane_strstatus(status));
                if (got < 0 || got > SANE_Int(buffer.size()))
                    return fail(sane_strstatus(SANE_STATUS_IO_ERROR));
                // Checked before appending, so the data never pass frameBytes, even for a frame
                // whose size was not announced.
                if (data.size() + size_t(got) > frameBytes)
                    return fail(saneFrameTooLargeWords(frameBytes));
                data.insert(data.end(), buffer.begin(), buffer.begin() + got);
                if (got > 0)
                    progressed(data.size(), total);
            }
            // For example, 1-bit lines of 310 bytes and 40,000 bytes read give 129 lines; at 2480
            // pixels each, the picture check sees 319,920 bytes.
            if (p.lines <= 0 && p.bytes_per_line > 0) {
                // Its length is known now: a picture of one byte a bit would be eight times it.
                SANE_Parameters read = p;
                read.lines = int(data.size() / size_t(p.bytes_per_line));
                if (pictureBytes(read) > frameBytes)
                    return fail(saneFrameTooLargeWords(frameBytes));
            }
            SaneFrameFormat format{kindOf(p.format), p.bytes_per_line, p.pixels_per_line, p.lines,
                                   p.depth};
            if (!assembler.addFrame(format, data))
                return fail(assembler.error());
            // A scanner that sends red, green and blue as separate frames is started again for
            // each frame until one is marked last.
            lastFrame = p.last_frame != 0;
        }
        // Only a complete picture is handed over and counted.
        if (assembler.complete()) {
            onPicture(assembler.take());
            ++outcome.pictures;
        }
        if (!feeder)
            break;
    }
    // Reached when stop is set between documents or after the single document of a non-feeder; the
    // device is then cancelled.
    end.cancel = true;
    return end;
}

}  // namespace

AcquireOutcome SaneSession::acquire(const std::string& device,
                                    const std::vector<SaneOptionValue>& options,
                                    const std::function<void(AcquiredFrame&&)>& onPicture,
                                    const std::atomic<bool>& stop) const {
    AcquireOutcome outcome;
    // Every return passes its outcome to watch_.ended before giving it back.
    auto ended = [this](const AcquireOutcome& result) {
        if (watch_.ended)
            watch_.ended(result);
        return result;
    };
    // With SANE unavailable, the outcome has neither an error nor any pictures.
    if (!available_)
        return ended(outcome);
    SANE_Handle raw = nullptr;
    const SANE_Status status = sane_open(device.c_str(), &raw);
    if (status != SANE_STATUS_GOOD) {
        outcome.error = sane_strstatus(status);
        return ended(outcome);
    }
    // From here the handle is closed on every return, after sane_cancel when that is called.
    DeviceHandle handle(raw);
    preferColourAt8Bits(raw);
    // The first option that is unknown, inactive or refused ends the acquisition by name, before
    // any scan starts.
    for (const SaneOptionValue& option : options)
        if (!setOption(raw, option.name, option.value)) {
            outcome.error = "cannot set option " + option.name;
            return ended(outcome);
        }
    const ScanEnd end = scanDocuments(raw, onPicture, stop, watch_, frameBytes_);
    // The outcome is known before the device is cancelled and closed, which a backend may
    // never return from.
    ended(end.outcome);
    if (end.cancel)
        sane_cancel(raw);
    return end.outcome;
}

/*
 * Converts the raw sample lines of SANE frames into 8-bit pixel buffers. saneSample reads one
 * sample of a line at depth 1, 8 or 16. addFrame checks a frame's parameters against its data,
 * then either builds a whole grey or RGB picture or writes one channel of a three-pass picture,
 * keeping a bit mask of the channels filled. complete reports when the picture is whole, and take
 * hands it over and resets the assembler for the next picture.
 */
#include "platform/acquire/SaneFrame.h"

#include <cstring>

uint8_t saneSample(const uint8_t* line, int index, int depth) {
    switch (depth) {
        case 1:
            // Bits are read most significant first: index 10 is byte 1 with mask 0x80 >> 2 = 0x20.
            return (line[index / 8] & (0x80 >> (index % 8))) != 0 ? 255 : 0;
        case 16: {
            uint16_t word;
            // Copied out rather than cast, so a word at an odd address is read without a
            // misaligned access.
            std::memcpy(&word, line + 2 * static_cast<size_t>(index), sizeof word);
            return static_cast<uint8_t>(word >> 8);
        }
        default:
            return line[index];
    }
}

namespace {

// Gives each single-colour frame its own bit (red 1, green 2, blue 4); grey and interleaved RGB
// get 0, which addFrame takes as a picture of its own.
int channelBit(SaneFrameKind kind) {
    switch (kind) {
        case SaneFrameKind::Red:
            return 1;
        case SaneFrameKind::Green:
            return 2;
        case SaneFrameKind::Blue:
            return 4;
        default:
            return 0;
    }
}

}  // namespace

bool SaneFrameAssembler::addFrame(const SaneFrameFormat& format, const std::vector<uint8_t>& data) {
    const int depth = format.depth;
    if (depth != 1 && depth != 8 && depth != 16) {
        error_ = "unsupported sample depth " + std::to_string(depth);
        return false;
    }
    const bool rgb = format.kind == SaneFrameKind::Rgb;
    const int samplesPerPixel = rgb ? 3 : 1;
    const int width = format.pixelsPerLine;
    const int bpl = format.bytesPerLine;
    // Computed in 64 bits so large widths cannot overflow; an RGB line of 100 pixels at depth 16
    // needs 100*3*16 = 4800 bits, so bytesPerLine must be at least 600.
    const int64_t neededBits = int64_t(width) * samplesPerPixel * depth;
    if (width <= 0 || bpl <= 0 || neededBits > int64_t(bpl) * 8) {
        error_ = "unusable frame parameters";
        return false;
    }
    // An unknown line count is what the data hold; a known one must be met.
    const int64_t lines = format.lines >= 0 ? format.lines : int64_t(data.size()) / bpl;
    // Also refuses more than 2^20 lines, which keeps the height within int; with an unknown count,
    // 1000 bytes at 300 per line give 3 lines and the last 100 bytes are ignored.
    if (lines <= 0 || int64_t(data.size()) < lines * bpl || lines > (int64_t(1) << 20)) {
        error_ = "the frame holds fewer lines than announced";
        return false;
    }
    const int height = static_cast<int>(lines);
    const int bit = channelBit(format.kind);
    if (bit == 0) {
        // A picture of its own: grey or interleaved RGB.
        picture_ = AcquiredFrame{width, height, samplesPerPixel, {}};
        picture_.pixels.resize(size_t(width) * size_t(height) * size_t(samplesPerPixel));
        // Marks the picture as complete on its own and drops any partly assembled colour channels.
        single_ = true;
        channelsFilled_ = 0;
        for (int y = 0; y < height; ++y) {
            const uint8_t* line = data.data() + size_t(y) * size_t(bpl);
            uint8_t* out = picture_.pixels.data() + size_t(y) * size_t(width) * samplesPerPixel;
            for (int i = 0; i < width * samplesPerPixel; ++i)
                out[i] = saneSample(line, i, depth);
            // Grey line art counts a set bit as black.
            if (!rgb && depth == 1)
                for (int i = 0; i < width; ++i)
                    out[i] = uint8_t(255 - out[i]);
        }
        return true;
    }
    // A colour frame starts a new zeroed RGB picture when the last one was single or no channel is
    // filled yet; later colour frames must match its size.
    if (single_ || channelsFilled_ == 0) {
        picture_ = AcquiredFrame{width, height, 3, {}};
        picture_.pixels.assign(size_t(width) * size_t(height) * 3, 0);
        single_ = false;
        channelsFilled_ = 0;
    } else if (picture_.width != width || picture_.height != height) {
        error_ = "the colour frames differ in size";
        return false;
    }
    // Red, green and blue go to bytes 0, 1 and 2 of each pixel.
    const int offset = bit == 1 ? 0 : bit == 2 ? 1 : 2;
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = data.data() + size_t(y) * size_t(bpl);
        uint8_t* out = picture_.pixels.data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x)
            out[3 * x + offset] = saneSample(line, x, depth);
    }
    // A channel sent twice overwrites its samples and leaves the mask as it was.
    channelsFilled_ |= bit;
    return true;
}

bool SaneFrameAssembler::complete() const {
    // 7 means all three channel bits are set; a single picture is complete once it has pixels.
    return single_ ? !picture_.pixels.empty() : channelsFilled_ == 7;
}

AcquiredFrame SaneFrameAssembler::take() {
    AcquiredFrame out = std::move(picture_);
    // The reset makes complete() false until new frames arrive, and lets the next colour frame
    // start a fresh picture.
    picture_ = AcquiredFrame{};
    channelsFilled_ = 0;
    single_ = false;
    return out;
}

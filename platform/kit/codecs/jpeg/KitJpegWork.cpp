// The work a JPEG's scans ask, counted from libjpeg's reading or from the stream's markers.
#include "platform/kit/codecs/jpeg/KitJpegWork.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t be16(const uint8_t* p) {
    return (uint32_t(p[0]) << 8) | p[1];
}

// What the frame header says of the components, by their identifiers. A frame may name an
// identifier twice; libjpeg's scans of one component then code the first component of that
// identifier, so that is the one a scan's blocks are counted from.
struct Frame {
    bool seen = false;
    bool arithmetic = false;
    bool named[256] = {};
    uint8_t place[256] = {};  // in the frame, of the first component of each identifier
    uint64_t blocks[256] = {};
};

// The frame header's segment (after its length): precision, height, width, components.
void readFrame(uint8_t marker, const uint8_t* segment, size_t length, Frame& frame,
               KitJpegWork& work) {
    if (length < 6 || frame.seen)
        return;
    const uint32_t height = std::min(be16(segment + 1), work.frameHeightCap);
    const uint32_t width = std::min(be16(segment + 3), work.frameWidthCap);
    const uint32_t count = segment[5];
    if (length < 6 + 3 * size_t(count) || count > kJpegMaxComponents)
        return;  // libjpeg refuses more components than it decodes
    uint32_t maxH = 1, maxV = 1;
    for (uint32_t c = 0; c < count; ++c) {
        maxH = std::max<uint32_t>(maxH, segment[7 + 3 * c] >> 4);
        maxV = std::max<uint32_t>(maxV, segment[7 + 3 * c] & 15);
    }
    for (uint32_t c = 0; c < count; ++c) {
        const uint8_t* component = segment + 6 + 3 * c;
        const uint64_t blocks =
            kitJpegComponentBlocks(width, height, component[1] >> 4, component[1] & 15, maxH, maxV);
        if (!frame.named[component[0]]) {
            frame.named[component[0]] = true;
            frame.place[component[0]] = uint8_t(c);
            frame.blocks[component[0]] = blocks;
        }
        work.addBlocks(c, blocks);
    }
    frame.arithmetic = marker >= 0xC9;
    frame.seen = true;
}

// Counts the scan whose header's segment (after its length) is `segment`: the components it
// codes, their blocks, and the work of each block. False once the scans pass the limit.
bool countScan(const uint8_t* segment, size_t length, const Frame& frame, KitJpegWork& work) {
    const uint32_t count = length > 0 ? segment[0] : 0;
    size_t components[kJpegMaxComponents] = {};
    uint64_t blocks[kJpegMaxComponents] = {};
    size_t coded = 0;
    for (uint32_t c = 0; c < count && 1 + 2 * size_t(c) < length && coded < kJpegMaxComponents;
         ++c) {
        const uint8_t id = segment[1 + 2 * c];
        if (!frame.named[id])
            continue;  // libjpeg refuses an identifier the frame does not name
        components[coded] = frame.place[id];
        blocks[coded++] = frame.blocks[id];
    }
    const size_t at = 1 + 2 * size_t(count);  // Ss, Se, Ah and Al follow the components
    const uint64_t blockWork = length >= at + 3
                                   ? kitJpegScanBlockWork(segment[at], segment[at + 1],
                                                          segment[at + 2] >> 4, frame.arithmetic)
                                   : kitJpegScanBlockWork(0, 0, 0, frame.arithmetic);
    return work.addScan(coded, components, blocks, blockWork);
}

// The position of the marker that ends the coded data starting at `at`: an FF followed by
// anything but a stuffed 00, a restart marker or another FF.
size_t endOfCodedData(const uint8_t* data, size_t size, size_t at) {
    while (at + 1 < size) {
        const void* found = std::memchr(data + at, 0xFF, size - at - 1);
        if (found == nullptr)
            return size;
        at = size_t(static_cast<const uint8_t*>(found) - data);
        const uint8_t next = data[at + 1];
        if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7))
            return at;
        at += next == 0xFF ? 1 : 2;
    }
    return size;
}

bool isFrameMarker(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

uint64_t kitJpegScanBlockWork(uint32_t ss, uint32_t se, uint32_t ah, bool arithmetic) {
    uint64_t work = kJpegFirstScanWork;
    if (ah != 0 && ss == 0)
        work = kJpegRefineDcWork;
    else if (ah != 0 && se >= ss)
        work = kJpegRefineAcWork + (std::min<uint32_t>(se, 63) - ss + 1);
    return arithmetic ? kJpegArithmeticFactor * work : work;
}

void KitJpegWork::addBlocks(size_t component, uint64_t count) {
    if (component < kJpegMaxComponents)
        blocks[component] += count;
    pictureBlocks += count;
}

bool KitJpegWork::addScan(size_t count, const size_t* components, const uint64_t* scanBlocks,
                          uint64_t blockWork) {
    ++scans;
    for (size_t i = 0; i < count; ++i) {
        if (components[i] < kJpegMaxComponents) {
            work += scanBlocks[i] * blockWork;
            componentWork[components[i]] += scanBlocks[i] * blockWork;
        }
    }
    if (work <= kJpegFirstScanWork * kJpegWorkFloor)
        return true;
    for (size_t c = 0; c < kJpegMaxComponents; ++c) {
        if (componentWork[c] > kJpegFirstScanWork * kJpegMaxPassesPerBlock * blocks[c]) {
            heaviest = c;
            return false;
        }
    }
    return true;
}

std::string KitJpegWork::refusal() const {
    return "too much decoding work: by scan " + std::to_string(scans) +
           " the scans weigh more than " + std::to_string(kJpegMaxPassesPerBlock) +
           " passes over the " + std::to_string(blocks[heaviest]) + " blocks of component " +
           std::to_string(heaviest + 1) + " (of the picture's " + std::to_string(pictureBlocks) +
           ") and more than a second of decoding";
}

uint64_t kitJpegComponentBlocks(uint32_t width, uint32_t height, uint32_t h, uint32_t v,
                                uint32_t maxH, uint32_t maxV) {
    if (maxH == 0 || maxV == 0)
        return 0;
    const uint64_t across = (uint64_t(width) * h + 8 * maxH - 1) / (8 * maxH);
    const uint64_t down = (uint64_t(height) * v + 8 * maxV - 1) / (8 * maxV);
    return across * down;
}

std::string kitJpegStreamWorkRefusal(const uint8_t* data, size_t size, size_t* walked) {
    KitJpegWork work;
    return kitJpegStreamWorkRefusal(data, size, work, walked);
}

std::string kitJpegStreamWorkRefusal(const uint8_t* data, size_t size, KitJpegWork& work,
                                     size_t* walked) {
    Frame frame;
    size_t at = 0;
    while (at + 1 < size) {
        if (data[at] != 0xFF) {
            ++at;  // bytes between markers: libjpeg skips them with a warning
            continue;
        }
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        at += 2;
        if (marker == 0xD9)
            break;
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (at + 2 > size)
            break;
        const size_t length = be16(data + at);
        if (length < 2 || at + length > size)
            break;
        const uint8_t* segment = data + at + 2;
        if (isFrameMarker(marker))
            readFrame(marker, segment, length - 2, frame, work);
        at += length;
        if (marker == 0xDA) {
            if (frame.seen && !countScan(segment, length - 2, frame, work)) {
                if (walked != nullptr)
                    *walked = at;
                return work.refusal();
            }
            at = endOfCodedData(data, size, at);
        }
    }
    if (walked != nullptr)
        *walked = std::min(at, size);
    return "";
}

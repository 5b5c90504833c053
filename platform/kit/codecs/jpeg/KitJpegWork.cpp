// The work a JPEG's scans ask, counted from libjpeg's reading or from the stream's markers.
#include "platform/kit/codecs/jpeg/KitJpegWork.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t be16(const uint8_t* p) {
    return (uint32_t(p[0]) << 8) | p[1];
}

// What the frame header says of the components, by their identifiers. A frame may name an
// identifier twice; libjpeg's scans then code the first component of that identifier, so that
// is the one a scan's blocks are counted from.
struct Frame {
    bool seen = false;
    bool named[256] = {};
    uint64_t blocks[256] = {};
};

// The frame header's segment (after its length): precision, height, width, components.
void readFrame(const uint8_t* segment, size_t length, Frame& frame, KitJpegWork& work) {
    if (length < 6 || frame.seen)
        return;
    const uint32_t height = std::min(be16(segment + 1), work.frameHeightCap);
    const uint32_t width = std::min(be16(segment + 3), work.frameWidthCap);
    const uint32_t count = segment[5];
    if (length < 6 + 3 * size_t(count))
        return;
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
            frame.blocks[component[0]] = blocks;
        }
        work.pictureBlocks += blocks;
    }
    frame.seen = true;
}

// The scan header's segment (after its length): the blocks of the components the scan codes,
// and the work of each of them.
void countScan(const uint8_t* segment, size_t length, const Frame& frame, uint64_t& blocks,
               uint64_t& blockWork) {
    const uint32_t count = length > 0 ? segment[0] : 0;
    blocks = 0;
    for (uint32_t c = 0; c < count && 1 + 2 * size_t(c) < length; ++c)
        blocks += frame.blocks[segment[1 + 2 * c]];
    const size_t at = 1 + 2 * size_t(count);  // Ss, Se, Ah and Al follow the components
    blockWork = length >= at + 3
                    ? kitJpegScanBlockWork(segment[at], segment[at + 1], segment[at + 2] >> 4)
                    : kJpegFirstScanWork;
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

uint64_t kitJpegScanBlockWork(uint32_t ss, uint32_t se, uint32_t ah) {
    if (ah == 0 || ss == 0 || se < ss)
        return kJpegFirstScanWork;
    return kJpegRefineScanWork + (std::min<uint32_t>(se, 63) - ss + 1);
}

bool KitJpegWork::addScan(uint64_t blocks, uint64_t blockWork) {
    ++scans;
    work += blocks * blockWork;
    return work <= kJpegFirstScanWork * limitPasses();
}

uint64_t KitJpegWork::limitPasses() const {
    return std::max(kJpegWorkFloor, kJpegMaxPassesPerBlock * pictureBlocks);
}

std::string KitJpegWork::refusal() const {
    return "too much decoding work: by scan " + std::to_string(scans) +
           " the scans weigh more than " +
           std::to_string(limitPasses() / std::max<uint64_t>(pictureBlocks, 1)) +
           " passes over the picture's " + std::to_string(pictureBlocks) + " blocks";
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
            readFrame(segment, length - 2, frame, work);
        at += length;
        if (marker == 0xDA) {
            uint64_t blocks = 0, blockWork = 0;
            if (frame.seen)
                countScan(segment, length - 2, frame, blocks, blockWork);
            if (frame.seen && !work.addScan(blocks, blockWork)) {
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

// Small files whose headers or records ask for far more time or memory than their bytes can
// justify: a text chunk claiming 2 GB, JPEG-2000 pictures and palettes larger than their
// codestreams, metafiles that keep the drawing busy, a run-length TGA header, an icon directory
// of thousands of entries. Each is under 100 KB; the readers must refuse them (or, for the icon,
// read a bounded part) at once. Shared by the malformed-file tests and the decoder bench.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kittest {

struct HostileFile {
    std::string name;
    uint32_t format;  // KIT_FORMAT_*
    std::vector<uint8_t> bytes;
    bool refused;      // false: a bounded part of it is read
    std::string text;  // part of the error text (or, when not refused, of the notice, if any)
};

std::vector<HostileFile> hostileFiles();

// An EMF of `side` x `side` pixels with one polyline of `points` points that zigzags between
// the canvas corners (across, then diagonally back), drawn with a red pen `penWidth` wide.
std::vector<uint8_t> emfZigzagPolyline(int side, int points, int penWidth);

}  // namespace kittest

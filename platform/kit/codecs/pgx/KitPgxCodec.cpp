// PGX codec (the JPEG-2000 test format): "PG ML|LM +|- depth width height", then one sample per
// pixel of 1 to 16 bits, big-endian (ML) or little-endian (LM), signed or not; read as 8-bit
// grey. Written as "PG ML + 8" with the grey level of colour images.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"

namespace {

using kitcodec::Cursor;
constexpr const char* kFormat = "PGX";

// sampleBytes gives the stored size of a sample: one byte up to depth 8, two bytes for 9 to 16.
struct Header {
    bool bigEndian = true;
    bool isSigned = false;
    uint32_t depth = 0, width = 0, height = 0;
    uint32_t sampleBytes() const { return depth <= 8 ? 1 : 2; }
};

// Only spaces and tabs are skipped, never line breaks, so the whole header must sit on one line.
void skipSpaces(Cursor& in) {
    while (!in.atEnd() && (*in.here() == ' ' || *in.here() == '\t'))
        in.skip(1);
}

// The 64-bit total is checked after each digit, so a value past UINT32_MAX fails instead of
// wrapping; no digit at all also fails.
bool readNumber(Cursor& in, uint32_t& value) {
    skipSpaces(in);
    uint64_t v = 0;
    size_t digits = 0;
    for (; !in.atEnd() && *in.here() >= '0' && *in.here() <= '9'; in.skip(1), ++digits) {
        v = v * 10 + (*in.here() - '0');
        if (v > UINT32_MAX)
            return false;
    }
    value = uint32_t(v);
    return digits > 0;
}

// The header line; the sign is optional (unsigned without it).
bool readHeader(Cursor& in, Header& h) {
    const uint8_t* p = nullptr;
    if (!in.take(2, p) || p[0] != 'P' || p[1] != 'G')
        return false;
    skipSpaces(in);
    if (!in.take(2, p))
        return false;
    // ML means big-endian samples and LM little-endian; anything else rejects the header.
    const std::string order(reinterpret_cast<const char*>(p), 2);
    if (order != "ML" && order != "LM")
        return false;
    h.bigEndian = order == "ML";
    skipSpaces(in);
    if (!in.atEnd() && (*in.here() == '+' || *in.here() == '-')) {
        h.isSigned = *in.here() == '-';
        in.skip(1);
    }
    if (!readNumber(in, h.depth) || !readNumber(in, h.width) || !readNumber(in, h.height)) {
        return false;
    }
    skipSpaces(in);
    uint8_t c = 0;
    // The line must end in LF, optionally after CR; if the input ends there, c is left at 0 and
    // the header fails.
    if (in.byte(c) && c == '\r')
        in.byte(c);
    return c == '\n';
}

uint8_t sampleAt(const uint8_t* p, const Header& h) {
    uint32_t v = h.sampleBytes() == 1 ? p[0] : h.bigEndian ? kitcodec::be16(p) : kitcodec::le16(p);
    const uint32_t mask = (1u << h.depth) - 1;
    v &= mask;
    // At depth 12, 0x800 (−2048) becomes 0, 0 becomes 0x800 and 0x7FF (2047) becomes 0xFFF, so the
    // most negative sample is the darkest.
    if (h.isSigned) {
        v = (v + (1u << (h.depth - 1))) & mask;  // two's complement to an offset value
    }
    return kitcodec::scaleTo8(v, mask);
}

}  // namespace

bool kitDecodePGX(KitImage& image, KitFile& file) {
    uint8_t magic[2];
    // The signature is checked before the rest of the file is read into memory; the two bytes are
    // put back in front so readHeader sees the complete line.
    if (!file.ReadExact(magic, 2) || magic[0] != 'P' || magic[1] != 'G') {
        return kitcodec::fail(image, kFormat, "not a PGX file");
    }
    std::vector<uint8_t> bytes = {'P', 'G'}, rest;
    if (!kitcodec::readRest(file, rest))
        return kitcodec::fail(image, kFormat, "cannot read the file");
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    Cursor in(bytes);
    Header h;
    if (!readHeader(in, h))
        return kitcodec::fail(image, kFormat, "bad header");
    // Limited to 1–16 so the shifts by depth and depth − 1 in sampleAt stay in range and a sample
    // fits two bytes.
    if (h.depth < 1 || h.depth > 16) {
        return kitcodec::fail(image, kFormat, "unsupported depth " + std::to_string(h.depth));
    }
    if (!KitImage::SizeIsSane(h.width, h.height, 8)) {
        return kitcodec::fail(image, kFormat, "image size is out of range");
    }
    const size_t rowBytes = size_t(h.width) * h.sampleBytes();
    // Checking all rows up front guarantees that every take in the loop below succeeds, so its
    // result is not tested there.
    if (uint64_t(rowBytes) * h.height > in.left()) {
        return kitcodec::fail(image, kFormat, "file is truncated");
    }
    if (image.Create(h.width, h.height, 8, KIT_FORMAT_PGX) == nullptr)
        return false;
    image.SetNumFrames(1);
    std::vector<uint8_t> row(h.width);
    for (uint32_t y = 0; y < h.height; ++y) {
        const uint8_t* p = nullptr;
        in.take(rowBytes, p);
        for (uint32_t x = 0; x < h.width; ++x)
            row[x] = sampleAt(p + size_t(x) * h.sampleBytes(), h);
        kitcodec::putIndexRow(image, y, row.data());
    }
    return true;
}

bool kitStoredDepthPGX(KitFile& file, KitStoredDepth& depth) {
    // The header is one short line.
    std::vector<uint8_t> head(256);
    // The buffer shrinks to the bytes that arrived; a header longer than 256 bytes fails for want
    // of its line end.
    head.resize(file.Read(head.data(), 1, head.size()));
    Cursor in(head);
    Header h;
    if (!readHeader(in, h) || h.depth < 1 || h.depth > 16)
        return false;
    // Reports the depth as stored, up to 16 bits, not the 8 bits the decoder turns it into.
    depth = {int(h.depth), 1, false};
    return true;
}

bool kitEncodePGX(KitImage& image, KitFile& file) {
    // Always unsigned 8-bit; with one byte per sample the ML byte order has no effect.
    const std::string header = "PG ML + 8 " + std::to_string(image.GetWidth()) + " " +
                               std::to_string(image.GetHeight()) + "\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        const auto row = int32_t(kitcodec::bitmapRow(image, y));
        for (uint32_t x = 0; x < image.GetWidth(); ++x) {
            out.push_back(kitcodec::greyOf(image.GetPixelColor(int32_t(x), row, false)));
        }
    }
    return kitcodec::writeAll(image, file, out, kFormat);
}

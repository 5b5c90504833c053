// PNM reader: the first image of a P1-P6 file (bitmap, grey map, pixel map; plain or raw), with
// comments in the header and any maxval from 1 to 65535 scaled to 8 bits. The header reader of
// the stored depth takes PAM (P7) headers as well, with the same rules for their numbers.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"

namespace {

using kitcodec::Cursor;
using kitcodec::FileCursor;
constexpr const char* kFormat = "PNM";

bool isBlank(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Skips blanks and comments (from '#' to the end of the line).
template <class In>
void skipBlanks(In& in) {
    while (!in.atEnd()) {
        const uint8_t c = *in.here();
        if (c == '#') {
            while (!in.atEnd() && *in.here() != '\n' && *in.here() != '\r') {
                in.skip(1);
            }
        } else if (isBlank(c)) {
            in.skip(1);
        } else {
            return;
        }
    }
}

// The next decimal number; the byte after it is not consumed.
template <class In>
bool readNumber(In& in, uint32_t& value) {
    skipBlanks(in);
    uint64_t v = 0;
    size_t digits = 0;
    while (!in.atEnd() && *in.here() >= '0' && *in.here() <= '9') {
        v = v * 10 + (*in.here() - '0');
        if (v > UINT32_MAX) {
            return false;
        }
        in.skip(1);
        ++digits;
    }
    value = static_cast<uint32_t>(v);
    return digits > 0;
}

struct Header {
    int kind = 0;  // 1-7
    uint32_t width = 0, height = 0, maxval = 1;
    uint32_t depth = 0;  // samples a pixel of a PAM (kind 7)
    bool bitmap() const { return kind == 1 || kind == 4; }
    bool raw() const { return kind >= 4; }
    uint32_t samples() const { return kind == 7 ? depth : kind == 3 || kind == 6 ? 3 : 1; }
};

bool maxvalFits(const Header& h, std::string& error) {
    if (h.maxval < 1 || h.maxval > 65535) {
        error = "bad maxval " + std::to_string(h.maxval);
        return false;
    }
    return true;
}

// The numbers after the magic number; false with the error text in `error`.
template <class In>
bool readHeaderFields(In& in, Header& h, std::string& error) {
    if (!readNumber(in, h.width) || !readNumber(in, h.height) ||
        (!h.bitmap() && !readNumber(in, h.maxval))) {
        error = "bad header";
        return false;
    }
    return maxvalFits(h, error);
}

// The next word of a PAM header line.
template <class In>
std::string readWord(In& in) {
    skipBlanks(in);
    std::string word;
    while (!in.atEnd() && !isBlank(*in.here()) && *in.here() != '#') {
        word += char(*in.here());
        in.skip(1);
    }
    return word;
}

// The lines of a PAM header up to ENDHDR: width, height, depth and maxval, each once, and the
// tuple type, whose "_ALPHA" ending makes the last sample alpha.
template <class In>
bool readPamFields(In& in, Header& h, bool& alpha, std::string& error) {
    bool width = false, height = false, depth = false, maxval = false;
    // Each number is given once, as the decoder reads numbers (no sign).
    auto number = [&in](bool& seen, uint32_t& value) {
        const bool first = !seen;
        seen = true;
        return first && readNumber(in, value);
    };
    std::string tuple;
    for (std::string key = readWord(in); key != "ENDHDR"; key = readWord(in)) {
        bool ok = true;
        if (key == "WIDTH") {
            ok = number(width, h.width);
        } else if (key == "HEIGHT") {
            ok = number(height, h.height);
        } else if (key == "DEPTH") {
            ok = number(depth, h.depth);
        } else if (key == "MAXVAL") {
            ok = number(maxval, h.maxval);
        } else if (key == "TUPLTYPE") {
            tuple = readWord(in);
        } else {
            ok = false;  // an unknown line, or the end of the bytes
        }
        if (!ok) {
            error = "bad header";
            return false;
        }
    }
    alpha = tuple.size() > 6 && tuple.compare(tuple.size() - 6, 6, "_ALPHA") == 0;
    if (!width || !height || !depth || !maxval || h.depth <= (alpha ? 1u : 0u)) {
        error = "bad header";
        return false;
    }
    return maxvalFits(h, error);
}

// The checks of a header whose raster (`rasterBytes` are left for it after the header's
// numbers) the decoder would read; false with the error text in `error`.
template <class In>
bool headerFits(In& in, const Header& h, uint64_t rasterBytes, std::string& error) {
    if (!KitImage::SizeIsSane(h.width, h.height, 24)) {
        error = "image size " + std::to_string(h.width) + "x" + std::to_string(h.height) +
                " is out of range";
        return false;
    }
    // Raw data start after exactly one blank.
    uint8_t blank = 0;
    if (h.raw() && (!in.byte(blank) || !isBlank(blank))) {
        error = "bad header";
        return false;
    }
    // Every sample takes at least one byte (plain) or one bit (raw bitmap): refuse sizes the
    // file cannot hold before allocating.
    const uint64_t samples = uint64_t(h.width) * h.height * h.samples();
    const uint64_t bytesPer = h.maxval > 255 ? 2 : 1;
    const uint64_t need = h.kind == 4   ? uint64_t((h.width + 7) / 8) * h.height
                          : h.raw()     ? samples * bytesPer
                          : h.kind == 1 ? samples
                                        : samples * 2 - 1;
    if (need > rasterBytes - std::min<uint64_t>(rasterBytes, h.raw() ? 1 : 0)) {
        error = "file is truncated";
        return false;
    }
    return true;
}

bool readHeader(KitImage& image, FileCursor& in, Header& h) {
    std::string error;
    if (!readHeaderFields(in, h, error) || !headerFits(in, h, in.left(), error)) {
        return kitcodec::fail(image, kFormat, error);
    }
    return true;
}

// One sample of a plain file: a digit for P1 (blanks optional), a number for P2/P3.
template <class In>
bool plainSample(In& in, const Header& h, uint32_t& value) {
    if (h.kind != 1) {
        return readNumber(in, value) && value <= h.maxval;
    }
    skipBlanks(in);
    uint8_t c = 0;
    if (!in.byte(c) || (c != '0' && c != '1')) {
        return false;
    }
    value = c - '0';
    return true;
}

template <class In>
bool rawSample(In& in, const Header& h, uint32_t& value) {
    const uint8_t* p = nullptr;
    if (h.maxval > 255) {
        if (!in.take(2, p))
            return false;
        value = kitcodec::be16(p);
    } else {
        if (!in.take(1, p))
            return false;
        value = *p;
    }
    return value <= h.maxval;
}

// Reads one row as palette indexes (bitmap: 1 = black = index 0) or B, G, R bytes.
template <class In>
bool readRow(In& in, const Header& h, std::vector<uint8_t>& row) {
    const uint32_t width = h.width;
    if (h.kind == 4) {
        const uint8_t* p = nullptr;
        if (!in.take((width + 7) / 8, p))
            return false;
        for (uint32_t x = 0; x < width; ++x) {
            row[x] = ((p[x / 8] >> (7 - x % 8)) & 1) ? 0 : 1;
        }
        return true;
    }
    const uint32_t channels = h.samples();
    for (uint32_t x = 0; x < width; ++x) {
        for (uint32_t c = 0; c < channels; ++c) {
            uint32_t v = 0;
            if (!(h.raw() ? rawSample(in, h, v) : plainSample(in, h, v))) {
                return false;
            }
            if (h.kind == 1) {
                row[x] = v ? 0 : 1;
            } else {
                // B, G, R order: channel c of R, G, B goes to 2 - c.
                row[size_t(x) * channels + (channels == 3 ? 2 - c : 0)] =
                    kitcodec::scaleTo8(v, h.maxval);
            }
        }
    }
    return true;
}

bool createFor(KitImage& image, const Header& h) {
    if (h.bitmap()) {
        const KitRGBQuad bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        return kitcodec::createIndexed(image, h.width, h.height, 1, bw, 2, KIT_FORMAT_PNM);
    }
    return image.Create(h.width, h.height, h.samples() == 3 ? 24 : 8, KIT_FORMAT_PNM) != nullptr;
}

}  // namespace

bool kitDecodePNM(KitImage& image, KitFile& file) {
    uint8_t magic[2];
    if (!file.ReadExact(magic, 2) || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6') {
        return kitcodec::fail(image, kFormat, "not a PNM file");
    }
    // The file is read as far as the picture goes: what follows it is never read.
    FileCursor in(file);
    Header h;
    h.kind = magic[1] - '0';
    if (!readHeader(image, in, h) || !createFor(image, h)) {
        return false;
    }
    image.SetNumFrames(1);
    std::vector<uint8_t> row(size_t(h.width) * h.samples());
    for (uint32_t y = 0; y < h.height; ++y) {
        if (kitcodec::cancelled(image)) {
            return false;
        }
        if (!readRow(in, h, row)) {
            return kitcodec::fail(image, kFormat, "file is truncated or holds a bad sample");
        }
        if (h.samples() == 3) {
            kitcodec::putColorRow(image, y, row.data(), 3);
        } else {
            kitcodec::putIndexRow(image, y, row.data());
        }
        image.SetProgress(int(uint64_t(y) * 100 / h.height));
    }
    return true;
}

bool kitStoredDepthPNM(KitFile& file, KitStoredDepth& depth) {
    // A header is a few numbers and comments: its first kilobytes are enough.
    const int64_t size = file.Remaining();
    std::vector<uint8_t> head(4096);
    head.resize(file.Read(head.data(), 1, head.size()));
    if (size < 0 || head.size() < 2 || head[0] != 'P' || head[1] < '1' || head[1] > '7') {
        return false;
    }
    Cursor in(head.data() + 2, head.size() - 2);
    Header h;
    h.kind = head[1] - '0';
    bool alpha = false;
    std::string error;
    const bool fields = h.kind == 7 ? readPamFields(in, h, alpha, error)
                                    : readHeaderFields(in, h, error);
    // The raster is what the file holds after the header's numbers.
    const uint64_t used = 2 + in.position();
    if (!fields || !headerFits(in, h, uint64_t(size) > used ? uint64_t(size) - used : 0, error)) {
        return false;
    }
    int bits = 1;
    while ((h.maxval >> bits) != 0) {
        ++bits;
    }
    depth = {bits, int(h.samples()) - (alpha ? 1 : 0), alpha};
    return true;
}

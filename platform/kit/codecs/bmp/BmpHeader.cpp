// BMP codec: info headers, bit-field masks and the colour table.
#include <algorithm>
#include <string>

#include "platform/kit/codecs/bmp/BmpFormat.h"

namespace bmp {

namespace {

// Prefixes the text with "BMP: ", stores it as the image's last error and returns false, so a
// reader can end with `return fail(...)`.
bool fail(KitImage& image, const std::string& text) {
    image.SetLastError("BMP: " + text);
    return false;
}

// A plain 40-byte header is followed by the three colour masks when it asks for bit fields.
bool readTrailingMasks(KitFile& file, DibHeader& header, uint64_t& bytesRead) {
    // Headers larger than 40 bytes carry the masks inside themselves, and decodeHeaderFields reads
    // them there, so only the plain info header with bit fields reads 12 more bytes.
    if (header.compression != kBitFields || header.headerSize != kInfoHeaderSize) {
        return true;
    }
    uint8_t b[12];
    if (!file.ReadExact(b, sizeof b)) {
        return false;
    }
    // The three little-endian words fill masks[0], masks[1] and masks[2]; convertFieldRow takes
    // red, green and blue from them in that order.
    for (int i = 0; i < 3; ++i) {
        header.masks[i] = readLe32(b + 4 * i);
    }
    // bytesRead grows only after a full read, so it keeps matching the bytes taken from the file.
    bytesRead += sizeof b;
    return true;
}

bool checkHeader(KitImage& image, const DibHeader& header) {
    const std::string fault = headerFault(header);
    // An empty fault text means the header passed; any other text becomes the error and the result
    // is false.
    return fault.empty() || fail(image, fault);
}

// An uncompressed block must fit the rest of the file, which is checked before allocating
// (unless the caller asked to keep partial decodes with escape -1).
bool pixelsFit(KitImage& image, KitFile& file, const DibHeader& header, uint64_t tableBytes) {
    // Run-length blocks have no size that can be known ahead, so they are not checked here.
    if (header.compression == kRle4 || header.compression == kRle8 || image.GetEscape() == -1) {
        return true;
    }
    const int64_t remaining = file.Remaining();
    // A negative count means the file cannot tell its size; the check is then skipped and a short
    // file fails later while rows are read.
    if (remaining < 0) {
        return true;
    }
    // For example, 4 bits at 10x3 with the full table needs 16 * 4 = 64 table bytes plus 8 * 3 =
    // 24 pixel bytes, so 88 bytes must remain.
    return tableBytes + pixelBlockBytes(header) <= static_cast<uint64_t>(remaining);
}

}  // namespace

bool knownHeaderSize(uint32_t size) {
    // Sizes from 13 to 39, and any size above kMaxHeaderSize, are refused; kMaxHeaderSize also
    // sizes the buffer in readDibHeader.
    return size == kCoreHeaderSize || (size >= kInfoHeaderSize && size <= kMaxHeaderSize);
}

// The offsets count from the header's own size field. A core header sets only the size and depth
// fields and leaves compression, resolution, palette count and masks as the header held them on
// entry.
void decodeHeaderFields(const uint8_t* b, DibHeader& header) {
    if (header.headerSize == kCoreHeaderSize) {
        header.width = readLe16(b + 4);
        header.height = readLe16(b + 6);
        header.planes = readLe16(b + 8);
        header.bitCount = readLe16(b + 10);
        return;
    }
    header.width = static_cast<int32_t>(readLe32(b + 4));
    header.height = static_cast<int32_t>(readLe32(b + 8));
    header.planes = readLe16(b + 12);
    header.bitCount = readLe16(b + 14);
    header.compression = readLe32(b + 16);
    header.xPelsPerMeter = static_cast<int32_t>(readLe32(b + 24));
    header.yPelsPerMeter = static_cast<int32_t>(readLe32(b + 28));
    header.colorsUsed = readLe32(b + 32);
    if (header.headerSize >= 52) {
        for (int i = 0; i < 3; ++i) {
            header.masks[i] = readLe32(b + 40 + 4 * i);
        }
    }
    if (header.headerSize >= 56) {
        header.masks[3] = readLe32(b + 52);
        // hasAlphaMask is set only by headers of 56 bytes or more, and only when that mask is not
        // zero.
        header.hasAlphaMask = header.masks[3] != 0;
    }
}

std::string headerFault(const DibHeader& header) {
    uint32_t bits = header.bitCount;
    // The checks run in a fixed order, and the first one that fails names the fault.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return "unsupported bit depth " + std::to_string(bits);
    }
    uint32_t c = header.compression;
    // Uncompressed data is allowed at every depth; each other compression only at the depths
    // listed here.
    bool fits = c == kRgb || (c == kRle8 && bits == 8) || (c == kRle4 && bits == 4) ||
                (c == kBitFields && (bits == 16 || bits == 32));
    if (!fits) {
        return "unsupported compression " + std::to_string(c) + " at " + std::to_string(bits) +
               " bits";
    }
    if (header.height < 0 && c != kRgb && c != kBitFields) {
        return "compressed rows cannot be stored top-down";
    }
    // Depths of 16, 24 and 32 all decode to a 24-bit image, so the size is judged at that depth,
    // as readColorTable creates it.
    uint32_t outBits = bits > 8 ? 24 : bits;
    uint64_t height = header.height < 0 ? -header.height : header.height;
    // A zero or negative width is refused; a negative height only marks top-down rows.
    if (header.width <= 0 || !KitImage::SizeIsSane(header.width, height, outBits)) {
        return "image size " + std::to_string(header.width) + "x" + std::to_string(header.height) +
               " is out of range";
    }
    // At 8 bits or fewer the palette holds at most 2, 16 or 256 entries; deeper images may carry
    // an optional table of up to 256.
    uint64_t maxColors = bits <= 8 ? (1u << bits) : 256;
    if (header.colorsUsed > maxColors) {
        return "bad palette count " + std::to_string(header.colorsUsed);
    }
    return "";
}

uint64_t colorTableBytes(const DibHeader& header) {
    uint64_t count = header.colorsUsed;
    // A count of zero at 8 bits or fewer means the full table, so 8 bits gives 256 entries of 4
    // bytes, or 1024 bytes.
    if (header.bitCount <= 8 && count == 0) {
        count = uint64_t{1} << header.bitCount;
    }
    // Core headers store 3-byte entries; all larger headers store 4-byte entries.
    return count * (header.headerSize == kCoreHeaderSize ? 3 : 4);
}

uint64_t pixelBlockBytes(const DibHeader& header) {
    uint64_t width = header.width < 0 ? -header.width : header.width;
    uint64_t height = header.height < 0 ? -header.height : header.height;
    // Rows are padded to 4 bytes: 24 bits at width 3 gives (72 + 31) / 32 = 3 words, or 12 bytes
    // per row.
    return ((width * header.bitCount + 31) / 32) * 4 * height;
}

bool readDibHeader(KitImage& image, KitFile& file, DibHeader& header, uint64_t& bytesRead) {
    uint8_t b[4];
    if (!file.ReadExact(b, sizeof b)) {
        return fail(image, "file is truncated");
    }
    header.headerSize = readLe32(b);
    if (!knownHeaderSize(header.headerSize)) {
        return fail(image, "unsupported header size " + std::to_string(header.headerSize));
    }
    // The size field is copied to the front so the offsets in decodeHeaderFields hold for both
    // layouts.
    uint8_t bytes[kMaxHeaderSize];
    std::copy(b, b + sizeof b, bytes);
    // knownHeaderSize has already bounded headerSize, so this read fits the buffer.
    if (!file.ReadExact(bytes + 4, header.headerSize - 4)) {
        return fail(image, "file is truncated");
    }
    decodeHeaderFields(bytes, header);
    bytesRead += header.headerSize;
    if (!readTrailingMasks(file, header, bytesRead)) {
        return fail(image, "file is truncated");
    }
    return checkHeader(image, header);
}

// Runs after readDibHeader. It checks that the pixels fit before the image is created, so a short
// file fails before allocation.
bool readColorTable(KitImage& image, KitFile& file, const DibHeader& header, uint64_t& bytesRead) {
    uint32_t bits = header.bitCount;
    uint64_t height = header.height < 0 ? -header.height : header.height;
    uint32_t count = header.colorsUsed;
    // This count matches the one colorTableBytes uses. headerFault keeps it at or below 1 << bits
    // for depths of 8 bits or fewer.
    if (bits <= 8 && count == 0) {
        count = 1u << bits;
    }
    uint32_t entrySize = header.headerSize == kCoreHeaderSize ? 3 : 4;
    if (!pixelsFit(image, file, header, colorTableBytes(header))) {
        return fail(image, "file is truncated");
    }
    if (image.Create(static_cast<uint32_t>(header.width), static_cast<uint32_t>(height),
                     bits > 8 ? 24 : bits, KIT_FORMAT_BMP) == nullptr) {
        // A failed Create returns false without a BMP message of its own.
        return false;
    }
    std::vector<uint8_t> table(static_cast<size_t>(count) * entrySize);
    // At more than 8 bits the table is read only to step past it; no palette is set.
    if (!file.ReadExact(table.data(), table.size())) {
        return fail(image, "file is truncated");
    }
    bytesRead += table.size();
    if (bits <= 8) {
        // Entries the file leaves out stay black.
        std::vector<KitRGBQuad> palette(size_t{1} << bits);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = table.data() + static_cast<size_t>(i) * entrySize;
            // The first three bytes of each entry are copied in file order; the fourth byte of an
            // info-header entry is dropped and set to 0.
            palette[i] = KitRGBQuad{e[0], e[1], e[2], 0};
        }
        image.SetPalette(palette.data(), static_cast<uint32_t>(palette.size()));
    }
    // Pixels per metre become dots per inch, rounded: 2835 * 0.0254 + 0.5 = 72.5, which gives 72.
    auto dpi = [](int32_t ppm) { return static_cast<int32_t>(ppm * 0.0254 + 0.5); };
    if (header.xPelsPerMeter > 0 && header.yPelsPerMeter > 0) {
        image.SetXDPI(dpi(header.xPelsPerMeter));
        image.SetYDPI(dpi(header.yPelsPerMeter));
    }
    return true;
}

bool cancelled(KitImage& image) {
    // An escape value of 1 stops decoding; the text has no "BMP: " prefix.
    if (image.GetEscape() == 1) {
        image.SetLastError("Cancelled");
        return true;
    }
    return false;
}

}  // namespace bmp

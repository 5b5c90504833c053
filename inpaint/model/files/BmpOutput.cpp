/*
 * Writes 8-bit BMP files, either uncompressed or RLE8-encoded, with a 256-entry palette built from
 * the grey ramp or from a ColorPaletteEvaluator. BmpRows checks the image first and works out the
 * padded row length and data size so that the 32-bit size fields cannot wrap. writeBmp8 fills a
 * BmpHeader from those sizes and passes writeBmpFile a lambda that turns indexOf into one row's
 * bytes. writeBmpFile and writeBmpRle8 write the header, palette and pixel data into a
 * ReplacingFile and report success only through its commit(), which every early return skips.
 */
#include "inpaint/model/files/BmpOutput.h"

#include <limits>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/model/files/ColorPaletteEvaluator.h"
#include "platform/files/ReplacingFile.h"

// A null or empty image leaves valid_ false and every size at 0, so the writers refuse it.
BmpRows::BmpRows(AnImage* image, int bytesPerPixel) {
    if (image == nullptr || image->width < 1 || image->height < 1) {
        return;
    }
    rowLength_ = bmpRowLength(image->width, bytesPerPixel);
    height_ = image->height;
    // The limit leaves room for the 1078 bytes before the pixels, so fileSize = 1078 + dataSize
    // fits in 32 bits. Dividing rather than multiplying keeps the test itself from overflowing.
    // Example: 1-byte pixels and width 1001 give rowLength 1004; with height 1000 that is
    // 1,004,000 bytes, well inside the limit.
    const std::size_t limit = std::numeric_limits<std::uint32_t>::max() - kBmpPaletteOffset;
    valid_ = rowLength_ <= limit / static_cast<std::size_t>(height_);
    dataSize_ = valid_ ? rowLength_ * static_cast<std::size_t>(height_) : 0;
}

bool writeBmpFile(const char* path, const BmpHeader& header,
                  const std::vector<unsigned char>& palette, const BmpRows& rows,
                  const std::function<void(unsigned char*, int)>& fillRow) {
    if (!rows.valid()) {
        return false;
    }
    ReplacingFile file(path);
    const auto head = encodeBmpHeader(header);
    if (!file.writeAll(head.data(), head.size()) ||
        (!palette.empty() && !file.writeAll(palette.data(), palette.size()))) {
        return false;
    }
    // One buffer serves every row, and its zeroed padding bytes stay 0 because fillRow writes only
    // pixel bytes.
    std::vector<unsigned char> row(rows.rowLength(), 0);
    for (int r = 0; r < rows.height(); ++r) {
        // Rows are stored bottom first, so r = 0 asks for image row height-1; with height 3 the
        // order is 2, 1, 0.
        fillRow(row.data(), rows.height() - 1 - r);
        if (!file.writeAll(row.data(), row.size())) {
            return false;
        }
    }
    return file.commit();
}

bool writeBmp8(const char* path, AnImage* image, const std::vector<unsigned char>& palette,
               const std::function<unsigned char(int, int)>& indexOf) {
    BmpRows rows(image, 1);
    if (!rows.valid()) {
        return false;
    }
    BmpHeader h;
    h.width = image->width;
    h.height = image->height;
    // The pixels start after the 54 header bytes and a full 1024-byte palette, so the palette
    // passed in must hold 256 entries for this offset to be right.
    h.dataOffset = kBmpPaletteOffset;
    h.dataSize = rows.dataSize();
    h.fileSize = h.dataOffset + h.dataSize;
    const int w = image->width;
    return writeBmpFile(path, h, palette, rows, [&indexOf, w](unsigned char* row, int y) {
        for (int x = 0; x < w; ++x) {
            row[x] = indexOf(x, y);
        }
    });
}

bool writeBmpRle8(const char* path, AnImage* image, const std::vector<unsigned char>& palette,
                  const unsigned char* encoded, std::size_t length) {
    if (image == nullptr ||
        length > std::numeric_limits<std::uint32_t>::max() - kBmpPaletteOffset) {
        return false;
    }
    BmpHeader h;
    h.width = image->width;
    h.height = image->height;
    // Compression 1 marks the data as RLE8; dataSize is the encoded byte count, not rows times row
    // length.
    h.compression = 1;
    h.dataOffset = kBmpPaletteOffset;
    h.dataSize = static_cast<std::uint32_t>(length);
    h.fileSize = h.dataOffset + h.dataSize;
    ReplacingFile file(path);
    const auto head = encodeBmpHeader(h);
    if (!file.writeAll(head.data(), head.size()) ||
        !file.writeAll(palette.data(), palette.size()) || !file.writeAll(encoded, length)) {
        return false;
    }
    return file.commit();
}

std::vector<unsigned char> greyRampPalette() {
    BmpPalette ramp;
    // A count of 0 makes encodeBmpPalette write (i, i, i) for every entry.
    ramp.count = 0;
    return encodeBmpPalette(ramp);
}

std::vector<unsigned char> evaluatorPalette(ColorPaletteEvaluator& evaluator) {
    BmpPalette palette;
    palette.count = evaluator.getEntryCount();
    // Example: an evaluator with 10 colours gives entries 0..9 from its table and entries 10..255
    // as the grey ramp.
    for (int i = 0; i < palette.count && i < 256; ++i) {
        palette.red[i] = static_cast<unsigned char>(evaluator.getRed(i));
        palette.green[i] = static_cast<unsigned char>(evaluator.getGreen(i));
        palette.blue[i] = static_cast<unsigned char>(evaluator.getBlue(i));
    }
    return encodeBmpPalette(palette);
}

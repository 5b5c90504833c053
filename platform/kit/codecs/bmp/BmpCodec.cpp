// BMP codec entry points: files (with the 14-byte file header) and packed DIBs (without).
#include "platform/kit/codecs/bmp/BmpCodec.h"

#include <cmath>
#include <string>

#include "platform/kit/codecs/bmp/BmpFormat.h"
#include "platform/kit/KitCodecs.h"

namespace {

// Decodes from the info header on. `pixelOffset` is the pixel block's offset from `start`
// as the file header gives it, or 0 when the pixels follow the colour table directly.
bool decodeDib(KitImage& image, KitFile& file, int64_t start, uint64_t pixelOffset,
               uint64_t headerBytes) {
    bmp::DibHeader header;
    uint64_t bytesRead = headerBytes;
    if (!bmp::readDibHeader(image, file, header, bytesRead) ||
        !bmp::readColorTable(image, file, header, bytesRead)) {
        return false;
    }
    // Some writers leave a gap before the pixels; an offset inside the headers is ignored.
    if (pixelOffset > bytesRead) {
        if (pixelOffset > static_cast<uint64_t>(INT64_MAX - start) ||
            !file.Seek(start + static_cast<int64_t>(pixelOffset), SEEK_SET)) {
            image.SetLastError("BMP: file is truncated");
            return false;
        }
    }
    image.SetNumFrames(1);
    if (header.compression == bmp::kRle4 || header.compression == bmp::kRle8) {
        return bmp::readRlePixels(image, file, header);
    }
    return bmp::readPixels(image, file, header);
}

int32_t pelsPerMeter(int32_t dpi) {
    return static_cast<int32_t>(std::lround(dpi / 0.0254));
}

}  // namespace

bool kitDecodeBMP(KitImage& image, KitFile& file) {
    int64_t start = file.Tell();
    uint8_t fileHeader[bmp::kFileHeaderSize];
    if (!file.ReadExact(fileHeader, sizeof fileHeader) || fileHeader[0] != 'B' ||
        fileHeader[1] != 'M') {
        image.SetLastError("BMP: not a BMP file");
        return false;
    }
    return decodeDib(image, file, start, bmp::readLe32(fileHeader + 10), bmp::kFileHeaderSize);
}

bool kitDecodeDIB(KitImage& image, KitFile& file) {
    return decodeDib(image, file, 0, 0, 0);
}

namespace bmp {

// The colour table to write: the palette, or a grey ramp when a low-depth image has none (a
// zero count in the header would tell readers to expect a full table).
std::vector<KitRGBQuad> colorTable(const KitImage& image) {
    if (image.GetBpp() > 8) {
        return {};
    }
    if (image.GetNumColors() > 0) {
        return std::vector<KitRGBQuad>(image.GetPalette(),
                                       image.GetPalette() + image.GetNumColors());
    }
    uint32_t count = 1u << image.GetBpp();
    std::vector<KitRGBQuad> grey(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto level = static_cast<uint8_t>(i * 255 / (count - 1));
        grey[i] = KitRGBQuad{level, level, level, 0};
    }
    return grey;
}

std::vector<uint8_t> makeDibHeader(const KitImage& image) {
    std::vector<KitRGBQuad> colors = colorTable(image);
    std::vector<uint8_t> out;
    putLe32(out, kInfoHeaderSize);
    putLe32(out, image.GetWidth());
    putLe32(out, image.GetHeight());  // positive: bottom-up rows
    putLe16(out, 1);
    putLe16(out, image.GetBpp());
    putLe32(out, kRgb);
    putLe32(out, static_cast<uint32_t>(image.GetSize()));
    putLe32(out, static_cast<uint32_t>(pelsPerMeter(image.GetXDPI())));
    putLe32(out, static_cast<uint32_t>(pelsPerMeter(image.GetYDPI())));
    putLe32(out, static_cast<uint32_t>(colors.size()));
    putLe32(out, 0);
    for (const KitRGBQuad& c : colors) {
        out.insert(out.end(), {c.blue, c.green, c.red, 0});
    }
    return out;
}

bool writeDib(KitImage& image, KitFile& file, const std::vector<uint8_t>& header) {
    if (!file.WriteExact(header.data(), header.size()) ||
        !file.WriteExact(image.GetBits(), image.GetSize())) {
        image.SetLastError("BMP: cannot write the file");
        return false;
    }
    return true;
}

}  // namespace bmp

bool kitEncodeBMP(KitImage& image, KitFile& file) {
    std::vector<uint8_t> dib = bmp::makeDibHeader(image);
    uint64_t fileSize = bmp::kFileHeaderSize + dib.size() + image.GetSize();
    if (fileSize > UINT32_MAX) {
        image.SetLastError("BMP: the image is too large for a BMP file");
        return false;
    }
    std::vector<uint8_t> header = {'B', 'M'};
    bmp::putLe32(header, static_cast<uint32_t>(fileSize));
    bmp::putLe32(header, 0);
    bmp::putLe32(header, static_cast<uint32_t>(bmp::kFileHeaderSize + dib.size()));
    header.insert(header.end(), dib.begin(), dib.end());
    return bmp::writeDib(image, file, header);
}

bool kitEncodeDIB(KitImage& image, KitFile& file) {
    return bmp::writeDib(image, file, bmp::makeDibHeader(image));
}

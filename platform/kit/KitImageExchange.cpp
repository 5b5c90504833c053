// KitImage from and to plain pixel arrays and packed device-independent bitmaps in memory.
#include <cstring>
#include <new>

#include "platform/kit/KitImage.h"
#include "platform/kit/codecs/bmp/BmpCodec.h"

namespace {

// This is the number of bytes that hold width pixels at bpp bits, rounded up. For example, width
// 10 at 4 bpp gives (40 + 7) / 8 = 5.
size_t minimumRowBytes(uint32_t width, uint32_t bpp) {
    return (static_cast<size_t>(width) * bpp + 7) / 8;
}

}  // namespace

// The caller must supply height * bytesPerLine readable bytes, since no array size is passed.
// 32-bit input is stored as a 24-bit bitmap plus an alpha plane.
bool KitImage::CreateFromArray(const uint8_t* array, uint32_t width, uint32_t height, uint32_t bpp,
                               uint32_t bytesPerLine, bool flipImage) {
    if (array == nullptr) {
        SetLastError("cannot create image: no pixel array");
        return false;
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) {
        SetLastError("cannot create image: unsupported bit depth " + std::to_string(bpp));
        return false;
    }
    if (!SizeIsSane(width, height, bpp) || bytesPerLine < minimumRowBytes(width, bpp)) {
        SetLastError("cannot create image: bad size or line length");
        return false;
    }
    if (Create(width, height, bpp == 32 ? 24 : bpp) == nullptr) {
        return false;
    }
    // If the alpha plane cannot be made, the image is destroyed so no half-built 32-bit import
    // remains.
    if (bpp == 32 && !AlphaCreate()) {
        Destroy();
        SetLastError("cannot create image: not enough memory");
        return false;
    }
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = array + static_cast<size_t>(y) * bytesPerLine;
        // With flipImage, array row 0 lands in bitmap row height - 1.
        uint32_t row = flipImage ? height - 1 - y : y;
        uint8_t* dst = GetBits(row);
        if (bpp != 32) {
            // Only the meaningful bytes of each row are copied; the source's line padding is
            // skipped.
            std::memcpy(dst, src, minimumRowBytes(width, bpp));
            continue;
        }
        uint8_t* alpha = AlphaGetPointer(0, static_cast<int32_t>(row));
        for (uint32_t x = 0; x < width; ++x) {
            // Each 4-byte source pixel is split into its first three bytes as colour and its
            // fourth byte as alpha.
            std::memcpy(dst + 3 * static_cast<size_t>(x), src + 4 * static_cast<size_t>(x), 3);
            alpha[x] = src[4 * static_cast<size_t>(x) + 3];
        }
    }
    return true;
}

// Only 24 and 32 bpp output is written, as blue, green, red and, for 32, the effective alpha. The
// size check is done in 64 bits: for example, 100 rows of 40 bytes need arraySize of at least
// 4000.
bool KitImage::ExportToArray(uint8_t* array, size_t arraySize, uint32_t bpp, uint32_t bytesPerLine,
                             bool flipImage) const {
    if (!IsValid() || array == nullptr || (bpp != 24 && bpp != 32)) {
        return false;
    }
    if (bytesPerLine < minimumRowBytes(width_, bpp) ||
        static_cast<uint64_t>(bytesPerLine) * height_ > arraySize) {
        return false;
    }
    size_t pixelBytes = bpp / 8;
    for (uint32_t y = 0; y < height_; ++y) {
        uint32_t row = flipImage ? height_ - 1 - y : y;
        uint8_t* dst = array + static_cast<size_t>(y) * bytesPerLine;
        for (uint32_t x = 0; x < width_; ++x, dst += pixelBytes) {
            // Colours are read per pixel by GetPixelColor, so images of any depth, paletted ones
            // included, can be exported.
            KitRGBQuad c = GetPixelColor(static_cast<int32_t>(x), static_cast<int32_t>(row), false);
            dst[0] = c.blue;
            dst[1] = c.green;
            dst[2] = c.red;
            if (bpp == 32) {
                dst[3] = AlphaGetEffective(static_cast<int32_t>(x), static_cast<int32_t>(row));
            }
        }
    }
    return true;
}

// The packed bitmap is decoded into a separate image, so a failure changes only this image's error
// text.
bool KitImage::CreateFromHANDLE(const uint8_t* dib, size_t size) {
    if (dib == nullptr || size == 0) {
        SetLastError("cannot create image: no bitmap data");
        return false;
    }
    KitMemFile file(dib, size);
    KitImage fresh(KIT_FORMAT_BMP);
    fresh.CopyInfo(*this);
    bool ok = false;
    try {
        ok = kitDecodeDIB(fresh, file);
    } catch (const std::bad_alloc&) {
        fresh.SetLastError("cannot create image: not enough memory");
    }
    if (!ok) {
        SetLastError(fresh.GetLastError());
        return false;
    }
    Transfer(fresh);
    return true;
}

// An empty vector covers both an empty image and a failed encode; the two cases cannot be told
// apart.
std::vector<uint8_t> KitImage::CopyToHandle() {
    if (!IsValid()) {
        return {};
    }
    KitMemFile file;
    return kitEncodeDIB(*this, file) ? file.TakeData() : std::vector<uint8_t>();
}

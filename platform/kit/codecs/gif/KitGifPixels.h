// Pixel helpers of the GIF reader: screen size, colour table, packed indexes, row order and the
// line loop shared by the frame, animation and true-colour decoders.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/kit/codecs/gif/KitGifWalk.h"

// A grey ramp (index i shows grey level i) for images without any colour table, as common
// readers show them.
const ColorMapObject* kitGifGreyRamp();

// The image's own colour table, else the global one, else the grey ramp; null when the table
// the file gives is not usable.
inline const ColorMapObject* kitGifColourTable(const GifFileType* gif) {
    const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    if (map == nullptr) {
        return kitGifGreyRamp();
    }
    return map->ColorCount > 0 && map->ColorCount <= 256 ? map : nullptr;
}

inline void kitGifPutIndex(uint8_t* row, uint32_t x, uint32_t bpp, uint8_t index) {
    if (bpp == 8) {
        row[x] = index;
    } else if (bpp == 4) {
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] =
            static_cast<uint8_t>((row[x >> 1] & ~(0x0F << shift)) | ((index & 0x0F) << shift));
    } else {
        const int bit = 7 - int(x & 7);
        row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~(1 << bit)) | ((index & 1) << bit));
    }
}

inline void kitGifFillCanvas(KitImage& image, uint8_t index) {
    const uint32_t bpp = image.GetBpp();
    const uint8_t pattern = bpp == 8   ? index
                            : bpp == 4 ? static_cast<uint8_t>((index & 0x0F) * 0x11)
                                       : static_cast<uint8_t>((index & 1) ? 0xFF : 0x00);
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        std::memset(image.GetBits(y), pattern, image.GetEffWidth());
    }
}

// Image rows in the order they are stored: top to bottom, or in four interlaced passes.
inline std::vector<uint32_t> kitGifStoredRowOrder(uint32_t height, bool interlaced) {
    std::vector<uint32_t> order;
    order.reserve(height);
    const uint32_t starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
        const uint32_t start = interlaced ? starts[pass] : 0, step = interlaced ? steps[pass] : 1;
        for (uint32_t y = start; y < height; y += step) {
            order.push_back(y);
        }
    }
    return order;
}

// Reads every line of the current image; `draw`(line, canvas row, first x, count) gets the
// part that falls on the canvas (rows bottom-up).
template <typename Draw>
bool kitGifReadLines(KitGifWalk& w, bool reportProgress, Draw draw) {
    const GifImageDesc& d = w.gif->Image;
    KitImage& image = w.image;
    std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
    const std::vector<uint32_t> order = kitGifStoredRowOrder(uint32_t(d.Height), d.Interlace);
    for (size_t i = 0; i < order.size(); ++i) {
        if (image.GetEscape() == 1) {
            w.error = "Cancelled";
            return false;
        }
        if (DGifGetLine(w.gif, line.data(), d.Width) == GIF_ERROR) {
            w.error = kitGifErrorText("cannot read the pixels", w.gif->Error);
            return false;
        }
        const uint64_t y = uint64_t(d.Top) + order[i];  // top-down on the canvas
        if (y < image.GetHeight() && uint32_t(d.Left) < image.GetWidth()) {
            const uint32_t visible = std::min(uint32_t(d.Width), image.GetWidth() - d.Left);
            draw(line.data(), image.GetHeight() - 1 - uint32_t(y), uint32_t(d.Left), visible);
        }
        if (reportProgress) {
            image.SetProgress(static_cast<int>(100 * (i + 1) / order.size()));
        }
    }
    return true;
}

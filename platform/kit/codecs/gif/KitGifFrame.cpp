// Pixels of one GIF image: the selected frame as an indexed picture on a canvas of the logical
// screen size, or every part of a true-colour picture drawn onto a 24-bit canvas. Image parts
// outside the screen are clipped.
#include <algorithm>
#include <cstring>
#include <vector>

#include "KitGifWalk.h"

namespace {

uint32_t screenWidth(const GifFileType* gif) {
    return gif->SWidth > 0 ? uint32_t(gif->SWidth) : uint32_t(gif->Image.Left + gif->Image.Width);
}

uint32_t screenHeight(const GifFileType* gif) {
    return gif->SHeight > 0 ? uint32_t(gif->SHeight) : uint32_t(gif->Image.Top + gif->Image.Height);
}

// The image's own colour table, else the global one; null when neither is usable.
const ColorMapObject* colourTable(const GifFileType* gif) {
    const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    return map && map->ColorCount > 0 && map->ColorCount <= 256 ? map : nullptr;
}

void putIndex(uint8_t* row, uint32_t x, uint32_t bpp, uint8_t index) {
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

void fillCanvas(KitImage& image, uint8_t index) {
    const uint32_t bpp = image.GetBpp();
    const uint8_t pattern = bpp == 8   ? index
                            : bpp == 4 ? static_cast<uint8_t>((index & 0x0F) * 0x11)
                                       : static_cast<uint8_t>((index & 1) ? 0xFF : 0x00);
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        std::memset(image.GetBits(y), pattern, image.GetEffWidth());
    }
}

bool setupCanvas(KitGifWalk& w, const ColorMapObject* map) {
    const uint32_t bpp = map->ColorCount <= 2 ? 1 : map->ColorCount <= 16 ? 4 : 8;
    if (!w.image.Create(screenWidth(w.gif), screenHeight(w.gif), bpp, KIT_FORMAT_GIF)) {
        w.error = w.image.GetLastError();
        return false;
    }
    std::vector<KitRGBQuad> palette(static_cast<size_t>(map->ColorCount));
    for (int i = 0; i < map->ColorCount; ++i) {
        palette[i].red = map->Colors[i].Red, palette[i].green = map->Colors[i].Green;
        palette[i].blue = map->Colors[i].Blue;
    }
    w.image.SetPalette(palette.data(), static_cast<uint32_t>(palette.size()));
    const int trans = w.hasControl ? w.control.TransparentColor : NO_TRANSPARENT_COLOR;
    const bool transOk = trans >= 0 && trans < map->ColorCount;
    w.image.SetTransIndex(transOk ? trans : -1);
    const int background = transOk ? trans : w.gif->SBackGroundColor;
    fillCanvas(w.image, static_cast<uint8_t>(background < map->ColorCount ? background : 0));
    w.image.SetFrameDelay(w.hasControl ? w.control.DelayTime : 0);
    w.image.SetDisposalMethod(w.hasControl ? w.control.DisposalMode : 0);
    return true;
}

// Image rows in the order they are stored: top to bottom, or in four interlaced passes.
std::vector<uint32_t> storedRowOrder(uint32_t height, bool interlaced) {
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
bool readLines(KitGifWalk& w, bool reportProgress, Draw draw) {
    const GifImageDesc& d = w.gif->Image;
    KitImage& image = w.image;
    std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
    const std::vector<uint32_t> order = storedRowOrder(uint32_t(d.Height), d.Interlace);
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

}  // namespace

bool kitGifDecodeFrame(KitGifWalk& w) {
    const GifImageDesc& d = w.gif->Image;
    const ColorMapObject* map = colourTable(w.gif);
    if (!map) {
        w.error = "GIF: the frame has no colour table";
        return false;
    }
    if (d.Width <= 0 || d.Height <= 0) {
        w.error = "GIF: bad frame size";
        return false;
    }
    if (!setupCanvas(w, map)) {
        return false;
    }
    const uint32_t bpp = w.image.GetBpp(), mask = (1u << bpp) - 1;
    return readLines(w, true,
                     [&](const GifPixelType* line, uint32_t row, uint32_t left, uint32_t count) {
                         uint8_t* bits = w.image.GetBits(row);
                         for (uint32_t x = 0; x < count; ++x) {
                             putIndex(bits, left + x, bpp, static_cast<uint8_t>(line[x] & mask));
                         }
                     });
}

bool kitGifCompositeImage(KitGifWalk& w) {
    const GifImageDesc& d = w.gif->Image;
    const ColorMapObject* map = colourTable(w.gif);
    if (!map || d.Width <= 0 || d.Height <= 0) {
        w.error = "GIF: a part of the picture has no colour table or no size";
        return false;
    }
    KitImage& image = w.image;
    if (!image.IsValid() &&
        !image.Create(screenWidth(w.gif), screenHeight(w.gif), 24, KIT_FORMAT_GIF)) {
        w.error = image.GetLastError();
        return false;
    }
    const bool ok = readLines(
        w, false, [&](const GifPixelType* line, uint32_t row, uint32_t left, uint32_t count) {
            uint8_t* bits = image.GetBits(row) + 3 * size_t{left};
            for (uint32_t x = 0; x < count; ++x, bits += 3) {
                const GifColorType c =
                    line[x] < map->ColorCount ? map->Colors[line[x]] : GifColorType{};
                bits[0] = c.Blue, bits[1] = c.Green, bits[2] = c.Red;
            }
        });
    if (w.total > 0) {
        image.SetProgress(static_cast<int>(100 * (w.count + 1) / w.total));
    }
    return ok;
}

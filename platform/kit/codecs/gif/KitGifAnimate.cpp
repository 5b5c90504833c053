// Frames of an animation as a viewer shows them: every image up to the wanted one is drawn over
// what the images before it left (its transparent pixels let the canvas show through), and each
// earlier image is then disposed of as its control block says: left in place (0, 1), cleared
// to the background (2) or replaced by the canvas as it was before the image (3). Images that
// share one colour table give an indexed canvas cleared to the wanted frame's transparent index
// (else the background index); otherwise the canvas is 24-bit with an alpha plane that starts,
// and is cleared, transparent.
#include "platform/kit/codecs/gif/KitGifPixels.h"

namespace {

uint8_t backgroundIndex(const KitGifWalk& w, const ColorMapObject* map) {
    const int32_t trans = w.images[size_t(w.wanted)].trans;
    const int32_t index = trans >= 0 ? trans : w.gif->SBackGroundColor;
    return static_cast<uint8_t>(index >= 0 && index < map->ColorCount ? index : 0);
}

bool createCanvas(KitGifWalk& w, const ColorMapObject* map) {
    KitImage& image = w.image;
    const uint32_t bpp = !w.indexed ? 24 : map->ColorCount <= 2 ? 1 : map->ColorCount <= 16 ? 4 : 8;
    if (!image.Create(w.screenWidth, w.screenHeight, bpp, KIT_FORMAT_GIF)) {
        w.error = image.GetLastError();
        return false;
    }
    if (!w.indexed) {
        image.SetTransIndex(-1);
        if (!image.AlphaCreate()) {
            w.error = "GIF: cannot allocate the alpha plane";
            return false;
        }
        std::memset(image.AlphaGetPointer(0, 0), 0, size_t{image.GetWidth()} * image.GetHeight());
        return true;
    }
    std::vector<KitRGBQuad> palette(static_cast<size_t>(map->ColorCount));
    for (int i = 0; i < map->ColorCount; ++i) {
        palette[i].red = map->Colors[i].Red, palette[i].green = map->Colors[i].Green;
        palette[i].blue = map->Colors[i].Blue;
    }
    image.SetPalette(palette.data(), static_cast<uint32_t>(palette.size()));
    const int32_t trans = w.images[size_t(w.wanted)].trans;
    image.SetTransIndex(trans >= 0 && trans < map->ColorCount ? trans : -1);
    kitGifFillCanvas(image, backgroundIndex(w, map));
    return true;
}

// Clears the image's rectangle (clipped to the canvas) to the background.
void clearRect(KitGifWalk& w, const KitGifImageInfo& info, const ColorMapObject* map) {
    KitImage& image = w.image;
    const uint32_t right = std::min<uint32_t>(image.GetWidth(), uint32_t(info.left + info.width));
    const uint32_t bottom = std::min<uint32_t>(image.GetHeight(), uint32_t(info.top + info.height));
    const uint8_t index = backgroundIndex(w, map);
    for (uint32_t y = uint32_t(info.top); y < bottom; ++y) {
        const uint32_t row = image.GetHeight() - 1 - y;
        for (uint32_t x = uint32_t(info.left); x < right; ++x) {
            if (w.indexed) {
                kitGifPutIndex(image.GetBits(row), x, image.GetBpp(), index);
            } else {
                std::memset(image.GetBits(row) + 3 * size_t{x}, 0, 3);
                image.AlphaSet(int32_t(x), int32_t(row), 0);
            }
        }
    }
}

// Keeps the canvas under the image's rectangle (clipped to the canvas); only that part can
// change while the image is drawn.
KitGifSavedRect saveRect(KitImage& image, const KitGifImageInfo& info) {
    KitGifSavedRect s;
    const uint32_t width = image.GetWidth(), height = image.GetHeight(), bpp = image.GetBpp();
    const uint64_t left = uint32_t(info.left), top = uint32_t(info.top);
    const uint64_t right = std::min<uint64_t>(width, left + uint32_t(info.width));
    const uint64_t bottom = std::min<uint64_t>(height, top + uint32_t(info.height));
    if (left >= right || top >= bottom) {
        return s;
    }
    s.firstRow = height - uint32_t(bottom), s.rows = uint32_t(bottom - top);
    s.firstByte = uint32_t(left * bpp / 8);
    s.bytes = uint32_t((right * bpp + 7) / 8) - s.firstByte;
    s.left = uint32_t(left), s.width = uint32_t(right - left);
    const bool alpha = image.AlphaIsValid();
    s.pixels.resize(size_t{s.rows} * s.bytes);
    s.alpha.resize(alpha ? size_t{s.rows} * s.width : 0);
    for (uint32_t i = 0; i < s.rows; ++i) {
        const uint32_t row = s.firstRow + i;
        std::memcpy(s.pixels.data() + size_t{i} * s.bytes, image.GetBits(row) + s.firstByte,
                    s.bytes);
        if (alpha) {
            std::memcpy(s.alpha.data() + size_t{i} * s.width,
                        image.AlphaGetPointer(int32_t(s.left), int32_t(row)), s.width);
        }
    }
    return s;
}

void restoreRect(KitImage& image, const KitGifSavedRect& s) {
    for (uint32_t i = 0; i < s.rows; ++i) {
        const uint32_t row = s.firstRow + i;
        std::memcpy(image.GetBits(row) + s.firstByte, s.pixels.data() + size_t{i} * s.bytes,
                    s.bytes);
        if (!s.alpha.empty()) {
            std::memcpy(image.AlphaGetPointer(int32_t(s.left), int32_t(row)),
                        s.alpha.data() + size_t{i} * s.width, s.width);
        }
    }
}

bool drawImage(KitGifWalk& w, const ColorMapObject* map, int32_t trans) {
    KitImage& image = w.image;
    const uint32_t bpp = image.GetBpp(), mask = w.indexed ? (1u << bpp) - 1 : 0xFF;
    const bool last = w.count == w.wanted;
    return kitGifReadLines(
        w, last, [&](const GifPixelType* line, uint32_t row, uint32_t left, uint32_t count) {
            uint8_t* bits = image.GetBits(row);
            uint8_t* alpha = w.indexed ? nullptr : image.AlphaGetPointer(0, int32_t(row));
            for (uint32_t x = 0; x < count; ++x) {
                if (int32_t(line[x]) == trans) {
                    continue;
                }
                if (w.indexed) {
                    kitGifPutIndex(bits, left + x, bpp, static_cast<uint8_t>(line[x] & mask));
                    continue;
                }
                const GifColorType c =
                    line[x] < map->ColorCount ? map->Colors[line[x]] : GifColorType{};
                uint8_t* p = bits + 3 * size_t{left + x};
                p[0] = c.Blue, p[1] = c.Green, p[2] = c.Red;
                alpha[left + x] = 255;
            }
        });
}

}  // namespace

bool kitGifAnimateImage(KitGifWalk& w) {
    const ColorMapObject* map = kitGifColourTable(w.gif);
    const GifImageDesc& d = w.gif->Image;
    if (!map || d.Width <= 0 || d.Height <= 0) {
        w.error = "GIF: a frame has no colour table or no size";
        return false;
    }
    if (!w.image.IsValid() && !createCanvas(w, map)) {
        return false;
    }
    const KitGifImageInfo& info = w.images[size_t(w.count)];
    const bool last = w.count == w.wanted;
    if (!last && info.disposal == DISPOSE_PREVIOUS) {
        w.saved = saveRect(w.image, info);
    }
    if (!drawImage(w, map, info.trans)) {
        return false;
    }
    if (last) {
        w.image.SetFrameDelay(w.hasControl ? w.control.DelayTime : 0);
        w.image.SetDisposalMethod(info.disposal);
    } else if (info.disposal == DISPOSE_BACKGROUND) {
        clearRect(w, info, map);
    } else if (info.disposal == DISPOSE_PREVIOUS && w.saved) {
        restoreRect(w.image, *w.saved);
        w.saved.reset();
    }
    return true;
}

// Pixels of one GIF image: the selected frame as an indexed picture on a canvas of the logical
// screen size, or every part of a true-colour picture drawn onto a 24-bit canvas. Image parts
// outside the screen are clipped.
#include "platform/kit/codecs/gif/KitGifPixels.h"

namespace {

// Builds the screen-sized indexed canvas for the frame. The depth follows the table size: 2
// colours give 1 bit, 3 to 16 give 4, and 17 to 256 give 8. The palette is the table, and the
// delay and disposal come from the control block, or are 0 without one.
bool setupCanvas(KitGifWalk& w, const ColorMapObject* map) {
    const uint32_t bpp = map->ColorCount <= 2 ? 1 : map->ColorCount <= 16 ? 4 : 8;
    if (!w.image.Create(w.screenWidth, w.screenHeight, bpp, KIT_FORMAT_GIF)) {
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
    // A transparent index outside the table is dropped. For example, index 20 with a 16-colour
    // table gives no transparency, and the canvas is then filled with the background colour
    // instead.
    const bool transOk = trans >= 0 && trans < map->ColorCount;
    w.image.SetTransIndex(transOk ? trans : -1);
    const int background = transOk ? trans : w.gif->SBackGroundColor;
    // A background index past the table falls back to 0, so the fill always names a palette entry.
    kitGifFillCanvas(w.image, static_cast<uint8_t>(background < map->ColorCount ? background : 0));
    w.image.SetFrameDelay(w.hasControl ? w.control.DelayTime : 0);
    w.image.SetDisposalMethod(w.hasControl ? w.control.DisposalMode : 0);
    return true;
}

}  // namespace

bool kitGifDecodeFrame(KitGifWalk& w) {
    const GifImageDesc& d = w.gif->Image;
    const ColorMapObject* map = kitGifColourTable(w.gif);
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
    // The mask keeps each index within the canvas depth: on a 4-bit canvas an index of 18 is
    // written as 2.
    const uint32_t bpp = w.image.GetBpp(), mask = (1u << bpp) - 1;
    return kitGifReadLines(
        w, true, [&](const GifPixelType* line, uint32_t row, uint32_t left, uint32_t count) {
            uint8_t* bits = w.image.GetBits(row);
            for (uint32_t x = 0; x < count; ++x) {
                kitGifPutIndex(bits, left + x, bpp, static_cast<uint8_t>(line[x] & mask));
            }
        });
}

bool kitGifCompositeImage(KitGifWalk& w) {
    const GifImageDesc& d = w.gif->Image;
    const ColorMapObject* map = kitGifColourTable(w.gif);
    if (!map || d.Width <= 0 || d.Height <= 0) {
        w.error = "GIF: a part of the picture has no colour table or no size";
        return false;
    }
    KitImage& image = w.image;
    // Only the first part creates the canvas; later parts find it valid and draw over what the
    // earlier ones left.
    if (!image.IsValid() && !image.Create(w.screenWidth, w.screenHeight, 24, KIT_FORMAT_GIF)) {
        w.error = image.GetLastError();
        return false;
    }
    const bool ok = kitGifReadLines(
        w, false, [&](const GifPixelType* line, uint32_t row, uint32_t left, uint32_t count) {
            uint8_t* bits = image.GetBits(row) + 3 * size_t{left};
            for (uint32_t x = 0; x < count; ++x, bits += 3) {
                const GifColorType c =
                    line[x] < map->ColorCount ? map->Colors[line[x]] : GifColorType{};
                bits[0] = c.Blue, bits[1] = c.Green, bits[2] = c.Red;
            }
        });
    if (w.total > 0) {
        // Progress here counts parts, not lines: with 8 parts, finishing the third (count 2)
        // reports 100 * 3 / 8 = 37.
        image.SetProgress(static_cast<int>(100 * (w.count + 1) / w.total));
    }
    return ok;
}

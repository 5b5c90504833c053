// A 24-bit picture written as a GIF: cells of up to 16 x 16 pixels, each an image with its own
// colour table of the cell's exact colours (256 pixels never need more than 256), no delay and
// left in place, so that the whole picture shows once all cells are drawn. The reader takes
// such a file as one true-colour frame; many other programs show it as an animation.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/kit/codecs/gif/KitGifPrivate.h"

namespace {

constexpr int kCell = 16;

using ColorMap = std::unique_ptr<ColorMapObject, decltype(&GifFreeMapObject)>;

uint32_t colourAt(const KitImage& image, int x, int yTop) {
    const uint8_t* p = image.GetBits(image.GetHeight() - 1 - uint32_t(yTop)) + 3 * size_t(x);
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

bool putCell(GifFileType* gif, const KitImage& image, int left, int top, int width, int height) {
    std::vector<uint32_t> colours;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            colours.push_back(colourAt(image, x, y));
        }
    }
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    int size = 2;
    while (size < int(colours.size())) {
        size *= 2;
    }
    std::vector<GifColorType> table(static_cast<size_t>(size));
    for (size_t i = 0; i < colours.size(); ++i) {
        table[i] = GifColorType{GifByteType(colours[i] >> 16), GifByteType(colours[i] >> 8),
                                GifByteType(colours[i])};
    }
    ColorMap map(GifMakeMapObject(size, table.data()), GifFreeMapObject);
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    if (!map ||
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_ERROR ||
        EGifPutImageDesc(gif, left, top, width, height, false, map.get()) == GIF_ERROR) {
        return false;
    }
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y = top; y < top + height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colourAt(image, left + x, y);
            line[size_t(x)] =
                GifPixelType(std::lower_bound(colours.begin(), colours.end(), c) - colours.begin());
        }
        if (EGifPutLine(gif, line.data(), width) == GIF_ERROR) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool kitGifWriteTrueColour(GifFileType* gif, KitImage& status, const KitImage& image) {
    const int width = int(image.GetWidth()), height = int(image.GetHeight());
    for (int top = 0; top < height; top += kCell) {
        if (status.GetEscape() == 1) {
            status.SetLastError("Cancelled");
            return false;
        }
        for (int left = 0; left < width; left += kCell) {
            if (!putCell(gif, image, left, top, std::min(kCell, width - left),
                         std::min(kCell, height - top))) {
                status.SetLastError(kitGifErrorText("cannot write the pixels", gif->Error));
                return false;
            }
        }
        status.SetProgress(static_cast<int>(100ll * std::min(top + kCell, height) / height));
    }
    return true;
}

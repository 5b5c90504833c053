/*
 * Converts both ways between kit images and Qt images. kitToQImage fills each scanline through
 * KitPixelWords::span, so its format and transparency follow that class. qImageToKit flattens any
 * picture to RGB888, then copies it into a new 24-bit kit image, flipping the rows and swapping
 * red and blue.
 */
#include "demo/ui/framework/KitQImage.h"

#include <cstring>

#include "demo/ui/framework/KitPixelWords.h"
#include "platform/kit/KitImage.h"

QImage kitToQImage(const KitImage& image) {
    if (!image.IsValid())
        return QImage();
    const KitPixelWords words(image);
    const int width = int(image.GetWidth());
    const int height = int(image.GetHeight());
    QImage picture(width, height, words.format());
    // A failed allocation gives a null image, which is returned as it is.
    if (picture.isNull())
        return picture;
    for (int y = 0; y < height; ++y)
        words.span(y, 0, width, reinterpret_cast<QRgb*>(picture.scanLine(y)));
    return picture;
}

bool qImageToKit(const QImage& picture, KitImage& image) {
    if (picture.isNull())
        return false;
    // RGB888 drops any alpha, so only the colour reaches the kit.
    QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const uint32_t width = uint32_t(rgb.width());
    const uint32_t height = uint32_t(rgb.height());
    if (image.Create(width, height, 24) == nullptr)
        return false;
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* src = rgb.constScanLine(int(height - 1 - row));
        uint8_t* dst = image.GetBits(row);
        for (uint32_t x = 0; x < width; ++x) {
            // The kit stores blue, green, red.
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return true;
}

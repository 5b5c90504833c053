/*
 * Every transform reads from this image through copyPixelTo, which moves one pixel's red, green
 * and blue from (sx, sy) here to (dx, dy) in the result, so the source never changes. The flips
 * and the half turn start from copy() to get a result of the same size and then overwrite each of
 * its pixels once. The quarter turns swap width and height, and the scalings either sample pixels
 * or replicate them.
 */
#include <algorithm>

#include "inpaint/model/images/RGBImage.h"

// Whole-image transforms of the colour image: the same geometry as the grey forms, each pixel
// carried channel by channel. Each returns a new image owned by the caller.

void RGBImage::copyPixelTo(AnImage* res, int dx, int dy, int sx, int sy) const {
    const int r = getRed(sx, sy);
    const int g = getGreen(sx, sy);
    const int b = getBlue(sx, sy);
    res->setRed(dx, dy, r);
    res->setGreen(dx, dy, g);
    res->setBlue(dx, dy, b);
}

AnImage* RGBImage::copy() const {
    auto* res = new RGBImage(width, height);
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
            copyPixelTo(res, x, y, x, y);
    return res;
}

AnImage* RGBImage::flipHorizontal() const {
    AnImage* res = copy();
    // x maps to width - 1 - x one to one, so every pixel of the copy is overwritten. Reads come
    // from this image and never from res, so a value that has already been mirrored is never read
    // back.
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
            copyPixelTo(res, width - 1 - x, y, x, y);
    return res;
}

AnImage* RGBImage::flipVertical() const {
    AnImage* res = copy();
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            copyPixelTo(res, x, height - 1 - y, x, y);
    return res;
}

AnImage* RGBImage::rotate180() const {
    AnImage* res = copy();
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
            copyPixelTo(res, width - 1 - x, height - 1 - y, x, y);
    return res;
}

AnImage* RGBImage::rotate90Right() const {
    auto* res = new RGBImage(height, width);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            copyPixelTo(res, height - 1 - y, x, x, y);
    return res;
}

AnImage* RGBImage::rotate90Left() const {
    auto* res = new RGBImage(height, width);
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
            copyPixelTo(res, y, width - 1 - x, x, y);
    return res;
}

AnImage* RGBImage::scaleDown(int factor) const {
    // Integer division drops the remainder: width 10 with factor 3 gives 3 columns, read from
    // source columns 0, 3 and 6, and column 9 is never read.
    auto* res = new RGBImage(width / factor, height / factor);
    for (int x = 0; x < width / factor; x++)
        for (int y = 0; y < height / factor; y++)
            copyPixelTo(res, x, y, x * factor, y * factor);
    return res;
}

AnImage* RGBImage::scaleUp(int factor) const {
    auto* res = new RGBImage(scaledSize(width, factor), scaledSize(height, factor));
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
            for (int i = 0; i < factor; i++)
                for (int j = 0; j < factor; j++)
                    copyPixelTo(res, x * factor + i, y * factor + j, x, y);
    return res;
}

// Each source pixel becomes the top-left pixel of a factor x factor cell of colour (r, g, b).
AnImage* RGBImage::scaleUp(int factor, int r, int g, int b) const {
    auto* res = new RGBImage(scaledSize(width, factor), scaledSize(height, factor));
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
            for (int i = 0; i < factor; i++)
                for (int j = 0; j < factor; j++) {
                    if (i == 0 && j == 0) {
                        copyPixelTo(res, x * factor, y * factor, x, y);
                    } else {
                        res->setRed(x * factor + i, y * factor + j, r);
                        res->setGreen(x * factor + i, y * factor + j, g);
                        res->setBlue(x * factor + i, y * factor + j, b);
                    }
                }
    return res;
}

AnImage* RGBImage::subImage(int xa, int ya, int xb, int yb) const {
    // Both corners are inclusive, so xa = 2 and xb = 5 give 4 columns. Pixels move as the packed
    // getRGB value rather than channel by channel.
    auto* res = new RGBImage(xb - xa + 1, yb - ya + 1);
    res->setOrigin(xa, ya);
    for (int i = 0; i < res->width; i++)
        for (int j = 0; j < res->height; j++)
            res->setRGB(i, j, getRGB(xa + i, ya + j));
    return res;
}

AnImage* RGBImage::smallImage(double sx, double sy) const {
    auto* res = new RGBImage(scaledSize(width, sx), scaledSize(height, sy));
    for (int i = 0; i < res->width; i++) {
        const double inv = 1 / sy;
        for (int j = 0; j < res->height; j++)
            copyPixelTo(res, i, j, static_cast<int>(i / sx), static_cast<int>(j * inv));
    }
    return res;
}

AnImage* RGBImage::smallImage(int n) const {
    // Each step is at least 1. Width 1000 with n = 300 gives step 3 and 300 columns read from 0,
    // 3, ..., 897, while width 200 gives step 1 and 200 columns.
    const int stepX = std::max(1, width / n);
    const int stepY = std::max(1, height / n);
    auto* res = new RGBImage(std::min(width, n), std::min(height, n));
    for (int i = 0; i < res->width; i++)
        for (int j = 0; j < res->height; j++)
            copyPixelTo(res, i, j, i * stepX, j * stepY);
    return res;
}

#include <algorithm>

#include "inpaint/model/images/ByteImage.h"

// Whole-image transforms of the grey image; each returns a new image owned by the caller.

// Subsampling: each result pixel is the top-left pixel of its factor x factor block.
AnImage* ByteImage::scaleDown(int factor) const {
    auto* res = new ByteImage(width / factor, height / factor);
    for (int x = 0; x < width / factor; x++)
        for (int y = 0; y < height / factor; y++)
            res->setGrey(x, y, getGrey(x * factor, y * factor));
    return res;
}

// Pixel replication into factor x factor blocks.
AnImage* ByteImage::scaleUp(int factor) const {
    auto* res = new ByteImage(scaledSize(width, factor), scaledSize(height, factor));
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
            for (int i = 0; i < factor; i++)
                for (int j = 0; j < factor; j++)
                    res->set(x * factor + i, y * factor + j, getGrey(x, y));
    return res;
}

// Clockwise: the top-left pixel ends top-right.
AnImage* ByteImage::rotate90Right() const {
    auto* res = new ByteImage(height, width);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            res->setGrey(height - 1 - y, x, getGrey(x, y));
    return res;
}

// Counter-clockwise: the top-left pixel ends bottom-left.
AnImage* ByteImage::rotate90Left() const {
    auto* res = new ByteImage(height, width);
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
            res->setGrey(y, width - 1 - x, getGrey(x, y));
    return res;
}

AnImage* ByteImage::subImage(int xa, int ya, int xb, int yb) const {
    auto* res = new ByteImage(xb - xa + 1, yb - ya + 1);
    res->setOrigin(xa, ya);
    for (int i = 0; i < res->width; i++)
        for (int j = 0; j < res->height; j++)
            res->set(i, j, getGrey(xa + i, ya + j));
    return res;
}

// Resize by two factors: the column index divides by sx, the row index multiplies by 1 / sy.
AnImage* ByteImage::smallImage(double sx, double sy) const {
    auto* res = new ByteImage(scaledSize(width, sx), scaledSize(height, sy));
    for (int i = 0; i < res->width; i++) {
        const double inv = 1 / sy;
        for (int j = 0; j < res->height; j++)
            res->set(i, j, getGrey(static_cast<int>(i / sx), static_cast<int>(j * inv)));
    }
    return res;
}

// Thumbnail bounded by n x n; the two axes are stepped independently.
AnImage* ByteImage::smallImage(int n) const {
    const int stepX = std::max(1, width / n);
    const int stepY = std::max(1, height / n);
    auto* res = new ByteImage(std::min(width, n), std::min(height, n));
    for (int i = 0; i < res->width; i++)
        for (int j = 0; j < res->height; j++)
            res->set(i, j, getGrey(i * stepX, j * stepY));
    return res;
}

/*
 * Gives the base image its mirror operations and its value replacement. Each flip or turn starts
 * from copy() and writes each pixel of the unchanged source to its mirrored place through getGrey
 * and setGrey, so no pixel is read after it has been overwritten. replace() scans every pixel of a
 * one- or three-channel image and overwrites those equal to a given grey value or colour; other
 * channel counts are left unchanged.
 */
#include "AnImage.h"

// Base flips and half-turn: copy(), then overwrite through the grey accessors. Exact for
// one-channel images; the colour image carries each channel instead.

AnImage* AnImage::flipHorizontal() const {
    AnImage* res = copy();
    // Pixel (x, y) goes to (width-1-x, y); for example, with width 5, x = 0 maps to 4 and x = 2
    // maps to itself.
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
            res->setGrey(width - 1 - x, y, getGrey(x, y));
    return res;
}

AnImage* AnImage::flipVertical() const {
    AnImage* res = copy();
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            res->setGrey(x, height - 1 - y, getGrey(x, y));
    return res;
}

AnImage* AnImage::rotate180() const {
    AnImage* res = copy();
    // Both coordinates are mirrored: (x, y) goes to (width-1-x, height-1-y).
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
            res->setGrey(width - 1 - x, height - 1 - y, getGrey(x, y));
    return res;
}

namespace {

bool sameColour(const AnImage& image, int x, int y, int r, int g, int b) {
    return image.getRed(x, y) == r && image.getGreen(x, y) == g && image.getBlue(x, y) == b;
}

}  // namespace

void AnImage::replace(int from, int to) {
    // For the grey shorthand, r, g and b are all equal to from.
    replace(from, from, from, to);
}

void AnImage::replace(int r, int g, int b, int to) {
    // One-channel images compare only r; g and b are ignored.
    if (channels == 1) {
        for (int x = 0; x < width; x++)
            for (int y = 0; y < height; y++)
                if (getGrey(x, y) == r)
                    set(x, y, to);
    } else if (channels == 3) {
        for (int x = 0; x < width; x++)
            for (int y = 0; y < height; y++)
                if (sameColour(*this, x, y, r, g, b))
                    setGrey(x, y, to);
    }
}

void AnImage::replace(int r, int g, int b, int r2, int g2, int b2) {
    if (channels == 1) {
        for (int x = 0; x < width; x++)
            for (int y = 0; y < height; y++)
                if (getGrey(x, y) == r)
                    set(x, y, r2);
    } else if (channels == 3) {
        for (int x = 0; x < width; x++)
            for (int y = 0; y < height; y++)
                if (sameColour(*this, x, y, r, g, b)) {
                    setRed(x, y, r2);
                    setGreen(x, y, g2);
                    setBlue(x, y, b2);
                }
    }
}

#include "inpaint/model/images/AnImage.h"
#include "inpaint/model/images/PlainRows.h"

// Base flips and half-turn: copy(), then overwrite through the grey accessors. Exact for
// one-channel images; the colour image carries each channel instead.

AnImage* AnImage::flipHorizontal() const {
    AnImage* res = copy();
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
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
            res->setGrey(width - 1 - x, height - 1 - y, getGrey(x, y));
    return res;
}

namespace {

bool sameColour(const AnImage& image, int x, int y, int r, int g, int b) {
    return image.getRed(x, y) == r && image.getGreen(x, y) == g && image.getBlue(x, y) == b;
}

// replace() on the plain-row kinds, walking the bytes in memory order: a grey pixel equal to r
// becomes r2, a colour pixel equal to (r, g, b) becomes (r2, g2, b2), each the low 8 bits of
// the value as the writers store them. False for the other kinds.
bool replacePlain(AnImage& image, int r, int g, int b, int r2, int g2, int b2) {
    if (unsigned char* grey = plainGreyBytes(&image)) {
        const size_t n = pixelCount(&image);
        for (size_t i = 0; i < n; ++i)
            if (grey[i] == r)
                grey[i] = static_cast<unsigned char>(r2);
        return true;
    }
    unsigned char* colour = plainColourBytes(&image);
    if (colour == nullptr)
        return false;
    forEachColourMatch(colour, pixelCount(&image), r, g, b, [&](size_t i) {
        colour[3 * i] = static_cast<unsigned char>(r2);
        colour[3 * i + 1] = static_cast<unsigned char>(g2);
        colour[3 * i + 2] = static_cast<unsigned char>(b2);
    });
    return true;
}

}  // namespace

void AnImage::replace(int from, int to) {
    replace(from, from, from, to);
}

void AnImage::replace(int r, int g, int b, int to) {
    if (replacePlain(*this, r, g, b, to, to, to))
        return;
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
    if (replacePlain(*this, r, g, b, r2, g2, b2))
        return;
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

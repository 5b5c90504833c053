#include "inpaint/operators/point/SelectiveValueOp.h"

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/images/PlainRows.h"

SelectiveValueOp::SelectiveValueOp(int value, int output)
    : redValue(value), greenValue(value), blueValue(value), outputValue(output) {}

SelectiveValueOp::SelectiveValueOp(int r, int g, int b, int output)
    : redValue(r), greenValue(g), blueValue(b), outputValue(output) {}

SelectiveValueOp::~SelectiveValueOp() = default;

// filter() between plain-row images of the same size, in memory order: the grey destination
// takes the low 8 bits of outputValue where set() and setGrey() would write it.
bool SelectiveValueOp::filterPlain(AnImage* src, AnImage* dst) const {
    unsigned char* out = plainGreyBytes(dst);
    if (out == nullptr || dst->width != src->width || dst->height != src->height)
        return false;
    const auto value = static_cast<unsigned char>(outputValue);
    const size_t n = pixelCount(src);
    if (const unsigned char* grey = plainGreyBytes(src)) {
        for (size_t i = 0; i < n; ++i)
            if (grey[i] == redValue)
                out[i] = value;
        return true;
    }
    const unsigned char* colour = plainColourBytes(src);
    if (colour == nullptr)
        return false;
    forEachColourMatch(colour, n, redValue, greenValue, blueValue,
                       [&](size_t i) { out[i] = value; });
    return true;
}

// Every pixel is visited, border included. A grey match is written with the value writer
// set(), a colour match with setGrey(): on a colour destination the first splits the value as
// 0xRRGGBB, the second stores it in all three channels.
AnImage* SelectiveValueOp::filter(AnImage* src, AnImage* dst) {
    const int w = src->width;
    const int h = src->height;
    if (dst == nullptr)
        dst = new ByteImage(w, h);
    if (filterPlain(src, dst))
        return dst;
    if (src->channels == 1) {
        for (int x = 0; x < w; x++)
            for (int y = 0; y < h; y++)
                if (src->getGrey(x, y) == redValue)
                    dst->set(x, y, outputValue);
    } else if (src->channels == 3) {
        for (int x = 0; x < w; x++)
            for (int y = 0; y < h; y++)
                if (src->getRed(x, y) == redValue && src->getGreen(x, y) == greenValue &&
                    src->getBlue(x, y) == blueValue)
                    dst->setGrey(x, y, outputValue);
    }
    return dst;
}

void SelectiveValueOp::report(FILE*) {}

#include "SelectiveValueOp.h"

#include "ByteImage.h"

SelectiveValueOp::SelectiveValueOp(int value, int output)
    : redValue(value), greenValue(value), blueValue(value), outputValue(output) {}

SelectiveValueOp::SelectiveValueOp(int r, int g, int b, int output)
    : redValue(r), greenValue(g), blueValue(b), outputValue(output) {}

SelectiveValueOp::~SelectiveValueOp() = default;

// Every pixel is visited, border included. A grey match is written with the value writer
// set(), a colour match with setGrey(): on a colour destination the first splits the value as
// 0xRRGGBB, the second stores it in all three channels.
AnImage* SelectiveValueOp::filter(AnImage* src, AnImage* dst) {
    const int w = src->width;
    const int h = src->height;
    if (dst == nullptr)
        dst = new ByteImage(w, h);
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

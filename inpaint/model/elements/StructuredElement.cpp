/*
 * The base element holds an origin (x0, y0) and an owned mask image whose size sets width and
 * height. The constructors and makeMask all go through setData, which deletes the previous mask
 * before taking the new one.
 */
#include "inpaint/model/elements/StructuredElement.h"

#include "inpaint/model/images/ByteImage.h"

StructuredElement::StructuredElement() = default;

StructuredElement::StructuredElement(int ox, int oy, int w, int h) : x0(ox), y0(oy) {
    makeMask(w, h);
}

StructuredElement::StructuredElement(int ox, int oy, AnImage* image) : x0(ox), y0(oy) {
    setData(ox, oy, image);
}

StructuredElement::~StructuredElement() {
    delete mask;
}

void StructuredElement::report(FILE*) {}

StructuredElement* StructuredElement::copy() const {
    return new StructuredElement(x0, y0, mask != nullptr ? mask->copy() : nullptr);
}

void StructuredElement::setData(int ox, int oy, AnImage* image) {
    x0 = ox;
    y0 = oy;
    // Handing back the current mask must not delete it.
    if (image == mask) {
        return;
    }
    delete mask;
    mask = image;
    width = image != nullptr ? image->width : 0;
    height = image != nullptr ? image->height : 0;
}

void StructuredElement::makeMask(int w, int h) {
    // A width or height below 1 leaves a null mask and a 0 × 0 size, so every later mark does
    // nothing.
    setData(x0, y0, w >= 1 && h >= 1 ? new ByteImage(w, h) : nullptr);
}

void StructuredElement::mark(int i, int j) {
    // Out-of-range positions are ignored rather than written.
    if (i >= 0 && i < width && j >= 0 && j < height) {
        mask->set(i, j, 1);
    }
}

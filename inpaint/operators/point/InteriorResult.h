// Output of the derivative operators that write interior pixels only: with `keepSource` and
// no destination a copy of the source, otherwise a new zero IntegerImage. The values, made
// into a temporary IntegerImage x outer, y inner, are written y outer, x inner.
#pragma once

#include "inpaint/model/images/AnImage.h"
#include "inpaint/model/images/IntegerImage.h"

template <class Value, class Store>
AnImage* writeInterior(AnImage* src, AnImage* dst, bool keepSource, Value value, Store store) {
    const int w = src->width;
    const int h = src->height;
    AnImage* out = keepSource && dst == nullptr ? src->copy() : new IntegerImage(w, h);
    IntegerImage t(w, h);
    for (int x = 1; x <= w - 2; ++x) {
        for (int y = 1; y <= h - 2; ++y) {
            t.set(x, y, value(x, y));
        }
    }
    for (int y = 1; y <= h - 2; ++y) {
        for (int x = 1; x <= w - 2; ++x) {
            out->set(x, y, store(t.getGrey(x, y)));
        }
    }
    return out;
}

/*
 * A thin factory: each create method wraps one shape constructor, and createModel picks one of
 * them by number.
 */
#include "inpaint/model/elements/SEFactory.h"

StructuredElement* SEFactory::createCircle(int r) {
    return new CircleSE(r);
}

StructuredElement* SEFactory::createRectangle(int a, int b) {
    return new RectangleSE(a, b);
}

StructuredElement* SEFactory::createHLine(int a, int b, int c, int d) {
    return new HLineSE(a, b, c, d);
}

StructuredElement* SEFactory::createVLine(int a, int b, int c, int d) {
    return new VLineSE(a, b, c, d);
}

StructuredElement* SEFactory::createDubLine(int a, int b, int c, int d) {
    return new DubLineSE(a, b, c, d);
}

StructuredElement* SEFactory::createDbuLine(int a, int b, int c, int d) {
    return new DbuLineSE(a, b, c, d);
}

StructuredElement* SEFactory::createModel(int model, int a, int b, int c, int d) {
    switch (model) {
        case 1:
            // Only c and d are used, as half-width and half-height: (1, 0, 0, 2, 1) gives a 5 × 3
            // rectangle.
            return createRectangle(c, d);
        case 2:
            return createHLine(a, b, c, d);
        case 3:
            return createVLine(a, b, c, d);
        case 4:
            return createDubLine(a, b, c, d);
        case 5:
            return createDbuLine(a, b, c, d);
        default:
            // Every unmatched number, negative ones included, falls through to a circle of radius
            // a.
            return createCircle(a);
    }
}

const char* SEFactory::infoParameters(int) {
    return nullptr;
}

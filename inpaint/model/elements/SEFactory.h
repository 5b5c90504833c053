// Creates structuring elements by shape or by model number; every element returned is new and
// owned by the caller. A model is five integers: the model number, then origin column, origin
// row, length (or half-width) and thickness (or half-height); the circle takes the first of the
// four as its radius.
#pragma once

#include "inpaint/model/elements/SEShapes.h"

class SEFactory {
  public:
    StructuredElement* createCircle(int r);
    StructuredElement* createRectangle(int a, int b);
    StructuredElement* createHLine(int a, int b, int c, int d);
    StructuredElement* createVLine(int a, int b, int c, int d);
    StructuredElement* createDubLine(int a, int b, int c, int d);
    StructuredElement* createDbuLine(int a, int b, int c, int d);
    // 0 circle of radius a; 1 rectangle with (c, d); 2 horizontal, 3 vertical line; 4 main,
    // 5 anti-diagonal line, each with (a, b, c, d); any other number a circle of radius a.
    StructuredElement* createModel(int model, int a, int b, int c, int d);
    // No description of the parameters is provided: NULL for every model.
    const char* infoParameters(int model);
};

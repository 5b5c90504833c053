#include "inpaint/operators/morphology/MmxOpeningOp.h"

#include <memory>

AnImage* MmxOpeningOp::filter(AnImage* src, AnImage* dst) {
    // The first stage works into a copy of src, so the border of the intermediate is src's.
    std::unique_ptr<AnImage> intermediate(src->copy());
    erosionOp.filter(src, intermediate.get());
    return dilatationOp.filter(intermediate.get(), dst);
}

void MmxOpeningOp::setIterations(int count) {
    erosionOp.setIterations(count);
    dilatationOp.setIterations(count);
}

void MmxOpeningOp::setStructuredElement(OrientationType element) {
    erosionOp.setStructuredElement(element);
    dilatationOp.setStructuredElement(element);
}

void MmxOpeningOp::report(FILE* /*stream*/) {}

#include "inpaint/operators/morphology/MmxClosingOp.h"

#include <memory>

AnImage* MmxClosingOp::filter(AnImage* src, AnImage* dst) {
    // The first stage works into a copy of src, so the border of the intermediate is src's.
    std::unique_ptr<AnImage> intermediate(src->copy());
    dilatationOp.filter(src, intermediate.get());
    return erosionOp.filter(intermediate.get(), dst);
}

void MmxClosingOp::setIterations(int count) {
    dilatationOp.setIterations(count);
    erosionOp.setIterations(count);
}

void MmxClosingOp::setStructuredElement(OrientationType element) {
    dilatationOp.setStructuredElement(element);
    erosionOp.setStructuredElement(element);
}

void MmxClosingOp::report(FILE* /*stream*/) {}

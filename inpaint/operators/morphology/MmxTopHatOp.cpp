/*
 * A top-hat operator that owns a closing or opening of the MMX line operators. filter packs the
 * current band settings and sends the grey image through the inner operator into topHatFilter.
 * Setters change only the members, which are read again on the next call to filter.
 */
#include "inpaint/operators/morphology/MmxTopHatOp.h"

#include "inpaint/operators/morphology/MmxClosingOp.h"
#include "inpaint/operators/morphology/MmxOpeningOp.h"
#include "inpaint/operators/morphology/TopHatOutput.h"

namespace {

// The inner operator starts with the diagonal element, one iteration and MMX on. The constructors
// override its iterations and, optionally, its element.
std::unique_ptr<MmxMorphologicalOp> makeInner(bool useClosing) {
    if (useClosing) {
        return std::make_unique<MmxClosingOp>(ORIENT_DIAGONAL, 1, 1);
    }
    return std::make_unique<MmxOpeningOp>(ORIENT_DIAGONAL, 1, 1);
}

}  // namespace

MmxTopHatOp::MmxTopHatOp(int iterations, bool useClosing)
    : useClosing(useClosing), innerOp(makeInner(useClosing)) {
    innerOp->setIterations(iterations);
}

MmxTopHatOp::MmxTopHatOp(OrientationType orientation, int iterations, bool useClosing)
    : MmxTopHatOp(iterations, useClosing) {
    // The delegating constructor has already applied the iteration count, so only the element is
    // left to set.
    innerOp->setStructuredElement(orientation);
}

MmxTopHatOp::~MmxTopHatOp() = default;

AnImage* MmxTopHatOp::filter(AnImage* src, AnImage* dst) {
    // The band is rebuilt on each call, so threshold and flag changes made between calls take
    // effect on the next one.
    const TopHatBand band{maskMode, lowThreshold, upperThreshold, background, crackArea};
    return topHatFilter(src, dst, band, [this](AnImage* grey, AnImage* work) {
        return innerOp->filter(grey, work);
    });
}

void MmxTopHatOp::setIterations(int count) {
    innerOp->setIterations(count);
}

void MmxTopHatOp::setStructuredElement(OrientationType element) {
    innerOp->setStructuredElement(element);
}

void MmxTopHatOp::setMask(bool on) {
    maskMode = on;
}

void MmxTopHatOp::setThreshold(int low, int upper) {
    lowThreshold = low;
    upperThreshold = upper;
}

int MmxTopHatOp::getLowThreshold() {
    return lowThreshold;
}

int MmxTopHatOp::getUpperThreshold() {
    return upperThreshold;
}

void MmxTopHatOp::setBackground(bool on) {
    background = on;
}

void MmxTopHatOp::setCrackArea(bool on) {
    crackArea = on;
}

void MmxTopHatOp::report(FILE* /*stream*/) {}

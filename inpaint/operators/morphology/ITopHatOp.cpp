/*
 * Builds a top-hat operator around an inner opening or closing chosen at construction, forwarding
 * the iteration count and the element to it. filter gathers the thresholds and flags into a
 * TopHatBand and hands the work to topHatFilter, which calls the inner operator through a
 * callback.
 */
#include "inpaint/operators/morphology/ITopHatOp.h"

#include "inpaint/operators/morphology/TopHatOutput.h"

namespace {

// The inner kind is fixed here; both kinds are IErosionDilationOp compounds, so they share the
// same element and count handling.
std::unique_ptr<IMorphologicalOp> makeInner(bool useClosing) {
    if (useClosing) {
        return std::make_unique<IClosingOp>();
    }
    return std::make_unique<IOpeningOp>();
}

}  // namespace

ITopHatOp::ITopHatOp(int iterations, bool closing)
    : useClosing(closing), innerOp(makeInner(closing)) {
    innerOp->setIterations(iterations);
}

// The compound copies the element for its erosion but keeps the caller's pointer for its dilation,
// so the caller must keep the element alive while this operator is in use.
ITopHatOp::ITopHatOp(StructuredElement* element, int iterations, bool closing)
    : ITopHatOp(iterations, closing) {
    innerOp->setStructuredElement(element);
}

ITopHatOp::~ITopHatOp() = default;

AnImage* ITopHatOp::filter(AnImage* src, AnImage* dst) {
    // The band is built on every call, so threshold and flag setters take effect on the next
    // filter.
    const TopHatBand band{maskMode, lowThreshold, upperThreshold, background, crackArea};
    // The callback runs the inner opening or closing on the pair of images topHatFilter supplies
    // and returns its result.
    return topHatFilter(src, dst, band, [this](AnImage* grey, AnImage* work) {
        return innerOp->filter(grey, work);
    });
}

void ITopHatOp::setIterations(int count) {
    innerOp->setIterations(count);
}

void ITopHatOp::setStructuredElement(StructuredElement* e) {
    // Goes through the compound's setter, which deletes the erosion's earlier copy.
    innerOp->setStructuredElement(e);
}

void ITopHatOp::setMask(bool on) {
    maskMode = on;
}

void ITopHatOp::setThreshold(int low, int upper) {
    lowThreshold = low;
    upperThreshold = upper;
}

int ITopHatOp::getLowThreshold() {
    return lowThreshold;
}

int ITopHatOp::getUpperThreshold() {
    return upperThreshold;
}

void ITopHatOp::setBackground(bool on) {
    background = on;
}

void ITopHatOp::setCrackArea(bool on) {
    crackArea = on;
}

void ITopHatOp::report(FILE*) {}

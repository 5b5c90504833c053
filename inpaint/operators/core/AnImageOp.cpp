/*
 * Default behaviour of the operator root: the mask lists, the parameter and mask-value accessors,
 * and filter forms that drop the converter or mask and call the two-argument filter.
 */
#include "inpaint/operators/core/AnImageOp.h"

#include "inpaint/operators/core/MaskPixels.h"

AnImageOp::~AnImageOp() {
    delete params;
}

void AnImageOp::loadMask(const AnImage& mask) {
    // Count and both lists come from one scan, so the three stay in step.
    MaskPixels list = collectMaskPixels(mask, maskValue);
    maskX = std::move(list.xs);
    maskY = std::move(list.ys);
    maskCount = list.count;
}

void AnImageOp::unloadMask() {
    maskX.reset();
    maskY.reset();
    maskCount = 0;
}

ListParameters* AnImageOp::getParameters() {
    return params;
}

void AnImageOp::setParameters(ListParameters* parameters) {
    params = parameters;
}

int AnImageOp::getMaskValue() {
    return maskValue;
}

void AnImageOp::setMaskValue(int value) {
    maskValue = value;
}

void AnImageOp::setMask(int n, int* xs, int* ys) {
    // Giving back an array already held would otherwise be deleted by reset, leaving a dangling
    // list.
    if (xs != maskX.get())
        maskX.reset(xs);
    if (ys != maskY.get())
        maskY.reset(ys);
    maskCount = n;
}

AnImage* AnImageOp::filter(AR3ChannelConverter*, AnImage* src, AnImage* dst) {
    return filter(src, dst);
}

AnImage* AnImageOp::selectedFilter(AnImage*, AnImage* src, AnImage* dst) {
    return filter(src, dst);
}

AnImage* AnImageOp::selectedFilter(AR3ChannelConverter*, AnImage*, AnImage* src, AnImage* dst) {
    return filter(src, dst);
}

void AnImageOp::report(FILE*) {}

/*
 * Base of the image operators. It owns the parameter list, holds the grey value that marks mask
 * pixels, and keeps the mask pixels as two owned coordinate arrays plus a count. loadMask builds
 * those arrays from a mask image. setMask installs arrays made by the caller, and unloadMask
 * releases them. Each converter and selection variant of filter drops its extra arguments and
 * forwards to the two-image filter.
 */
#include "AnImageOp.h"

// The operator owns params: this deletes whatever setParameters last stored.
AnImageOp::~AnImageOp() {
    delete params;
}

// Two passes over the interior (x outer, y inner): count, then fill, so the lists are sized
// exactly and ordered by x, then y. The one-pixel border never belongs to the mask.
void AnImageOp::loadMask(const AnImage& mask) {
    // The first pass only counts, so the arrays below get exactly count slots. A mask narrower or
    // shorter than 3 pixels has no interior and gives count 0.
    int count = 0;
    for (int x = 1; x < mask.width - 1; x++)
        for (int y = 1; y < mask.height - 1; y++)
            if (mask.getGrey(x, y) == maskValue)
                count++;
    auto xs = std::make_unique<int[]>(static_cast<std::size_t>(count));
    auto ys = std::make_unique<int[]>(static_cast<std::size_t>(count));
    int n = 0;
    for (int x = 1; x < mask.width - 1; x++)
        for (int y = 1; y < mask.height - 1; y++)
            if (mask.getGrey(x, y) == maskValue) {
                xs[static_cast<std::size_t>(n)] = x;
                ys[static_cast<std::size_t>(n)] = y;
                n++;
            }
    // Replacing the unique_ptrs frees any arrays from an earlier loadMask or setMask.
    maskX = std::move(xs);
    maskY = std::move(ys);
    maskCount = n;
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

// Takes ownership of xs and ys. Passing the arrays already held keeps them, because reset with the
// owned pointer would delete it.
void AnImageOp::setMask(int n, int* xs, int* ys) {
    if (xs != maskX.get())
        maskX.reset(xs);
    if (ys != maskY.get())
        maskY.reset(ys);
    maskCount = n;
}

// The converter is ignored; each variant here forwards to filter(src, dst).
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

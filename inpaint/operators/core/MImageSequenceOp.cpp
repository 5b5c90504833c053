/*
 * Chain of multi-image operators run in order through runChain. Its converter forms send
 * three-channel input either to the chain or to the inherited converted path, by whether a
 * converter is given.
 */
#include "inpaint/operators/core/MImageSequenceOp.h"

#include "inpaint/operators/core/OperatorChain.h"

MImageSequenceOp::MImageSequenceOp(int capacity)
    : opCapacity(capacity), ops(std::make_unique<IMultiImageOp*[]>(capacity > 0 ? capacity : 0)) {
    // With colourMode false, the inherited converter forms pick scolorFilter as the colour step.
    colourMode = false;
    iterations = 50;
}

MImageSequenceOp::~MImageSequenceOp() = default;

void MImageSequenceOp::add(IMultiImageOp* op) {
    if (op != nullptr && opCount < opCapacity) {
        ops[opCount++] = op;
    }
}

AnImage* MImageSequenceOp::filter(AnImage* src, AnImage* dst) {
    return runChain(opCount, src, dst,
                    [&](int i, AnImage* work, AnImage* d) { return ops[i]->filter(work, d); });
}

AnImage* MImageSequenceOp::selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) {
    return runChain(opCount, src, dst, [&](int i, AnImage* work, AnImage* d) {
        return ops[i]->selectedFilter(mask, work, d);
    });
}

AnImage* MImageSequenceOp::filter(AR3ChannelConverter* converter, AnImage* src, AnImage* dst) {
    // No converter: the whole chain runs directly on the colour image.
    if (src->channels == 3 && converter == nullptr) {
        return filter(src, dst);
    }
    if (src->channels == 3) {
        // With a converter, the inherited form converts, runs its colour step and converts back;
        // the chain's plain filter is not called here.
        return IMultiImageOp::filter(converter, src, dst);
    }
    // One channel takes MultiImageOpImpl's filter, not this chain.
    return MultiImageOpImpl::filter(src, dst);  // the default grey step
}

AnImage* MImageSequenceOp::selectedFilter(AR3ChannelConverter* converter, AnImage* mask,
                                          AnImage* src, AnImage* dst) {
    if (src->channels == 3 && converter == nullptr) {
        return selectedFilter(mask, src, dst);
    }
    if (src->channels == 3) {
        return IMultiImageOp::selectedFilter(converter, mask, src, dst);
    }
    return MultiImageOpImpl::selectedFilter(mask, src, dst);
}

void MImageSequenceOp::report(FILE*) {}

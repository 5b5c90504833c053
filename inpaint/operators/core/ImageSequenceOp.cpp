/*
 * Holds up to capacity operator pointers and runs them in order through runChain, with either the
 * plain or the masked filter.
 */
#include "inpaint/operators/core/ImageSequenceOp.h"

#include "inpaint/operators/core/OperatorChain.h"

ImageSequenceOp::ImageSequenceOp(int capacity)
    : opCapacity(capacity), ops(std::make_unique<AnImageOp*[]>(capacity > 0 ? capacity : 0)) {}

ImageSequenceOp::~ImageSequenceOp() = default;

void ImageSequenceOp::add(AnImageOp* op) {
    if (op != nullptr && opCount < opCapacity) {
        ops[opCount++] = op;
    }
}

AnImage* ImageSequenceOp::filter(AnImage* src, AnImage* dst) {
    return runChain(opCount, src, dst,
                    [&](int i, AnImage* work, AnImage* d) { return ops[i]->filter(work, d); });
}

AnImage* ImageSequenceOp::selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) {
    return runChain(opCount, src, dst, [&](int i, AnImage* work, AnImage* d) {
        return ops[i]->selectedFilter(mask, work, d);
    });
}

void ImageSequenceOp::report(FILE*) {}

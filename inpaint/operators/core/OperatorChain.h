// The run shared by the operator chains: each step filters a private working copy of src into
// dst, and the working copy then takes dst's content, so the next step reads the result.
#pragma once

#include <memory>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/operators/core/AnImageOp.h"

// step(work, dst) returns the step's result. A NULL result is skipped (dst stays). A result
// other than dst becomes the new dst; the image it replaces is deleted unless it is the
// caller's own dst.
template <class Step>
AnImage* runChain(int count, AnImage* src, AnImage* dst, Step step) {
    AnImage* const callers = dst;
    if (dst == nullptr) {
        dst = src->copy();
    }
    std::unique_ptr<AnImage> work(src->copy());
    for (int i = 0; i < count; ++i) {
        AnImage* r = step(i, work.get(), dst);
        if (r == nullptr) {
            continue;
        }
        if (r == work.get()) {  // a step that worked in place: its result is in work already
            dst->set(work.get());
            continue;
        }
        if (r != dst && dst != callers) {
            delete dst;
        }
        dst = r;
        work->set(dst);
    }
    return dst;
}

// The compounds of two operators: first filters src into a fresh copy of src, second filters
// that intermediate image into dst; the intermediate image is destroyed.
inline AnImage* twoSteps(AnImageOp& first, AnImageOp& second, AnImage* src, AnImage* dst) {
    std::unique_ptr<AnImage> between(src->copy());
    AnImage* mid = first.filter(src, between.get());
    return second.filter(mid, dst);
}

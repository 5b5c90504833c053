// A fixed-capacity chain of operators run one after another, each on the previous one's
// result. The chain holds the operators without owning them.
#pragma once

#include <cstdio>
#include <memory>

#include "inpaint/operators/core/AnImageOp.h"

class ImageSequenceOp : public AnImageOp {
  public:
    explicit ImageSequenceOp(int capacity);
    ~ImageSequenceOp() override;

    using AnImageOp::filter;
    using AnImageOp::selectedFilter;
    // Every operator writes into the dst the chain returns (a copy of src when NULL) and reads
    // the previous result. An operator that returns NULL is skipped.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    // The same, every operator with the same mask.
    AnImage* selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    // Appends op; NULL, or an op beyond the capacity, is ignored.
    virtual void add(AnImageOp* op);

  protected:
    int opCount = 0;
    int opCapacity;
    std::unique_ptr<AnImageOp*[]> ops;
};

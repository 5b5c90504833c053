// A chain of grey/colour adapters that is itself an adapter. The chain runs for filter and
// selectedFilter; the converter forms run it only for a three-channel image without a
// converter, and otherwise take the adapter's own default steps.
#pragma once

#include <cstdio>
#include <memory>

#include "inpaint/operators/core/IMultiImageOp.h"

class MImageSequenceOp : public IMultiImageOp {
  public:
    explicit MImageSequenceOp(int capacity);
    ~MImageSequenceOp() override;

    using IMultiImageOp::filter;
    using IMultiImageOp::selectedFilter;
    AnImage* filter(AnImage* src, AnImage* dst) override;
    AnImage* selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) override;
    AnImage* filter(AR3ChannelConverter* converter, AnImage* src, AnImage* dst) override;
    AnImage* selectedFilter(AR3ChannelConverter* converter, AnImage* mask, AnImage* src,
                            AnImage* dst) override;
    void report(FILE* stream) override;
    // Appends op; NULL, or an op beyond the capacity, is ignored.
    virtual void add(IMultiImageOp* op);

  protected:
    int opCount = 0;
    int opCapacity;
    std::unique_ptr<IMultiImageOp*[]> ops;
};

// Single-precision twin of IMultiImageOp over Float3CImage planes. The converter forms accept
// a converter and do not apply it: they run the plain filter or selectedFilter.
#pragma once

#include "inpaint/operators/core/AR3ChannelConverter.h"
#include "inpaint/model/images/Float3CImage.h"
#include "inpaint/operators/core/MultiImageOpImpl.h"

class IFMultiImageOp : public MultiImageOpImpl<Float3CImage> {
  public:
    using MultiImageOpImpl::filter;
    using MultiImageOpImpl::MultiImageOpImpl;
    using MultiImageOpImpl::selectedFilter;

    AnImage* filter(AR3ChannelConverter*, AnImage* src, AnImage* dst) override {
        return filter(src, dst);
    }
    AnImage* selectedFilter(AR3ChannelConverter*, AnImage* mask, AnImage* src,
                            AnImage* dst) override {
        return selectedFilter(mask, src, dst);
    }
};

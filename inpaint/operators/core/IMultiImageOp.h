// Adapter base that runs a filter of double planes on grey or colour images: greyFilter for
// one channel, scolorFilter (channels apart) or fcolorFilter (coupled colour, colourMode true)
// on a Real3CImage for three. The converter forms run the colour step in another colour space.
#pragma once

#include "inpaint/operators/core/AR3ChannelConverter.h"
#include "inpaint/operators/core/MultiImageOpImpl.h"
#include "inpaint/model/images/Real3CImage.h"

class IMultiImageOp : public MultiImageOpImpl<Real3CImage> {
  public:
    using MultiImageOpImpl::filter;
    using MultiImageOpImpl::MultiImageOpImpl;
    using MultiImageOpImpl::selectedFilter;

    // Three channels: to the converter's space, colour step written over the RGB planes, back
    // over the converted planes, into dst. Without a converter, the plain filter.
    AnImage* filter(AR3ChannelConverter* converter, AnImage* src, AnImage* dst) override;
    AnImage* selectedFilter(AR3ChannelConverter* converter, AnImage* mask, AnImage* src,
                            AnImage* dst) override;

  private:
    template <class Grey, class Colour>
    AnImage* runConverted(AR3ChannelConverter* converter, AnImage* src, AnImage* dst, Grey grey,
                          Colour colour);
};

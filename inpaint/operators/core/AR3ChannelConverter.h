// Converts three double planes into another colour space and back. The system implements
// none; callers of the adapter bases supply their own. Each operation writes into out when it
// is given and returns it, or returns new planes (owned by the caller) when out is NULL.
#pragma once

#include "inpaint/model/images/Real3CImage.h"

class AR3ChannelConverter {
  public:
    virtual ~AR3ChannelConverter() = default;
    virtual Real3CImage* toSpace(Real3CImage* in, Real3CImage* out) = 0;
    virtual Real3CImage* fromSpace(Real3CImage* in, Real3CImage* out) = 0;
};

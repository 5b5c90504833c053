// The double-precision AOS members.
#pragma once

#include "inpaint/pde/aos/AosMembers.h"
#include "inpaint/pde/aos/RSimpleAosOp.h"

// Double-precision counterparts of FAosMembers.h, on RSimpleAosOp, with constructors inherited
// unchanged.
class RAosPeronaOp : public AosPeronaOpImpl<RSimpleAosOp> {
  public:
    using AosPeronaOpImpl::AosPeronaOpImpl;
};

// Passes false where FAosPerona1Op and F4AosPerona1Op pass true.
class RAosPerona1Op : public AosPerona1OpImpl<RSimpleAosOp, false> {
  public:
    using AosPerona1OpImpl::AosPerona1OpImpl;
};

class RAosPerona2Op : public AosPerona2OpImpl<RSimpleAosOp> {
  public:
    using AosPerona2OpImpl::AosPerona2OpImpl;
};

class RAosRofOp : public AosRofOpImpl<RSimpleAosOp> {
  public:
    using AosRofOpImpl::AosRofOpImpl;
};

// The TV member alone is built on RRegularizedAosOp instead of RSimpleAosOp.
class RAosTvOp : public AosTvOpImpl<RRegularizedAosOp> {
  public:
    using AosTvOpImpl::AosTvOpImpl;
};

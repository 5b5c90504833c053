// The single-precision AOS members.
#pragma once

#include "inpaint/pde/aos/AosMembers.h"
#include "inpaint/pde/aos/FSimpleAosOp.h"

// Each member only inherits its base's constructors; the difference between members is the
// template base alone.
class FAosPeronaOp : public AosPeronaOpImpl<FSimpleAosOp> {
  public:
    using AosPeronaOpImpl::AosPeronaOpImpl;
};

// Passes true where RAosPerona1Op passes false.
class FAosPerona1Op : public AosPerona1OpImpl<FSimpleAosOp, true> {
  public:
    using AosPerona1OpImpl::AosPerona1OpImpl;
};

class FAosPerona2Op : public AosPerona2OpImpl<FSimpleAosOp> {
  public:
    using AosPerona2OpImpl::AosPerona2OpImpl;
};

class FAosRofOp : public AosRofOpImpl<FSimpleAosOp> {
  public:
    using AosRofOpImpl::AosRofOpImpl;
};

// The TV member alone is built on FRegularizedAosOp instead of FSimpleAosOp.
class FAosTvOp : public AosTvOpImpl<FRegularizedAosOp> {
  public:
    using AosTvOpImpl::AosTvOpImpl;
};

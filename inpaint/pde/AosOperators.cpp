// One translation unit that instantiates every AOS operator, so the library itself compiles
// each template once and reports its errors.
#include "F4SimpleAosOp.h"
#include "FAosMembers.h"
#include "RAosMembers.h"

template class SimpleAosOpImpl<FloatAosTraits>;
template class SimpleAosOpImpl<DoubleAosTraits>;
template class SimpleAosOpImpl<FourLaneAosTraits>;

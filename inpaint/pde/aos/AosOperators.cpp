// One translation unit that instantiates every AOS operator, so the library itself compiles
// each template once and reports its errors.
#include "inpaint/pde/aos/F4SimpleAosOp.h"
#include "inpaint/pde/aos/FAosMembers.h"
#include "inpaint/pde/aos/RAosMembers.h"

template class SimpleAosOpImpl<FloatAosTraits>;
template class SimpleAosOpImpl<DoubleAosTraits>;
template class SimpleAosOpImpl<FourLaneAosTraits>;

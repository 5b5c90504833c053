/*
 * Out-of-line destructor and a report that writes nothing to the stream.
 */
#include "inpaint/operators/fmm/Psi2DValue.h"

Psi2DValue::~Psi2DValue() = default;

void Psi2DValue::report(FILE*) {}

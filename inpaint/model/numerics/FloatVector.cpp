/*
 * Converts between float column and row vectors by copying the n elements into a new vector of the
 * other kind.
 */
#include "inpaint/model/numerics/FloatVector.h"

FloatVectorT FloatVector::t() const {
    FloatVectorT res(n);
    for (int i = 0; i < n; ++i) {
        res.data[i] = data[i];
    }
    return res;
}

FloatVector FloatVectorT::t() const {
    FloatVector res(n);
    for (int i = 0; i < n; ++i) {
        res.data[i] = data[i];
    }
    return res;
}

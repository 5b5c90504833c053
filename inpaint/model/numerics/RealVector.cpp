/*
 * Converts between double column and row vectors by copying the n elements into a new vector of
 * the other kind.
 */
#include "inpaint/model/numerics/RealVector.h"

RealVectorT RealVector::t() const {
    RealVectorT res(n);
    for (int i = 0; i < n; ++i) {
        res.data[i] = data[i];
    }
    return res;
}

RealVector RealVectorT::t() const {
    RealVector res(n);
    for (int i = 0; i < n; ++i) {
        res.data[i] = data[i];
    }
    return res;
}

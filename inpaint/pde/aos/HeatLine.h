// The line matrix of one implicit heat step of size t on n entries: -t beside the diagonal,
// 1 + 2t on it. The ends reflect: each has one neighbour, so its diagonal is 1 + t; every row
// sums to 1 and a constant line stays constant (a single entry keeps its value). The diagonal
// is not formed: the solvers take the row sums with the couplings (ThomasSteps.h), so that the
// 1 is not lost beside 2t at large steps.
#pragma once

template <class T>
void fillHeatLine(int n, T t, T* super, T* rowSums, T* sub) {
    for (int i = 0; i < n; ++i) {
        rowSums[i] = T(1);
    }
    for (int i = 0; i + 1 < n; ++i) {
        super[i] = -t;
        sub[i] = -t;
    }
}

// The line matrix of one implicit heat step of size t on n entries: -t beside the diagonal,
// 1 + 2t on it (formed as 1 - t * (-2)). The ends reflect: each has one neighbour, so its
// diagonal is 1 + t and a constant line stays constant (a single entry keeps its value).
#pragma once

template <class T>
void fillHeatLine(int n, T t, T* super, T* diag, T* sub) {
    for (int i = 0; i < n; ++i) {
        diag[i] = T(1) - t * T(-2);
    }
    if (n == 1) {
        diag[0] = T(1);
    } else if (n > 1) {
        diag[0] = T(1) - t * T(-1);
        diag[n - 1] = T(1) - t * T(-1);
    }
    for (int i = 0; i + 1 < n; ++i) {
        super[i] = -t;
        sub[i] = -t;
    }
}

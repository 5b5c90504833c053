// The three passes of the Thomas algorithm (no pivoting) over the vectors of a tridiagonal
// matrix, with a above and c below the diagonal. Each division is a multiplication by the
// exact reciprocal of the pivot. Shared by ThomasLS and FThomasLS.
#pragma once

namespace thomas_steps {

// alpha[0] = d[0]; m[i-1] = c[i-1] * (1 / alpha[i-1]); alpha[i] = d[i] - a[i-1] m[i-1].
template <class T>
void decompose(int n, const T* a, const T* d, const T* c, T* alpha, T* m) {
    alpha[0] = d[0];
    for (int i = 1; i < n; ++i) {
        m[i - 1] = c[i - 1] * (T(1) / alpha[i - 1]);
        alpha[i] = d[i] - a[i - 1] * m[i - 1];
    }
}

// The same decomposition for a matrix given by its couplings a, c <= 0 and its row sums r > 0
// (diagonal d[i] = r[i] - a[i] - c[i-1]), as the diffusion lines are: each pivot is carried as
// its excess e over its coupling to the next entry, e[0] = r[0], e[i] = r[i] - m[i-1] e[i-1],
// alpha[i] = e[i] - a[i] (the last pivot is e[n-1]). Every term is then positive, e[i] >= r[i],
// so no pivot cancels however large the couplings grow against the row sums.
template <class T>
void decomposeByRowSums(int n, const T* a, const T* r, const T* c, T* alpha, T* m) {
    if (n <= 0) {
        return;
    }
    T e = r[0];
    for (int i = 0; i + 1 < n; ++i) {
        alpha[i] = e - a[i];
        m[i] = c[i] * (T(1) / alpha[i]);
        e = r[i + 1] - m[i] * e;
    }
    alpha[n - 1] = e;
}

// y[0] = b[0]; y[i] = b[i] - m[i-1] y[i-1].
template <class T>
void forward(int n, const T* m, const T* b, T* y) {
    y[0] = b[0];
    for (int i = 1; i < n; ++i) {
        y[i] = b[i] - m[i - 1] * y[i - 1];
    }
}

// x[n-1] = y[n-1] / alpha[n-1]; x[j] = (y[j] - a[j] x[j+1]) / alpha[j].
template <class T>
void backward(int n, const T* a, const T* alpha, const T* y, T* x) {
    x[n - 1] = y[n - 1] * (T(1) / alpha[n - 1]);
    for (int j = n - 2; j >= 0; --j) {
        x[j] = (y[j] - a[j] * x[j + 1]) * (T(1) / alpha[j]);
    }
}

}  // namespace thomas_steps

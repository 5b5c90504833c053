// Products of row vectors, matrices and column vectors shared by RMathOperations and
// FMathOperations. Each result has the vector operand's size and is all zeros when that size
// differs from the matrix order. Sums run in the element type T.
#pragma once

namespace matrix_products {

// (vT M)[k] = sum over i of get0(k, i) v[i] = a[k-1] v[k-1] + d[k] v[k] + c[k] v[k+1].
template <class T, class Out, class In, class M>
Out rowTimesTriDiagonal(const In& v, const M& m) {
    Out res(v.n);
    if (v.n != m.n) {
        return res;
    }
    const int n = m.n;
    for (int k = 0; k < n; ++k) {
        T s = T(0);
        if (k > 0) {
            s += m.a->data[k - 1] * v.data[k - 1];
        }
        s += m.d->data[k] * v.data[k];
        if (k + 1 < n) {
            s += m.c->data[k] * v.data[k + 1];
        }
        res.data[k] = s;
    }
    return res;
}

// (M x)[k] = sum over i of get0(i, k) x[i] = c[k-1] x[k-1] + d[k] x[k] + a[k] x[k+1].
template <class T, class Out, class In, class M>
Out triDiagonalTimesColumn(const M& m, const In& x) {
    Out res(x.n);
    if (x.n != m.n) {
        return res;
    }
    const int n = m.n;
    for (int k = 0; k < n; ++k) {
        T s = T(0);
        if (k > 0) {
            s += m.c->data[k - 1] * x.data[k - 1];
        }
        s += m.d->data[k] * x.data[k];
        if (k + 1 < n) {
            s += m.a->data[k] * x.data[k + 1];
        }
        res.data[k] = s;
    }
    return res;
}

// (vT M)[k] = sum over i of values[k][i] v[i].
template <class T, class Out, class In, class M>
Out rowTimesSymmetric(const In& v, const M& m) {
    Out res(v.n);
    if (v.n != m.n) {
        return res;
    }
    for (int k = 0; k < m.n; ++k) {
        T s = T(0);
        for (int i = 0; i < m.n; ++i) {
            s += m.values[k][i] * v.data[i];
        }
        res.data[k] = s;
    }
    return res;
}

// (M x)[k] = sum over i of values[i][k] x[i].
template <class T, class Out, class In, class M>
Out symmetricTimesColumn(const M& m, const In& x) {
    Out res(x.n);
    if (x.n != m.n) {
        return res;
    }
    for (int k = 0; k < m.n; ++k) {
        T s = T(0);
        for (int i = 0; i < m.n; ++i) {
            s += m.values[i][k] * x.data[i];
        }
        res.data[k] = s;
    }
    return res;
}

}  // namespace matrix_products

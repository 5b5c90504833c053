// Shared body of the full n x n matrices RealSMatrix and FloatSMatrix: element (i, j) is
// values[i][j]. Symmetry is not enforced. Statistics are accumulated in T.
#pragma once

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "inpaint/model/numerics/ElementFunctions.h"

// Self is the derived class; t and map build Self results. Storage is a table of n row arrays with
// n elements each, owned here and freed by release.
template <class T, class Self>
class SymmetricMatrixImpl : public ElementFunctions<T, SymmetricMatrixImpl<T, Self>, Self> {
  public:
    int n;
    T** values;

    SymmetricMatrixImpl(int order, T value) {
        allocate(order);
        setAll(value);
    }
    // Allocates its own rows and copies every element, so the two matrices share no storage.
    SymmetricMatrixImpl(const SymmetricMatrixImpl& o) {
        allocate(o.n);
        copyFrom(o);
    }
    // Copy assignment is deleted here; derived classes assign through assign.
    SymmetricMatrixImpl& operator=(const SymmetricMatrixImpl&) = delete;
    ~SymmetricMatrixImpl() { release(); }

    Self t() const {
        Self res(n, T(0));
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                res.values[i][j] = values[j][i];
            }
        }
        return res;
    }

    // Determinant by Gaussian elimination with partial pivoting on a copy, in T.
    T det() const {
        // Eliminates on a copy so values is left intact. Example: [[0,2],[3,4]] swaps rows at k =
        // 0, giving det = −3. Then f = 0 leaves row 1 as [0,2], and k = 1 gives det = −6 = 0·4 −
        // 2·3. For n = 0, the result is 1.
        std::vector<std::vector<T>> m(n, std::vector<T>(n));
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                m[i][j] = values[i][j];
            }
        }
        T det = T(1);
        for (int k = 0; k < n; ++k) {
            int p = k;
            for (int i = k + 1; i < n; ++i) {
                if (std::fabs(m[i][k]) > std::fabs(m[p][k])) {
                    p = i;
                }
            }
            // A column whose largest candidate pivot is zero means the matrix is singular, so the
            // result is 0 at once.
            if (m[p][k] == T(0)) {
                return T(0);
            }
            if (p != k) {
                std::swap(m[p], m[k]);
                det = -det;
            }
            det *= m[k][k];
            for (int i = k + 1; i < n; ++i) {
                const T f = m[i][k] / m[k][k];
                for (int j = k; j < n; ++j) {
                    m[i][j] -= f * m[k][j];
                }
            }
        }
        return det;
    }
    // The plain sum of the diagonal.
    T trace() const {
        T s = 0;
        for (int i = 0; i < n; ++i) {
            s += values[i][i];
        }
        return s;
    }
    // The Frobenius norm.
    T norme2() const {
        T q = 0;
        visit([&q](T v) { q += v * v; });
        return T(std::sqrt(q));
    }
    T sum() const {
        T s = 0;
        visit([&s](T v) { s += v; });
        return s;
    }
    // Requires n >= 1.
    T minimum() const {
        // Seeded with values[0][0], which visit also compares against itself.
        T m = values[0][0];
        visit([&m](T v) {
            if (v < m) {
                m = v;
            }
        });
        return m;
    }
    T maximum() const {
        T m = values[0][0];
        visit([&m](T v) {
            if (v > m) {
                m = v;
            }
        });
        return m;
    }
    // Population standard deviation over all n² entries. Example: entries 1, 2, 3, 4 give s = 10,
    // q = 30, m = 2.5, and sqrt(7.5 − 6.25) ≈ 1.118.
    T sigma() const {
        T s = 0;
        T q = 0;
        visit([&](T v) {
            s += v;
            q += v * v;
        });
        const T count = T(n) * T(n);
        const T m = s / count;
        return T(std::sqrt(q / count - m * m));
    }
    void setAll(T v) {
        apply([v](T) { return v; });
    }

    void operator+=(T s) {
        apply([s](T x) { return x + s; });
    }
    void operator-=(T s) {
        apply([s](T x) { return x - s; });
    }
    void operator*=(T s) {
        apply([s](T x) { return x * s; });
    }
    void operator/=(T s) {
        // Multiplies by the reciprocal, so results may differ in the last bit from dividing each
        // entry; s = 0 makes r infinite.
        const T r = T(1) / s;
        apply([r](T x) { return x * r; });
    }
    // o must have at least this order; sizes are not checked.
    void operator+=(const Self& o) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                values[i][j] += o.values[i][j];
            }
        }
    }
    void operator-=(const Self& o) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                values[i][j] -= o.values[i][j];
            }
        }
    }

    // Line j lists values[i][j] for i = 0 .. n-1.
    void output(FILE* f) const {
        // The loops print columns of values as lines, which gives the same text as rows when the
        // matrix is symmetric.
        std::fprintf(f, "Symmetric Matrix(%dx%d)\n", n, n);
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                std::fprintf(f, " %8.3f", double(values[i][j]));
            }
            std::fprintf(f, "\n");
        }
        std::fprintf(f, "\n");
    }
    void output() const { output(stdout); }

  protected:
    void assign(const SymmetricMatrixImpl& o) {
        // Equal row tables mean self-assignment. Otherwise the old rows are freed first, so the
        // order may change to o.n.
        if (values == o.values) {
            return;
        }
        release();
        allocate(o.n);
        copyFrom(o);
    }

  private:
    void allocate(int order) {
        // Negative orders clamp to 0. The row table always has at least one slot, so values is
        // non-null after allocate.
        n = order > 0 ? order : 0;
        values = new T*[n > 0 ? n : 1];
        for (int i = 0; i < n; ++i) {
            values[i] = new T[n];
        }
    }
    void release() {
        // Relies on n still matching the allocated rows; assign calls release before allocate
        // changes n.
        for (int i = 0; i < n; ++i) {
            delete[] values[i];
        }
        delete[] values;
        values = nullptr;
    }
    void copyFrom(const SymmetricMatrixImpl& o) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                values[i][j] = o.values[i][j];
            }
        }
    }
    template <class F>
    void visit(F f) const {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                f(values[i][j]);
            }
        }
    }
    template <class F>
    void apply(F f) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                values[i][j] = f(values[i][j]);
            }
        }
    }
    // Lets the ElementFunctions base reach the private map.
    friend class ElementFunctions<T, SymmetricMatrixImpl<T, Self>, Self>;
    template <class F>
    Self map(F f) const {
        // Builds a zero-filled Self of the same order and fills it with f of each entry; unlike
        // apply, *this is unchanged.
        Self res(n, T(0));
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                res.values[i][j] = f(values[i][j]);
            }
        }
        return res;
    }
};

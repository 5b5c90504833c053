// Shared body of the column and row vectors (RealVector, RealVectorT, FloatVector,
// FloatVectorT). Storage: `base` holds n + 1 elements and `data` = base + 1, so that the
// solvers can count elements from 1 through `base`. `Acc` is the type sums are built in:
// long double for the double vectors, float for the float vectors.
#pragma once

#include <cmath>
#include <cstdio>
#include <limits>

#include "inpaint/model/numerics/ElementFunctions.h"

// Whether sub(from, step, to) visits only positions 1..n: a non-zero step that leads from
// `from` towards `to` (or from = to).
inline bool subIsWellFormed(int from, int step, int to, int n) {
    if (from < 1 || from > n || to < 1 || to > n) {
        return false;
    }
    if (from == to) {
        return step != 0;
    }
    return step != 0 && ((to > from) == (step > 0));
}

template <class T, class Acc, class Self>
class VectorImpl : public ElementFunctions<T, VectorImpl<T, Acc, Self>, Self> {
  public:
    int n;
    T* data;
    T* base;

    explicit VectorImpl(int count, T value = T(0)) : n(count), data(nullptr), base(nullptr) {
        allocate(count);
        for (int i = 0; i < n; ++i) {
            data[i] = value;
        }
    }
    VectorImpl(const VectorImpl& other) : n(other.n), data(nullptr), base(nullptr) {
        allocate(other.n);
        copyFrom(other);
    }
    VectorImpl& operator=(const VectorImpl&) = delete;
    ~VectorImpl() {
        data = nullptr;
        delete[] base;
    }

    // Same-size load; a vector of another size changes nothing.
    void load(const Self* other) {
        if (other->n == n) {
            copyFrom(*other);
        }
    }

    // Positions counted from 1. A step of 0, a step pointing away from `to`, or a position
    // outside 1..n gives an empty vector.
    Self* sub(int from, int step, int to) const {
        const bool wellFormed = subIsWellFormed(from, step, to, n);
        Self* res = new Self(wellFormed ? (to - from) / step + 1 : 0);
        if (!wellFormed) {
            return res;
        }
        int k = 1;
        if (step > 0) {
            for (int p = from; p <= to; p += step) {
                res->base[k++] = base[p];
            }
        } else {
            for (int p = from; p >= to; p += step) {
                res->base[k++] = base[p];
            }
        }
        return res;
    }

    void output(FILE* f) const {
        std::fprintf(f, Self::kOutputOpen, n);
        for (int i = 0; i < n; ++i) {
            std::fprintf(f, "%7.3f ", static_cast<double>(data[i]));
        }
        std::fprintf(f, "]\n");
    }
    void output() const { output(stdout); }

    T vT_v() const {
        Acc s = 0;
        for (int i = 0; i < n; ++i) {
            s += static_cast<Acc>(data[i]) * static_cast<Acc>(data[i]);
        }
        return static_cast<T>(s);
    }
    T norme2() const {
        Acc s = 0;
        for (int i = 0; i < n; ++i) {
            s += static_cast<Acc>(data[i]) * static_cast<Acc>(data[i]);
        }
        return static_cast<T>(std::sqrt(s));
    }
    T sum() const {
        Acc s = 0;
        for (int i = 0; i < n; ++i) {
            s += data[i];
        }
        return static_cast<T>(s);
    }
    // Among equal values the first one stays; an empty vector gives NaN.
    T minimum() const {
        if (n < 1) {
            return std::numeric_limits<T>::quiet_NaN();
        }
        T m = data[0];
        for (int i = 1; i < n; ++i) {
            if (data[i] < m) {
                m = data[i];
            }
        }
        return m;
    }
    T maximum() const {
        if (n < 1) {
            return std::numeric_limits<T>::quiet_NaN();
        }
        T m = data[0];
        for (int i = 1; i < n; ++i) {
            if (data[i] > m) {
                m = data[i];
            }
        }
        return m;
    }
    // Standard deviation with divisor n, unclamped: n = 0 gives NaN.
    T sigma() const {
        Acc s = 0;
        Acc q = 0;
        for (int i = 0; i < n; ++i) {
            s += data[i];
            q += static_cast<Acc>(data[i]) * static_cast<Acc>(data[i]);
        }
        const Acc c = Acc(1) / static_cast<Acc>(n);
        const Acc m = s * c;
        return static_cast<T>(std::sqrt(q * c - m * m));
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
        const T r = T(1) / s;
        apply([r](T x) { return x * r; });
    }
    void operator+=(const Self& o) {
        for (int i = 0; i < n; ++i) {
            data[i] = data[i] + o.data[i];
        }
    }
    void operator-=(const Self& o) {
        for (int i = 0; i < n; ++i) {
            data[i] = data[i] - o.data[i];
        }
    }
    void operator*=(const Self& o) {
        for (int i = 0; i < n; ++i) {
            data[i] = data[i] * o.data[i];
        }
    }
    void operator/=(const Self& o) {
        for (int i = 0; i < n; ++i) {
            data[i] = (T(1) / o.data[i]) * data[i];
        }
    }

    using ElementFunctions<T, VectorImpl<T, Acc, Self>, Self>::log;
    // Logarithm to the given base: each log(x) times r = 1 / log(base).
    Self log(T b) const {
        const T r = T(1.0 / std::log(double(b)));
        return map([r](T x) { return T(std::log(double(x))) * r; });
    }

  protected:
    void allocate(int count) {
        n = count;
        base = new T[count + 1];
        base[0] = T(0);
        data = base + 1;
    }
    void copyFrom(const VectorImpl& o) {
        for (int i = 0; i < n; ++i) {
            data[i] = o.data[i];
        }
    }
    // Takes the other vector's size and elements unless both are the same storage.
    void assign(const VectorImpl& o) {
        if (data == o.data) {
            return;
        }
        delete[] base;
        allocate(o.n);
        copyFrom(o);
    }
    template <class F>
    void apply(F f) {
        for (int i = 0; i < n; ++i) {
            data[i] = f(data[i]);
        }
    }
    friend class ElementFunctions<T, VectorImpl<T, Acc, Self>, Self>;
    template <class F>
    Self map(F f) const {
        Self res(n);
        for (int i = 0; i < n; ++i) {
            res.data[i] = f(data[i]);
        }
        return res;
    }
};

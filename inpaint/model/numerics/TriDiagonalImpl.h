// Shared body of the double and float tridiagonal matrices (RTriDiagonalMatrix,
// FTriDiagonalMatrix). The matrix holds three vectors: `a` (n - 1 elements) above the
// diagonal, `d` (n elements) on it and `c` (n - 1 elements) below it:
//   A(k, k) = d[k],  A(k, k+1) = a[k],  A(k+1, k) = c[k].
// get0 takes the COLUMN first: get0(j, i) is A(i, j). An order of 0 has three empty vectors.
// `Acc` is the type the statistics are accumulated in.
#pragma once

#include <cmath>
#include <cstdio>

#include "inpaint/model/numerics/ElementFunctions.h"

template <class T, class Vec, class Acc, class Self>
class TriDiagonalImpl : public ElementFunctions<T, TriDiagonalImpl<T, Vec, Acc, Self>, Self> {
  public:
    int n;
    Vec* a;
    Vec* d;
    Vec* c;

    explicit TriDiagonalImpl(int order) { allocate(order); }
    TriDiagonalImpl(const TriDiagonalImpl& o) {
        allocate(o.n);
        copyFrom(o);
    }
    TriDiagonalImpl& operator=(const TriDiagonalImpl&) = delete;
    ~TriDiagonalImpl() { release(); }

    Self t() const {
        Self res(n);
        res.a->load(c);
        res.d->load(d);
        res.c->load(a);
        return res;
    }
    // Copies the three vectors in the order a, d, c; a vector of another size is skipped.
    void load(Vec* na, Vec* nd, Vec* nc) {
        a->load(na);
        d->load(nd);
        c->load(nc);
    }
    void load(Self* m) { load(m->a, m->d, m->c); }

    // Column i, row j.
    T get0(int i, int j) const {
        if (i == j) {
            return d->data[i];
        }
        if (j == i + 1) {
            return c->data[i];
        }
        if (i == j + 1) {
            return a->data[j];
        }
        return T(0);
    }

    // Determinant by the continuant recurrence f(k) = d[k-1] f(k-1) - a[k-2] c[k-2] f(k-2).
    T det() const {
        Acc prev = 1;
        Acc cur = n > 0 ? Acc(d->data[0]) : Acc(1);
        for (int k = 1; k < n; ++k) {
            const Acc next =
                Acc(d->data[k]) * cur - Acc(a->data[k - 1]) * Acc(c->data[k - 1]) * prev;
            prev = cur;
            cur = next;
        }
        return T(cur);
    }
    // The sum of the SQUARES of the diagonal elements.
    T trace() const {
        Acc s = 0;
        for (int k = 0; k < n; ++k) {
            s += Acc(d->data[k]) * Acc(d->data[k]);
        }
        return T(s);
    }
    T norme2() const {
        Acc q = 0;
        visit([&q](T v) { q += Acc(v) * Acc(v); });
        return T(std::sqrt(q));
    }
    T sum() const {
        Acc s = 0;
        visit([&s](T v) { s += v; });
        return T(s);
    }
    // Start with d[n-1]; requires n >= 1.
    T minimum() const {
        T m = d->data[n - 1];
        visit([&m](T v) {
            if (v < m) {
                m = v;
            }
        });
        return m;
    }
    T maximum() const {
        T m = d->data[n - 1];
        visit([&m](T v) {
            if (v > m) {
                m = v;
            }
        });
        return m;
    }
    // Standard deviation over the 3n - 2 stored values.
    T sigma() const {
        Acc s = 0;
        Acc q = 0;
        visit([&](T v) {
            s += v;
            q += Acc(v) * Acc(v);
        });
        const Acc count = Acc(3 * n - 2);
        const Acc m = s / count;
        return T(std::sqrt(q / count - m * m));
    }

    void operator+=(T s) {
        each([s](Vec* v) { *v += s; });
    }
    void operator-=(T s) {
        each([s](Vec* v) { *v -= s; });
    }
    void operator*=(T s) {
        each([s](Vec* v) { *v *= s; });
    }
    void operator/=(T s) {
        each([s](Vec* v) { *v /= s; });
    }
    void operator+=(const Self& o) {
        *a += *o.a;
        *d += *o.d;
        *c += *o.c;
    }
    void operator-=(const Self& o) {
        *a -= *o.a;
        *d -= *o.d;
        *c -= *o.c;
    }

    // Prints get0(i, j) with i as the line, which shows the transpose.
    void output(FILE* f) const {
        std::fprintf(f, Self::kOutputTitle, n, n);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                std::fprintf(f, " %7.3f", double(get0(i, j)));
            }
            std::fprintf(f, "\n");
        }
    }
    void output() const { output(stdout); }

  protected:
    // Takes the other matrix's order and elements unless both share their vectors.
    void assign(const TriDiagonalImpl& o) {
        if (a == o.a) {
            return;
        }
        release();
        allocate(o.n);
        copyFrom(o);
    }

  private:
    void allocate(int order) {
        n = order;
        const int off = order > 0 ? order - 1 : 0;
        a = new Vec(off);
        d = new Vec(order > 0 ? order : 0);
        c = new Vec(off);
    }
    void release() {
        delete a;
        delete d;
        delete c;
        a = d = c = nullptr;
    }
    void copyFrom(const TriDiagonalImpl& o) {
        a->load(o.a);
        d->load(o.d);
        c->load(o.c);
    }
    // The stored values in the order a[k], d[k], c[k] for k = 0 .. n-2, then d[n-1].
    template <class F>
    void visit(F f) const {
        for (int k = 0; k + 1 < n; ++k) {
            f(a->data[k]);
            f(d->data[k]);
            f(c->data[k]);
        }
        if (n > 0) {
            f(d->data[n - 1]);
        }
    }
    template <class F>
    void each(F f) {
        f(a);
        f(d);
        f(c);
    }
    friend class ElementFunctions<T, TriDiagonalImpl<T, Vec, Acc, Self>, Self>;
    template <class F>
    Self map(F f) const {
        Self res(n);
        for (int k = 0; k < a->n; ++k) {
            res.a->data[k] = f(a->data[k]);
            res.c->data[k] = f(c->data[k]);
        }
        for (int k = 0; k < d->n; ++k) {
            res.d->data[k] = f(d->data[k]);
        }
        return res;
    }
};

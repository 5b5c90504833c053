/*
 * Holds four tridiagonal matrices of the same order n side by side. a, d and c are Float4Vectors
 * for the sub-, main and super-diagonal, and element k of each keeps lane l at data[4k + l], so
 * every query takes a lane l in 0..3 and works on that one matrix. allocate and release pair up
 * around construction, assignment and destruction. The statistics walk only the 3n - 2 stored band
 * values through visit, so the zeros off the band take no part in them.
 */
#include "inpaint/model/numerics/F4TriDiagonalMatrix.h"

#include <cmath>

namespace {

float lane(const Float4Vector* v, int k, int l) {
    return v->data[4 * k + l];
}

}  // namespace

void F4TriDiagonalMatrix::allocate(int order) {
    n = order;
    const int off = order > 0 ? order - 1 : 0;
    a = new Float4Vector(off);
    d = new Float4Vector(order > 0 ? order : 0);
    c = new Float4Vector(off);
}

void F4TriDiagonalMatrix::release() {
    delete a;
    delete d;
    delete c;
    a = d = c = nullptr;
}

F4TriDiagonalMatrix::F4TriDiagonalMatrix(int order) {
    allocate(order);
}

F4TriDiagonalMatrix::F4TriDiagonalMatrix(const F4TriDiagonalMatrix& other) {
    allocate(other.n);
    load(other.a, other.d, other.c);
}

F4TriDiagonalMatrix F4TriDiagonalMatrix::operator=(const F4TriDiagonalMatrix& other) {
    // Comparing the a pointers skips self-assignment. Otherwise the diagonals are reallocated at
    // the other matrix's order before loading.
    if (a != other.a) {
        release();
        allocate(other.n);
        load(other.a, other.d, other.c);
    }
    return *this;
}

F4TriDiagonalMatrix::~F4TriDiagonalMatrix() {
    release();
}

F4TriDiagonalMatrix F4TriDiagonalMatrix::t() const {
    F4TriDiagonalMatrix res(n);
    // Transposing swaps the sub- and super-diagonals and keeps the main diagonal.
    res.load(c, d, a);
    return res;
}

void F4TriDiagonalMatrix::load(Float4Vector* na, Float4Vector* nd, Float4Vector* nc) {
    a->load(na);
    d->load(nd);
    c->load(nc);
}

void F4TriDiagonalMatrix::load(F4TriDiagonalMatrix* m) {
    load(m->a, m->d, m->c);
}

float F4TriDiagonalMatrix::get0(int l, int i, int j) const {
    if (i == j) {
        return lane(d, i, l);
    }
    if (j == i + 1) {
        return lane(c, i, l);
    }
    if (i == j + 1) {
        return lane(a, j, l);
    }
    return 0.0f;
}

template <class F>
void F4TriDiagonalMatrix::visit(int l, F f) const {
    for (int k = 0; k + 1 < n; ++k) {
        f(lane(a, k, l));
        f(lane(d, k, l));
        f(lane(c, k, l));
    }
    if (n > 0) {
        f(lane(d, n - 1, l));
    }
}

float F4TriDiagonalMatrix::det(int l) const {
    float prev = 1.0f;
    float cur = n > 0 ? lane(d, 0, l) : 1.0f;
    for (int k = 1; k < n; ++k) {
        // This is the continuant recurrence f_k = d_k f_{k-1} - a_{k-1} c_{k-1} f_{k-2}, starting
        // from 1. For n = 2 it gives d0 d1 - a0 c0, and n = 0 returns 1.
        const float next = lane(d, k, l) * cur - lane(a, k - 1, l) * lane(c, k - 1, l) * prev;
        prev = cur;
        cur = next;
    }
    return cur;
}

float F4TriDiagonalMatrix::trace(int l) const {
    float s = 0.0f;
    for (int k = 0; k < n; ++k) {
        // Adds the square of each diagonal value of lane l.
        s += lane(d, k, l) * lane(d, k, l);
    }
    return s;
}

float F4TriDiagonalMatrix::norme2(int l) const {
    float q = 0.0f;
    visit(l, [&q](float v) { q += v * v; });
    return std::sqrt(q);
}

float F4TriDiagonalMatrix::sum(int l) const {
    float s = 0.0f;
    visit(l, [&s](float v) { s += v; });
    return s;
}

float F4TriDiagonalMatrix::minimum(int l) const {
    // Starts from the last diagonal value and compares only the stored band values. For order 3 or
    // more, the zeros off the band therefore never become the minimum.
    float m = lane(d, n - 1, l);
    visit(l, [&m](float v) {
        if (v < m) {
            m = v;
        }
    });
    return m;
}

float F4TriDiagonalMatrix::maximum(int l) const {
    float m = lane(d, n - 1, l);
    visit(l, [&m](float v) {
        if (v > m) {
            m = v;
        }
    });
    return m;
}

float F4TriDiagonalMatrix::sigma(int l) const {
    float s = 0.0f;
    float q = 0.0f;
    visit(l, [&](float v) {
        s += v;
        q += v * v;
    });
    // Population deviation over the 3n - 2 band values: for n = 2, the values 1, 2, 3 and 4 give a
    // mean of 2.5 and sqrt(7.5 - 6.25), about 1.118.
    const float count = static_cast<float>(3 * n - 2);
    const float m = s / count;
    return std::sqrt(q / count - m * m);
}

void F4TriDiagonalMatrix::output(FILE* f) const {
    for (int l = 0; l < 4; ++l) {
        std::fprintf(f, "F4TriDiagonalMatrix[%d](%d,%d)\n", l, n, n);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                std::fprintf(f, " %7.3f", double(get0(l, i, j)));
            }
            std::fprintf(f, "\n");
        }
        std::fprintf(f, "\n");
    }
}

void F4TriDiagonalMatrix::output() const {
    output(stdout);
}

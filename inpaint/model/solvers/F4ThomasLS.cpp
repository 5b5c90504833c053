#include "inpaint/model/solvers/F4ThomasLS.h"

#include <xmmintrin.h>

namespace {

// The packed estimate refined by one Newton step, x (2 - v x): the estimate alone is biased,
// and over many solves the bias adds up (a flat plane darkens).
struct ApproximateReciprocal {
    __m128 operator()(__m128 v) const {
        const __m128 x = _mm_rcp_ps(v);
        return _mm_mul_ps(x, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(v, x)));
    }
};

struct ExactReciprocal {
    __m128 operator()(__m128 v) const { return _mm_div_ps(_mm_set1_ps(1.0f), v); }
};

// Element i of a four-lane vector starts at float 4i; the (i-1)-th element is read through
// the base pointer `start` (one element before element 0) with the same index.
template <class Rcp>
void forwardPass(int n, const float* aStart, const float* d, const float* cStart, const float* b,
                 float* alpha, float* y, Rcp rcp) {
    __m128 al = _mm_load_ps(d);
    __m128 yv = _mm_load_ps(b);
    _mm_store_ps(alpha, al);
    _mm_store_ps(y, yv);
    for (int i = 1; i < n; ++i) {
        const int k = 4 * i;
        _mm_prefetch(reinterpret_cast<const char*>(b + k + 4), _MM_HINT_T1);
        _mm_prefetch(reinterpret_cast<const char*>(d + k + 4), _MM_HINT_T1);
        const __m128 mult = _mm_mul_ps(_mm_load_ps(cStart + k), rcp(al));
        al = _mm_sub_ps(_mm_load_ps(d + k), _mm_mul_ps(_mm_load_ps(aStart + k), mult));
        yv = _mm_sub_ps(_mm_load_ps(b + k), _mm_mul_ps(mult, yv));
        _mm_store_ps(alpha + k, al);
        _mm_store_ps(y + k, yv);
    }
}

// The decomposition by row sums (ThomasSteps.h) and the forward substitution in one sweep:
// e = r[0]; alpha[i] = e - a[i]; mult = c[i] / alpha[i]; e = r[i+1] - mult e;
// y[i+1] = b[i+1] - mult y[i]; the last pivot is e.
template <class Rcp>
void forwardPassByRowSums(int n, const float* aStart, const float* r, const float* cStart,
                          const float* b, float* alpha, float* y, Rcp rcp) {
    __m128 e = _mm_load_ps(r);
    __m128 yv = _mm_load_ps(b);
    _mm_store_ps(y, yv);
    for (int i = 0; i + 1 < n; ++i) {
        const int k = 4 * i;
        _mm_prefetch(reinterpret_cast<const char*>(b + k + 8), _MM_HINT_T1);
        _mm_prefetch(reinterpret_cast<const char*>(aStart + k + 8), _MM_HINT_T1);
        // a[i] and c[i] are element i + 1 counted from the base pointers.
        const __m128 al = _mm_sub_ps(e, _mm_load_ps(aStart + k + 4));
        _mm_store_ps(alpha + k, al);
        const __m128 mult = _mm_mul_ps(_mm_load_ps(cStart + k + 4), rcp(al));
        e = _mm_sub_ps(_mm_load_ps(r + k + 4), _mm_mul_ps(mult, e));
        yv = _mm_sub_ps(_mm_load_ps(b + k + 4), _mm_mul_ps(mult, yv));
        _mm_store_ps(y + k + 4, yv);
    }
    _mm_store_ps(alpha + 4 * (n - 1), e);
}

template <class Rcp>
void backwardPass(int n, const float* aStart, const float* alpha, const float* y, float* x,
                  Rcp rcp) {
    int k = 4 * (n - 1);
    __m128 xv = _mm_mul_ps(_mm_load_ps(y + k), rcp(_mm_load_ps(alpha + k)));
    _mm_store_ps(x + k, xv);
    for (int j = n - 2; j >= 0; --j) {
        k = 4 * j;
        _mm_prefetch(reinterpret_cast<const char*>(aStart + k), _MM_HINT_T1);
        // a[j] is element j + 1 counted from the base pointer.
        const __m128 aj = _mm_load_ps(aStart + k + 4);
        xv = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(y + k), _mm_mul_ps(aj, xv)),
                        rcp(_mm_load_ps(alpha + k)));
        _mm_store_ps(x + k, xv);
    }
}

}  // namespace

F4ThomasLS::F4ThomasLS(int lineCount, int size)
    : AbsF4TriDiagonalLS(lineCount, size),
      alpha(new Float4Vector(size)),
      y(new Float4Vector(size)) {}

F4ThomasLS::~F4ThomasLS() {
    delete alpha;
    delete y;
}

void F4ThomasLS::loadA(F4TriDiagonalMatrix* m) {
    A->load(m);
}

void F4ThomasLS::loadMatrix(Float4Vector* a, Float4Vector* d, Float4Vector* c) {
    A->load(a, d, c);
}

void F4ThomasLS::loadX(Float4Vector* v) {
    x->load(v);
}

void F4ThomasLS::loadB(Float4Vector* v) {
    b->load(v);
}

void F4ThomasLS::computeLR_forward() {
    if (reciprocal == Reciprocal::exact) {
        forwardPass(n, A->a->start, A->d->data, A->c->start, b->data, alpha->data, y->data,
                    ExactReciprocal{});
    } else {
        forwardPass(n, A->a->start, A->d->data, A->c->start, b->data, alpha->data, y->data,
                    ApproximateReciprocal{});
    }
}

void F4ThomasLS::computeLR_forward(const float* rowSums) {
    if (reciprocal == Reciprocal::exact) {
        forwardPassByRowSums(n, A->a->start, rowSums, A->c->start, b->data, alpha->data, y->data,
                             ExactReciprocal{});
    } else {
        forwardPassByRowSums(n, A->a->start, rowSums, A->c->start, b->data, alpha->data, y->data,
                             ApproximateReciprocal{});
    }
}

void F4ThomasLS::backwardSubstitution() {
    if (reciprocal == Reciprocal::exact) {
        backwardPass(n, A->a->start, alpha->data, y->data, x->data, ExactReciprocal{});
    } else {
        backwardPass(n, A->a->start, alpha->data, y->data, x->data, ApproximateReciprocal{});
    }
}

void F4ThomasLS::output() {
    output(stdout);
}

void F4ThomasLS::output(FILE* f) {
    writeReport(f, "F4Thomas ");
}

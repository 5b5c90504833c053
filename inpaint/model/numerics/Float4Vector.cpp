/*
 * Implements the four-lane interleaved vector. allocate sets up over-sized, 16-byte-aligned
 * storage. The constructors, assignment and load copy all 4n floats. The per-lane statistics walk
 * data with stride 4, starting at the lane offset. The element functions go through map, which
 * builds a new vector of the same size and computes each float in double before rounding it back.
 * raw owns the block; data and start only point into it.
 */
#include "inpaint/model/numerics/Float4Vector.h"

#include <cmath>
#include <cstdint>
#include <limits>

void Float4Vector::allocate(int elements) {
    n = elements;
    count = 4 * elements;
    // The size_t cast keeps 4n from overflowing int before the 20 slack floats are added.
    raw = new float[4 * static_cast<size_t>(elements) + 20];  // 16n + 80 bytes
    // Adding 32 and then rounding down to a multiple of 16 puts start 17 to 32 bytes into raw,
    // which leaves room for element -1. Example: raw at 0x1008 gives a = 0x1020 and data = 0x1030,
    // and the block ends 40 bytes past data's last element, enough for elements n and n + 1.
    const auto a = (reinterpret_cast<std::uintptr_t>(raw) + 32) & ~std::uintptr_t{15};
    start = reinterpret_cast<float*>(a);
    data = start + 4;
}

// Only the 4n floats in use are filled; the slack floats are left as allocated.
Float4Vector::Float4Vector(int elements, float value) {
    allocate(elements);
    for (int i = 0; i < count; ++i) {
        data[i] = value;
    }
}

Float4Vector::Float4Vector(const Float4Vector& other) {
    allocate(other.n);
    for (int i = 0; i < count; ++i) {
        data[i] = other.data[i];
    }
}

// Comparing data pointers skips self-assignment. Otherwise the old block is freed and a new one is
// allocated and aligned for other.n.
Float4Vector Float4Vector::operator=(const Float4Vector& other) {
    if (data != other.data) {
        delete[] raw;
        allocate(other.n);
        for (int i = 0; i < count; ++i) {
            data[i] = other.data[i];
        }
    }
    return *this;
}

// Only raw is deleted, because data and start point inside it.
Float4Vector::~Float4Vector() {
    data = nullptr;
    delete[] raw;
}

void Float4Vector::setAll(float v) {
    for (int i = 0; i < count; ++i) {
        data[i] = v;
    }
}

void Float4Vector::load(Float4Vector* other) {
    // Equal n means equal count, since count is always 4n.
    if (other->n != n) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        data[i] = other->data[i];
    }
}

void Float4Vector::output(FILE* f) const {
    std::fprintf(f, "v4(%d): [", n);
    for (int i = 0; i < n; ++i) {
        const float* e = data + 4 * i;
        std::fprintf(f, "(%7.3f,%7.3f,%7.3f,%7.3f) ", e[0], e[1], e[2], e[3]);
    }
    std::fprintf(f, "]\n");
}

void Float4Vector::output() const {
    output(stdout);
}

float Float4Vector::vT_v(int lane) const {
    float s = 0.0f;
    for (int i = 0; i < n; ++i) {
        s += data[4 * i + lane] * data[4 * i + lane];
    }
    return s;
}

float Float4Vector::norme2(int lane) const {
    return std::sqrt(vT_v(lane));
}

float Float4Vector::sum(int lane) const {
    float s = 0.0f;
    for (int i = 0; i < n; ++i) {
        s += data[4 * i + lane];
    }
    return s;
}

// An empty vector gives NaN. Otherwise m starts at element 0 of the lane (data[lane]) and the scan
// starts at element 1.
float Float4Vector::minimum(int lane) const {
    if (n < 1) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    float m = data[lane];
    for (int i = 1; i < n; ++i) {
        if (data[4 * i + lane] < m) {
            m = data[4 * i + lane];
        }
    }
    return m;
}

float Float4Vector::maximum(int lane) const {
    if (n < 1) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    float m = data[lane];
    for (int i = 1; i < n; ++i) {
        if (data[4 * i + lane] > m) {
            m = data[4 * i + lane];
        }
    }
    return m;
}

// Population standard deviation, sqrt(mean of squares − mean²). Example: lane values 1, 2, 3 give
// s = 6, q = 14, m = 2, and sqrt(14/3 − 4) ≈ 0.816. When n = 0, c is infinity and the result is
// NaN.
float Float4Vector::sigma(int lane) const {
    float s = 0.0f;
    float q = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float x = data[4 * i + lane];
        s += x;
        q += x * x;
    }
    const float c = 1.0f / static_cast<float>(n);
    const float m = s * c;
    return std::sqrt(q * c - m * m);
}

// Creates a zero-filled vector of the same n and overwrites each of its 4n floats with f of the
// matching float.
template <class F>
Float4Vector Float4Vector::map(F f) const {
    Float4Vector res(n);
    for (int i = 0; i < count; ++i) {
        res.data[i] = f(data[i]);
    }
    return res;
}

// Each function widens to double, calls the double overload, and narrows the result to float.
Float4Vector Float4Vector::pow(float p) const {
    return map([p](float x) { return float(std::pow(double(x), double(p))); });
}
Float4Vector Float4Vector::exp() const {
    return map([](float x) { return float(std::exp(double(x))); });
}
Float4Vector Float4Vector::log() const {
    return map([](float x) { return float(std::log(double(x))); });
}
Float4Vector Float4Vector::sin() const {
    return map([](float x) { return float(std::sin(double(x))); });
}
Float4Vector Float4Vector::cos() const {
    return map([](float x) { return float(std::cos(double(x))); });
}
Float4Vector Float4Vector::tan() const {
    return map([](float x) { return float(std::tan(double(x))); });
}
// Logarithm to the given base: a division by log(base), not a product with its reciprocal.
Float4Vector Float4Vector::log(float base) const {
    // l is rounded to float once. Base 1 gives l = 0, so every quotient becomes an infinity or
    // NaN.
    const float l = float(std::log(double(base)));
    return map([l](float x) { return float(std::log(double(x))) / l; });
}

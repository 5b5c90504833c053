// Four float vectors of the same length, interleaved lane by lane: lane l of element i is
// data[4i + l]. `data` and `start` (= data - 4, element -1) lie on 16-byte boundaries, and
// the storage has slack for elements -1, n and n + 1, so the four-lane solvers may touch the
// neighbours of the first and last element without a branch.
#pragma once

#include <cstdio>

class Float4Vector {
  public:
    int count;  // floats in use, 4n
    int n;      // elements of four lanes
    float* raw;
    float* data;
    float* start;

    explicit Float4Vector(int elements, float value = 0.0f);
    Float4Vector(const Float4Vector& other);
    // Returns a copy of the assigned vector.
    Float4Vector operator=(const Float4Vector& other);
    ~Float4Vector();

    void setAll(float v);
    // Same-size load; a vector of another size changes nothing.
    void load(Float4Vector* other);
    void output(FILE* f) const;
    void output() const;

    // Statistics of one lane (0 to 3), in single precision.
    float vT_v(int lane) const;
    float norme2(int lane) const;
    float sum(int lane) const;
    float minimum(int lane) const;
    float maximum(int lane) const;
    float sigma(int lane) const;

    Float4Vector pow(float p) const;
    Float4Vector exp() const;
    Float4Vector log() const;
    Float4Vector sin() const;
    Float4Vector cos() const;
    Float4Vector tan() const;
    Float4Vector log(float base) const;

  private:
    void allocate(int elements);
    template <class F>
    Float4Vector map(F f) const;
};

// The AOS members over a scheme base (FSimpleAosOp, RSimpleAosOp, F4SimpleAosOp or their
// regularised forms): each fixes the gradient measure (mode 2 |grad u|, mode 3 |grad u|^2)
// and the diffusivity g read from it.
#pragma once

#include <cstdio>

#include "inpaint/pde/aos/AosDiffusivities.h"
#include "inpaint/pde/bases/LineSlots.h"

// The gradient plane holds |grad u| (mode 2). The float and double perona overloads differ, so g
// depends on Base::T: for q = s / lambda = 2, float uses q^8 = 256 and gives g = 1 -
// exp(-3.315/256), about 0.013, while double uses q^4 = 16 and gives about 0.187.
template <class Base>
class AosPeronaOpImpl : public Base {
  public:
    using T = typename Base::T;
    AosPeronaOpImpl(int iterations, T tau, T lambda, T sigma, bool flag)
        : Base(iterations, tau, lambda, sigma, flag) {
        // Allocates the gradient operator into the base's gradientOp; mode 2 is what makes
        // perona's s the plain gradient magnitude.
        this->gradientOp = new typename Base::Gradient(2);
    }
    T g(int x, int y) override {
        return aos_diffusivity::perona(this->gradientPlane->columns[x][y], this->lambda);
    }
    void report(FILE* stream) override { std::fprintf(stream, "Real Aos Perona  Operator\n"); }
};

// InPlace: the diffusivity plane is formed as lambda^2 (1 / (s + lambda^2)) without calling g.
template <class Base, bool InPlace>
class AosPerona1OpImpl : public Base {
  public:
    using T = typename Base::T;
    AosPerona1OpImpl(int iterations, T tau, T lambda, T sigma, bool flag)
        : Base(iterations, tau, lambda, sigma, flag) {
        this->gradientOp = new typename Base::Gradient(3);
    }
    T g(int x, int y) override {
        return aos_diffusivity::perona1(this->gradientPlane->columns[x][y], this->lambda2);
    }
    void report(FILE* stream) override { std::fprintf(stream, "Real Aos Perona  Operator\n"); }

  protected:
    // With InPlace, each column of the gradient plane is overwritten by its diffusivity, so
    // afterwards the plane holds g rather than |grad u|^2. The columns are shared among threads
    // one slot per range, so no two threads write the same column. g(x, y) computes lambda2 / (s +
    // lambda2), which can round differently from the in-place product, so the two settings need
    // not give bitwise equal planes.
    void diffusivity() override {
        if (!InPlace) {
            Base::diffusivity();
            return;
        }
        auto* p = this->gradientPlane;
        const T l2 = this->lambda2;
        forEachLineSlot(lineSlots(p->width), p->width, 1, [&](int, int begin, int end) {
            for (int x = begin; x < end; ++x) {
                aos_diffusivity::perona1InPlace(p->columns[x], p->height, l2);
            }
        });
    }
};

template <class Base>
class AosPerona2OpImpl : public Base {
  public:
    using T = typename Base::T;
    // Mode 3 gives s = |grad u|^2, and g needs both lambda and lambda2 from the base; for s = 3,
    // lambda = 1: g = 1 / sqrt(4) = 0.5.
    AosPerona2OpImpl(int iterations, T tau, T lambda, T sigma, bool flag)
        : Base(iterations, tau, lambda, sigma, flag) {
        this->gradientOp = new typename Base::Gradient(3);
    }
    T g(int x, int y) override {
        return aos_diffusivity::perona2(this->gradientPlane->columns[x][y], this->lambda,
                                        this->lambda2);
    }
    void report(FILE* stream) override { std::fprintf(stream, "Real Aos Perona  Operator\n"); }
};

// Rudin/Osher/Fatemi: lambda fixed at 1, g = 1 / sqrt(beta + |grad u|^2).
template <class Base>
class AosRofOpImpl : public Base {
  public:
    using T = typename Base::T;
    // lambda is fixed at 1 because totalVariation does not read it; g depends only on s, for
    // example s = 0.25 gives about 2.
    AosRofOpImpl(int iterations, T tau, T sigma, bool flag)
        : Base(iterations, tau, T(1), sigma, flag) {
        this->gradientOp = new typename Base::Gradient(3);
    }
    T g(int x, int y) override {
        return aos_diffusivity::totalVariation(this->gradientPlane->columns[x][y]);
    }
    void report(FILE* stream) override {
        std::fprintf(stream, "Real Aos Rudin/Osher/Fatemi Operator\n");
    }

  protected:
    T beta = T(aos_diffusivity::kBeta);
};

// Total variation with the fidelity weight f toward I0: lambda fixed at 1.
template <class Base>
class AosTvOpImpl : public Base {
  public:
    using T = typename Base::T;
    // Passes six arguments, with fidelity between lambda and sigma, so Base must be a scheme base
    // that takes a fidelity weight; lambda is fixed at 1 because g ignores it.
    AosTvOpImpl(int iterations, T tau, T fidelity, T sigma, bool flag)
        : Base(iterations, tau, T(1), fidelity, sigma, flag) {
        this->gradientOp = new typename Base::Gradient(3);
    }
    T g(int x, int y) override {
        return aos_diffusivity::totalVariation(this->gradientPlane->columns[x][y]);
    }
    void report(FILE* stream) override { std::fprintf(stream, "Real Aos TV Operator\n"); }

  protected:
    T beta = T(aos_diffusivity::kBeta);
};

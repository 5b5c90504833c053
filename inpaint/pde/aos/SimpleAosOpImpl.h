// Shared body of the AOS operators FSimpleAosOp (float), RSimpleAosOp (double) and
// F4SimpleAosOp (float, four lines per solve). One iteration: smooth the current plane with
// one implicit heat step of dt = sigma^2 / 2, measure its gradient into gradientPlane, turn the
// measure into the member's diffusivity g, then solve one line system per row (AosLine.h) into
// out and one per column added to out: the AOS step (1/m) sum_l (I - m tau A_l)^-1 u.
//
// Traits gives Root, Plane, T, Heat, Gradient, Passes (the row and column passes) and
// Options with configure(Heat&, Options) and configure(Passes&, Options).
#pragma once

#include <cstdio>
#include <initializer_list>
#include <memory>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/pde/aos/AosLine.h"
#include "inpaint/pde/bases/LineSlots.h"

template <class Traits>
class SimpleAosOpImpl : public Traits::Root {
  public:
    using Plane = typename Traits::Plane;
    using T = typename Traits::T;
    using Gradient = typename Traits::Gradient;

    SimpleAosOpImpl(int iterations, T tau, T lambda, T sigma, bool flag)
        : iterations(iterations),
          tau(tau),
          lambda(lambda),
          lambda2(lambda * lambda),
          sigma(sigma),
          flag(flag) {}
    ~SimpleAosOpImpl() override {
        delete gradientOp;
        delete heatOp;
        delete regularisedPlane;
        delete gradientPlane;
    }

    // iterations AOS steps from in into out (a new copy of in when null). Planes narrower or
    // lower than 6 come back as a copy of in; with no iteration out is returned as it was.
    Plane* filter(Plane* in, Plane* out) override {
        if (out == nullptr) {
            out = in->copy();
        }
        width = in->width;
        height = in->height;
        if (iterations <= 0) {
            return out;
        }
        if (width < 6 || height < 6) {
            out->set(*in);
            return out;
        }
        const AosCoefficients<T> k = coefficients();
        Plane* ref = reference(in);
        typename Traits::Passes passes(width, height);
        Traits::configure(passes, options);
        // The first step reads in itself; later ones a copy of the previous result.
        std::unique_ptr<Plane> work;
        Plane* u = in;
        for (int it = 0; it < iterations; ++it) {
            init(u);
            diffusivity();
            passes.rowPass(*gradientPlane, *u, *ref, k, *out);
            passes.columnPass(*gradientPlane, *u, *ref, k, *out);
            if (it + 1 < iterations) {
                if (work) {
                    work->set(*out);
                } else {
                    work.reset(out->copy());
                }
                u = work.get();
            }
        }
        delete regularisedPlane;
        delete gradientPlane;
        regularisedPlane = nullptr;
        gradientPlane = nullptr;
        return out;
    }
    // No masked variant: out untouched when given, else a copy of in.
    Plane* selectedFilter(AnImage*, Plane* in, Plane* out) override {
        return out != nullptr ? out : in->copy();
    }

    // Prepares one iteration: the two planes (made at the first call, and made again when a
    // direct call left planes of another size), a new heat operator, the regularised plane
    // and its gradient measure.
    virtual void init(Plane* in) {
        for (Plane** p : {&regularisedPlane, &gradientPlane}) {
            if (*p != nullptr && ((*p)->width != in->width || (*p)->height != in->height)) {
                delete *p;
                *p = nullptr;
            }
        }
        if (regularisedPlane == nullptr) {
            regularisedPlane = new Plane(in->width, in->height);
        }
        if (gradientPlane == nullptr) {
            gradientPlane = new Plane(in->width, in->height);
        }
        delete heatOp;
        heatOp = nullptr;
        heatOp = new typename Traits::Heat(1, sigma * sigma * T(0.5));
        Traits::configure(*heatOp, options);
        gradientRegularisation(in);
    }
    virtual Plane* gradientRegularisation(Plane* in) {
        regularisedPlane = heatOp->filter(in, regularisedPlane);
        gradientPlane = gradientOp->filter(regularisedPlane, gradientPlane);
        return gradientPlane;
    }
    // The member's diffusivity at (x, y) from the gradient measure; valid after init.
    virtual T g(int x, int y) = 0;

  protected:
    // Replaces each gradient measure in gradientPlane by the diffusivity g there.
    // Each value depends on its own pixel only: the columns are shared among the workers.
    virtual void diffusivity() {
        const int w = gradientPlane->width;
        forEachLineSlot(lineSlots(w), w, 1, [&](int, int begin, int end) {
            for (int x = begin; x < end; ++x) {
                T* col = gradientPlane->columns[x];
                for (int y = 0; y < gradientPlane->height; ++y) {
                    col[y] = g(x, y);
                }
            }
        });
    }
    // c = m (m tau) of the line systems; no fidelity term.
    virtual AosCoefficients<T> coefficients() {
        const T m = T(directions);
        AosCoefficients<T> k{m, m * (m * tau), false, T(0), tau, T(0)};
        return k;
    }
    // The reference plane of a fidelity term.
    virtual Plane* reference(Plane* in) { return in; }

    int directions = 2;
    int width = 256;
    int height = 256;
    int iterations;
    T tau;
    T lambda;
    T lambda2;
    T sigma;
    bool flag;
    typename Traits::Heat* heatOp = nullptr;
    typename Traits::Gradient* gradientOp = nullptr;
    Plane* regularisedPlane = nullptr;
    Plane* gradientPlane = nullptr;
    typename Traits::Options options{};
};

// Adds the fidelity term f (I0 - u) to an AOS operator, taken implicitly: c becomes
// m tau m (1/f) / (1/f + tau) and the right-hand side ((1/f) u + tau I0) / (1/f + tau).
// A fidelity of 0 or below is the limit f -> 0 (no term); without an I0 of the input's size
// the input plane is the reference.
template <class Base>
class RegularizedAosOpImpl : public Base {
  public:
    using Plane = typename Base::Plane;
    using T = typename Base::T;

    RegularizedAosOpImpl(int iterations, T tau, T lambda, T fidelity, T sigma, bool flag)
        : Base(iterations, tau, lambda, sigma, flag), fidelity(fidelity) {}

    // Borrowed; kept until the next setI0 and never released.
    void setI0(Plane* plane) override { I0 = plane; }

  protected:
    AosCoefficients<T> coefficients() override {
        AosCoefficients<T> k = Base::coefficients();
        if (!(fidelity > T(0))) {
            return k;
        }
        k.fidelity = true;
        k.invF = T(1) / fidelity;
        k.scale = T(1) / (k.invF + this->tau);
        k.c = k.m * this->tau * k.m * k.invF * k.scale;
        return k;
    }
    Plane* reference(Plane* in) override {
        if (I0 != nullptr && I0->width == in->width && I0->height == in->height) {
            return I0;
        }
        return in;
    }

    T fidelity;
    Plane* I0 = nullptr;
};

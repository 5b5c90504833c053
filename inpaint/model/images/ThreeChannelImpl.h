// Shared body of the three-channel planes Real3CImage (three RImage) and Float3CImage (three
// FImage): channel 0 red (or grey), 1 green, 2 blue. The object owns its planes; all three
// have its width and height. Objects made from an image of other than 1 or 3 channels hold
// three null planes, which only the destructor may meet.
#pragma once

#include <cmath>

#include "inpaint/model/images/AnImage.h"

template <class Plane, class T, class Self>
class ThreeChannelImpl {
  public:
    bool normalised = false;  // true for the (AnImage*, bool) constructor and its copies
    int width;
    int height;
    Plane* channels[3] = {nullptr, nullptr, nullptr};
    T pi;

    ThreeChannelImpl(int w, int h, T value) : ThreeChannelImpl(w, h, value, value, value) {}
    ThreeChannelImpl(int w, int h, T red, T green, T blue) : width(w), height(h), pi(piValue()) {
        channels[0] = new Plane(w, h, red);
        channels[1] = new Plane(w, h, green);
        channels[2] = new Plane(w, h, blue);
    }
    // Grey images give their grey values three times; colour images red, green and blue.
    explicit ThreeChannelImpl(AnImage* image)
        : width(image->width), height(image->height), pi(piValue()) {
        if (image->channels == 1) {
            for (auto& c : channels) {
                c = new Plane(image);
            }
        } else if (image->channels == 3) {
            for (int k = 0; k < 3; ++k) {
                channels[k] = new Plane(image, k + 1);
            }
        }
    }
    // The same planes, always divided by 255 (the flag is not read).
    ThreeChannelImpl(AnImage* image, bool) : ThreeChannelImpl(image) {
        normalised = true;
        if (channels[0] != nullptr) {
            *this /= T(255.0);
        }
    }
    ThreeChannelImpl(const ThreeChannelImpl& o)
        : normalised(o.normalised), width(o.width), height(o.height), pi(o.pi) {
        for (int k = 0; k < 3; ++k) {
            channels[k] = o.channels[k] != nullptr ? o.channels[k]->copy() : nullptr;
        }
    }
    ThreeChannelImpl& operator=(const ThreeChannelImpl&) = delete;
    ~ThreeChannelImpl() {
        for (auto* c : channels) {
            delete c;
        }
    }

    // New object owned by the caller.
    Self* copy() const { return new Self(static_cast<const Self&>(*this)); }
    // Same size: copies the samples into the existing planes. Other size: takes the other's
    // size and replaces each plane by a copy of the other's.
    void set(Self& o) {
        if (width == o.width && height == o.height) {
            for (int k = 0; k < 3; ++k) {
                channels[k]->set(*o.channels[k]);
            }
            return;
        }
        width = o.width;
        height = o.height;
        for (int k = 0; k < 3; ++k) {
            delete channels[k];
            channels[k] = o.channels[k]->copy();
        }
    }

    void operator*=(T v) {
        each([v](Plane& p) { p *= v; });
    }
    void operator/=(T v) {
        each([v](Plane& p) { p /= v; });
    }
    void operator+=(T v) {
        each([v](Plane& p) { p += v; });
    }
    void operator-=(T v) {
        each([v](Plane& p) { p -= v; });
    }
    void mult(T v) {
        each([v](Plane& p) { p.mult(v); });
    }
    void inverse(T e) {
        each([e](Plane& p) { p.inverse(e); });
    }
    void ln(T e) {
        each([e](Plane& p) { p.ln(e); });
    }
    void power(T e) {
        each([e](Plane& p) { p.power(e); });
    }
    void exp() {
        each([](Plane& p) { p.exp(); });
    }
    void root() {
        each([](Plane& p) { p.root(); });
    }
    void sqr() {
        each([](Plane& p) { p.sqr(); });
    }
    void operator+=(Self& o) {
        for (int k = 0; k < 3; ++k) {
            *channels[k] += *o.channels[k];
        }
    }
    void operator-=(Self& o) {
        for (int k = 0; k < 3; ++k) {
            *channels[k] -= *o.channels[k];
        }
    }

    // Colour structure tensor: the channels' gij summed in channel order.
    T gij(int i, int j, int x, int y) const {
        T s = T(0);
        for (const auto* c : channels) {
            s += c->gij(i, j, x, y);
        }
        return s;
    }
    T lambdaPlus(int x, int y) const { return lambda(x, y, T(1)); }
    T lambdaMinus(int x, int y) const { return lambda(x, y, T(-1)); }
    T normalDirection(int x, int y) const {
        const T d = gij(1, 1, x, y) - gij(2, 2, x, y);
        if (!(d < T(0)) && !(d > T(0))) {
            return T(0.5) * pi;
        }
        return T(0.5 * std::atan(double(T(2) * gij(1, 2, x, y) / d)));
    }

  private:
    static T piValue() { return T(4 * std::atan(1.0)); }
    template <class F>
    void each(F f) {
        for (auto* c : channels) {
            f(*c);
        }
    }
    T lambda(int x, int y, T sign) const {
        const T g11 = gij(1, 1, x, y);
        const T g22 = gij(2, 2, x, y);
        const T g12 = gij(1, 2, x, y);
        const T d = g11 - g22;
        return (g11 + g22 + sign * T(std::sqrt(double(d * d + T(4) * (g12 * g12))))) * T(0.5);
    }
};

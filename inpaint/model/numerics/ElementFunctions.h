// The element-wise functions shared by the vectors and matrices. Impl is the class that
// stores the elements and has `Self map(F) const`, building a new Self with f applied to every
// stored element; it makes this class a friend. The float types go through the double C library.
#pragma once

#include <cmath>

template <class T, class Impl, class Self>
class ElementFunctions {
  public:
    Self sqrt() const {
        return impl().map([](T x) { return T(std::sqrt(double(x))); });
    }
    Self sqr() const {
        return impl().map([](T x) { return x * x; });
    }
    Self exp() const {
        return impl().map([](T x) { return T(std::exp(double(x))); });
    }
    Self log() const {
        return impl().map([](T x) { return T(std::log(double(x))); });
    }
    Self sin() const {
        return impl().map([](T x) { return T(std::sin(double(x))); });
    }
    Self cos() const {
        return impl().map([](T x) { return T(std::cos(double(x))); });
    }
    Self tan() const {
        return impl().map([](T x) { return T(std::tan(double(x))); });
    }
    Self pow(T p) const {
        return impl().map([p](T x) { return T(std::pow(double(x), double(p))); });
    }
    // Logarithm to the given base: L = log(base) once; each element becomes log(x) / L.
    Self log(T base) const {
        const T l = T(std::log(double(base)));
        return impl().map([l](T x) { return T(std::log(double(x))) / l; });
    }

  private:
    const Impl& impl() const { return static_cast<const Impl&>(*this); }
};

// Numbers exchanged with the numpy/scipy reference computations: a test writes its inputs as
// text files into a scratch folder, runs one Python script over the folder and reads the
// answers back.
#pragma once

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "inpaint/model/tests/support/FileFixtures.h"

namespace numref {

// One value per line, written with 17 significant digits.
inline void writeValues(const filefixtures::ScratchDir& dir, const std::string& name,
                        const std::vector<double>& values) {
    std::ofstream out(dir.file(name));
    char buf[40];
    for (double v : values) {
        std::snprintf(buf, sizeof buf, "%.17g\n", v);
        out << buf;
    }
}

inline std::vector<double> readValues(const filefixtures::ScratchDir& dir,
                                      const std::string& name) {
    std::ifstream in(dir.file(name));
    std::vector<double> values;
    std::string word;
    while (in >> word) {
        values.push_back(std::stod(word));
    }
    return values;
}

// Uniform numbers in [lo, hi) from a fixed-seed generator.
class Random {
  public:
    explicit Random(unsigned seed) : engine_(seed) {}
    double operator()(double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(engine_);
    }
    std::vector<double> values(int n, double lo, double hi) {
        std::vector<double> v(static_cast<size_t>(n));
        for (double& x : v) {
            x = (*this)(lo, hi);
        }
        return v;
    }

  private:
    std::mt19937 engine_;
};

// max |x - ref| / max |ref| (or the absolute error when ref is all zero).
template <class V>
double relativeError(const V& x, const std::vector<double>& ref) {
    double err = 0;
    double scale = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        err = std::max(err, std::abs(double(x[i]) - ref[i]));
        scale = std::max(scale, std::abs(ref[i]));
    }
    return scale > 0 ? err / scale : err;
}

}  // namespace numref

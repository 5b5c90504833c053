// The explicit (forward Euler) scheme shared by the explicit PDE filters: each step reads a
// frozen copy `work` of the previous result, moves every pixel of its set (the interior with a
// margin, or a mask list in column order) by an increment computed from that copy, clamps, and
// then refreshes `work` from `out`. Because every increment reads only frozen planes, the order
// in which pixels are visited never matters, and the per-pixel passes are shared among the
// worker threads by bands of columns (the plane's contiguous lines) or of list entries: each
// band writes only its own pixels, so every thread count gives the same bytes. Sums over the
// pixels stay on one thread, in the order of forEachPixel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

#include "inpaint/pde/bases/AbsRImageFilter.h"
#include "inpaint/pde/bases/FilterMaskList.h"
#include "inpaint/model/images/RImage.h"
#include "platform/parallel/RowBands.h"

namespace explicit_scheme {

// min(v, ceiling) then max(that, 0); a step result that is not a number (a parameter that
// is not one) keeps the value `before`.
inline double clampStep(double v, double ceiling, double before) {
    if (std::isnan(v)) {
        return before;
    }
    return std::max(std::min(v, ceiling), 0.0);
}

// The same into the grey range.
inline double greyClamp(double v, double before) {
    return clampStep(v, 255.0, before);
}

enum class Clamp { Grey, None };

// The pixels one step visits: a mask list, or the box x0..x1 by y0..y1 (inclusive).
struct StepPixels {
    const FilterMaskList* list = nullptr;
    int x0 = 1, x1 = 0, y0 = 1, y1 = 0;

    // Pixels at least `margin` from every border of a w x h plane.
    static StepPixels interior(int w, int h, int margin = 1) {
        StepPixels s;
        s.x0 = margin;
        s.x1 = w - 1 - margin;
        s.y0 = margin;
        s.y1 = h - 1 - margin;
        return s;
    }
    static StepPixels listed(const FilterMaskList& l) {
        StepPixels s;
        s.list = &l;
        return s;
    }
    int count() const {
        if (list != nullptr) {
            return list->maskCount;
        }
        return x1 < x0 || y1 < y0 ? 0 : (x1 - x0 + 1) * (y1 - y0 + 1);
    }
};

// Calls f(x, y) at every pixel of the set: x outer, y inner, or in list order.
template <class F>
inline void forEachPixel(const StepPixels& s, F f) {
    if (s.list != nullptr) {
        const int n = s.list->maskCount;
        const int* xs = s.list->maskX;
        const int* ys = s.list->maskY;
        for (int k = 0; k < n; ++k) {
            f(xs[k], ys[k]);
        }
        return;
    }
    for (int x = s.x0; x <= s.x1; ++x) {
        for (int y = s.y0; y <= s.y1; ++y) {
            f(x, y);
        }
    }
}

// The last pixel of the set, in forEachPixel's order, at which pred(x, y) holds; false when
// there is none. It walks the set backwards and stops at the first match.
template <class Pred>
inline bool lastPixelWhere(const StepPixels& s, Pred pred, int& px, int& py) {
    if (s.list != nullptr) {
        for (int k = s.list->maskCount - 1; k >= 0; --k) {
            if (pred(s.list->maskX[k], s.list->maskY[k])) {
                px = s.list->maskX[k];
                py = s.list->maskY[k];
                return true;
            }
        }
        return false;
    }
    for (int x = s.x1; x >= s.x0; --x) {
        for (int y = s.y1; y >= s.y0; --y) {
            if (pred(x, y)) {
                px = x;
                py = y;
                return true;
            }
        }
    }
    return false;
}

// Pixels a band should hold at least, so that a small plane stays on the calling thread.
constexpr std::size_t kBandPixels = 16384;

// Whether no pixel appears twice in the list: entries in strictly increasing column order
// (the order a list loaded from a mask has). Only then may bands of entries run at once.
inline bool distinctInOrder(const FilterMaskList& l) {
    for (int k = 1; k < l.maskCount; ++k) {
        const int dx = l.maskX[k] - l.maskX[k - 1];
        if (dx < 0 || (dx == 0 && l.maskY[k] <= l.maskY[k - 1])) {
            return false;
        }
    }
    return true;
}

// Calls f(x, y) once at every pixel of the set, the pixels shared among the worker threads.
// f must write only at its own pixel and read only planes that no call writes.
template <class F>
inline void forEachPixelSplit(const StepPixels& s, F f) {
    if (s.list != nullptr) {
        const FilterMaskList& l = *s.list;
        if (l.maskCount <= 0) {
            return;  // as forEachPixel: a count below one lists nothing
        }
        if (!distinctInOrder(l)) {
            forEachPixel(s, f);
            return;
        }
        forEachBand(static_cast<std::size_t>(l.maskCount), kBandPixels,
                    [&](std::size_t begin, std::size_t end) {
                        for (std::size_t k = begin; k < end; ++k) {
                            f(l.maskX[k], l.maskY[k]);
                        }
                    });
        return;
    }
    if (s.count() == 0) {
        return;
    }
    const std::size_t rows = static_cast<std::size_t>(s.y1 - s.y0 + 1);
    forEachBand(static_cast<std::size_t>(s.x1 - s.x0 + 1), kBandPixels / rows,
                [&](std::size_t begin, std::size_t end) {
                    for (int x = s.x0 + static_cast<int>(begin); x < s.x0 + static_cast<int>(end);
                         ++x) {
                        for (int y = s.y0; y <= s.y1; ++y) {
                            f(x, y);
                        }
                    }
                });
}

// One step: out(x, y) += increment(x, y) over the set, then the clamp. The increment is called
// from the worker threads and must read only frozen planes.
template <class Increment>
inline void step(RImage& out, const StepPixels& s, Clamp clamp, Increment increment) {
    double* const* columns = out.columns;
    if (clamp == Clamp::Grey) {
        forEachPixelSplit(s, [&](int x, int y) {
            double& o = columns[x][y];
            o = greyClamp(o + increment(x, y), o);
        });
    } else {
        forEachPixelSplit(s, [&](int x, int y) {
            double& o = columns[x][y];
            o = o + increment(x, y);
        });
    }
}

// to = from (planes of one size), the columns shared among the worker threads.
inline void copyPlane(RImage& to, const RImage& from) {
    const std::size_t h = static_cast<std::size_t>(std::max(from.height, 0));
    if (h == 0 || from.width <= 0) {
        return;
    }
    forEachBand(static_cast<std::size_t>(from.width), 4 * kBandPixels / h,
                [&](std::size_t begin, std::size_t end) {
                    std::memcpy(to.data + begin * h, from.data + begin * h,
                                (end - begin) * h * sizeof(double));
                });
}

// A whole run: out (a copy of in when null), work a frozen copy of in, `iterations` times
// oneStep(out) followed by copying out into work (every pixel, or only the listed ones when
// `copyListed` is given). work lives for the run only.
template <class OneStep>
RImage* run(RImage* in, RImage* out, std::unique_ptr<RImage>& work, int iterations,
            const FilterMaskList* copyListed, OneStep oneStep) {
    if (out == nullptr) {
        out = in->copy();
    }
    work.reset(in->copy());
    for (int k = 0; k < iterations; ++k) {
        oneStep(*out);
        if (copyListed != nullptr) {
            work->set(*out, copyListed->maskCount, copyListed->maskX, copyListed->maskY);
        } else {
            copyPlane(*work, *out);
        }
    }
    work.reset();
    return out;
}

// Runs body() on the list loaded from mask, released afterwards; with a null mask on the list
// installed with setMask, which stays installed.
template <class Body>
RImage* withMask(AbsRImageFilter& filter, AnImage* mask, Body body) {
    if (mask != nullptr) {
        filter.loadMask(*mask);
    }
    RImage* result = body();
    if (mask != nullptr) {
        filter.unloadMask();
    }
    return result;
}

// Sum of in(x, y)^2 over the set's pixels, or over the whole plane when `list` is null.
inline double energy(const RImage& in, const FilterMaskList* list) {
    double e = 0.0;
    if (list == nullptr) {
        const long n = static_cast<long>(in.width) * in.height;
        for (long i = 0; i < n; ++i) {
            e += in.data[i] * in.data[i];
        }
        return e;
    }
    forEachPixel(StepPixels::listed(*list),
                 [&](int x, int y) { e += in.columns[x][y] * in.columns[x][y]; });
    return e;
}

// The sums behind the residual energy: P = sum of W * A and Q = sum of W^2, over the whole
// plane of A's size or over the list.
struct ResidualSums {
    double P = 0.0;
    double Q = 0.0;
};
inline ResidualSums residualSums(const RImage& W, const RImage& A, const FilterMaskList* list) {
    ResidualSums s;
    if (list == nullptr) {
        const long n = static_cast<long>(A.width) * A.height;
        for (long i = 0; i < n; ++i) {
            s.P += W.data[i] * A.data[i];
            s.Q += W.data[i] * W.data[i];
        }
        return s;
    }
    forEachPixel(StepPixels::listed(*list), [&](int x, int y) {
        const double w = W.columns[x][y];
        s.P += w * A.columns[x][y];
        s.Q += w * w;
    });
    return s;
}

// The fidelity weight of one step: the estimate, or 0 when the residual energy D it divides
// by is not positive or the estimate is not a finite number.
inline double guardedLambda(double estimate, double D) {
    return D > 0.0 && std::isfinite(estimate) ? estimate : 0.0;
}

}  // namespace explicit_scheme

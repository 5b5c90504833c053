// Shared body of FGradientOp and RGradientOp: central differences dx = I(x+1,y) - I(x-1,y),
// dy = I(x,y+1) - I(x,y-1) over the interior. Mode 0 dx/2, 1 dy/2, 2 |grad I|, 3 |grad I|^2;
// any other mode leaves the interior of out as it was. The border of out becomes 0.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/pde/bases/LineSlots.h"
#include "inpaint/model/images/MaskFit.h"

template <class Root, class Plane, class T>
class GradientOpImpl : public Root {
  public:
    explicit GradientOpImpl(int mode) : mode(mode) {}

    // in must differ from out; out null: a new plane of zeros.
    Plane* filter(Plane* in, Plane* out) override {
        const int w = in->width;
        const int h = in->height;
        if (out == nullptr) {
            out = new Plane(w, h);
        }
        if (w <= 0 || h <= 0) {
            return out;  // an empty plane has no border to clear
        }
        if (mode >= 0 && mode <= 3) {
            // Each column of out depends on in alone: the columns are shared among the workers.
            forEachLineSlot(lineSlots(w), w, 1, [&](int, int begin, int end) {
                for (int x = std::max(begin, 1); x < std::min(end, w - 1); ++x) {
                    measureColumn(*in, x, out->columns[x]);
                }
            });
        }
        for (int x = 0; x < w; ++x) {
            out->columns[x][0] = T(0);
            out->columns[x][h - 1] = T(0);
        }
        for (int y = 0; y < h; ++y) {
            out->columns[0][y] = T(0);
            out->columns[w - 1][y] = T(0);
        }
        return out;
    }
    // Five-point Laplacian of in at the listed pixels (the mask's, or those of setMask when
    // mask is null); the other samples of out keep their values.
    Plane* selectedFilter(AnImage* mask, Plane* in, Plane* out) override {
        if (!maskFits(mask, *in)) {
            return out;  // its pixel list would reach outside the plane
        }
        if (out == nullptr) {
            out = in->copy();
        }
        if (mask != nullptr) {
            this->loadMask(*mask);
        }
        T** I = in->columns;
        for (int k = 0; k < this->list.maskCount; ++k) {
            const int x = this->list.maskX[k];
            const int y = this->list.maskY[k];
            out->columns[x][y] =
                I[x - 1][y] + I[x + 1][y] + I[x][y + 1] + I[x][y - 1] - T(4) * I[x][y];
        }
        if (mask != nullptr) {
            this->unloadMask();
        }
        return out;
    }
    void report(FILE* stream) override { std::fprintf(stream, "Real Gradient Operator\n"); }

    int getMode() const { return mode; }

  private:
    // One loop per mode, so each can be vectorised.
    void measureColumn(const Plane& p, int x, T* o) const {
        const T* left = p.columns[x - 1];
        const T* c = p.columns[x];
        const T* right = p.columns[x + 1];
        const int last = p.height - 1;
        switch (mode) {
            case 0:
                for (int y = 1; y < last; ++y) {
                    o[y] = (right[y] - left[y]) * T(0.5);
                }
                break;
            case 1:
                for (int y = 1; y < last; ++y) {
                    o[y] = (c[y + 1] - c[y - 1]) * T(0.5);
                }
                break;
            case 2:
                for (int y = 1; y < last; ++y) {
                    const T dx = right[y] - left[y];
                    const T dy = c[y + 1] - c[y - 1];
                    // the root and the halving in double, also for float planes
                    o[y] = T(std::sqrt(double(dx * dx + dy * dy)) * 0.5);
                }
                break;
            default:
                for (int y = 1; y < last; ++y) {
                    const T dx = right[y] - left[y];
                    const T dy = c[y + 1] - c[y - 1];
                    o[y] = (dx * dx + dy * dy) * T(0.25);
                }
                break;
        }
    }

    int mode;
};

#include "inpaint/pde/bases/ExplicitFilter.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "inpaint/model/images/MaskFit.h"

namespace {

// While it lives, a list installed out of column order is replaced by a sorted copy, so that
// the sums over the list (the fidelity estimates) add in the same order as for a list loaded
// from a mask; the caller's arrays are installed again at the end.
class ColumnOrder {
  public:
    explicit ColumnOrder(FilterMaskList& list) : list(list) {
        const int n = list.maskCount;
        auto before = [&](int a, int b) {
            return list.maskX[a] != list.maskX[b] ? list.maskX[a] < list.maskX[b]
                                                  : list.maskY[a] < list.maskY[b];
        };
        std::vector<int> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        if (std::is_sorted(order.begin(), order.end(), before)) {
            return;
        }
        std::sort(order.begin(), order.end(), before);
        for (int k : order) {
            xs.push_back(list.maskX[k]);
            ys.push_back(list.maskY[k]);
        }
        callerX = list.maskX;
        callerY = list.maskY;
        list.install(n, xs.data(), ys.data());
    }
    ~ColumnOrder() {
        if (callerX != nullptr) {
            list.install(static_cast<int>(xs.size()), callerX, callerY);
        }
    }
    ColumnOrder(const ColumnOrder&) = delete;
    ColumnOrder& operator=(const ColumnOrder&) = delete;

  private:
    FilterMaskList& list;
    std::vector<int> xs, ys;
    int* callerX = nullptr;
    int* callerY = nullptr;
};

}  // namespace

RImage* RExplicitFilter::filter(RImage* in, RImage* out) {
    return run(in, out, false);
}

RImage* RExplicitFilter::selectedFilter(AnImage* mask, RImage* in, RImage* out) {
    if (!maskFits(mask, *in)) {
        return out;  // its pixel list would reach outside the plane
    }
    return explicit_scheme::withMask(*this, mask, [&] { return run(in, out, true); });
}

void RExplicitFilter::operations(RImage& out) {
    step(out, interior());
}

void RExplicitFilter::operations(AnImage&, RImage& out) {
    step(out, listed());
}

std::unique_ptr<RImage> RExplicitFilter::zeroPlane() const {
    return std::make_unique<RImage>(I0->width, I0->height);
}

RImage& RExplicitFilter::termPlane() {
    if (!terms || terms->width != I0->width || terms->height != I0->height) {
        terms = zeroPlane();
    }
    return *terms;
}

RImage* RExplicitFilter::run(RImage* in, RImage* out, bool masked) {
    std::unique_ptr<ColumnOrder> sorted;
    if (masked) {
        sorted = std::make_unique<ColumnOrder>(list);
    }
    I0 = in;
    const FilterMaskList* onList = masked ? &list : nullptr;
    beginRun(*in, onList);
    const StepPixels pixels = masked ? listed() : interior();
    const FilterMaskList* copyListed = masked && refreshesListedOnly() ? &list : nullptr;
    out = explicit_scheme::run(in, out, work, iterations, copyListed,
                               [&](RImage& o) { step(o, pixels); });
    endRun();
    return out;
}

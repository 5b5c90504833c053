// Separable convolution of a double plane: a horizontal kernel along x, then a vertical one
// along y. Tap 0 meets the leftmost (top) neighbour; the taps are applied as given (the two
// weights are kept for the caller and divide nothing). Columns and rows the kernel cannot
// cover keep their input values.
#pragma once

#include <memory>
#include <vector>

#include "inpaint/pde/bases/AbsRImageFilter.h"

class ROrthogonalConvOp : public AbsRImageFilter {
  public:
    ROrthogonalConvOp(double horizontalWeight, const double* horizontalTaps, double verticalWeight,
                      const double* verticalTaps);
    ROrthogonalConvOp(int size, double horizontalWeight, const double* horizontalTaps,
                      double verticalWeight, const double* verticalTaps);
    ROrthogonalConvOp(int horizontalSize, double horizontalWeight, const double* horizontalTaps,
                      int verticalSize, double verticalWeight, const double* verticalTaps);

    RImage* filter(RImage* in, RImage* out) override;
    // Writes only where the mask's grey equals the mask value; no mask: out (or a copy of in).
    RImage* selectedFilter(AnImage* mask, RImage* in, RImage* out) override;
    void prepare(RImage* in) override;
    void clear() override;
    void report(FILE* stream) override;

    double getWeightProduct() const { return weightProduct; }
    double getHorizontalWeight() const { return horizontalWeight; }
    double getVerticalWeight() const { return verticalWeight; }

  private:
    RImage* run(const AnImage* mask, RImage* in, RImage* out);

    int horizontalSize;
    double horizontalWeight;
    std::vector<double> horizontalKernel;
    int verticalSize;
    double verticalWeight;
    std::vector<double> verticalKernel;
    double weightProduct;
    std::unique_ptr<RImage> work;
};

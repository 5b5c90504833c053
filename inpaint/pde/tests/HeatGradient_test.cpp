// The heat and gradient operators and the AOS diffusivities on textbook cases; the titles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "inpaint/pde/aos/AosDiffusivities.h"
#include "inpaint/model/images/ByteImage.h"
#include "inpaint/pde/aos/F4SimpleAosOp.h"
#include "inpaint/pde/aos/FAosMembers.h"
#include "inpaint/pde/aos/FGradientOp.h"
#include "inpaint/pde/aos/FThomasHeatOp.h"
#include "inpaint/pde/aos/RAosMembers.h"
#include "inpaint/pde/aos/RGradientOp.h"
#include "inpaint/pde/aos/RThomasHeatOp.h"

namespace {

// A linear plane ax x + ay y, so its slope is (ax, ay) at every pixel.
std::unique_ptr<RImage> ramp(int w, int h, double ax, double ay) {
    auto p = std::make_unique<RImage>(w, h);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            p->columns[x][y] = ax * x + ay * y;
    return p;
}

}  // namespace

TEST(GradientOp, RampsGiveTheirSlopeInsideAndZeroOnTheBorder) {
    // The cases fix what each mode gives. Mode 0 gives the x slope (3 for ax = 3, 0 for a pure y
    // ramp), mode 1 the y slope, mode 2 the magnitude (|(-3, 0)| = 3, |(3, 4)| = 5) and mode 3 its
    // square (9 and 25).
    struct Case {
        double ax, ay;
        int mode;
        double inside;
    } cases[] = {{3, 0, 0, 3}, {3, 0, 1, 0}, {-3, 0, 2, 3}, {3, 0, 3, 9},
                 {0, 2, 0, 0}, {0, 2, 1, 2}, {3, 4, 2, 5},  {3, 4, 3, 25}};
    for (const Case& c : cases) {
        auto in = ramp(6, 5, c.ax, c.ay);
        RGradientOp op(c.mode);
        std::unique_ptr<RImage> out(op.filter(in.get(), nullptr));
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 5; ++y) {
                const bool border = x == 0 || y == 0 || x == 5 || y == 4;
                EXPECT_DOUBLE_EQ(out->columns[x][y], border ? 0.0 : c.inside)
                    << "mode " << c.mode << " at " << x << "," << y;
            }
    }
    auto in = ramp(5, 5, 1, 1);
    // For mode 5 the test expects the interior of a given out to keep its 7, while the frame is
    // still set to 0.
    RGradientOp other(5);
    RImage given(5, 5, 7.0);
    other.filter(in.get(), &given);
    EXPECT_EQ(given.columns[2][2], 7.0);
    EXPECT_EQ(given.columns[0][2], 0.0);
    // A strip two samples wide has no interior column, so every sample is frame and comes out 0.
    FGradientOp thin(3);
    FImage strip(2, 6, 9.0f);
    std::unique_ptr<FImage> zero(thin.filter(&strip, nullptr));
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(zero->columns[1][y], 0.0f);
}

TEST(GradientOp, SelectedFilterIsTheLaplacianAtListedPixels) {
    RImage in(5, 5, 0.0);
    in.columns[2][2] = 10.0;
    ByteImage mask(5, 5);
    mask.setGrey(2, 2, 1);
    mask.setGrey(2, 1, 1);
    RGradientOp op(2);
    RImage out(5, 5, -1.0);
    // At the listed (2,2), four zero neighbours minus 4 x 10 give -40. At the listed (2,1), the
    // one nonzero neighbour (2,2) gives 10. The unlisted (1,1) keeps the -1 already in out.
    op.selectedFilter(&mask, &in, &out);
    EXPECT_EQ(out.columns[2][2], -40.0);
    EXPECT_EQ(out.columns[2][1], 10.0);
    EXPECT_EQ(out.columns[1][1], -1.0);
}

TEST(ThomasHeatOp, IdentityCasesMirrorSymmetryAndFlatPlanes) {
    auto in = ramp(9, 7, 1.5, -2.0);
    in->columns[3][2] = 40.0;
    // A zero second argument, and separately a zero first argument, must each reproduce the input
    // exactly; the second case also overwrites the 5s of the given out.
    RThomasHeatOp still(3, 0.0);
    std::unique_ptr<RImage> same(still.filter(in.get(), nullptr));
    RThomasHeatOp none(0, 2.0);
    RImage given(9, 7, 5.0);
    none.filter(in.get(), &given);
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 7; ++y) {
            EXPECT_EQ(same->columns[x][y], in->columns[x][y]);
            EXPECT_EQ(given.columns[x][y], in->columns[x][y]);
        }

    RImage mirrored(9, 7);
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 7; ++y)
            mirrored.columns[8 - x][y] = in->columns[x][y];
    // Heat on the x-mirrored plane must equal the mirror of heat on the original, within 1e-12.
    RThomasHeatOp heat(2, 1.0);
    std::unique_ptr<RImage> a(heat.filter(in.get(), nullptr));
    std::unique_ptr<RImage> b(heat.filter(&mirrored, nullptr));
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 7; ++y)
            EXPECT_NEAR(a->columns[x][y], b->columns[8 - x][y], 1e-12);

    // Widths 1 and 2 are the degenerate cases. A flat plane of 80 must stay 80, within 1e-4, at
    // each width.
    for (int w : {1, 2, 7}) {
        FImage flat(w, 3, 80.0f);
        FThomasHeatOp f(2, 1.0f);
        std::unique_ptr<FImage> out(f.filter(&flat, nullptr));
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < 3; ++y)
                EXPECT_NEAR(out->columns[x][y], 80.0f, 1e-4f) << w;
    }
}

TEST(AosDiffusivity, TextbookValues) {
    using namespace aos_diffusivity;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(perona(0.0f, 4.0f), 1.0f);
    EXPECT_EQ(perona(nan, 4.0f), 1.0f);
    // Here q = 1.19 / 4 = 0.2975, just below the bound, so the result is exactly 1.
    EXPECT_EQ(perona(1.19f, 4.0f), 1.0f);  // q < 0.3
    // q = 2: eighth power in float, fourth power in double
    EXPECT_NEAR(perona(8.0f, 4.0f), 1 - std::exp(-3.315 / 256), 1e-6);
    // The double overload uses the fourth power: 1 - exp(-3.315 / 16) = 1 - exp(-0.2072), which is
    // about 0.1871.
    EXPECT_NEAR(perona(8.0, 4.0), 0.1871, 1e-4);
    EXPECT_EQ(perona1(-1.0f, 16.0f), 1.0f);
    EXPECT_EQ(perona1(16.0f, 16.0f), 0.5f);
    EXPECT_EQ(perona1InPlace(16.0f, 16.0f), 0.5f);
    EXPECT_NEAR(perona2(16.0f, 4.0f, 16.0f), 1 / std::sqrt(2.0f), 1e-7);
    EXPECT_EQ(perona2(0.0f, 4.0f, 16.0f), 1.0f);
    EXPECT_NEAR(totalVariation(0.0f), 10000.0f, 0.01f);
    // The exact double value of kBeta is pinned, so any change to its type or literal shows up
    // here.
    EXPECT_EQ(double(kBeta), 9.99999993922529e-09);

    float values[] = {0.0f, -2.0f, nan, 3.7f, 1e-30f, 1e30f, 16.0f, 250.5f, 0.001f};
    float packed[9];
    std::copy(values, values + 9, packed);
    // The array overload must agree with the scalar one on all nine values, extremes and NaN
    // included. Because EXPECT_EQ fails when either side is NaN, the NaN input must map to a
    // number in both forms.
    perona1InPlace(packed, 9, 16.0f);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(packed[i], perona1InPlace(values[i], 16.0f)) << values[i];
}

namespace {

template <class Filter>
std::string title(Filter& f) {
    char* text = nullptr;
    std::size_t size = 0;
    // Captures report output as text through a POSIX memory stream. fclose must come before
    // reading text and size, which the stream settles only on flush or close; the buffer is then
    // released with free.
    FILE* stream = open_memstream(&text, &size);
    f.report(stream);
    std::fclose(stream);
    std::string s(text, size);
    std::free(text);
    return s;
}

}  // namespace

TEST(FilterTitles, EachClassPrintsItsTitle) {
    // All five Perona variants, float, four-lane and double, must print this same text byte for
    // byte, double space included.
    const std::string perona = "Real Aos Perona  Operator\n";
    FAosPeronaOp p(1, 1, 1, 1, false);
    FAosPerona1Op p1(1, 1, 1, 1, false);
    FAosPerona2Op p2(1, 1, 1, 1, false);
    F4AosPerona1Op p4(1, 1, 1, 1, false);
    RAosPeronaOp rp(1, 1, 1, 1, false);
    EXPECT_EQ(title(p), perona);
    EXPECT_EQ(title(p1), perona);
    EXPECT_EQ(title(p2), perona);
    EXPECT_EQ(title(p4), perona);
    EXPECT_EQ(title(rp), perona);
    FAosRofOp rof(1, 1, 1, false);
    RAosTvOp tv(1, 1, 1, 1, false);
    EXPECT_EQ(title(rof), "Real Aos Rudin/Osher/Fatemi Operator\n");
    EXPECT_EQ(title(tv), "Real Aos TV Operator\n");
    FThomasHeatOp heat(1, 1);
    F4ThomasHeatOp heat4(1, 1);
    RGradientOp gradient(2);
    EXPECT_EQ(title(heat), "Real Recursive 2d Blur Operator\n");
    EXPECT_EQ(title(heat4), "Real Recursive 2d Blur Operator\n");
    EXPECT_EQ(title(gradient), "Real Gradient Operator\n");
}

// Three-channel planes: construction from images, copies and refills, the summed colour
// structure tensor (against numpy.linalg.eigvalsh) and the write-back into images.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "inpaint/model/images/Float3CImage.h"
#include "inpaint/model/images/Real3CImage.h"
#include "inpaint/model/tests/support/ImagePatterns.h"
#include "inpaint/model/tests/support/NumericReference.h"
#include "inpaint/model/tests/support/OddChannelImage.h"

namespace {

// Each TYPED_TEST runs once for the double planes and once for the float planes.
template <class P>
class ThreeChannelPlanes : public ::testing::Test {};
using PlaneTypes = ::testing::Types<Real3CImage, Float3CImage>;
TYPED_TEST_SUITE(ThreeChannelPlanes, PlaneTypes);

TYPED_TEST(ThreeChannelPlanes, ChannelsFromGreyAndColourImages) {
    auto rgb = patternImage(true, 5, 4);
    auto grey = patternImage(false, 5, 4);
    TypeParam fromRgb(rgb.get());
    TypeParam fromGrey(grey.get());
    for (int x = 0; x < 5; ++x) {
        for (int y = 0; y < 4; ++y) {
            // Planes are indexed columns[x][y]; red, green and blue fill planes 0, 1 and 2, and a
            // grey image fills all three with its grey value.
            EXPECT_EQ(fromRgb.channels[0]->columns[x][y], rgb->getRed(x, y));
            EXPECT_EQ(fromRgb.channels[1]->columns[x][y], rgb->getGreen(x, y));
            EXPECT_EQ(fromRgb.channels[2]->columns[x][y], rgb->getBlue(x, y));
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(fromGrey.channels[k]->columns[x][y], grey->getGrey(x, y));
            }
        }
    }
    EXPECT_FALSE(fromRgb.normalised);
    // Plane 2 carries channel number 3.
    EXPECT_EQ(fromRgb.channels[2]->channel, 3);
    OddChannelImage two(3, 3, 2);
    // An image with two channels gets no planes.
    TypeParam none(&two);
    EXPECT_EQ(none.channels[0], nullptr);
    EXPECT_EQ(none.channels[2], nullptr);
}

TYPED_TEST(ThreeChannelPlanes, NormalisedFormAlwaysDividesBy255) {
    RGBImage image(2, 2, 255, 0, 51);
    // With false as second argument the samples are divided by 255: 255 gives 1 and 51 gives 0.2.
    TypeParam p(&image, false);
    EXPECT_TRUE(p.normalised);
    EXPECT_FLOAT_EQ(p.channels[0]->columns[1][1], 1.0f);
    EXPECT_FLOAT_EQ(p.channels[2]->columns[0][0], 0.2f);
    // A copy keeps the normalised flag and gets planes of its own.
    std::unique_ptr<TypeParam> c(p.copy());
    EXPECT_TRUE(c->normalised);
    EXPECT_NE(c->channels[0], p.channels[0]);
}

TYPED_TEST(ThreeChannelPlanes, SetKeepsOrReplacesThePlanes) {
    TypeParam p(4, 3, 1, 2, 3);
    TypeParam same(4, 3, 7);
    auto* kept = p.channels[1];
    // With the same size, the existing plane objects stay and only take the new values.
    p.set(same);
    EXPECT_EQ(p.channels[1], kept);
    EXPECT_EQ(p.channels[1]->columns[3][2], 7);
    TypeParam other(6, 5, 9);
    const auto pi = p.pi;
    // With a different size, the planes are rebuilt at 6×5 with their own storage, and pi is left
    // untouched.
    p.set(other);
    EXPECT_EQ(p.width, 6);
    EXPECT_EQ(p.height, 5);
    EXPECT_EQ(p.channels[0]->width, 6);
    EXPECT_EQ(p.channels[2]->columns[5][4], 9);
    EXPECT_NE(p.channels[2], other.channels[2]);
    EXPECT_EQ(p.pi, pi);
    // 9 + 9 = 18, halved back to 9.
    p += other;
    p *= 0.5;
    EXPECT_EQ(p.channels[1]->columns[0][0], 9);
}

TYPED_TEST(ThreeChannelPlanes, TensorOfIdenticalChannels) {
    auto grey = patternImage(false, 6, 6);
    TypeParam p(grey.get());
    const auto& plane = *p.channels[0];
    EXPECT_EQ(p.gij(1, 3, 2, 2), 0);
    // gij is symmetric in its first two indices.
    EXPECT_EQ(p.gij(2, 1, 2, 3), p.gij(1, 2, 2, 3));
    const double ix = plane.dfX_0(2, 3), iy = plane.dfY_0(2, 3);
    // Three identical channels give three times the rank-one tensor of one gradient. So the larger
    // eigenvalue is 3(ix² + iy²) and the smaller is 0.
    EXPECT_NEAR(p.lambdaPlus(2, 3), 3 * (ix * ix + iy * iy), 1e-3);
    EXPECT_NEAR(p.lambdaMinus(2, 3), 0.0, 1e-2);
    TypeParam flat(5, 5, 1, 2, 3);
    // A flat image has zero gradient; 2 atan(1) is pi/2.
    EXPECT_FLOAT_EQ(flat.normalDirection(2, 2), float(2 * std::atan(1.0)));
}

TEST(ThreeChannelTensor, EigenvaluesMatchNumpy) {
    filefixtures::ScratchDir dir;
    numref::Random rnd(1109);
    const int w = 9, h = 7;
    Real3CImage p(w, h, 0.0);
    std::vector<double> samples;
    for (auto* c : p.channels) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Samples go out by channel, then row, then column, so the script's reshape(3, 7,
                // 9) indexes them as [channel, y, x].
                c->columns[x][y] = rnd(0, 255);
                samples.push_back(c->columns[x][y]);
            }
        }
    }
    numref::writeValues(dir, "planes.in", samples);
    // The reference takes half central differences at the 5×7 interior pixels and sums the tensor
    // entries over the three channels. It then writes both ascending eigenvalues for each pixel,
    // row by row.
    const char* script = R"(
import sys, numpy as np
d = sys.argv[1]
p = np.loadtxt(d + '/planes.in').reshape(3, 7, 9)
ix = (p[:, 1:-1, 2:] - p[:, 1:-1, :-2]) * 0.5
iy = (p[:, 2:, 1:-1] - p[:, :-2, 1:-1]) * 0.5
t = np.empty((5, 7, 2, 2))
t[..., 0, 0] = (ix * ix).sum(0)
t[..., 0, 1] = t[..., 1, 0] = (ix * iy).sum(0)
t[..., 1, 1] = (iy * iy).sum(0)
np.savetxt(d + '/lambda.out', np.linalg.eigvalsh(t).reshape(-1, 2), fmt='%.17g')
)";
    ASSERT_EQ(filefixtures::runPython(dir, script, dir.path().string()), 0);
    const auto lambdas = numref::readValues(dir, "lambda.out");
    // Two eigenvalues for each of the 5 × 7 interior pixels.
    ASSERT_EQ(lambdas.size(), size_t(2 * 5 * 7));
    Float3CImage f(w, h, 0.0f);
    for (int k = 0; k < 3; ++k) {
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                // The float planes get the same samples, so their lambdaPlus can be checked at
                // float precision.
                f.channels[k]->columns[x][y] = float(p.channels[k]->columns[x][y]);
            }
        }
    }
    size_t i = 0;
    for (int y = 1; y < h - 1; ++y) {
        // The loop order, y then x, matches the script's output rows; lambdas[i] is the smaller
        // eigenvalue and lambdas[i + 1] the larger.
        for (int x = 1; x < w - 1; ++x, i += 2) {
            // The tolerance scales with the larger eigenvalue but never drops below an absolute
            // 1e-9 (1e-4 for float).
            const double scale = std::max(1.0, lambdas[i + 1]);
            EXPECT_NEAR(p.lambdaMinus(x, y), lambdas[i], 1e-9 * scale);
            EXPECT_NEAR(p.lambdaPlus(x, y), lambdas[i + 1], 1e-9 * scale);
            EXPECT_NEAR(f.lambdaPlus(x, y), lambdas[i + 1], 1e-4 * scale);
        }
    }
}

TYPED_TEST(ThreeChannelPlanes, WrittenBackIntoImages) {
    auto rgb = patternImage(true, 4, 3);
    TypeParam p(rgb.get());
    RGBImage out(4, 3);
    // The three planes go back into the red, green and blue channels unchanged.
    out.set(p);
    ByteImage grey(4, 3);
    grey.set(p);  // each plane overwrites the whole grey image: the blue one stays
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 3; ++y) {
            EXPECT_EQ(colourAt(out, x, y), colourAt(*rgb, x, y));
            EXPECT_EQ(grey.getGrey(x, y), rgb->getBlue(x, y));
        }
    }
}

}  // namespace

/*
 * Checks the stencil operators (Laplacian, isotropic Laplacian, blur and sharpen). The first test
 * writes a noisy plane as raw doubles, runs a Python script that writes one raw result per case
 * name, and compares the interior exactly while requiring the one-pixel border to keep its input
 * values. The other tests cover masked application, values worked out by hand, the four-neighbour
 * sharpen mode with its clamp, and the titles printed by report.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "inpaint/pde/bases/StencilOperators.h"
#include "inpaint/pde/tests/ExplicitPlanes.h"
#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

// Writes width times height doubles straight from the plane's sample buffer in memory order;
// readRaw later indexes the script's output as x*h+y, one column after another.
void writeRaw(const fs::path& p, const RImage& plane) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(plane.data),
            std::streamsize(sizeof(double)) * plane.width * plane.height);
}

// A file shorter than n doubles leaves the stream failed, and the expectation reports it; the
// vector is still returned with the unread tail at zero.
std::vector<double> readRaw(const fs::path& p, size_t n) {
    std::vector<double> v(n);
    std::ifstream f(p, std::ios::binary);
    f.read(reinterpret_cast<char*>(v.data()), std::streamsize(sizeof(double) * n));
    EXPECT_TRUE(bool(f)) << p;
    return v;
}

// Skipped when SUITE_PYTHON is unset or empty. The directory name includes the process id so that
// concurrent runs do not share files, and it is removed only when the test reaches its end.
TEST(StencilOperators, EqualScipyCorrelateInsideAndKeepTheBorder) {
    const char* python = std::getenv("SUITE_PYTHON");
    if (python == nullptr || *python == '\0')
        GTEST_SKIP() << "SUITE_PYTHON not set";
    const int w = 17, h = 13;
    auto in = noisePlane(w, h, 0, 256, 5, true);
    const fs::path dir = fs::temp_directory_path() / ("stencils_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    writeRaw(dir / "in.raw", *in);
    // The script is passed the directory and the size; a non-zero exit stops the test before any
    // raw file is read.
    ASSERT_EQ(runprogram::run({python, SUITE_TEST_SOURCE_DIR "/stencil_reference.py", dir.string(),
                               std::to_string(w), std::to_string(h)}),
              0)
        << dir;

    struct Case {
        const char* name;
        std::unique_ptr<AbsRImageFilter> op;
        bool clampedBorder;
    };
    Case cases[] = {{"laplacian", std::make_unique<RLaplacianOp>(), false},
                    {"isotropic", std::make_unique<RIsotropicLaplacianOp>(), false},
                    {"blur", std::make_unique<RBlurrOp>(), false},
                    {"sharpen2", std::make_unique<RSharpenOp>(2, 1), true},
                    {"sharpen4", std::make_unique<RSharpenOp>(0, 1), true}};
    for (auto& c : cases) {
        std::unique_ptr<RImage> out(c.op->filter(in.get(), nullptr));
        const auto ref = readRaw(dir / (std::string(c.name) + ".raw"), size_t(w) * h);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                // Border pixels are expected to equal the input for every case, so the reference
                // file is consulted only for the interior.
                const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                const double expected = border ? in->columns[x][y] : ref[size_t(x) * h + y];
                EXPECT_EQ(out->columns[x][y], expected) << c.name << " at " << x << "," << y;
            }
    }
    fs::remove_all(dir);
}

// maskWith marks each listed pixel with grey 1. Listed pixels must take the full filter's value
// and all others must keep the input.
TEST(StencilOperators, MaskedApplicationChangesOnlyListedPixels) {
    auto in = noisePlane(9, 8, 0, 255, 9);
    auto mask = maskWith(9, 8, {{2, 3}, {5, 5}, {7, 6}});
    auto mask255 = maskWith(9, 8, {});
    RLaplacianOp lap;
    std::unique_ptr<RImage> full(lap.filter(in.get(), nullptr));
    std::unique_ptr<RImage> out(lap.selectedFilter(mask.get(), in.get(), nullptr));
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 8; ++y) {
            const bool listed = mask->getGrey(x, y) == 1;
            EXPECT_EQ(out->columns[x][y], listed ? full->columns[x][y] : in->columns[x][y]);
        }
    // A null mask works on the installed list.
    int xs[] = {4}, ys[] = {4};
    // setMask installs a one-pixel list at (4,4); the later selectedFilter call has no mask, so
    // only that pixel may change, and (2,3) must keep its input.
    lap.setMask(1, xs, ys);
    std::unique_ptr<RImage> one(lap.selectedFilter(nullptr, in.get(), nullptr));
    EXPECT_EQ(one->columns[4][4], full->columns[4][4]);
    EXPECT_EQ(one->columns[2][3], in->columns[2][3]);
}

// On 6x6 planes only the interior 1..4 is checked, so the border rule does not enter. The
// Laplacians of x*y must be exactly 0, and the blur must return the linear ramp unchanged.
TEST(StencilOperators, HandValues) {
    auto xy = planeOf(6, 6, [](int x, int y) { return double(x * y); });
    auto x2y2 = planeOf(6, 6, [](int x, int y) { return double(x * x * y * y); });
    auto linear = planeOf(6, 6, [](int x, int y) { return 3.0 * x - 2.0 * y + 7.0; });
    std::unique_ptr<RImage> a(RLaplacianOp().filter(xy.get(), nullptr));
    std::unique_ptr<RImage> b(RIsotropicLaplacianOp().filter(xy.get(), nullptr));
    std::unique_ptr<RImage> c(RLaplacianOp().filter(x2y2.get(), nullptr));
    std::unique_ptr<RImage> d(RBlurrOp().filter(linear.get(), nullptr));
    for (int x = 1; x < 5; ++x)
        for (int y = 1; y < 5; ++y) {
            EXPECT_EQ(a->columns[x][y], 0.0);
            EXPECT_EQ(b->columns[x][y], 0.0);
            EXPECT_EQ(c->columns[x][y], 4.0);
            EXPECT_EQ(d->columns[x][y], linear->columns[x][y]);
        }
}

// A single 100 in the centre goes to 200 after one pass, and its four neighbours would fall to -25
// but are clamped to 0. A flat plane stays flat after three passes.
TEST(StencilOperators, SharpenFourNeighbourMode) {
    auto dot = planeOf(7, 7, [](int x, int y) { return x == 3 && y == 3 ? 100.0 : 0.0; });
    std::unique_ptr<RImage> out(RSharpenOp(0, 1).filter(dot.get(), nullptr));
    EXPECT_EQ(out->columns[3][3], 200.0);
    EXPECT_EQ(out->columns[2][3], 0.0);  // -25 before the clamp
    EXPECT_EQ(out->columns[3][4], 0.0);
    auto flat = planeOf(7, 7, [](int, int) { return 77.0; });
    std::unique_ptr<RImage> same(RSharpenOp(0, 3).filter(flat.get(), nullptr));
    for (int i = 0; i < 49; ++i)
        EXPECT_EQ(same->data[i], 77.0);
    // No pass: the copy, clamped.
    auto wide = planeOf(4, 4, [](int x, int) { return x * 200.0 - 100.0; });
    std::unique_ptr<RImage> none(RSharpenOp(0, 0).filter(wide.get(), nullptr));
    EXPECT_EQ(none->columns[0][0], 0.0);
    EXPECT_EQ(none->columns[1][0], 100.0);
    EXPECT_EQ(none->columns[3][0], 255.0);
}

// The buffer starts zeroed and is written as a memory stream; fclose flushes it, and the zero tail
// leaves a terminated string that holds the three titles in call order.
TEST(StencilOperators, Titles) {
    char buffer[128] = {};
    FILE* f = fmemopen(buffer, sizeof buffer, "w");
    RBlurrOp().report(f);
    RSharpenOp(2, 1).report(f);
    RIsotropicLaplacianOp().report(f);
    std::fclose(f);
    EXPECT_STREQ(buffer,
                 "Real Blurring Operator\nReal Sharpen Operator\nReal Laplacian Operator\n");
}

}  // namespace

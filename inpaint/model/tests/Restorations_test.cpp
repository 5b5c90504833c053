// The explicit restorations on planes and images: operators on a known surface, fixed points,
// clamping, the pixel ranges each step writes, the progress texts, the dispatch tables and the
// colour-space round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/images/FImage.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/model/images/RImage.h"
#include "inpaint/model/tests/support/ImagePatterns.h"
#include "inpaint/model/tests/support/NumericReference.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

template <class Plane>
std::unique_ptr<Plane> randomPlane(int w, int h, unsigned seed) {
    numref::Random rnd(seed);
    auto p = std::make_unique<Plane>(w, h);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            // Adding 0 turns the sample reference into its plain type, float or double, for the
            // cast.
            p->columns[x][y] = decltype(p->columns[0][0] + 0)(rnd(0, 255));
        }
    }
    return p;
}

TEST(PlaneOperators, QuadraticSurface) {
    // I = x^2: Ix = 2x, Ixx = 2, no y dependence: N = 2, M = 1 + 4x^2.
    RImage p(7, 5);
    for (int x = 0; x < 7; ++x) {
        for (int y = 0; y < 5; ++y) {
            p.columns[x][y] = x * x;
        }
    }
    // At x = 3, Ix = 6, so M = 1 + 36 = 37, while N = Ixx = 2 everywhere.
    const double m = 1 + 4.0 * 9;
    EXPECT_DOUBLE_EQ(p.beltramiOperator(3, 2), 2 / (m * m));
    EXPECT_DOUBLE_EQ(p.peronaMalikOperator(3, 2), 2 / std::pow(m, 1.5));
    EXPECT_DOUBLE_EQ(p.meanCurvatureOperator(3, 2), 2 / m);
    EXPECT_DOUBLE_EQ(p.g(3, 2, 1), 1 / m);
    EXPECT_DOUBLE_EQ(p.g(3, 2, 2), 1 / (m * m));
    // g is taken one sample either side: at x = 4, Ix = 8, giving 1 / 65, and at x = 2, Ix = 4,
    // giving 1 / 17; their central difference times Ix = 6 is the expected viscosity.
    const double g4 = 1 / (1 + 4.0 * 16), g2 = 1 / (1 + 4.0 * 4);
    EXPECT_DOUBLE_EQ(p.gradCorrectiveViscosity(3, 2), (g4 - g2) * 0.5 * 6);
}

template <class Plane>
using Restoration = std::function<void(Plane&, int)>;

template <class Plane>
std::vector<std::pair<const char*, Restoration<Plane>>> restorations() {
    // All six flows use the coefficient 0.2; the geodesic ones also take a second value, 0.1.
    return {
        {"beltrami", [](Plane& p, int n) { p.beltramiRestoration(n, 0.2f); }},
        {"peronaMalik", [](Plane& p, int n) { p.peronaMalikRestoration(n, 0.2f); }},
        {"meanCurvature", [](Plane& p, int n) { p.meanCurvatureRestoration(n, 0.2f); }},
        {"geodesicBeltrami", [](Plane& p, int n) { p.geodesicBeltramiRestoration(n, 0.2f, 0.1f); }},
        {"geodesicPeronaMalik",
         [](Plane& p, int n) { p.geodesicPeronaMalikRestoration(n, 0.2f, 0.1f); }},
        {"geodesicMeanCurvature",
         [](Plane& p, int n) { p.geodesicMeanCurvatureRestoration(n, 0.2f, 0.1f); }},
    };
}

template <class Plane>
class PlaneRestorations : public ::testing::Test {};
using PlaneTypes = ::testing::Types<RImage, FImage>;
TYPED_TEST_SUITE(PlaneRestorations, PlaneTypes);

TYPED_TEST(PlaneRestorations, ConstantPlanesStayOr300Clamps) {
    for (const auto& [name, run] : restorations<TypeParam>()) {
        // rfind at position 0 checks whether the name starts with geodesic.
        const bool geodesic = std::string(name).rfind("geodesic", 0) == 0;
        TypeParam flat(8, 7, 37);
        TypeParam high(8, 7, 300);
        // The restorations print progress text, which is captured here only to keep it out of the
        // test output.
        CaptureStdout();
        run(flat, 3);
        run(high, 1);
        GetCapturedStdout();
        // Geodesic steps leave two border rings untouched and the plain steps one; inside, 300 is
        // clamped to 255, while a constant 37 stays fixed.
        const int border = geodesic ? 2 : 1;
        for (int x = 0; x < 8; ++x) {
            for (int y = 0; y < 7; ++y) {
                EXPECT_EQ(flat.columns[x][y], 37) << name;
                const bool inside =
                    x >= border && x <= 7 - border && y >= border && y <= 6 - border;
                EXPECT_EQ(high.columns[x][y], inside ? 255 : 300) << name << " " << x << "," << y;
            }
        }
    }
}

TYPED_TEST(PlaneRestorations, StepsKeepTheirBorders) {
    auto src = randomPlane<TypeParam>(9, 8, 3);
    TypeParam plain(*src), geodesic(*src);
    // Each operation reads src and writes into the plane it is called on, which starts as a copy
    // of src.
    plain.beltramiOperation(*src, 0.5f);
    geodesic.geodesicBeltramiOperation(*src, 0.5f, 0.5f);
    int changedPlain = 0, changedGeodesic = 0;
    for (int x = 0; x < 9; ++x) {
        for (int y = 0; y < 8; ++y) {
            const auto v = src->columns[x][y];
            const bool outer1 = x == 0 || y == 0 || x == 8 || y == 7;
            const bool outer2 = outer1 || x == 1 || y == 1 || x == 7 || y == 6;
            if (outer1) {
                EXPECT_EQ(plain.columns[x][y], v);
            }
            if (outer2) {
                EXPECT_EQ(geodesic.columns[x][y], v);
            }
            changedPlain += plain.columns[x][y] != v;
            changedGeodesic += geodesic.columns[x][y] != v;
            // The plain step keeps every sample of the random data within 0 .. 255.
            EXPECT_GE(plain.columns[x][y], 0);
            EXPECT_LE(plain.columns[x][y], 255);
        }
    }
    // The writable interiors hold 7 x 6 = 42 samples for the plain step and 5 x 4 = 20 for the
    // geodesic one; these bounds require many of them to move.
    EXPECT_GT(changedPlain, 20);
    EXPECT_GT(changedGeodesic, 10);
}

TYPED_TEST(PlaneRestorations, ProgressTexts) {
    TypeParam p(5, 5, 10);
    // Every tenth iteration prints its index after a space, starting from 0, so 25 iterations give
    // 0, 10 and 20; a newline and the closing line follow, even for 0 iterations.
    const std::pair<int, std::string> cases[] = {
        {0, "\nrestauration done\n"},
        {1, " 0\nrestauration done\n"},
        {25, " 0 10 20\nrestauration done\n"},
    };
    for (const auto& [n, text] : cases) {
        CaptureStdout();
        p.meanCurvatureRestoration(n, 0.1f);
        EXPECT_EQ(GetCapturedStdout(), text);
    }
}

TEST(PlaneRestorations, FloatFollowsDouble) {
    auto r = randomPlane<RImage>(12, 10, 5);
    FImage f(12, 10);
    for (int x = 0; x < 12; ++x) {
        for (int y = 0; y < 10; ++y) {
            f.columns[x][y] = float(r->columns[x][y]);
        }
    }
    CaptureStdout();
    // Five Perona-Malik steps run on the same data; the float plane must stay within 1e-3 of the
    // double one.
    r->peronaMalikRestoration(5, 0.2);
    f.peronaMalikRestoration(5, 0.2f);
    GetCapturedStdout();
    for (int x = 0; x < 12; ++x) {
        for (int y = 0; y < 10; ++y) {
            EXPECT_NEAR(f.columns[x][y], r->columns[x][y], 1e-3);
        }
    }
}

TEST(ColourFlows, ProgressAndFixedPoints) {
    RGBImage image(9, 9);
    RImage r(9, 9, 10), g(9, 9, 20), b(9, 9, 30);
    CaptureStdout();
    // Zero iterations print only the newline.
    image.beltrami3Restoration(0, 0.3, &r, &g, &b);
    EXPECT_EQ(GetCapturedStdout(), "\n");
    CaptureStdout();
    // Six iterations print the marks 0 and 5, and constant channels stay fixed.
    image.geodesicPeronaMalik3Restoration(6, 0.3, &r, &g, &b);
    EXPECT_EQ(GetCapturedStdout(), " 0 5\n");
    EXPECT_EQ(r.columns[4][4], 10);
    EXPECT_EQ(b.columns[8][8], 30);
    // The single-plane flows leave border samples at 300, but the colour flow clamps every pixel,
    // corners included.
    RImage high(9, 9, 300);
    CaptureStdout();
    image.meanCurvature3Restoration(1, 0.3, &high, &g, &b);
    GetCapturedStdout();
    EXPECT_EQ(high.columns[4][4], 255);  // border pixels are clamped too
    EXPECT_EQ(high.columns[0][0], 255);
}

TEST(ColourFlows, IdenticalChannelsShareOneMetric) {
    auto grey = randomPlane<RImage>(10, 10, 9);
    RGBImage image(10, 10);
    RImage r(*grey), g(*grey), b(*grey), single(*grey);
    CaptureStdout();
    image.beltrami3Restoration(1, 0.5, &r, &g, &b);
    single.beltramiRestoration(1, 0.5);
    GetCapturedStdout();
    // r and b stay equal in the interior, yet at least one sample there differs from the one-plane
    // Beltrami flow run with the same step.
    int differ = 0;
    for (int x = 2; x < 8; ++x) {
        for (int y = 2; y < 8; ++y) {
            EXPECT_EQ(r.columns[x][y], b.columns[x][y]);
            differ += std::abs(r.columns[x][y] - single.columns[x][y]) > 1e-6;
        }
    }
    EXPECT_GT(differ, 0);
}

std::unique_ptr<RGBImage> randomColours(int w, int h, unsigned seed) {
    numref::Random rnd(seed);
    auto image = std::make_unique<RGBImage>(w, h);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            image->setRGB(x, y, int(rnd(0, 16777216)));
        }
    }
    return image;
}

// Largest channel difference between two colour images.
int maxDifference(const AnImage& a, const AnImage& b) {
    // Compares over a's size, so b must be at least as large.
    int d = 0;
    for (int x = 0; x < a.width; ++x) {
        for (int y = 0; y < a.height; ++y) {
            d = std::max({d, std::abs(a.getRed(x, y) - b.getRed(x, y)),
                          std::abs(a.getGreen(x, y) - b.getGreen(x, y)),
                          std::abs(a.getBlue(x, y) - b.getBlue(x, y))});
        }
    }
    return d;
}

TEST(ColourRestaure, SpacesRoundTripWithoutSteps) {
    // Zero iterations leave only the trip into the colour space and back: spaces 0, 1 and 3 return
    // the exact bytes, and space 2 (LHS) may shift a channel by up to 2.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 0}};  // space, tolerance
    const char* texts[] = {"from root RGB", "image\n", "from LHS", "from YIQ"};
    for (const auto& [space, tolerance] : cases) {
        auto image = randomColours(16, 16, 200 + space);
        // copy() returns an owning raw pointer, which is deleted at the end of the loop body.
        auto original = image->copy();
        CaptureStdout();
        image->restaure(space, 1, 3, 0, 0.25, 0.5);
        const std::string out = GetCapturedStdout();
        EXPECT_LE(maxDifference(*image, *original), tolerance) << "space " << space;
        // Each space names itself in the progress text.
        EXPECT_NE(out.find(texts[space]), std::string::npos) << out;
        delete original;
    }
    RGBImage grey(3, 3, 77);
    CaptureStdout();
    // A grey pixel passes through LHS unchanged, so green stays 77.
    grey.restaure(2, 1, 3, 0, 0.25, 0.5);
    GetCapturedStdout();
    EXPECT_EQ(grey.getGreen(1, 1), 77);
}

TEST(ColourRestaure, FlatSaturatedColoursSurviveAStepInEverySpace) {
    // A flat image is a fixed point of every flow; only the clamp of each step could move it,
    // and no space may hold a component the clamp cuts off (I and Q of pure colours reach
    // beyond +-127).
    const int colours[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                              {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};
    const std::pair<int, int> spaces[] = {{0, 0}, {1, 0}, {2, 2}, {3, 0}};  // space, tolerance
    for (const auto& c : colours) {
        for (const auto& [space, tolerance] : spaces) {
            for (int coupling : {1, 2}) {
                RGBImage image(7, 7, static_cast<unsigned char>(0));
                for (int x = 0; x < 7; ++x) {
                    for (int y = 0; y < 7; ++y) {
                        image.setRed(x, y, c[0]);
                        image.setGreen(x, y, c[1]);
                        image.setBlue(x, y, c[2]);
                    }
                }
                std::unique_ptr<AnImage> original(image.copy());
                CaptureStdout();
                image.restaure(space, coupling, 3, 2, 0.25, 0.5);
                GetCapturedStdout();
                EXPECT_LE(maxDifference(image, *original), tolerance)
                    << "space " << space << " coupling " << coupling << " colour " << c[0]
                    << "," << c[1] << "," << c[2];
            }
        }
    }
}

TEST(ColourRestaure, DispatchTables) {
    auto base = randomColours(10, 10, 31);
    // Model 9 behaves as model 3, for colour and grey images (7 as 1).
    std::unique_ptr<AnImage> a(base->copy()), b(base->copy());
    CaptureStdout();
    // The three-argument form takes model, iterations and coefficient; its output names the flow
    // and gives the coefficient with six decimals.
    a->restaure(9, 2, 0.2);
    b->restaure(3, 2, 0.2);
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(maxDifference(*a, *b), 0);
    EXPECT_NE(out.find("Beltrami coeff=0.200000 iterations=2\n"), std::string::npos);
    EXPECT_NE(out.find("new restored colored image from RGB\n"), std::string::npos);
    ByteImage g1(10, 10), g2(10, 10);
    for (int x = 0; x < 10; ++x) {
        for (int y = 0; y < 10; ++y) {
            // Both grey images start from the same grey values of the colour image.
            g1.set(x, y, base->getGrey(x, y));
            g2.set(x, y, base->getGrey(x, y));
        }
    }
    CaptureStdout();
    g1.restaure(7, 2, 0.2);
    g2.restaure(1, 2, 0.2);
    EXPECT_NE(GetCapturedStdout().find("new restored image\n"), std::string::npos);
    EXPECT_EQ(maxDifference(g1, g2), 0);
    // Coupling 3 runs nothing and writes the colours back.
    std::unique_ptr<AnImage> c(base->copy());
    CaptureStdout();
    c->restaure(1, 3, 2, 5, 0.2, 0.5);
    EXPECT_EQ(GetCapturedStdout(), "new restored colored image\n");
    EXPECT_EQ(maxDifference(*c, *base), 0);
    // The four-argument base form restores each channel apart in the given space.
    std::unique_ptr<AnImage> d(base->copy()), e(base->copy());
    CaptureStdout();
    // The four-argument form matches the six-argument one with coupling 1 and a last argument of
    // 0; its first line names model 5 as separate Perona/Malik.
    d->restaure(1, 5, 2, 0.2);
    e->restaure(1, 1, 5, 2, 0.2, 0.0);
    const std::string separate = GetCapturedStdout();
    EXPECT_EQ(maxDifference(*d, *e), 0);
    EXPECT_EQ(separate.rfind("Separate 3 Color Perona/Malik coeff=0.200000 iterations=2\n", 0), 0u);
}

TEST(ColourRestaure, ModelLines) {
    // The geodesic models report a cgrad of 0.1 that the three-argument call never passes; the
    // flat image keeps 40.
    const std::pair<int, const char*> cases[] = {
        {0, "Full Color Beltrami coeff=0.500000 iterations=1\n"},
        {1, "Mean Curvature coeff=0.500000 iterations=1\n"},
        {2, "Geodesic Mean Curvature coeff=0.500000, cgrad=0.100000, iterations=1\n"},
        {4, "Geodesic Beltrami coeff=0.500000, cgrad=0.100000, iterations=1\n"},
        {6, "Geodesic Perona/Malik coeff=0.500000, cgrad=0.100000, iterations=1\n"},
    };
    for (const auto& [model, line] : cases) {
        RGBImage image(6, 6, 40);
        CaptureStdout();
        image.restaure(model, 1, 0.5);
        EXPECT_EQ(GetCapturedStdout().rfind(line, 0), 0u) << model;
        EXPECT_EQ(image.getGreen(3, 3), 40);
    }
}

TEST(ByteRestaure, DivergenceFormFlowIsClampedPerSample) {
    // A bright spot on a dark ground: the flow lowers the spot (a signed increment) and raises
    // its neighbours; no sample leaves 0 .. 255.
    ByteImage image(9, 9, 10);
    image.set(4, 4, 250);
    RImage plane(&image);
    CaptureStdout();
    // The byte-image flow with a plane argument prints nothing and leaves its result in the plane.
    image.beltramiGRestoration(3, 0.2, &plane);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_LT(plane.columns[4][4], 250);
    EXPECT_GT(plane.columns[2][4], 10);  // central differences reach two pixels out
    for (int x = 0; x < 9; ++x) {
        for (int y = 0; y < 9; ++y) {
            EXPECT_GE(plane.columns[x][y], 0);
            EXPECT_LE(plane.columns[x][y], 255);
        }
    }
    ByteImage flat(7, 7, 90);
    CaptureStdout();
    // A flat image stays fixed under every form and model tried here.
    flat.restaure(0, 4, 0.3);
    flat.restaure(2, 4, 0.3);
    flat.restaure(3, 0.3);
    GetCapturedStdout();
    EXPECT_EQ(flat.getGrey(3, 3), 90);
}

}  // namespace

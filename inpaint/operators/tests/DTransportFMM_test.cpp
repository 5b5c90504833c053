// Transport inpainting: the colour of one filled pixel, the march order of small masks, and
// invariants on synthetic images (every mask pixel filled, border included; pixels outside
// the mask untouched; a uniform surround filled exactly; filling from the edge inward).
#include "inpaint/operators/fmm/DTransportFMM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/images/RGBImage.h"

namespace {

// Exposes the grid and the computed colour for the tests of a single pixel.
class OpenTransport : public DTransportFMM {
  public:
    using DTransportFMM::colourB;
    using DTransportFMM::colourG;
    using DTransportFMM::colourR;
    using DTransportFMM::colourSource;
    using DTransportFMM::domain;
    using DTransportFMM::DTransportFMM;
    using DTransportFMM::nearestX;
    using DTransportFMM::nearestY;

    // Records the cells in the order they are selected.
    void getAliveNeighbour(int x, int y) override {
        order.emplace_back(x, y);
        DTransportFMM::getAliveNeighbour(x, y);
    }
    std::vector<std::pair<int, int>> order;
};

// The cells a fill takes, in order, and the colours it leaves: a frame of random colours
// with stripes and random pixels masked.
struct FillRun {
    std::vector<std::pair<int, int>> order;
    std::vector<unsigned char> bytes;
};

FillRun fillRandomMask(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    RGBImage image(w, h);
    ByteImage mask(w, h);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            image.setRGB(x, y, static_cast<int>(rng() & 0xffffff));
            if ((x / 7 + y / 5) % 3 == 0 || rng() % 9 == 0) {
                mask.setGrey(x, y, 255);
            }
        }
    }
    OpenTransport op(true, true);
    op.selectedFilter(&mask, &image, &image);
    const unsigned char* p = image.getData();
    return FillRun{op.order, std::vector<unsigned char>(p, p + 3 * w * h)};
}

struct Neighbour {
    int x, y;
    int state;
    float t;
    int r, g, b;
};

// Centre pixel (2, 2) of a 5 x 5 image whose 3 x 3 middle block is masked; the listed
// neighbours are given a state, a T and a colour, then the centre's colour is computed.
struct CentreCase {
    bool edgesOnly;
    bool weighted;
    std::vector<Neighbour> neighbours;
};

void computeCentre(OpenTransport& op, RGBImage& image, const std::vector<Neighbour>& ns) {
    ByteImage mask(5, 5);
    for (int x = 1; x <= 3; ++x) {
        for (int y = 1; y <= 3; ++y) {
            mask.setGrey(x, y, 255);
        }
    }
    op.setData(&mask);
    for (const Neighbour& n : ns) {
        op.domain->setState(n.x, n.y, n.state);
        op.domain->node(n.x, n.y)->T = n.t;
        image.setRed(n.x, n.y, n.r);
        image.setGreen(n.x, n.y, n.g);
        image.setBlue(n.x, n.y, n.b);
    }
    op.colourSource = &image;
    op.getAliveNeighbour(2, 2);
    op.colourSource = nullptr;
}

std::vector<int> rgb(const AnImage& im, int x, int y) {
    return {im.getRed(x, y), im.getGreen(x, y), im.getBlue(x, y)};
}

}  // namespace

TEST(DTransportFMM, WeightedColourOfOnePixel) {
    struct Case {
        std::vector<Neighbour> neighbours;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{{1, 2, CELL_ALIVE, 0.0f, 200, 100, 50}}, {200, 100, 50}},
        // 100 * (1/3) * (1 / (1/3)) is 99.99999999999999: rounded, not truncated.
        {{{2, 1, CELL_ALIVE, 2.0f, 100, 7, 9}}, {100, 7, 9}},
        // Weights 1 and 0.5: 120 / 1.5.
        {{{1, 2, CELL_ALIVE, 0.0f, 100, 0, 0}, {3, 2, CELL_ALIVE, 1.0f, 40, 0, 0}}, {80, 0, 0}},
        // A neighbour that is not alive is not read.
        {{{1, 2, CELL_ALIVE, 0.0f, 10, 10, 10}, {3, 2, CELL_TRIAL, 0.0f, 250, 250, 250}},
         {10, 10, 10}},
    };
    for (const Case& c : cases) {
        OpenTransport op(true, true);
        RGBImage image(5, 5);
        computeCentre(op, image, c.neighbours);
        EXPECT_EQ(c.expected, (std::vector<int>{op.colourR, op.colourG, op.colourB}));
    }
}

TEST(DTransportFMM, NearestModeTakesTheLaterOfEqualNeighbours) {
    OpenTransport op(true, false);
    RGBImage image(5, 5);
    computeCentre(op, image,
                  {{1, 2, CELL_ALIVE, 1.0f, 1, 1, 1}, {3, 2, CELL_ALIVE, 1.0f, 2, 2, 2}});
    EXPECT_EQ(3, op.nearestX);
    EXPECT_EQ(2, op.nearestY);
}

TEST(DTransportFMM, DiagonalNeighboursAreReadOnlyWithoutEdgesOnly) {
    for (bool edgesOnly : {true, false}) {
        OpenTransport op(edgesOnly, true);
        RGBImage image(5, 5, 9, 9, 9);
        computeCentre(op, image, {{1, 1, CELL_ALIVE, 0.0f, 60, 70, 80}});
        const std::vector<int> expected = edgesOnly ? std::vector<int>{9, 9, 9}  // own colour
                                                    : std::vector<int>{60, 70, 80};
        EXPECT_EQ(expected, (std::vector<int>{op.colourR, op.colourG, op.colourB}));
    }
}

TEST(DTransportFMM, ThreePixelMaskIsFilledInMarchOrder) {
    RGBImage image(7, 5, 1, 1, 1);
    image.setRGB(1, 2, 0x0A141E);  // (10, 20, 30)
    image.setRGB(2, 1, 0x28323C);  // (40, 50, 60)
    image.setRGB(2, 3, 0x46505A);  // (70, 80, 90)
    image.setRGB(5, 2, 0x646464);
    image.setRGB(4, 1, 0x0A0A0A);
    image.setRGB(4, 3, 0x141414);
    image.setRGB(3, 1, 0x1E1E1E);
    image.setRGB(3, 3, 0x323232);
    ByteImage mask(7, 5);
    for (int x = 2; x <= 4; ++x) {
        mask.setGrey(x, 2, 255);
    }
    OpenTransport op(true, true);
    std::unique_ptr<AnImage> out(op.selectedFilter(&mask, &image, nullptr));
    const std::vector<std::pair<int, int>> order = {{2, 2}, {4, 2}, {3, 2}};
    EXPECT_EQ(order, op.order);
    EXPECT_EQ((std::vector<int>{40, 50, 60}), rgb(*out, 2, 2));
    EXPECT_EQ((std::vector<int>{43, 43, 43}), rgb(*out, 4, 2));  // (100 + 10 + 20) / 3 rounded
    // The last cell is filled too: (2, 2) and (4, 2) with T 1 weigh 0.5, (3, 1) and (3, 3)
    // with T 0 weigh 1.
    auto mean = [](double a, double b, double c, double d) {
        return static_cast<int>(std::floor((a * 0.5 + b * 0.5 + c + d) * (1.0 / 3.0) + 0.5));
    };
    EXPECT_EQ((std::vector<int>{mean(40, 43, 30, 50), mean(50, 43, 30, 50), mean(60, 43, 30, 50)}),
              rgb(*out, 3, 2));
    EXPECT_EQ((std::vector<int>{1, 1, 1}), rgb(*out, 0, 0));
}

TEST(DTransportFMM, EmptyAndOnePixelMasks) {
    RGBImage image(5, 5, 30, 60, 90);
    image.setRGB(2, 2, 0);
    ByteImage none(5, 5);
    DTransportFMM op(true, true);
    std::unique_ptr<AnImage> same(op.selectedFilter(&none, &image, nullptr));
    EXPECT_EQ((std::vector<int>{0, 0, 0}), rgb(*same, 2, 2));
    ByteImage one(5, 5);
    one.setGrey(2, 2, 255);
    std::unique_ptr<AnImage> filled(op.selectedFilter(&one, &image, nullptr));
    EXPECT_EQ((std::vector<int>{30, 60, 90}), rgb(*filled, 2, 2));
}

TEST(DTransportFMM, GivenDestinationIsFilledFromItselfAndSourceIsNotRead) {
    RGBImage src(6, 6, 255, 255, 255);
    RGBImage dst(6, 6, 20, 40, 60);
    ByteImage mask(6, 6);
    mask.setGrey(3, 3, 1);
    mask.setGrey(0, 5, 1);  // corner pixel
    dst.setRGB(3, 3, 0);
    dst.setRGB(0, 5, 0);
    DTransportFMM op(true, true);
    EXPECT_EQ(&dst, op.selectedFilter(&mask, &src, &dst));
    EXPECT_EQ((std::vector<int>{20, 40, 60}), rgb(dst, 3, 3));
    EXPECT_EQ((std::vector<int>{20, 40, 60}), rgb(dst, 0, 5));
}

TEST(DTransportFMM, UniformSurroundFillsExactlyEvenDeepInside) {
    RGBImage image(80, 80, 100, 151, 203);
    ByteImage mask(80, 80);
    for (int x = 0; x < 80; ++x) {
        for (int y = 0; y < 80; ++y) {
            if ((x - 40) * (x - 40) + (y - 40) * (y - 40) <= 30 * 30) {
                mask.setGrey(x, y, 255);
                image.setRGB(x, y, 0);
            }
        }
    }
    for (bool weighted : {true, false}) {
        DTransportFMM op(true, weighted);
        std::unique_ptr<AnImage> out(op.selectedFilter(&mask, &image, nullptr));
        for (int x = 0; x < 80; ++x) {
            for (int y = 0; y < 80; ++y) {
                ASSERT_EQ((std::vector<int>{100, 151, 203}), rgb(*out, x, y)) << x << "," << y;
            }
        }
    }
}

TEST(DTransportFMM, FillsFromTheEdgeInward) {
    RGBImage image(41, 41, 50, 50, 50);
    ByteImage mask(41, 41);
    std::vector<double> depth(41 * 41, 0.0);
    for (int x = 0; x < 41; ++x) {
        for (int y = 0; y < 41; ++y) {
            const double r = std::hypot(x - 20, y - 20);
            if (r <= 15) {
                mask.setGrey(x, y, 255);
                depth[y * 41 + x] = 15 - r;
            }
        }
    }
    OpenTransport op(true, true);
    std::unique_ptr<AnImage> out(op.selectedFilter(&mask, &image, nullptr));
    int maskPixels = 0;
    for (int x = 0; x < 41; ++x) {
        for (int y = 0; y < 41; ++y) {
            maskPixels += mask.getGrey(x, y) > 0 ? 1 : 0;
        }
    }
    ASSERT_EQ(static_cast<size_t>(maskPixels), op.order.size());
    double deepest = 0.0;
    for (const auto& c : op.order) {
        const double d = depth[c.second * 41 + c.first];
        EXPECT_GE(d, deepest - 1.5) << c.first << "," << c.second;
        deepest = std::max(deepest, d);
    }
    EXPECT_GT(depth[op.order.back().second * 41 + op.order.back().first], 13.0);
}

TEST(DTransportFMM, RandomMasksFillEveryPixelWithKnownColoursOnly) {
    std::mt19937 rng(5);
    const int w = 64;
    const int h = 48;
    for (int round = 0; round < 6; ++round) {
        const bool weighted = round % 2 == 0;
        RGBImage image(w, h);
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                image.setRed(x, y, 60 + (x * 3 + y) % 120);
                image.setGreen(x, y, 70 + static_cast<int>(rng() % 100));
                image.setBlue(x, y, 80 + (y * 2) % 90);
            }
        }
        ByteImage mask(w, h);
        for (int k = 0; k < 12; ++k) {  // discs, some over the border
            const int cx = static_cast<int>(rng() % w);
            const int cy = static_cast<int>(rng() % h);
            const int r = 1 + static_cast<int>(rng() % 5);
            for (int x = std::max(0, cx - r); x <= std::min(w - 1, cx + r); ++x) {
                for (int y = std::max(0, cy - r); y <= std::min(h - 1, cy + r); ++y) {
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) {
                        mask.setGrey(x, y, 255);
                    }
                }
            }
        }
        for (int y = 0; y < h; ++y) {  // a scratch down to the bottom row and a border column
            mask.setGrey((10 + y / 3) % w, y, 255);
            mask.setGrey(w - 1, y, y < h / 2 ? 255 : 0);
        }
        std::unique_ptr<AnImage> original(image.copy());
        image.replace(0, 0, 0, 1, 1, 1);
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                if (mask.getGrey(x, y) > 0) {
                    image.setRGB(x, y, 0);  // blackened like the viewer does
                }
            }
        }
        DTransportFMM op(true, weighted);
        std::unique_ptr<AnImage> out(op.selectedFilter(&mask, &image, nullptr));
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                if (mask.getGrey(x, y) == 0) {
                    ASSERT_EQ(original->getRGB(x, y), out->getRGB(x, y)) << x << "," << y;
                } else {
                    // Only known colours (all >= 60) can reach a filled pixel.
                    ASSERT_GE(out->getRed(x, y), 60) << x << "," << y;
                    ASSERT_GE(out->getGreen(x, y), 70) << x << "," << y;
                    ASSERT_GE(out->getBlue(x, y), 80) << x << "," << y;
                }
            }
        }
    }
}

// A march reuses the cell grid and the nodes that earlier marches left behind: after a larger
// march on a larger frame (more nodes than one chunk of the node store holds), a small march
// takes its cells in the same order and fills the same colours as when it ran first.
TEST(DTransportFMM, MarchAfterLargerMarchesFillsTheSame) {
    const FillRun first = fillRandomMask(61, 37, 3);
    const FillRun large = fillRandomMask(300, 260, 4);  // about 30 000 mask pixels
    ASSERT_GT(large.order.size(), 20000u);
    const FillRun again = fillRandomMask(61, 37, 3);
    EXPECT_EQ(first.order, again.order);
    EXPECT_EQ(first.bytes, again.bytes);
}

// Documents fill on several workers at once, all taking grids and node chunks from the same
// process-wide stores: each fill takes the cells and colours it takes on its own.
TEST(DTransportFMM, FillsOnSeveralThreadsAtOnceFillAsAlone) {
    struct Case {
        int w, h;
        unsigned seed;
    };
    const std::vector<Case> cases = {{61, 37, 3}, {300, 260, 4}, {1, 50, 5},
                                     {129, 9, 6}, {250, 200, 7}, {8, 8, 8}};
    std::vector<FillRun> alone;
    for (const Case& c : cases) {
        alone.push_back(fillRandomMask(c.w, c.h, c.seed));
    }
    constexpr int kThreads = 4;
    constexpr int kRounds = 3;
    std::vector<std::vector<FillRun>> runs(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                for (size_t i = 0; i < cases.size(); ++i) {
                    const Case& c = cases[(i + static_cast<size_t>(t)) % cases.size()];
                    runs[t].push_back(fillRandomMask(c.w, c.h, c.seed));
                }
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(runs[t].size(), kRounds * cases.size());
        for (size_t k = 0; k < runs[t].size(); ++k) {
            const FillRun& expected = alone[(k + static_cast<size_t>(t)) % cases.size()];
            EXPECT_EQ(runs[t][k].order, expected.order) << "thread " << t << " fill " << k;
            EXPECT_EQ(runs[t][k].bytes, expected.bytes) << "thread " << t << " fill " << k;
        }
    }
}

// Rotate2 against PIL's rotate, its exact quarter turns, its refusals and its escape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/ops_support.h"

namespace {

using ops_test::Pixels;

// PIL's rotation of `input` plus a fourth channel: 255 where the pixel lies well inside the
// turned picture (two pixels from its border).
Pixels pilRotate(const Pixels& input, double angle, const char* filter, bool expand) {
    // PIL's expand=True enlarges the canvas to hold the whole turned picture; the test passes it
    // as the opposite of keep.
    const std::string args = std::to_string(angle) + ", resample=Image." + filter +
                             ", expand=" + (expand ? "True" : "False");
    // Rotates the picture with white fill and a full-255 mask with 0 fill; a 5x5 minimum filter
    // erodes the mask by two pixels, and the result is stacked as a fourth channel.
    return ops_test::runPixels(
        "from scipy import ndimage\n"
        "img = np.asarray(Image.fromarray(a).rotate(" +
            args +
            ", fillcolor=(255, 255, 255)))\n"
            "m = np.asarray(Image.fromarray(np.full(a.shape[:2], 255, np.uint8)).rotate(" +
            args +
            ", fillcolor=0))\n"
            "inside = ndimage.minimum_filter(m, size=5, mode='constant', cval=0) == 255\n"
            "out = np.dstack([img, np.where(inside, 255, 0).astype(np.uint8)])",
        input);
}

// worst is the largest channel difference over the compared pixels; equal is the share of those
// pixels that match exactly.
struct Comparison {
    int worst = 0;
    double equal = 0;
};

// Compares only pixels where PIL's fourth channel marks them as well inside the turned picture,
// ignoring edge antialiasing and fill.
Comparison compareInside(const Pixels& ours, const Pixels& pil) {
    Comparison c;
    size_t inside = 0, same = 0;
    EXPECT_EQ(ours.width, pil.width);
    EXPECT_EQ(ours.height, pil.height);
    if (ours.width != pil.width || ours.height != pil.height) {
        // 256 is beyond any byte difference, so a size mismatch also fails the caller's worst
        // check.
        return Comparison{256, 0};
    }
    for (uint32_t y = 0; y < ours.height; ++y) {
        for (uint32_t x = 0; x < ours.width; ++x) {
            if (pil.at(x, y, 3) == 0) {
                continue;
            }
            ++inside;
            int d = 0;
            for (uint32_t k = 0; k < 3; ++k) {
                d = std::max(d, std::abs(ours.at(x, y, k) - pil.at(x, y, k)));
            }
            c.worst = std::max(c.worst, d);
            same += d == 0 ? 1 : 0;
        }
    }
    // Requires that at least a third of the pixels were compared, so an almost empty mask cannot
    // pass trivially.
    EXPECT_GT(inside, ours.width * ours.height / 3);
    c.equal = static_cast<double>(same) / static_cast<double>(inside);
    return c;
}

// Angles include one past 90 degrees; keep is passed as the keep-size argument, with PIL's expand
// set to the opposite.
TEST(KitRotate, MatchesPilBilinearAndNearest) {
    const KitImage source = ops_test::makeColorImage(61, 43);
    const Pixels input = ops_test::colorsOf(source);
    for (double angle : {12.345, -33.0, 100.0}) {
        for (bool keep : {false, true}) {
            KitImage bilinear(source);
            // Method 2 is compared with PIL bilinear; method 1 below with PIL nearest.
            ASSERT_TRUE(bilinear.Rotate2(angle, nullptr, 2, 2, nullptr, true, keep));
            Comparison c = compareInside(ops_test::colorsOf(bilinear),
                                         pilRotate(input, angle, "BILINEAR", !keep));
            EXPECT_LE(c.worst, 1) << angle << " keep " << keep;

            KitImage nearest(source);
            ASSERT_TRUE(nearest.Rotate2(angle, nullptr, 1, 2, nullptr, true, keep));
            c = compareInside(ops_test::colorsOf(nearest),
                              pilRotate(input, angle, "NEAREST", !keep));
            // Nearest neighbour may pick a different pixel where a point falls exactly between
            // two, so 99 percent exact agreement is required rather than all.
            EXPECT_GE(c.equal, 0.99) << angle << " keep " << keep;
        }
    }
}

// Every kernel against SampleColor, which evaluates the kernel exactly, at the source point of
// each pixel (display rows, pixel edges at whole numbers, turned about the centre).
TEST(KitRotate, KernelsAgreeWithSampleColor) {
    // The same check runs on a 24-bit colour and an 8-bit grey picture.
    for (uint32_t bpp : {24u, 8u}) {
        KitImage source =
            bpp == 24 ? ops_test::makeColorImage(40, 29) : ops_test::makeGreyImage(40, 29);
        for (int32_t method : {3, 4, 5, 6, 8}) {
            const double angle = 17.0;
            KitImage image(source);
            // Keeps the 40x29 size, so destination and source share the centre (20, 14.5).
            ASSERT_TRUE(image.Rotate2(angle, nullptr, method, 2, nullptr, true, true));
            // The angle is negated to turn each destination point back into the source.
            const double rad = -angle * M_PI / 180.0, ca = std::cos(rad), sa = std::sin(rad);
            const double cx = 20.0, cy = 14.5;
            int worst = 0;
            for (int32_t y = 0; y < 29; ++y) {
                for (int32_t x = 0; x < 40; ++x) {
                    // Pixel centres lie at half integers when pixel edges are at whole numbers.
                    const double ex = x + 0.5, ey = y + 0.5;
                    // Subtracting 0.5 turns the edge-based position back into pixel-index
                    // coordinates for SampleColor.
                    const double sx = ca * (ex - cx) + sa * (ey - cy) + cx - 0.5;
                    const double sy = -sa * (ex - cx) + ca * (ey - cy) + cy - 0.5;
                    // SampleColor and GetPixelColor count rows from the bottom, so display row y
                    // becomes 28 - y in this 29-high picture.
                    const KitRGBQuad want = source.SampleColor(sx, 28 - sy, method, 2);
                    const KitRGBQuad got = image.GetPixelColor(x, 28 - y, false);
                    worst = std::max({worst, std::abs(want.red - got.red),
                                      std::abs(want.green - got.green),
                                      std::abs(want.blue - got.blue)});
                }
            }
            EXPECT_LE(worst, 1) << "method " << method << " bpp " << bpp;
        }
    }
}

// 450 degrees is a full turn plus 90, so it must equal RotateLeft exactly, with the 8-bit palette
// depth kept even with method 5.
TEST(KitRotate, QuarterTurnsAreExactAndKeepDepth) {
    KitImage source = ops_test::makeColorImage(9, 4);
    source.DecreaseBpp(8, false);
    KitImage left(source), turned(source);
    ASSERT_TRUE(left.RotateLeft());
    ASSERT_TRUE(turned.Rotate2(450.0, nullptr, 5));
    EXPECT_EQ(turned.GetBpp(), 8u);
    EXPECT_EQ(ops_test::indexesOf(turned).data, ops_test::indexesOf(left).data);

    KitImage into;
    // -90 degrees written into a separate destination must equal RotateRight.
    ASSERT_TRUE(source.Rotate2(-90.0, &into));
    KitImage right(source);
    right.RotateRight();
    EXPECT_EQ(ops_test::indexesOf(into).data, ops_test::indexesOf(right).data);
    EXPECT_EQ(source.GetWidth(), 9u) << "the source stays when a destination is given";
}

// A -180 degree turn must equal Flip followed by Mirror for colour, 8-bit and 4-bit pictures, with
// alpha carried along.
TEST(KitRotate, HalfTurnIsFlipAndMirrorInOneMove) {
    for (uint32_t bits : {24u, 8u, 4u}) {
        KitImage source = ops_test::makeColorImage(7, 5);
        if (bits < 24) {
            source.DecreaseBpp(bits, false);
        }
        source.AlphaCreate();
        source.AlphaSet(1, 0, 9);
        KitImage expected(source), turned(source);
        ASSERT_TRUE(expected.Flip() && expected.Mirror());
        ASSERT_TRUE(turned.Rotate2(-180.0));
        EXPECT_EQ(turned.GetBpp(), bits);
        EXPECT_EQ(ops_test::colorsOf(turned).data, ops_test::colorsOf(expected).data) << bits;
        // Alpha at (1, 0) of the 7x5 picture moves to (7 - 1 - 1, 5 - 1 - 0) = (5, 4).
        EXPECT_EQ(turned.AlphaGet(5, 4), 9) << bits;
    }
}

// Palette pictures keep 4 bits with nearest sampling but become 24-bit with an interpolating
// method; a grey picture stays 8-bit grey even with method 6.
TEST(KitRotate, PaletteImagesKeepDepthWithNearestAndWidenOtherwise) {
    KitImage source = ops_test::makeColorImage(20, 10);
    source.DecreaseBpp(4, false);
    KitImage nearest(source), cubic(source);
    ASSERT_TRUE(nearest.Rotate2(30.0, nullptr, 1));
    EXPECT_EQ(nearest.GetBpp(), 4u);
    ASSERT_TRUE(cubic.Rotate2(30.0, nullptr, 4));
    EXPECT_EQ(cubic.GetBpp(), 24u);
    KitImage grey = ops_test::makeGreyImage(20, 10);
    ASSERT_TRUE(grey.Rotate2(30.0, nullptr, 6));
    EXPECT_EQ(grey.GetBpp(), 8u);
    EXPECT_TRUE(grey.IsGrayScale());
}

// With overflow 2 the corners outside the turned picture take the given fill colour; with overflow
// 3 they get an alpha plane that is 0 there and 255 at the middle.
TEST(KitRotate, TransparentOverflowAndFillColour) {
    KitImage image = ops_test::makeColorImage(20, 20);
    KitRGBQuad red{0, 0, 255, 0};
    KitImage filled(image);
    ASSERT_TRUE(filled.Rotate2(45.0, nullptr, 2, 2, &red));
    EXPECT_EQ(filled.GetPixelColor(0, 0, false), red);
    ASSERT_TRUE(image.Rotate2(45.0, nullptr, 2, 3, &red));
    ASSERT_TRUE(image.AlphaIsValid());
    EXPECT_EQ(image.AlphaGet(0, 0), 0);
    // The turned square stays square, so half its width is the middle on both axes.
    const auto mid = static_cast<int32_t>(image.GetWidth() / 2);
    EXPECT_EQ(image.AlphaGet(mid, mid), 255);
}

// FNV-1a over the size, the pixel bytes of every row (no padding) and the alpha plane.
uint64_t pictureHash(KitImage& image) {
    // FNV-1a's 64-bit offset basis; the prime below is multiplied in after each byte is xored in.
    uint64_t h = 1469598103934665603ull;
    const auto add = [&h](const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            h = (h ^ p[i]) * 1099511628211ull;
        }
    };
    const uint32_t size[3] = {image.GetWidth(), image.GetHeight(), image.GetBpp()};
    // Size and depth go into the hash so pictures with the same bytes but a different shape hash
    // differently.
    add(reinterpret_cast<const uint8_t*>(size), sizeof size);
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        // Only width * bpp / 8 bytes are hashed, leaving out any row padding.
        add(image.GetBits(y), size_t{image.GetWidth()} * image.GetBpp() / 8);
        if (image.AlphaIsValid()) {
            // Alpha row y is hashed right after colour row y.
            add(image.AlphaGetPointer(0, static_cast<int32_t>(y)), image.GetWidth());
        }
    }
    return h;
}

// The bytes of every interpolating method, pinned: colour, grey and colour with alpha pictures
// of odd sizes, every overflow rule, two angles. Faster sampling must not move a single byte.
TEST(KitRotate, InterpolatedBytesStayAsTheyAre) {
    // One combined hash per interpolating method over 30 rotations: 3 pictures, overflow rules 2
    // to 6 and 2 angles.
    struct Pinned {
        int32_t method;
        uint64_t hash;
    } const pinned[] = {{2, 1200481827780197614ull},  {3, 7898674873936244691ull},
                        {4, 3902729685742610652ull},  {5, 6104152519588658728ull},
                        {6, 13507718910453979567ull}, {8, 17327275487489789428ull}};
    for (const Pinned& p : pinned) {
        uint64_t h = 0;
        for (int picture = 0; picture < 3; ++picture) {
            for (int32_t overflow = 2; overflow <= 6; ++overflow) {
                for (double angle : {12.345, -33.3}) {
                    // Picture 1 is 53x39 grey; pictures 0 and 2 are 61x47 colour, and picture 2
                    // also gets an alpha plane.
                    KitImage image = picture == 1 ? ops_test::makeGreyImage(53, 39, 3)
                                                  : ops_test::makeColorImage(61, 47, 5);
                    if (picture == 2) {
                        ASSERT_TRUE(image.AlphaCreate());
                        for (uint32_t y = 0; y < image.GetHeight(); ++y) {
                            for (uint32_t x = 0; x < image.GetWidth(); ++x) {
                                // x * 7 + y * 3 wraps through the byte range, giving a varied
                                // alpha plane.
                                image.AlphaSet(static_cast<int32_t>(x), static_cast<int32_t>(y),
                                               static_cast<uint8_t>(x * 7 + y * 3));
                            }
                        }
                    }
                    ASSERT_TRUE(image.Rotate2(angle, nullptr, p.method, overflow));
                    // Each result is folded in by h * 31, so the order of the loops is part of the
                    // pinned value.
                    h = h * 31 + pictureHash(image);
                }
            }
        }
        EXPECT_EQ(h, p.hash) << "method " << p.method;
    }
}

// Points exactly on pixel centres (quarter and half turns sampled without the exact turn),
// turns so small that whole rows lie on the last taps, pictures narrower than the kernel and
// palette pictures: the kernel methods' bytes pinned.
TEST(KitRotate, KernelBytesAtTheEdgesStayAsTheyAre) {
    // Quarter and half turns with optimise off go through sampling, landing exactly on pixel
    // centres; the tiny angles put whole rows on the outermost taps.
    struct Turn {
        double angle;
        bool optimise;
        bool keepSize;
    } const turns[] = {{90.0, false, false}, {180.0, false, true}, {-270.0, false, false},
                       {0.001, true, true},  {-0.001, true, false}, {45.0, true, true}};
    // An 8-bit picture with all 256 palette entries set and indexes written straight into the
    // rows, wrapping through 256.
    const auto palettePicture = [](uint32_t w, uint32_t h) {
        KitImage image;
        image.Create(w, h, 8);
        for (int i = 0; i < 256; ++i) {
            image.SetPaletteColor(static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7),
                                  static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 13));
        }
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                image.GetBits(y)[x] = static_cast<uint8_t>(x * 11 + y * 5);
            }
        }
        return image;
    };
    struct Pinned {
        int32_t method;
        uint64_t hash;
    } const pinned[] = {{3, 16329666682319034592ull},
                        {4, 14020511117122219476ull},
                        {5, 14846439862163513105ull},
                        {6, 2811005302295361087ull},
                        {8, 8632601407322743056ull}};
    for (const Pinned& p : pinned) {
        uint64_t h = 0;
        for (int picture = 0; picture < 4; ++picture) {
            for (const Turn& t : turns) {
                for (int32_t overflow = 2; overflow <= 6; ++overflow) {
                    // The palette picture, a 31x17 colour picture, a 2x9 grey picture narrower
                    // than the kernels and a 5x3 colour picture.
                    KitImage image = picture == 0   ? palettePicture(29, 23)
                                     : picture == 1 ? ops_test::makeColorImage(31, 17, 9)
                                     : picture == 2 ? ops_test::makeGreyImage(2, 9, 4)
                                                    : ops_test::makeColorImage(5, 3, 2);
                    ASSERT_TRUE(image.Rotate2(t.angle, nullptr, p.method, overflow, nullptr,
                                              t.optimise, t.keepSize));
                    h = h * 31 + pictureHash(image);
                }
            }
        }
        EXPECT_EQ(h, p.hash) << "method " << p.method;
    }
}

// NaN and infinite angles, methods 7 and 0 and overflow rules 1 and 7 are refused with an error
// text, and the width stays 5.
TEST(KitRotate, RefusesBadArgumentsAndLeavesTheImage) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double angle;
        int32_t method, overflow;
    } cases[] = {{nan, 2, 2}, {INFINITY, 2, 2}, {10, 7, 2}, {10, 0, 2}, {10, 2, 1}, {10, 2, 7}};
    for (const Case& c : cases) {
        KitImage image = ops_test::makeColorImage(5, 4);
        EXPECT_FALSE(image.Rotate2(c.angle, nullptr, c.method, c.overflow));
        EXPECT_STRNE(image.GetLastError(), "");
        EXPECT_EQ(image.GetWidth(), 5u);
    }
}

// An escape set before the call makes Rotate2 fail with "Cancelled" and leave the pixels and size
// as they were.
TEST(KitRotate, EscapeLeavesTheImageUnchanged) {
    KitImage image = ops_test::makeColorImage(30, 20);
    image.AlphaCreate();
    const Pixels before = ops_test::colorsOf(image);
    image.SetEscape(1);
    EXPECT_FALSE(image.Rotate2(12.345));
    EXPECT_STREQ(image.GetLastError(), "Cancelled");
    EXPECT_EQ(ops_test::colorsOf(image).data, before.data);
    EXPECT_EQ(image.GetWidth(), 30u);
}

}  // namespace

// The byte-walking paths of the plain colour and grey images against the accessor paths that
// every other image kind takes: a derived kind with the same accessors must end with the same
// bytes after value selection, replacement and the transport fill.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/fmm/DTransportFMM.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/operators/point/SelectiveValueOp.h"

namespace {

// Same pixels and accessors; only its type differs, which sends it down the general paths.
class AccessorRGB : public RGBImage {
  public:
    using RGBImage::RGBImage;
};
class AccessorByte : public ByteImage {
  public:
    using ByteImage::ByteImage;
};

// Odd sizes (the sixteen-pixel blocks leave a tail), few colours so that matches are common,
// and runs of the searched colour across block edges.
std::vector<unsigned char> colourBytes(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> bytes(size_t(w) * h * 3);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const unsigned pick = rng() % 8;
        const bool red = pick < 3;
        bytes[i] = red ? 255 : static_cast<unsigned char>(pick < 5 ? 255 : rng() % 256);
        bytes[i + 1] = red ? 0 : static_cast<unsigned char>(rng() % 3);
        bytes[i + 2] = red ? 0 : static_cast<unsigned char>(rng() % 2);
    }
    return bytes;
}

std::vector<unsigned char> bytesOf(AnImage& image) {
    const size_t n = size_t(image.width) * image.height * image.bytesPerPixel;
    return std::vector<unsigned char>(image.getData(), image.getData() + n);
}

struct Case {
    int w, h;
    unsigned seed;
};
constexpr Case kCases[] = {{1, 1, 1}, {17, 3, 2}, {64, 5, 3}, {33, 31, 4}, {250, 41, 5}};

TEST(PlainRowPaths, ColourSelectionAndReplacementMatchTheAccessorPaths) {
    for (const Case& c : kCases) {
        const std::vector<unsigned char> bytes = colourBytes(c.w, c.h, c.seed);
        // (r, g, b, output) including values outside a byte.
        for (const auto& v : std::vector<std::array<int, 4>>{
                 {255, 0, 0, 255}, {255, 1, 0, 7}, {255, 0, 0, 300}, {-1, 0, 0, 9}}) {
            RGBImage plain(c.w, c.h, bytes.data());
            AccessorRGB general(c.w, c.h, bytes.data());
            SelectiveValueOp op(v[0], v[1], v[2], v[3]);
            std::unique_ptr<AnImage> a(op.filter(&plain, nullptr));
            std::unique_ptr<AnImage> b(op.filter(&general, nullptr));
            EXPECT_EQ(bytesOf(*a), bytesOf(*b)) << c.w << "x" << c.h;
            plain.replace(v[0], v[1], v[2], 1, 258, v[3]);
            general.replace(v[0], v[1], v[2], 1, 258, v[3]);
            EXPECT_EQ(bytesOf(plain), bytesOf(general)) << c.w << "x" << c.h;
            plain.replace(1, 2, v[2], v[3]);
            general.replace(1, 2, v[2], v[3]);
            EXPECT_EQ(bytesOf(plain), bytesOf(general)) << c.w << "x" << c.h;
        }
    }
}

TEST(PlainRowPaths, GreySelectionAndReplacementMatchTheAccessorPaths) {
    for (const Case& c : kCases) {
        std::vector<unsigned char> bytes(size_t(c.w) * c.h);
        std::mt19937 rng(c.seed);
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(rng() % 3 == 0 ? 255 - rng() % 2 : rng() % 4);
        // (searched value, output, replacement): the ends of a byte and values past them.
        for (const auto& v : std::vector<std::array<int, 3>>{
                 {2, 511, 260}, {0, 255, 0}, {255, 0, 254}, {254, -1, 255}, {256, 7, 1}}) {
            ByteImage plain(c.w, c.h, bytes.data());
            AccessorByte general(c.w, c.h, bytes.data());
            SelectiveValueOp op(v[0], v[1]);
            ByteImage plainOut(c.w, c.h, static_cast<unsigned char>(9));
            AccessorByte generalOut(c.w, c.h, static_cast<unsigned char>(9));
            op.filter(&plain, &plainOut);
            op.filter(&general, &generalOut);
            EXPECT_EQ(bytesOf(plainOut), bytesOf(generalOut)) << v[0];
            plain.replace(v[0], v[2]);
            general.replace(v[0], v[2]);
            EXPECT_EQ(bytesOf(plain), bytesOf(general)) << v[0];
            plain.replace(v[2], 0, 0, v[1], 1, 1);
            general.replace(v[2], 0, 0, v[1], 1, 1);
            EXPECT_EQ(bytesOf(plain), bytesOf(general)) << v[0];
        }
    }
}

TEST(PlainRowPaths, TransportFillMatchesTheAccessorPath) {
    for (const Case& c : kCases) {
        const std::vector<unsigned char> bytes = colourBytes(c.w, c.h, c.seed + 10);
        RGBImage plain(c.w, c.h, bytes.data());
        AccessorRGB general(c.w, c.h, bytes.data());
        SelectiveValueOp select(255, 0, 0, 255);
        std::unique_ptr<AnImage> mask(select.filter(&plain, nullptr));
        for (bool weighted : {true, false}) {
            DTransportFMM a(true, weighted);
            DTransportFMM b(true, weighted);
            std::unique_ptr<AnImage> fromPlain(a.selectedFilter(mask.get(), &plain, nullptr));
            // The derived kind as destination is read and written through its accessors.
            AccessorRGB fromGeneral(c.w, c.h, bytes.data());
            ASSERT_EQ(b.selectedFilter(mask.get(), &general, &fromGeneral), &fromGeneral);
            EXPECT_EQ(bytesOf(*fromPlain), bytesOf(fromGeneral)) << c.w << "x" << c.h;
            // In place, the fill gives the bytes it gives in a copy.
            RGBImage inPlace(c.w, c.h, bytes.data());
            DTransportFMM d(true, weighted);
            ASSERT_EQ(d.selectedFilter(mask.get(), &inPlace, &inPlace), &inPlace);
            EXPECT_EQ(bytesOf(inPlace), bytesOf(*fromPlain)) << c.w << "x" << c.h;
        }
    }
}

}  // namespace

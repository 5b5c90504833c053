// Operator chains and the point operators (gamma, brightness).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "inpaint/model/tests/support/OddChannelImage.h"
#include "inpaint/operators/point/BinarizationOp.h"
#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/point/GammaOp.h"
#include "inpaint/operators/point/IBrightnessOp.h"
#include "inpaint/operators/core/IMultiImageOp.h"
#include "inpaint/operators/core/ImageSequenceOp.h"
#include "inpaint/model/images/IntegerImage.h"
#include "inpaint/operators/core/MImageSequenceOp.h"
#include "inpaint/model/images/RGBImage.h"

namespace {

// Fills each pixel with (37x + 11y) mod 256. For example, (2, 3) gives 74 + 33 = 107.
std::unique_ptr<ByteImage> ramp(int w, int h) {
    auto image = std::make_unique<ByteImage>(w, h);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            image->set(x, y, (x * 37 + y * 11) % 256);
        }
    }
    return image;
}

// Loops over a's size only, so b must be at least as large as a.
bool sameGrey(AnImage& a, AnImage& b) {
    for (int x = 0; x < a.width; ++x) {
        for (int y = 0; y < a.height; ++y) {
            if (a.getGrey(x, y) != b.getGrey(x, y)) {
                return false;
            }
        }
    }
    return true;
}

// Adds a constant to every grey value; optionally returns NULL or a fresh image of its own.
class AddOp : public AnImageOp {
  public:
    // Dst writes into the given destination, or into a new ByteImage when none is given. Null
    // returns nullptr without touching anything. Fresh always allocates, ignoring dst.
    enum Result { Dst, Null, Fresh };
    AddOp(int k, Result r = Dst) : k(k), result(r) {}
    using AnImageOp::filter;
    AnImage* filter(AnImage* src, AnImage* dst) override {
        if (result == Null) {
            return nullptr;
        }
        AnImage* out =
            result == Fresh || dst == nullptr ? new ByteImage(src->width, src->height) : dst;
        for (int x = 0; x < src->width; ++x) {
            for (int y = 0; y < src->height; ++y) {
                out->set(x, y, src->getGrey(x, y) + k);
            }
        }
        // Counts only passes that produced an image, so a Null operator never increments it.
        ++calls;
        return out;
    }
    // Records the mask before filtering, so a test can check which mask each stage of a chain
    // received.
    AnImage* selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) override {
        masks.push_back(mask);
        return filter(src, dst);
    }
    int k;
    Result result;
    int calls = 0;
    std::vector<AnImage*> masks;
};

// The capacity is 2. The null add is not counted, since `a` and `b` both run, and `c` is past the
// capacity and never called. At (2, 3) the result is 107 + 1 + 10 = 118.
TEST(ImageSequenceOp, ChainsKeepTheFirstOperatorsAndFeedEachTheLastResult) {
    auto src = ramp(6, 5);
    auto a = std::make_unique<AddOp>(1);
    auto b = std::make_unique<AddOp>(10);
    AddOp c(100);
    {
        ImageSequenceOp chain(2);
        chain.add(nullptr);
        chain.add(a.get());
        chain.add(b.get());
        chain.add(&c);  // beyond the capacity
        std::unique_ptr<AnImage> out(chain.filter(src.get(), nullptr));
        EXPECT_EQ(out->getGrey(2, 3), src->getGrey(2, 3) + 11);
        EXPECT_EQ(c.calls, 0);
        ByteImage mask(6, 5);
        ByteImage given(6, 5);
        // The masked form returns the caller's destination, and each kept stage saw the same mask.
        EXPECT_EQ(chain.selectedFilter(&mask, src.get(), &given), &given);
        EXPECT_EQ(given.getGrey(0, 0), src->getGrey(0, 0) + 11);
        EXPECT_EQ(a->masks, std::vector<AnImage*>{&mask});
        EXPECT_EQ(b->masks, std::vector<AnImage*>{&mask});
    }
    // The chain is gone; its operators are not.
    ByteImage out(6, 5);
    // `a` is still usable after the chain's scope ends, so destroying the chain left its operators
    // alone.
    a->filter(src.get(), &out);
    EXPECT_EQ(out.getGrey(1, 1), src->getGrey(1, 1) + 1);
}

// An empty chain leaves a given destination untouched (it stays 7) and returns a copy of the
// source when none is given.
TEST(ImageSequenceOp, EmptyChainAndOperatorsThatReturnNullOrTheirOwnImage) {
    auto src = ramp(5, 4);
    ImageSequenceOp empty(3);
    ByteImage given(5, 4, 7);
    EXPECT_EQ(empty.filter(src.get(), &given), &given);
    EXPECT_EQ(given.getGrey(2, 2), 7);
    std::unique_ptr<AnImage> copy(empty.filter(src.get(), nullptr));
    EXPECT_TRUE(sameGrey(*copy, *src));

    // The chain runs +1, then null, then +20 into its own image, then +100. The expected +121
    // means the null step is passed over and the following step takes the last image.
    AddOp first(1), none(5, AddOp::Null), fresh(20, AddOp::Fresh), last(100);
    ImageSequenceOp chain(4);
    for (AddOp* op : {&first, &none, &fresh, &last}) {
        chain.add(op);
    }
    std::unique_ptr<AnImage> out(chain.filter(src.get(), nullptr));  // no leak under asan
    EXPECT_EQ(out->getGrey(3, 1), src->getGrey(3, 1) + 121);
    // With a destination given, only the first stage writes into it (+1). The final image is
    // separate, holds +121, and is deleted here by the caller.
    AnImage* result = chain.filter(src.get(), &given);  // the caller's dst is not deleted
    EXPECT_EQ(given.getGrey(3, 1), src->getGrey(3, 1) + 1);
    EXPECT_EQ(result->getGrey(3, 1), src->getGrey(3, 1) + 121);
    delete result;
}

// The chained gamma 2.2 followed by threshold must equal running the two operators one after the
// other by hand.
TEST(ImageSequenceOp, GammaThenBinarizationEqualsBothByHand) {
    auto src = ramp(9, 7);
    GammaOp gamma(2.2);
    BinarizationOp threshold(0, 150);
    ImageSequenceOp chain(2);
    chain.add(&gamma);
    chain.add(&threshold);
    std::unique_ptr<AnImage> chained(chain.filter(src.get(), nullptr));
    std::unique_ptr<AnImage> first(gamma.filter(src.get(), nullptr));
    std::unique_ptr<AnImage> second(threshold.filter(first.get(), nullptr));
    EXPECT_TRUE(sameGrey(*chained, *second));
}

// An adapter whose grey step adds k.
class AddAdapter : public IMultiImageOp {
  public:
    explicit AddAdapter(int k) : k(k) {}
    // Adds k to every grey pixel, into dst or into a copy of src when dst is null.
    AnImage* greyFilter(AnImage* src, AnImage* dst) override {
        AnImage* out = dst == nullptr ? src->copy() : dst;
        for (int x = 0; x < src->width; ++x) {
            for (int y = 0; y < src->height; ++y) {
                out->set(x, y, src->getGrey(x, y) + k);
            }
        }
        return out;
    }
    // Adds k only at (0, 0) of channel 0 after copying the planes. So the colour case below gives
    // red 10 + 2 + 30 = 42 there and leaves (1, 1) at 10.
    Real3CImage* scolorFilter(Real3CImage* src, Real3CImage* dst) override {
        Real3CImage* out = copyPlanes(src, dst);
        out->channels[0]->columns[0][0] += k;
        return out;
    }
    int k;
};

TEST(MImageSequenceOp, ChainOfAdaptersAndItsConverterForms) {
    auto src = ramp(5, 4);
    AddAdapter a(2), b(30);
    MImageSequenceOp chain(2);
    chain.add(&a);
    chain.add(&b);
    std::unique_ptr<AnImage> out(chain.filter(src.get(), nullptr));
    EXPECT_EQ(out->getGrey(4, 3), src->getGrey(4, 3) + 32);
    // A one-channel image through a converter form takes the default grey step: a copy.
    std::unique_ptr<AnImage> viaConverter(chain.filter(nullptr, src.get(), nullptr));
    EXPECT_TRUE(sameGrey(*viaConverter, *src));
    // A colour image without a converter runs the chain.
    RGBImage colour(3, 3, 10, 20, 30);
    std::unique_ptr<AnImage> c(chain.filter(nullptr, &colour, nullptr));
    EXPECT_EQ(c->getRed(0, 0), 42);
    EXPECT_EQ(c->getRed(1, 1), 10);
}

// Output is int(255 · (v/255)^(1/2.2)), truncated. For example, 128 gives 186. On colour each
// channel is mapped alone, so (128, 0, 255) becomes (186, 0, 255).
TEST(GammaOp, WorkedValuesTruncated) {
    const int in[] = {0, 64, 128, 200, 255};
    const int out[] = {0, 136, 186, 228, 255};
    ByteImage src(5, 1);
    for (int i = 0; i < 5; ++i) {
        src.set(i, 0, in[i]);
    }
    GammaOp gamma(2.2);
    std::unique_ptr<AnImage> dst(gamma.filter(&src, nullptr));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dst->getGrey(i, 0), out[i]) << in[i];
        EXPECT_EQ(dst->getGrey(i, 0), int(255 * std::pow(in[i] / 255.0, 1 / 2.2)));
    }
    RGBImage colour(1, 1, 128, 0, 255);
    std::unique_ptr<AnImage> c(gamma.filter(&colour, nullptr));
    EXPECT_EQ(c->getRGB(0, 0) & 0xFFFFFF, 186 << 16 | 255);
}

// A gamma of 0 or below returns an unchanged copy. The masked form leaves a given destination
// untouched (9) or returns a copy when none is given.
TEST(GammaOp, NonPositiveGammaAndTheMaskedFormCorrectNothing) {
    auto src = ramp(4, 4);
    for (double g : {0.0, -1.0}) {
        GammaOp gamma(g);
        std::unique_ptr<AnImage> out(gamma.filter(src.get(), nullptr));
        EXPECT_TRUE(sameGrey(*out, *src)) << g;
    }
    GammaOp gamma(2.2);
    ByteImage given(4, 4, 9);
    EXPECT_EQ(gamma.selectedFilter(src.get(), src.get(), &given), &given);
    EXPECT_EQ(given.getGrey(1, 1), 9);
    std::unique_ptr<AnImage> copy(gamma.selectedFilter(src.get(), src.get(), nullptr));
    EXPECT_TRUE(sameGrey(*copy, *src));
}

TEST(IBrightnessOp, LumaAndRootMeanSquare) {
    struct Case {
        int r, g, b;
        bool luma;
        int expected;
    };
    // Luma truncates 0.299, 0.587 and 0.114 times 255 to 76, 149 and 29. Otherwise the result is
    // the root mean square: √(255²/3) ≈ 147.2 gives 147, and √(25/3) ≈ 2.89 gives 2.
    const Case cases[] = {
        {255, 0, 0, true, 76},   {0, 255, 0, true, 149}, {0, 0, 255, true, 29},
        {255, 0, 0, false, 147}, {3, 4, 0, false, 2},    {255, 255, 255, false, 255},
    };
    for (const Case& k : cases) {
        RGBImage src(2, 2, k.r, k.g, k.b);
        IBrightnessOp op(k.luma);
        std::unique_ptr<AnImage> out(op.filter(&src, nullptr));
        EXPECT_EQ(out->channels, 1);
        EXPECT_EQ(out->getGrey(1, 1), k.expected) << k.r << " " << k.g << " " << k.b;
    }
}

// A grey source is copied, a four-channel image gives 0, and pure green's luma of 149 is written
// to a colour destination as an RGB value, so only blue holds it.
TEST(IBrightnessOp, GreyCopiedOddChannelsZeroAndColourDestinationsGetBlue) {
    IBrightnessOp op(true);
    auto grey = ramp(3, 3);
    std::unique_ptr<AnImage> copy(op.filter(grey.get(), nullptr));
    EXPECT_TRUE(sameGrey(*copy, *grey));
    OddChannelImage odd(3, 3, 4);
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            odd.set(x, y, 200);
        }
    }
    std::unique_ptr<AnImage> zero(op.filter(&odd, nullptr));
    EXPECT_EQ(zero->getGrey(1, 1), 0);
    RGBImage src(1, 1, 0, 255, 0);
    RGBImage dst(1, 1);
    op.filter(&src, &dst);
    EXPECT_EQ(dst.getRGB(0, 0) & 0xFFFFFF, 149);
}

}  // namespace

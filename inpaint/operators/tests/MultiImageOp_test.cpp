// The adapter bases: which step runs for which source, the plane round trip, the converter
// forms and the parameter-list constructor.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "inpaint/model/tests/support/OddChannelImage.h"
#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/core/IFMultiImageOp.h"
#include "inpaint/operators/core/IMultiImageOp.h"
#include "inpaint/model/images/RGBImage.h"

namespace {

// Channel values vary with position and stay within a byte: red up to 160, green up to 150, blue
// up to 140.
std::unique_ptr<RGBImage> colourImage() {
    auto image = std::make_unique<RGBImage>(5, 4);
    for (int x = 0; x < 5; ++x) {
        for (int y = 0; y < 4; ++y) {
            image->setRGB(x, y, (x * 40) << 16 | (y * 50) << 8 | (x + y) * 20);
        }
    }
    return image;
}

// Assumes both images have the same size, and compares the full packed RGB values.
bool sameColours(AnImage& a, AnImage& b) {
    for (int x = 0; x < a.width; ++x) {
        for (int y = 0; y < a.height; ++y) {
            if (a.getRGB(x, y) != b.getRGB(x, y)) {
                return false;
            }
        }
    }
    return true;
}

// Records the steps called; the colour steps add 10 to the first channel.
template <class Base, class Planes>
class Spy : public Base {
  public:
    using Base::Base;
    // Steps in the order they were called, so tests can check which step a source selects.
    std::vector<std::string> calls;
    AnImage* greyFilter(AnImage* src, AnImage* dst) override {
        calls.push_back("grey");
        return Base::greyFilter(src, dst);
    }
    // The colour steps replace the base behaviour. Each copies the planes and shifts the first
    // channel by 10, so the result shows which step ran.
    Planes* scolorFilter(Planes* src, Planes* dst) override {
        calls.push_back("scolor");
        return shifted(src, dst);
    }
    Planes* fcolorFilter(Planes* src, Planes* dst) override {
        calls.push_back("fcolor");
        return shifted(src, dst);
    }
    Planes* scolorSelectedFilter(AnImage*, Planes* src, Planes* dst) override {
        calls.push_back("scolorSelected");
        return shifted(src, dst);
    }
    // Exposes the protected colour mode and iteration count taken from the parameter list.
    bool mode() const { return this->colourMode; }
    int iterationCount() const { return this->iterations; }

  private:
    // copyPlanes copies src into dst before the first channel is raised by 10. Red tops out at
    // 170, so the shifted value still fits a byte.
    Planes* shifted(Planes* src, Planes* dst) {
        Planes* out = this->copyPlanes(src, dst);
        *out->channels[0] += 10;
        return out;
    }
};
using RSpy = Spy<IMultiImageOp, Real3CImage>;
using FSpy = Spy<IFMultiImageOp, Float3CImage>;

// Nonzero reads as true.
class Value : public ParameterValue {
  public:
    explicit Value(int v) : v_(v) {}
    bool asBool() const override { return v_ != 0; }
    int asInt() const override { return v_; }

  private:
    int v_;
};

// Ignores the index: the primary value supplies the iteration count and the secondary the colour
// mode, as NullParameterListTakesTheDefaults shows.
class Parameters : public ListParameters {
  public:
    Parameters(int iterations, bool colour) : primary_(iterations), secondary_(colour) {}
    const ParameterValue& primaryParameter(int) const override { return primary_; }
    const ParameterValue& secondaryParameter(int) const override { return secondary_; }

  private:
    Value primary_, secondary_;
};

// Swaps red and blue both ways.
class SwapRedBlue : public AR3ChannelConverter {
  public:
    Real3CImage* toSpace(Real3CImage* in, Real3CImage* out) override { return swap(in, out); }
    Real3CImage* fromSpace(Real3CImage* in, Real3CImage* out) override { return swap(in, out); }

  private:
    // Works on a copy, so in and out may be the same image. It swaps channels 0 and 2, and with a
    // null out returns a new image.
    static Real3CImage* swap(Real3CImage* in, Real3CImage* out) {
        Real3CImage copy(*in);
        std::swap(copy.channels[0], copy.channels[2]);
        if (out == nullptr) {
            return copy.copy();
        }
        out->set(copy);
        return out;
    }
};

// The base steps give the source values back: a new image for a colour source, a separate copy for
// a grey one, and the given destination for the float base.
TEST(MultiImageOp, DefaultStepsGiveTheSourceBack) {
    auto src = colourImage();
    IMultiImageOp op(nullptr);
    std::unique_ptr<AnImage> colour(op.filter(src.get(), nullptr));
    EXPECT_TRUE(sameColours(*colour, *src));
    ByteImage grey(3, 3, 77);
    std::unique_ptr<AnImage> greyCopy(op.filter(&grey, nullptr));
    EXPECT_NE(greyCopy.get(), &grey);
    EXPECT_EQ(greyCopy->getGrey(2, 2), 77);
    IFMultiImageOp fop;
    RGBImage dst(5, 4);
    EXPECT_EQ(fop.filter(src.get(), &dst), &dst);
    EXPECT_TRUE(sameColours(dst, *src));
}

// A null list leaves the colour mode off and one iteration. A list sets both.
TEST(MultiImageOp, NullParameterListTakesTheDefaults) {
    RSpy none(nullptr);
    EXPECT_FALSE(none.mode());
    EXPECT_EQ(none.iterationCount(), 1);
    RSpy listed(new Parameters(12, true));
    EXPECT_TRUE(listed.mode());
    EXPECT_EQ(listed.iterationCount(), 12);
}

// Exactly one colour step must run: scolor when the mode is off, fcolor when it is on. Red rises
// by 10 and blue stays put.
template <class S>
void expectColourStep(bool coupled, const char* expected) {
    auto src = colourImage();
    S op(new Parameters(1, coupled));
    std::unique_ptr<AnImage> out(op.filter(src.get(), nullptr));
    EXPECT_EQ(op.calls, std::vector<std::string>{expected});
    EXPECT_EQ(out->getRed(1, 1), src->getRed(1, 1) + 10);
    EXPECT_EQ(out->getBlue(1, 1), src->getBlue(1, 1));
}

TEST(MultiImageOp, ColourModeChoosesTheColourStep) {
    expectColourStep<RSpy>(false, "scolor");
    expectColourStep<RSpy>(true, "fcolor");
    expectColourStep<FSpy>(false, "scolor");
    expectColourStep<FSpy>(true, "fcolor");
    RSpy op(nullptr);
    auto src = colourImage();
    ByteImage mask(5, 4);
    // selectedFilter with a mask goes to the selected colour step instead.
    std::unique_ptr<AnImage> out(op.selectedFilter(&mask, src.get(), nullptr));
    EXPECT_EQ(op.calls, std::vector<std::string>{"scolorSelected"});
}

// Two- and four-channel sources call no step. A null destination gives a copy, and a given
// destination comes back unchanged at 0.
TEST(MultiImageOp, OtherChannelCountsComeBackUntouched) {
    for (int channels : {2, 4}) {
        OddChannelImage src(3, 2, channels);
        src.set(1, 1, 12345);
        RSpy op(nullptr);
        std::unique_ptr<AnImage> out(op.filter(&src, nullptr));
        EXPECT_TRUE(op.calls.empty());
        EXPECT_EQ(out->getGrey(1, 1), 12345);
        OddChannelImage dst(3, 2, channels);
        EXPECT_EQ(op.filter(&src, &dst), &dst);
        EXPECT_EQ(dst.getGrey(1, 1), 0);
    }
}

// The swap puts blue in channel 0, so the step raises blue. Swapping back leaves the +10 on blue
// in the output and red unchanged.
TEST(MultiImageOp, ConverterRunsTheStepInItsSpace) {
    auto src = colourImage();
    SwapRedBlue swap;
    RSpy op(nullptr);
    std::unique_ptr<AnImage> converted(op.filter(&swap, src.get(), nullptr));
    // The first channel of the converted planes is blue.
    EXPECT_EQ(converted->getBlue(2, 1), src->getBlue(2, 1) + 10);
    EXPECT_EQ(converted->getRed(2, 1), src->getRed(2, 1));
    std::unique_ptr<AnImage> plain(op.filter(src.get(), nullptr));
    // A null converter gives the same result as the plain filter.
    std::unique_ptr<AnImage> noConverter(op.filter(nullptr, src.get(), nullptr));
    EXPECT_TRUE(sameColours(*plain, *noConverter));
    ByteImage mask(5, 4);
    std::unique_ptr<AnImage> selected(op.selectedFilter(&swap, &mask, src.get(), nullptr));
    EXPECT_EQ(selected->getBlue(2, 1), src->getBlue(2, 1) + 10);
}

// The float base gives the same result with and without a converter, and red rises by 10 both
// times.
TEST(MultiImageOp, FloatBaseIgnoresTheConverter) {
    auto src = colourImage();
    SwapRedBlue swap;
    FSpy op(nullptr);
    std::unique_ptr<AnImage> with(op.filter(&swap, src.get(), nullptr));
    std::unique_ptr<AnImage> without(op.filter(nullptr, src.get(), nullptr));
    EXPECT_TRUE(sameColours(*with, *without));
    EXPECT_EQ(with->getRed(2, 1), src->getRed(2, 1) + 10);
}

}  // namespace

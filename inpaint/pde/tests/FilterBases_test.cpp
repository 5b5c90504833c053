/*
 * Checks the shared machinery of the filter base classes by driving it with two probe filters.
 * CountingFilter adds its call number, and the I0 plane when one is set, to every sample and
 * records what it saw; HalvingFilter halves a float plane. The tests cover how loadMask turns a
 * ByteImage into the interior pixel list, that setMask lists stay with the caller, how mfilter and
 * mSelectedFilter feed each result into the next call, and how the three-channel wrappers run one
 * grey filter per channel.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "inpaint/pde/bases/AbsFImageFilter.h"
#include "inpaint/pde/bases/AbsRImageFilter.h"
#include "inpaint/model/images/ByteImage.h"
#include "inpaint/pde/bases/F3SepCImageFilter.h"
#include "inpaint/pde/bases/R3SepCImageFilter.h"

namespace {

// Adds the number of the call to every sample; records the first sample it was given and the
// reference plane of each call.
class CountingFilter : public AbsRImageFilter {
  public:
    // Writes in + call number + I0 into out, allocating a copy when out is null. calls is bumped
    // first, so the first call adds 1. Returning null on call stopAt (never at the default -1)
    // lets the tests see how repeat loops react.
    RImage* filter(RImage* in, RImage* out) override {
        if (out == nullptr) {
            out = in->copy();
        }
        ++calls;
        seen.push_back(in->columns[0][0]);
        for (int x = 0; x < in->width; ++x)
            for (int y = 0; y < in->height; ++y)
                out->columns[x][y] = in->columns[x][y] + calls + (i0 ? i0->columns[x][y] : 0);
        return calls == stopAt ? nullptr : out;
    }
    void setI0(RImage* plane) override { i0 = plane; }
    // count and pixels read the list the base class built, in its stored order.
    int count() const { return list.maskCount; }
    std::vector<std::pair<int, int>> pixels() const {
        std::vector<std::pair<int, int>> v;
        for (int k = 0; k < list.maskCount; ++k)
            v.emplace_back(list.maskX[k], list.maskY[k]);
        return v;
    }
    int calls = 0;
    int stopAt = -1;
    RImage* i0 = nullptr;
    std::vector<double> seen;
};

class HalvingFilter : public AbsFImageFilter {
  public:
    FImage* filter(FImage* in, FImage* out) override {
        if (out == nullptr) {
            out = in->copy();
        }
        for (int x = 0; x < in->width; ++x)
            for (int y = 0; y < in->height; ++y)
                out->columns[x][y] = in->columns[x][y] * 0.5f;
        return out;
    }
};

std::unique_ptr<ByteImage> maskOf(int w, int h, std::initializer_list<std::pair<int, int>> on,
                                  int value) {
    auto m = std::make_unique<ByteImage>(w, h);
    for (auto [x, y] : on)
        m->setGrey(x, y, value);
    return m;
}

}  // namespace

TEST(FilterBases, MaskListIsInteriorInColumnOrder) {
    CountingFilter f;
    EXPECT_EQ(f.getMaskValue(), 1);
    // (0,3), (4,4) and (2,8) touch the frame of the 5 x 9 mask and are dropped; the rest come back
    // sorted by x, then by y.
    auto m = maskOf(5, 9, {{2, 5}, {1, 7}, {2, 1}, {0, 3}, {4, 4}, {2, 8}}, 1);
    f.loadMask(*m);
    using P = std::pair<int, int>;
    EXPECT_EQ(f.pixels(), (std::vector<P>{{1, 7}, {2, 1}, {2, 5}}));
    // Calling unloadMask twice in a row must be harmless.
    f.unloadMask();
    f.unloadMask();
    EXPECT_EQ(f.count(), 0);

    auto m255 = maskOf(5, 5, {{2, 2}, {0, 0}}, 255);
    // Pixels of 255 are ignored while the mask value is still the default 1.
    f.loadMask(*m255);
    EXPECT_EQ(f.count(), 0);
    f.setMaskValue(255);
    f.loadMask(*m255);  // the previous list is released by the new load
    EXPECT_EQ(f.pixels(), (std::vector<P>{{2, 2}}));
    // A mask two wide has no interior column, so the list ends up empty.
    auto tiny = maskOf(2, 7, {{0, 3}, {1, 3}}, 255);
    f.loadMask(*tiny);
    EXPECT_EQ(f.count(), 0);
}

TEST(FilterBases, SetMaskListsStayTheCallers) {
    std::vector<int> xs{3, 4};
    std::vector<int> ys{5, 6};
    {
        CountingFilter f;
        auto m = maskOf(4, 4, {{1, 1}}, 1);
        f.loadMask(*m);
        f.setMask(2, xs.data(), ys.data());
        EXPECT_EQ(f.count(), 2);
    }  // the destructor leaves the caller's arrays alone (the sanitizer build checks this)
    EXPECT_EQ(xs[1], 4);
}

TEST(FilterBases, MfilterRepeatsOnThePreviousResult) {
    RImage in(4, 3, 10.0);
    CountingFilter f;
    // Zero repeats never call filter but still return a new copy of in, which the caller deletes.
    RImage* none = f.mfilter(0, &in, nullptr);
    EXPECT_EQ(f.calls, 0);
    EXPECT_EQ(none->columns[3][2], 10.0);
    delete none;

    RImage out(4, 3, 10.0);
    EXPECT_EQ(f.mfilter(3, &in, &out), &out);
    // Each call starts from the previous result: 10 becomes 11, then 11 + 2 = 13, then 13 + 3 =
    // 16, while in keeps its 10.
    EXPECT_EQ(f.seen, (std::vector<double>{10, 11, 13}));
    EXPECT_EQ(out.columns[1][1], 16.0);
    EXPECT_EQ(in.columns[1][1], 10.0);

    CountingFilter g;
    g.stopAt = 2;
    RImage* r = g.mSelectedFilter(5, nullptr, &in, nullptr);
    EXPECT_EQ(g.calls, 2);
    ASSERT_NE(r, nullptr);  // the out of the last call that gave one
    delete r;
}

TEST(FilterBases, SeparateChannelsRunTheGreyFilterWithEachChannelAsReference) {
    Real3CImage in(3, 2, 1.0, 2.0, 3.0);
    CountingFilter grey;
    R3SepCImageFilter wrap(&grey);
    Real3CImage* out = wrap.filter(&in, nullptr);
    ASSERT_NE(out, &in);
    // call k adds k and the channel's own value again
    EXPECT_EQ(out->channels[0]->columns[2][1], 1 + 1 + 1);
    EXPECT_EQ(out->channels[1]->columns[2][1], 2 + 2 + 2);
    EXPECT_EQ(out->channels[2]->columns[2][1], 3 + 3 + 3);
    EXPECT_EQ(grey.calls, 3);
    delete out;

    Float3CImage fin(2, 2, 4.0f, 8.0f, 6.0f);
    HalvingFilter half;
    F3SepCImageFilter fwrap(&half);
    Float3CImage fout(2, 2, 0.0f);
    // Halving twice takes channel 1 from 8 to 4 to 2, written into the given out.
    EXPECT_EQ(fwrap.mfilter(2, &fin, &fout), &fout);
    EXPECT_EQ(fout.channels[1]->columns[1][1], 2.0f);
}

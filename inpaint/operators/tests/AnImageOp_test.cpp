// The operator root: mask lists from images and from callers, parameter ownership, and the
// default forms that fall back on filter().
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "inpaint/operators/core/AnImageOp.h"
#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/images/RGBImage.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

// Inverts the grey value; its masked form inverts only the pixels of the loaded mask.
class InvertOp : public AnImageOp {
  public:
    using AnImageOp::AnImageOp;
    using AnImageOp::selectedFilter;

    // Inverts every pixel with setGrey, border included, writing into dst or into a copy of src.
    AnImage* filter(AnImage* src, AnImage* dst) override {
        if (dst == nullptr)
            dst = src->copy();
        for (int x = 0; x < src->width; x++)
            for (int y = 0; y < src->height; y++)
                dst->setGrey(x, y, 255 - src->getGrey(x, y));
        return dst;
    }

    // Loads the mask lists, inverts only the listed pixels, and unloads the lists before
    // returning, so count() is 0 afterwards.
    AnImage* selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) override {
        loadMask(*mask);
        if (dst == nullptr)
            dst = src->copy();
        for (int i = 0; i < maskCount; i++)
            dst->setGrey(maskX[i], maskY[i], 255 - src->getGrey(maskX[i], maskY[i]));
        unloadMask();
        return dst;
    }

    // Reads the loaded lists as (x, y) pairs, in list order.
    Points points() const {
        Points result;
        for (int i = 0; i < maskCount; i++)
            result.emplace_back(maskX[i], maskY[i]);
        return result;
    }
    int count() const { return maskCount; }
};

// A filter that only counts its calls.
class CountingOp : public AnImageOp {
  public:
    using AnImageOp::filter;
    int calls = 0;
    // Returns dst untouched, so the tests can check that the default forms pass their destination
    // through.
    AnImage* filter(AnImage*, AnImage* dst) override {
        calls++;
        return dst;
    }
};

// Counts its destructions through the shared counter. The parameter lookups abort, so any call to
// them ends the run.
struct TrackedList : ListParameters {
    int* destroyed;
    explicit TrackedList(int* counter) : destroyed(counter) {}
    ~TrackedList() override { ++*destroyed; }
    const ParameterValue& primaryParameter(int) const override { std::abort(); }
    const ParameterValue& secondaryParameter(int) const override { std::abort(); }
};

TEST(AnImageOpMask, LoadCollectsInteriorPixelsOfTheMaskValueByXThenY) {
    struct Case {
        const char* name;
        int width, height, maskValue;
        Points set255, set128;
        Points expected;
    };
    // Interior pixels of a 4×4 mask have x and y in 1..2. (0, 0), (3, 1) and (1, 3) are on the
    // border, leaving (1, 1), (1, 2) and (2, 1) in x-then-y order. Images narrower or shorter than
    // 3 have no interior.
    const Case cases[] = {
        {"smaller than 3x3", 2, 5, 255, {{0, 0}, {1, 2}}, {}, {}},
        {"thin", 5, 2, 255, {{2, 0}, {2, 1}}, {}, {}},
        {"border left out",
         4,
         4,
         255,
         {{0, 0}, {3, 1}, {1, 3}, {2, 1}, {1, 2}, {1, 1}},
         {},
         {{1, 1}, {1, 2}, {2, 1}}},
        {"other label",
         5,
         4,
         128,
         {{1, 1}},
         {{3, 2}, {2, 2}, {2, 1}, {0, 2}},
         {{2, 1}, {2, 2}, {3, 2}}},
        {"nothing marked", 6, 6, 255, {}, {{2, 2}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteImage mask(c.width, c.height);
        for (auto [x, y] : c.set255)
            mask.set(x, y, 255);
        for (auto [x, y] : c.set128)
            mask.set(x, y, 128);
        InvertOp op;
        // A fresh operator selects 255 until setMaskValue changes it.
        EXPECT_EQ(op.getMaskValue(), 255);
        op.setMaskValue(c.maskValue);
        op.loadMask(mask);
        EXPECT_EQ(op.points(), c.expected);
        EXPECT_EQ(op.count(), static_cast<int>(c.expected.size()));
    }
}

TEST(AnImageOpMask, ListsAreReplacedAndReleasedWithoutLeaks) {
    ByteImage mask(5, 5);
    mask.set(2, 2, 255);
    InvertOp op;
    op.loadMask(mask);
    op.loadMask(mask);  // replaces the lists held before
    EXPECT_EQ(op.points(), (Points{{2, 2}}));
    // setMask takes an x array and a y array, so {3, 1} and {4, 1} pair up as (3, 4) and (1, 1).
    // The arrays come from new[], since the operator releases the lists.
    op.setMask(2, new int[2]{3, 1}, new int[2]{4, 1});
    EXPECT_EQ(op.points(), (Points{{3, 4}, {1, 1}}));
    op.setMask(1, new int[1]{7}, new int[1]{8});
    EXPECT_EQ(op.points(), (Points{{7, 8}}));
    op.unloadMask();
    // A second unload on empty lists leaves the count at 0.
    op.unloadMask();
    EXPECT_EQ(op.count(), 0);
    op.setMask(1, new int[1]{1}, new int[1]{1});  // released by the destructor
}

TEST(AnImageOpMask, MaskedRunMatchesTheWholeRunInsideAndLeavesTheRestAlone) {
    RGBImage image(6, 5);
    for (int x = 0; x < 6; x++)
        for (int y = 0; y < 5; y++)
            image.setRGB(x, y, (x * 40) << 16 | (y * 50) << 8 | (x + y) * 20);
    ByteImage mask(6, 5);
    for (auto [x, y] : Points{{0, 0}, {1, 1}, {4, 3}, {2, 2}, {5, 4}})
        mask.set(x, y, 255);
    InvertOp op;
    std::unique_ptr<AnImage> whole(op.filter(&image, nullptr));
    std::unique_ptr<AnImage> masked(op.selectedFilter(&mask, &image, nullptr));
    for (int x = 0; x < 6; x++)
        for (int y = 0; y < 5; y++) {
            // In the 6×5 image, (0, 0) and (5, 4) lie on the border, so only (1, 1), (2, 2) and
            // (4, 3) are expected to be inverted.
            const bool inside = mask.get(x, y) == 255 && x > 0 && y > 0 && x < 5 && y < 4;
            // The cast gives both branches the common type AnImage&.
            const AnImage& expected = inside ? *whole : static_cast<AnImage&>(image);
            EXPECT_EQ(masked->getRGB(x, y), expected.getRGB(x, y)) << x << "," << y;
        }
}

TEST(AnImageOpParameters, OwnedListIsDeletedOnceAndAReplacedOneIsLeftToTheCaller) {
    int destroyed = 0;
    auto* first = new TrackedList(&destroyed);
    {
        InvertOp op(first);
        EXPECT_EQ(op.getParameters(), first);
        auto* second = new TrackedList(&destroyed);
        // Replacing the list deletes nothing, so the first list still belongs to the caller.
        op.setParameters(second);
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(op.getParameters(), second);
    }
    // Destroying the operator deleted the list it held at that point, second, exactly once.
    EXPECT_EQ(destroyed, 1);
    delete first;
    EXPECT_EQ(destroyed, 2);
}

TEST(AnImageOpDefaults, ConverterAndMaskedFormsFallBackOnFilter) {
    CountingOp op;
    ByteImage src(3, 3), dst(3, 3), mask(3, 3, static_cast<unsigned char>(255));
    // The converter, masked and two-image masked forms each end in one filter call and return dst.
    EXPECT_EQ(op.filter(nullptr, &src, &dst), &dst);
    EXPECT_EQ(op.selectedFilter(&mask, &src, &dst), &dst);
    EXPECT_EQ(op.selectedFilter(nullptr, &mask, &src, &dst), &dst);
    EXPECT_EQ(op.calls, 3);

    char* text = nullptr;
    std::size_t size = 0;
    // open_memstream collects the report in memory, showing that the default report writes no
    // bytes.
    FILE* stream = open_memstream(&text, &size);
    op.report(stream);
    std::fclose(stream);
    EXPECT_EQ(size, 0u);
    std::free(text);
}

}  // namespace

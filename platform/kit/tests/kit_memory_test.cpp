// Running out of memory inside a codec: the decode, encode or save fails with an error text and
// leaves no temporary file, instead of ending the program with an exception. The test replaces
// the global allocator so that blocks above a chosen size cannot be had.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/KitBmpBytes.h"
#include "platform/kit/tests/support/KitDamagedFiles.h"
#include "platform/kit/tests/support/KitTestFiles.h"

namespace {

// Blocks larger than `refuseAbove`, or of exactly `refuseExactly` bytes, fail; 0 turns each off.
std::atomic<size_t> refuseAbove{0};
std::atomic<size_t> refuseExactly{0};
// Blocks of at least `countFrom` bytes asked for (when it is not 0), and the largest block.
std::atomic<size_t> countFrom{0};
std::atomic<size_t> counted{0};
std::atomic<size_t> largest{0};

void* allocate(size_t size) {
    const size_t from = countFrom.load();
    if (from != 0 && size >= from) {
        ++counted;
    }
    if (size > largest.load()) {
        largest = size;
    }
    const size_t above = refuseAbove.load();
    if ((above != 0 && size > above) || (size != 0 && size == refuseExactly.load())) {
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

// Refuses blocks above `above` bytes, or (when `exactly`) blocks of that very size, while it
// lives.
struct MemoryLimit {
    explicit MemoryLimit(size_t bytes, bool exactly = false) {
        (exactly ? refuseExactly : refuseAbove) = bytes;
    }
    ~MemoryLimit() { refuseAbove = 0, refuseExactly = 0; }
};

}  // namespace

// The replacement pair below takes its blocks from malloc and gives them back with free; GCC
// cannot see that the two belong together once they are inlined into the same caller.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
    if (void* p = allocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

// A 24-bit image of 200 x 100 pixels (60 000 bytes of pixels) with an alpha plane.
KitImage colourWithAlpha() {
    KitImage image = kittest::makePatternImage(200, 100, 24);
    image.AlphaCreate();
    image.AlphaSet(5, 5, 17);
    return image;
}

TEST(KitMemory, DecodersReportAFailedAllocation) {
    KitImage source = colourWithAlpha();
    source.SetCodecOption(1, KIT_FORMAT_PNG);  // interlaced: one buffer for the whole picture
    std::vector<uint8_t> png;
    ASSERT_TRUE(source.Encode(png, KIT_FORMAT_PNG)) << source.GetLastError();

    KitImage image;
    {
        // The pixels (60 000 bytes) and the alpha plane fit; the row buffer of the interlaced
        // picture (200 x 100 x 4 bytes) does not.
        MemoryLimit limit(80000, true);
        EXPECT_FALSE(image.Decode(png.data(), png.size(), KIT_FORMAT_PNG));
    }
    EXPECT_STRNE(image.GetLastError(), "");
    EXPECT_FALSE(image.IsValid());
    ASSERT_TRUE(image.Decode(png.data(), png.size(), KIT_FORMAT_PNG)) << "once memory is back";
    EXPECT_EQ(image.AlphaGet(5, 5), 17);
}

TEST(KitMemory, ArraysAndPlanesReportAFailedAllocation) {
    std::vector<uint8_t> pixels(size_t{200} * 100 * 4, 9);
    KitImage image;
    {
        // The 24-bit pixels (60 000 bytes) fit, the alpha plane (20 000 bytes) does not.
        MemoryLimit limit(20000, true);
        EXPECT_FALSE(image.CreateFromArray(pixels.data(), 100, 200, 32, 400, false));
    }
    EXPECT_STRNE(image.GetLastError(), "");
    EXPECT_FALSE(image.IsValid());
    KitImage big = colourWithAlpha();
    big.AlphaDelete();
    MemoryLimit limit(20000, true);
    EXPECT_FALSE(big.AlphaCreate());
    EXPECT_FALSE(big.SelectionCreate());
}

TEST(KitMemory, FailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
    kittest::TempDir dir;
    const std::string path = dir.file("keep.tif");
    kittest::writeFile(path, {'o', 'l', 'd'});
    KitImage image = colourWithAlpha();
    image.SetCodecOption(1, KIT_FORMAT_TIF);  // uncompressed: the file grows past the limit
    {
        MemoryLimit limit(70000);
        EXPECT_FALSE(image.Save(path.c_str(), KIT_FORMAT_TIF));
    }
    EXPECT_STRNE(image.GetLastError(), "");
    EXPECT_EQ(kittest::readFile(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);

    // The 60 000 bytes of pixels cannot join the BMP header in memory.
    std::vector<uint8_t> bytes;
    MemoryLimit limit(50000);
    EXPECT_FALSE(image.Encode(bytes, KIT_FORMAT_BMP));
    EXPECT_STRNE(image.GetLastError(), "");
}

// Small files whose headers promise huge pictures fail before the pixels are allocated.
TEST(KitMemory, ShortFilesPromisingHugePicturesAllocateNoPixels) {
    kittest::BmpLayout bmp;
    bmp.width = 20000, bmp.height = 8000, bmp.bitCount = 24;  // 160 M pixels, no pixel bytes
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t type;
    } cases[] = {
        {"png_header_promises_huge_picture", kittest::pngPromisingHugePicture(65536, 2700),
         KIT_FORMAT_PNG},
        {"tiff_uncompressed_strip_promises_huge_picture", kittest::greyTiff(20000, 8000, 160000000),
         KIT_FORMAT_TIF},
        {"bmp_header_promises_huge_picture", kittest::bmpFile(bmp), KIT_FORMAT_BMP},
    };
    for (const auto& c : cases) {
        KitImage image;
        largest = 0;
        EXPECT_FALSE(image.Decode(c.bytes.data(), c.bytes.size(), c.type)) << c.name;
        EXPECT_STRNE(image.GetLastError(), "") << c.name;
        EXPECT_LT(largest.load(), size_t{1} << 20) << c.name;
    }
    // The pixel limit refuses what the file size cannot: 190 M pixels of any format.
    EXPECT_FALSE(KitImage::SizeIsSane(19000, 10000, 8));
    EXPECT_TRUE(KitImage::SizeIsSane(18000, 10000, 24));
}

// An animation frame to be replaced by what was before it keeps only the part it covers: the
// 2000 x 2000 canvas is allocated once, not copied twice for each of the 40 frames.
TEST(KitMemory, RestorePreviousFramesCopyOnlyTheirRectangle) {
    const std::vector<uint8_t> gif = kittest::gifRestorePreviousFrames(2000, 40);
    KitImage image;
    image.SetFrame(39);
    countFrom = 2000 * 2000 / 8, counted = 0;  // a 1-bit canvas
    const bool ok = image.Decode(gif.data(), gif.size(), KIT_FORMAT_GIF);
    countFrom = 0;
    ASSERT_TRUE(ok) << image.GetLastError();
    EXPECT_EQ(image.GetNumFrames(), 40);
    EXPECT_EQ(counted.load(), 1u);
    EXPECT_EQ(image.GetPixelIndex(0, 1999), 0);  // the last frame's black pixel, top left
    EXPECT_EQ(image.GetPixelIndex(1, 1999), 1);
    EXPECT_EQ(image.GetPixelIndex(0, 0), 1);
}

}  // namespace

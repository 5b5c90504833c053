// Damaged files for the simpler codecs: each fails with a text (or decodes what is sound) and
// never reads or writes outside a buffer; run under the sanitizer build as well. TGA and WBMP
// have no signature, so files of the formats probed after them must not pass for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/KitDecodeBudget.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitSignature.h"
#include "platform/kit/tests/support/KitBusyDrawings.h"
#include "platform/kit/tests/support/KitHostileFiles.h"
#include "platform/kit/tests/support/KitLimitedDecode.h"
#include "platform/kit/tests/support/KitMetafileBytes.h"
#include "platform/kit/tests/support/codec_support.h"
#include "tests/support/ForkedChild.h"

using namespace codec_test;

namespace {

std::vector<uint8_t> encoded(uint32_t format, uint32_t bpp, uint32_t width = 23,
                             uint32_t height = 11) {
    KitImage image;
    fillPattern(image, width, height, bpp, false);
    std::vector<uint8_t> bytes;
    image.Encode(bytes, format);
    return bytes;
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(std::min(size, bytes.size()));
    return bytes;
}

std::vector<uint8_t> with(std::vector<uint8_t> bytes, size_t at,
                          std::initializer_list<uint8_t> values) {
    for (uint8_t v : values)
        bytes.at(at++) = v;
    return bytes;
}

// A run-length TGA (type 10, 24 bits, 4 × 1) whose packets are given.
std::vector<uint8_t> tgaRle(std::vector<uint8_t> packets) {
    std::vector<uint8_t> b = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 1, 0, 24, 0};
    for (uint8_t p : packets)
        b.push_back(p);
    return b;
}

struct Damage {
    const char* name;
    uint32_t format;
    std::function<std::vector<uint8_t>()> make;
};

const Damage kDamages[] = {
    {"tga_truncated_pixels", KIT_FORMAT_TGA, [] { return cut(encoded(KIT_FORMAT_TGA, 24), 200); }},
    {"tga_rle_overrun", KIT_FORMAT_TGA,
     [] {
         return tgaRle({0x87, 1, 2, 3});
     }},
    {"tga_rle_truncated", KIT_FORMAT_TGA,
     [] {
         return tgaRle({0x03, 1, 2, 3});
     }},
    {"tga_bad_map_index", KIT_FORMAT_TGA,
     [] {  // 4-entry map, first index 0, pixel 200
         std::vector<uint8_t> b = {0, 1, 1, 0, 0, 4, 0, 24, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0};
         b.resize(b.size() + 12, 50);
         b.push_back(200);
         return b;
     }},
    {"tga_huge_size", KIT_FORMAT_TGA,
     [] {
         return with(encoded(KIT_FORMAT_TGA, 24), 12, {0xFF, 0xFF, 0xFF, 0xFF});
     }},
    {"pcx_truncated", KIT_FORMAT_PCX, [] { return cut(encoded(KIT_FORMAT_PCX, 24), 140); }},
    {"pcx_huge_size", KIT_FORMAT_PCX,
     [] {
         return with(encoded(KIT_FORMAT_PCX, 8), 8, {0xFF, 0xFF, 0xFF, 0xFF});
     }},
    {"pcx_short_lines", KIT_FORMAT_PCX,
     [] {
         return with(encoded(KIT_FORMAT_PCX, 8), 66, {1, 0});
     }},
    {"pcx_run_past_the_end", KIT_FORMAT_PCX,
     [] {
         auto b = cut(encoded(KIT_FORMAT_PCX, 24, 4, 1), 128);
         b.insert(b.end(), {0xFF, 7, 0xFF, 9});
         return b;
     }},
    {"wbmp_five_byte_integer", KIT_FORMAT_WBMP,
     [] { return std::vector<uint8_t>{0, 0, 0x81, 0x80, 0x80, 0x80, 0x01, 1, 0}; }},
    {"wbmp_short_data", KIT_FORMAT_WBMP, [] { return cut(encoded(KIT_FORMAT_WBMP, 1), 20); }},
    {"ras_truncated", KIT_FORMAT_RAS, [] { return cut(encoded(KIT_FORMAT_RAS, 24), 100); }},
    {"ras_huge_size", KIT_FORMAT_RAS,
     [] {
         return with(encoded(KIT_FORMAT_RAS, 24), 4, {0x7F, 0xFF, 0xFF, 0xFF});
     }},
    {"ras_rle_overrun", KIT_FORMAT_RAS,
     [] {
         std::vector<uint8_t> b = {0x59, 0xA6, 0x6A, 0x95, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 8,
                                   0,    0,    0,    4,    0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0};
         b.insert(b.end(), {0x80, 0xFF, 7, 0x80});
         return b;
     }},
    {"ras_map_too_long", KIT_FORMAT_RAS,
     [] {
         return with(encoded(KIT_FORMAT_RAS, 8), 28, {0x7F, 0xFF, 0xFF, 0xFF});
     }},
    {"pnm_huge_size", KIT_FORMAT_PNM,
     [] {
         const std::string s = "P6\n99999 99999\n255\n\x01\x02\x03";
         return std::vector<uint8_t>(s.begin(), s.end());
     }},
    {"pnm_bad_maxval", KIT_FORMAT_PNM,
     [] {
         const std::string s = "P2\n2 1\n70000\n1 2\n";
         return std::vector<uint8_t>(s.begin(), s.end());
     }},
    {"pnm_sample_above_maxval", KIT_FORMAT_PNM,
     [] {
         const std::string s = "P3\n1 1\n15\n1 2 99\n";
         return std::vector<uint8_t>(s.begin(), s.end());
     }},
    {"pnm_truncated", KIT_FORMAT_PNM, [] { return cut(encoded(KIT_FORMAT_PNM, 24), 40); }},
    {"pgx_truncated", KIT_FORMAT_PGX, [] { return cut(encoded(KIT_FORMAT_PGX, 8), 40); }},
    {"pgx_depth_32", KIT_FORMAT_PGX,
     [] {
         const std::string s = "PG ML + 32 1 1\n\x01\x02\x03\x04";
         return std::vector<uint8_t>(s.begin(), s.end());
     }},
    {"ico_entry_outside_the_file", KIT_FORMAT_ICO,
     [] {
         return with(encoded(KIT_FORMAT_ICO, 8), 18, {0xF0, 0xFF, 0, 0});
     }},
    {"ico_entry_truncated", KIT_FORMAT_ICO, [] { return cut(encoded(KIT_FORMAT_ICO, 24), 300); }},
    {"ico_huge_entry_size", KIT_FORMAT_ICO,
     [] {
         return with(encoded(KIT_FORMAT_ICO, 24), 22 + 4, {0xFF, 0xFF, 0xFF, 0x7F});
     }},
    {"jp2_truncated", KIT_FORMAT_JP2, [] { return cut(encoded(KIT_FORMAT_JP2, 24), 120); }},
    {"jpc_truncated", KIT_FORMAT_JPC, [] { return cut(encoded(KIT_FORMAT_JPC, 24), 60); }},
    {"jpc_huge_size", KIT_FORMAT_JPC,
     [] {
         return with(encoded(KIT_FORMAT_JPC, 24), 8,
                     {0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF});
     }},
    {"emf_truncated_header", KIT_FORMAT_WMF,
     [] { return cut(kittest::EmfBytes(0, 0, 9, 9, 1).finish(), 60); }},
    {"emf_huge_box", KIT_FORMAT_WMF,
     [] {
         return kittest::EmfBytes(-2000000000, 0, 2000000000, 99, 1)  // scaled to 8192 × 1
             .record(43, {0, 0, 5, 5})
             .finish();
     }},
    {"wmf_largest_record_beyond_the_file", KIT_FORMAT_WMF,
     [] {
         auto b = kittest::WmfBytes(true, 50, 50, 96, 1).record(0x041B, {30, 40, 10, 10}).finish();
         return with(b, 22 + 12, {0xFF, 0xFF, 0xFF, 0x7F});
     }},
    {"wmf_truncated", KIT_FORMAT_WMF,
     [] {
         return cut(
             kittest::WmfBytes(true, 50, 50, 96, 1).record(0x041B, {30, 40, 10, 10}).finish(), 50);
     }},
};

class FormatDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(FormatDamage, FailsCleanlyOrDecodesWhatIsSound) {
    const Damage& d = GetParam();
    const std::vector<uint8_t> bytes = d.make();
    for (uint32_t type : {d.format, uint32_t(KIT_FORMAT_UNKNOWN)}) {
        KitImage image;
        if (!image.Decode(bytes.data(), bytes.size(), type)) {
            EXPECT_STRNE(image.GetLastError(), "") << d.name;
        } else {
            EXPECT_TRUE(image.IsValid());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatDamage, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// Small files that ask for far more work or memory than their bytes justify are refused from
// their headers (or, for the icon directory, read as far as a bounded part), with a text. Found
// by content (type 0), a file whose signature names its format is refused with that reader's
// text, not as a file of no known format.
TEST(FormatDamage, HostileFilesAreRefusedFromWhatTheirBytesCanHold) {
    for (const kittest::HostileFile& f : kittest::hostileFiles()) {
        EXPECT_LT(f.bytes.size(), 100'000u) << f.name;
        const bool namedBySignature = kitStartsAsFormat(f.bytes.data(), f.bytes.size(), f.format);
        for (uint32_t type : {f.format, uint32_t(KIT_FORMAT_UNKNOWN)}) {
            KitImage image;
            const bool decoded = image.Decode(f.bytes.data(), f.bytes.size(), type);
            EXPECT_EQ(decoded, !f.refused) << f.name << " as " << type;
            const std::string text = decoded ? image.GetNotice() : image.GetLastError();
            if ((type == f.format || (namedBySignature && !decoded)) && !(decoded && f.text.empty())) {
                EXPECT_NE(text.find(f.text), std::string::npos) << f.name << ": " << text;
            }
            // Every frame of a refused file is refused too.
            if (f.refused && type == f.format && image.GetNumFrames() > 1) {
                KitImage last;
                last.SetFrame(image.GetNumFrames() - 1);
                EXPECT_FALSE(last.Decode(f.bytes.data(), f.bytes.size(), type)) << f.name;
                EXPECT_NE(std::string(last.GetLastError()).find(f.text), std::string::npos)
                    << f.name << ": " << last.GetLastError();
            }
        }
    }
}

namespace {

// Every byte of the picture (and of its alpha plane) is 128.
void expectFlat(const KitImage& image, const std::string& name) {
    const size_t rowBytes = size_t(image.GetWidth()) * image.GetBpp() / 8;
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        const uint8_t* row = image.GetBits(y);
        ASSERT_EQ(size_t(std::count(row, row + rowBytes, uint8_t{128})), rowBytes)
            << name << " row " << y;
        for (uint32_t x = 0; image.AlphaIsValid() && x < image.GetWidth(); ++x)
            ASSERT_EQ(image.AlphaGet(int32_t(x), int32_t(y)), 128) << name << " row " << y;
    }
}

}  // namespace

// A flat JPEG-2000 picture codes millions of pixels in a hundred bytes: it is read whole, every
// pixel the flat value, whatever the ratio of its pixels to its bytes.
TEST(FormatDamage, FlatJpeg2000PicturesAreReadWhole) {
    for (const kittest::HostileFile& f : kittest::flatJpeg2000Files()) {
        EXPECT_LT(f.bytes.size(), 200u) << f.name;
        KitImage image;
        ASSERT_TRUE(image.Decode(f.bytes.data(), f.bytes.size(), KIT_FORMAT_UNKNOWN))
            << f.name << ": " << image.GetLastError();
        EXPECT_GE(uint64_t(image.GetWidth()) * image.GetHeight(), uint64_t{22'000'000}) << f.name;
        expectFlat(image, f.name);
    }
}

// The decoder keeps the bookkeeping of one tile's code-blocks at a time, and a few hundred MB
// of it are allowed: a picture in thousands of small tiles, and code-blocks of 4 x 4 that keep
// about 300 MB, are read whole.
TEST(FormatDamage, Jpeg2000CodeBlocksAreCountedOneTileAtATime) {
    const struct {
        const char* name;
        kittest::FlatCodestream shape;
    } cases[] = {
        {"colour and alpha in 8836 tiles of 32 x 32", {3000, 3000, 4, 1, 6, 32, 32}},
        {"grey in code-blocks of 4 x 4", {3600, 3600, 1, 1, 2}},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = kittest::flatCodestream(c.shape);
        KitImage image;
        ASSERT_TRUE(image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_JPC))
            << c.name << ": " << image.GetLastError();
        EXPECT_EQ(image.GetWidth(), c.shape.width) << c.name;
        EXPECT_EQ(image.GetHeight(), c.shape.height) << c.name;
        expectFlat(image, c.name);
    }
}

// A WMF's canvas comes from its frame, scaled down to what libwmf's drawing surface may cost: an
// empty picture in a frame of 32767 inches gets 2048 x 2048 pixels at most, a square one.
TEST(FormatDamage, EmptyWmfInAHugeFrameGetsABoundedCanvas) {
    for (const kittest::HostileFile& f : kittest::hostileFiles()) {
        if (f.format != KIT_FORMAT_WMF || f.refused)
            continue;
        KitImage image;
        ASSERT_TRUE(image.Decode(f.bytes.data(), f.bytes.size(), f.format)) << f.name;
        EXPECT_LE(uint64_t(image.GetWidth()) * image.GetHeight(), uint64_t{2048} * 2048);
        EXPECT_GE(image.GetWidth(), 2000u);
        EXPECT_EQ(image.GetWidth(), image.GetHeight());
    }
}

// Busy but ordinary drawings (gradients of hundreds of nested shapes, a printer page of large
// boxes) are drawn whole: the drawing budget pays for what the hostile metafiles above would
// cost, not for these.
TEST(FormatDamage, BusyMetafilesAreDrawnWhole) {
    for (const kittest::BusyDrawing& d : kittest::busyDrawings()) {
        KitImage image;
        ASSERT_TRUE(image.Decode(d.bytes.data(), d.bytes.size(), KIT_FORMAT_WMF))
            << d.name << ": " << image.GetLastError();
        EXPECT_EQ(image.GetWidth(), d.width) << d.name;
        EXPECT_EQ(image.GetHeight(), d.height) << d.name;
        // The innermost shape, drawn last, covers the middle of the picture.
        const KitRGBQuad middle =
            image.GetPixelColor(int32_t(d.width / 2), int32_t(d.height / 2), false);
        EXPECT_FALSE(middle.red == 255 && middle.green == 255 && middle.blue == 255) << d.name;
    }
}

// A hostile metafile ends within 2 s of processor time and 512 MB. Each is decoded in a child
// held to ten times that time and to 512 MB of address space more than it had: a file whose
// drawing runs longer is killed, one whose bitmap takes more fails to allocate it.
TEST(FormatDamage, HostileMetafilesEndWithinTheirLimits) {
    SKIP_FORKS_UNDER_ADDRESS_SANITIZER();
    for (const kittest::HostileFile& f : kittest::hostileFiles()) {
        if (f.format != KIT_FORMAT_WMF)
            continue;
        const int code = kittest::decodeInLimitedChild(f, 20, uint64_t{512} << 20, 300);
        EXPECT_EQ(code, 0) << f.name << " (1: another outcome, 128 + 24: out of processor time, -1: hung)";
    }
}

namespace {

// The picture a decoder is about to draw: its escape value is set as soon as its canvas is
// announced.
KitImage* escapedPicture = nullptr;

void setEscapeOnAnnouncement(uint64_t, uint64_t, uint32_t) {
    if (escapedPicture != nullptr)
        escapedPicture->SetEscape(1);
}

}  // namespace

// The escape value stops a metafile's play between records: a drawing set to stop once its
// canvas is known draws no record and says "Cancelled", hostile or ordinary.
TEST(FormatDamage, EscapeStopsAMetafilePlay) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const kittest::HostileFile& f : kittest::hostileFiles())
        if (f.format == KIT_FORMAT_WMF && f.refused && f.text == "too much drawing")
            files.emplace_back(f.name, f.bytes);
    for (const kittest::BusyDrawing& d : kittest::busyDrawings())
        files.emplace_back(d.name, d.bytes);
    const KitPictureListener previous = kitSetPictureListener(setEscapeOnAnnouncement);
    for (const auto& [name, bytes] : files) {
        KitImage image;
        escapedPicture = &image;
        KitMemFile file(bytes.data(), bytes.size());
        EXPECT_FALSE(kitDecodeWMF(image, file)) << name;
        EXPECT_STREQ(image.GetLastError(), "Cancelled") << name;
        escapedPicture = nullptr;
    }
    kitSetPictureListener(previous);
}

// One-pixel lines are paid for by their steps at what a step costs: a polyline of 200,000
// segments each crossing a 2048 x 2048 canvas, seconds of drawing, is refused part way.
TEST(FormatDamage, EmfOfManyLongLinesIsRefusedForItsDrawingWork) {
    const std::vector<uint8_t> bytes = kittest::emfZigzagPolyline(2048, 200'000, 1);
    KitImage image;
    EXPECT_FALSE(image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_WMF));
    EXPECT_NE(std::string(image.GetLastError()).find("too much drawing"), std::string::npos)
        << image.GetLastError();
}

// A WMF's canvas comes from its frame at 96 dpi, whatever the number of its records: a sheet of
// 16 x 11 inches with 30,000 lines opens at 1536 x 1056 pixels.
TEST(FormatDamage, WmfOfManyRecordsKeepsItsCanvas) {
    const std::vector<uint8_t> bytes = kittest::wmfSheetOfLines(16, 11, 30000);
    KitImage image;
    ASSERT_TRUE(image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_WMF)) << image.GetLastError();
    EXPECT_EQ(image.GetWidth(), 1536u);
    EXPECT_EQ(image.GetHeight(), 1056u);
}

// An icon directory is read as far as its first 256 entries, and the image says so.
TEST(FormatDamage, IconDirectoryOfThousandsOffersTheFirstEntries) {
    for (const kittest::HostileFile& f : kittest::hostileFiles()) {
        if (f.format != KIT_FORMAT_ICO)
            continue;
        KitImage image;
        ASSERT_TRUE(image.Decode(f.bytes.data(), f.bytes.size(), KIT_FORMAT_ICO));
        EXPECT_EQ(image.GetNumFrames(), 256);
        image.SetFrame(255);
        EXPECT_TRUE(image.Decode(f.bytes.data(), f.bytes.size(), KIT_FORMAT_ICO));
        image.SetFrame(256);
        EXPECT_FALSE(image.Decode(f.bytes.data(), f.bytes.size(), KIT_FORMAT_ICO));
    }
    KitImage few;
    const std::vector<uint8_t> one = encoded(KIT_FORMAT_ICO, 24);
    ASSERT_TRUE(few.Decode(one.data(), one.size(), KIT_FORMAT_ICO));
    EXPECT_EQ(few.GetNotice(), "");
}

// Random damage to good files of every new codec.
TEST(FormatDamage, RandomBytesFailCleanly) {
    struct Good {
        DecodeFn decode;
        std::vector<uint8_t> bytes;
        size_t keep;  // header bytes left alone so that the damage reaches the pixels
    };
    const Good goods[] = {
        {kitDecodeTGA, encoded(KIT_FORMAT_TGA, 8), 0},
        {kitDecodeTGA, encoded(KIT_FORMAT_TGA, 24), 18},
        {kitDecodePCX, encoded(KIT_FORMAT_PCX, 4), 0},
        {kitDecodePCX, encoded(KIT_FORMAT_PCX, 24), 128},
        {kitDecodeRAS, encoded(KIT_FORMAT_RAS, 8), 0},
        {kitDecodeWBMP, encoded(KIT_FORMAT_WBMP, 1), 0},
        {kitDecodePNM, encoded(KIT_FORMAT_PNM, 24), 0},
        {kitDecodePGX, encoded(KIT_FORMAT_PGX, 8), 0},
        {kitDecodeICO, encoded(KIT_FORMAT_ICO, 4), 0},
        {kitDecodeICO, encoded(KIT_FORMAT_ICO, 24), 22},
        {kitDecodeJP2, encoded(KIT_FORMAT_JP2, 24), 0},
        {kitDecodeJP2, encoded(KIT_FORMAT_JPC, 8), 0},
        {kitDecodeWMF,
         kittest::EmfBytes(0, 0, 30, 30, 2)
             .record(39, {1, 0, 255, 0})
             .record(37, {1})
             .record(42, {2, 2, 20, 20})
             .record(4, {0, 0, 0, 0, 2, 1, 1, 9, 9})
             .finish(),
         88},
    };
    unsigned seed = 1;
    for (const Good& g : goods) {
        ASSERT_FALSE(g.bytes.empty());
        expectDamagedCopiesFailCleanly(g.decode, g.bytes, seed++, 60, 4, 1, g.keep);
    }
}

// Files of every format probed after TGA and WBMP are not taken for either.
TEST(FormatDamage, OtherFormatsAreNotTakenForTgaOrWbmp) {
    std::vector<std::vector<uint8_t>> files = {
        encoded(KIT_FORMAT_PCX, 1),
        encoded(KIT_FORMAT_PCX, 24),
        encoded(KIT_FORMAT_PNM, 1),
        encoded(KIT_FORMAT_PNM, 8),
        encoded(KIT_FORMAT_PNM, 24),
        encoded(KIT_FORMAT_RAS, 1),
        encoded(KIT_FORMAT_RAS, 24),
        encoded(KIT_FORMAT_PGX, 8),
        encoded(KIT_FORMAT_JP2, 24),
        encoded(KIT_FORMAT_JPC, 24),
        kittest::EmfBytes(0, 0, 9, 9, 1).finish(),
        kittest::WmfBytes(false, 9, 9, 96, 1).record(0x041B, {5, 5, 1, 1}).finish()};
    for (size_t i = 0; i < files.size(); ++i) {
        for (uint32_t type : {uint32_t(KIT_FORMAT_TGA), uint32_t(KIT_FORMAT_WBMP)}) {
            KitImage image;
            EXPECT_FALSE(image.Decode(files[i].data(), files[i].size(), type))
                << i << " as " << type;
        }
    }
}

}  // namespace

namespace {

// A file in memory that notes the largest read asked of it.
class LargestReadFile : public KitMemFile {
  public:
    using KitMemFile::KitMemFile;
    size_t Read(void* buffer, size_t size, size_t count) override {
        largest = std::max(largest, size * count);
        return KitMemFile::Read(buffer, size, count);
    }
    size_t largest = 0;
};

}  // namespace

// A Sun raster's colour map of a million entries a channel: the first 256 of each channel are
// the palette, and the rest are passed over a block at a time, never read whole.
TEST(FormatDamage, ARasterColourMapLongerThanItsPaletteIsNotHeldWhole) {
    const uint32_t entries = 1u << 20;
    std::vector<uint8_t> bytes;
    for (const uint32_t v : {0x59A66A95u, 2u, 1u, 8u, 2u, 1u, 1u, 3 * entries}) {
        for (int b = 3; b >= 0; --b)
            bytes.push_back(uint8_t(v >> (8 * b)));
    }
    for (uint32_t channel = 0; channel < 3; ++channel) {
        for (uint32_t i = 0; i < entries; ++i)
            bytes.push_back(i < 256 ? uint8_t(i * (channel + 1)) : 0xEE);
    }
    bytes.insert(bytes.end(), {7, 200});
    LargestReadFile file(bytes.data(), bytes.size());
    KitImage image;
    ASSERT_TRUE(kitDecodeRAS(image, file)) << image.GetLastError();
    EXPECT_LT(file.largest, size_t{1} << 20);
    ASSERT_EQ(image.GetWidth(), 2u);
    for (const uint32_t x : {0u, 1u}) {
        const uint8_t index = x == 0 ? 7 : 200;
        const KitRGBQuad c = image.GetPixelColor(int32_t(x), 0);
        EXPECT_EQ(c.red, index) << x;
        EXPECT_EQ(c.green, uint8_t(index * 2)) << x;
        EXPECT_EQ(c.blue, uint8_t(index * 3)) << x;
    }
    // Cut short inside its blues: truncated.
    LargestReadFile cutShort(bytes.data(), 32 + 3 * size_t(entries) - 10);
    EXPECT_FALSE(kitDecodeRAS(image, cutShort));
    EXPECT_STREQ(image.GetLastError(), "RAS: file is truncated");
}

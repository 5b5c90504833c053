// The signatures a file of each format begins with: every file the kit writes begins as its own
// format and as no other; a metafile (placeable and plain WMF, EMF) begins as one; formats
// without a signature never match.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/kit/KitSignature.h"
#include "platform/kit/tests/support/KitMetafileBytes.h"
#include "platform/kit/tests/support/codec_support.h"

namespace {

const uint32_t kSigned[] = {KIT_FORMAT_BMP, KIT_FORMAT_GIF, KIT_FORMAT_JPG, KIT_FORMAT_PNG,
                            KIT_FORMAT_ICO, KIT_FORMAT_TIF, KIT_FORMAT_PCX, KIT_FORMAT_WMF,
                            KIT_FORMAT_JP2, KIT_FORMAT_PGX, KIT_FORMAT_PNM, KIT_FORMAT_RAS};

// JP2 and its bare codestream share one check.
bool sameFamily(uint32_t a, uint32_t b) {
    auto family = [](uint32_t f) { return f == KIT_FORMAT_JPC ? uint32_t(KIT_FORMAT_JP2) : f; };
    return family(a) == family(b);
}

void expectOnly(const std::vector<uint8_t>& bytes, uint32_t format, const std::string& name) {
    for (const uint32_t other : kSigned)
        EXPECT_EQ(kitStartsAsFormat(bytes.data(), bytes.size(), other), sameFamily(format, other))
            << name << " as format " << other;
}

TEST(KitSignature, WhatTheKitWritesBeginsAsItsOwnFormatOnly) {
    const struct {
        uint32_t format, bpp;
    } cases[] = {{KIT_FORMAT_BMP, 24}, {KIT_FORMAT_GIF, 8},  {KIT_FORMAT_JPG, 24},
                 {KIT_FORMAT_PNG, 24}, {KIT_FORMAT_ICO, 24}, {KIT_FORMAT_TIF, 24},
                 {KIT_FORMAT_PCX, 8},  {KIT_FORMAT_JP2, 24}, {KIT_FORMAT_JPC, 24},
                 {KIT_FORMAT_PGX, 8},  {KIT_FORMAT_PNM, 24}, {KIT_FORMAT_RAS, 8}};
    for (const auto& c : cases) {
        KitImage image;
        codec_test::fillPattern(image, 23, 11, c.bpp, c.format == KIT_FORMAT_PGX);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(image.Encode(bytes, c.format)) << c.format << ": " << image.GetLastError();
        expectOnly(bytes, c.format, "format " + std::to_string(c.format));
    }
}

TEST(KitSignature, MetafilesOfEveryKindBeginAsMetafiles) {
    expectOnly(kittest::WmfBytes(true, 1440, 1440, 1440, 0).finish(), KIT_FORMAT_WMF, "placeable");
    expectOnly(kittest::WmfBytes(false, 1440, 1440, 1440, 0).finish(), KIT_FORMAT_WMF, "plain");
    expectOnly(kittest::EmfBytes(0, 0, 99, 99, 1).finish(), KIT_FORMAT_WMF, "emf");
}

TEST(KitSignature, FormatsWithoutASignatureNeverMatch) {
    KitImage image;
    codec_test::fillPattern(image, 23, 11, 24, false);
    for (const uint32_t written : {KIT_FORMAT_TGA, KIT_FORMAT_PNG}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(image.Encode(bytes, written));
        for (const uint32_t format : {KIT_FORMAT_TGA, KIT_FORMAT_WBMP, KIT_FORMAT_NBX})
            EXPECT_FALSE(kitStartsAsFormat(bytes.data(), bytes.size(), format)) << format;
    }
    // A TGA's header, true colour without a colour map, begins as a cursor directory would
    // but counts no picture: it is no cursor.
    const std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 23, 0, 11, 0, 24, 32};
    for (const uint32_t format : kSigned)
        EXPECT_FALSE(kitStartsAsFormat(tga.data(), tga.size(), format)) << format;
    const uint8_t empty[1] = {0};
    for (const uint32_t format : kSigned)
        EXPECT_FALSE(kitStartsAsFormat(empty, 0, format)) << format;
}

}  // namespace

// netpbm's converters both ways: they write WBMP, RAS (run-length coded), icons, TGA (plain and
// run-length coded), PCX and plain PNM that we read, and read our WBMP, RAS and icons.
#include <gtest/gtest.h>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/codec_support.h"

using namespace codec_test;

namespace {

struct Case {
    const char* name;
    uint32_t sourceBpp;  // the picture handed over as PNM (1: black and white, 8: grey)
    uint32_t format;
    const char* extension;
    const char* command;  // {in} and {out} are replaced by the file names
    uint32_t width = 27;  // pnmtorast drops the bits of a last partial byte: give it whole bytes
};

// The tools' command line, run by a shell that gets the two paths as its arguments $1 and $2:
// the paths never become shell words, whatever they hold.
std::vector<std::string> expand(std::string command, const std::string& in,
                                const std::string& out) {
    for (auto [key, value] : {std::pair{"{in}", "\"$1\""}, std::pair{"{out}", "\"$2\""}}) {
        for (size_t at; (at = command.find(key)) != std::string::npos;) {
            command.replace(at, std::string(key).size(), value);
        }
    }
    return {"/bin/sh", "-c", command, "sh", in, out};
}

// 1: black and white, 8: grey ramp, 4: sixteen colours, 24: a smooth colour picture.
KitImage source(uint32_t bpp, uint32_t width) {
    KitImage image;
    fillPattern(image, width, 13, bpp, bpp == 1 || bpp == 8);
    if (bpp == 8) {
        image.SetGrayPalette();
    }
    return image;
}

class NetpbmWritesForUs : public ::testing::TestWithParam<Case> {};

TEST_P(NetpbmWritesForUs, SamePixels) {
    const Case c = GetParam();
    TempDir dir;
    KitImage picture = source(c.sourceBpp, c.width);
    const std::string in = dir.file("in.pnm"), out = dir.file(std::string("out.") + c.extension);
    ASSERT_TRUE(picture.Save(in.c_str(), KIT_FORMAT_PNM)) << picture.GetLastError();
    std::string output;
    ASSERT_EQ(runCommand(expand(c.command, in, out), output), 0) << output;
    for (uint32_t type : {c.format, uint32_t(KIT_FORMAT_UNKNOWN)}) {
        KitImage back;
        ASSERT_TRUE(back.Load(out.c_str(), type)) << back.GetLastError();
        EXPECT_EQ(back.GetType(), c.format);
        EXPECT_EQ(maxDifference(picture, back), 0);
    }
}

// pnmtoplainpnm is a shell script that passes its arguments on unquoted: it reads the picture
// from its standard input, so that a path with blanks reaches it whole.
const Case kWrites[] = {
    {"wbmp", 1, KIT_FORMAT_WBMP, "wbmp", "pbmtowbmp {in} > {out}"},
    {"ras_rle", 24, KIT_FORMAT_RAS, "ras", "pnmtorast -rle {in} > {out}"},
    {"ras_rle_grey", 8, KIT_FORMAT_RAS, "ras", "pnmtorast -rle {in} > {out}"},
    {"ras_bw", 1, KIT_FORMAT_RAS, "ras", "pnmtorast {in} > {out}", 32},
    {"ico", 4, KIT_FORMAT_ICO, "ico", "ppmtowinicon {in} > {out}"},
    {"tga_rle", 24, KIT_FORMAT_TGA, "tga", "pamtotga {in} > {out}"},
    {"tga_plain", 24, KIT_FORMAT_TGA, "tga", "pamtotga -norle {in} > {out}"},
    {"tga_mapped_rle", 4, KIT_FORMAT_TGA, "tga", "pamtotga -cmap {in} > {out}"},
    {"tga_grey_rle", 8, KIT_FORMAT_TGA, "tga", "pamtotga {in} > {out}"},
    {"pcx", 24, KIT_FORMAT_PCX, "pcx", "ppmtopcx {in} > {out}"},
    {"pcx_8", 24, KIT_FORMAT_PCX, "pcx", "ppmtopcx -8bit {in} > {out}"},
    {"pcx_bw", 1, KIT_FORMAT_PCX, "pcx", "ppmtopcx {in} > {out}"},
    {"plain_pbm", 1, KIT_FORMAT_PNM, "pbm", "pnmtoplainpnm < {in} > {out}"},
    {"plain_pgm", 8, KIT_FORMAT_PNM, "pgm", "pnmtoplainpnm < {in} > {out}"},
    {"plain_ppm", 24, KIT_FORMAT_PNM, "ppm", "pnmtoplainpnm < {in} > {out}"},
    {"ppm_16", 24, KIT_FORMAT_PNM, "ppm", "pamdepth 65535 {in} > {out}"},
};

INSTANTIATE_TEST_SUITE_P(Formats, NetpbmWritesForUs, ::testing::ValuesIn(kWrites),
                         [](const auto& info) { return std::string(info.param.name); });

class NetpbmReadsOurs : public ::testing::TestWithParam<Case> {};

TEST_P(NetpbmReadsOurs, SamePixels) {
    const Case c = GetParam();
    TempDir dir;
    KitImage picture = source(c.sourceBpp, c.width);
    const std::string in = dir.file(std::string("ours.") + c.extension), out = dir.file("out.pnm");
    ASSERT_TRUE(picture.Save(in.c_str(), c.format)) << picture.GetLastError();
    std::string output;
    ASSERT_EQ(runCommand(expand(c.command, in, out), output), 0) << output;
    KitImage back;
    ASSERT_TRUE(back.Load(out.c_str(), KIT_FORMAT_PNM)) << back.GetLastError();
    EXPECT_EQ(maxDifference(picture, back), 0);
}

const Case kReads[] = {
    {"wbmp", 1, KIT_FORMAT_WBMP, "wbmp", "wbmptopbm {in} > {out}"},
    {"ras_bw", 1, KIT_FORMAT_RAS, "ras", "rasttopnm {in} > {out}"},
    {"ras_grey", 8, KIT_FORMAT_RAS, "ras", "rasttopnm {in} > {out}"},
    {"ras_rgb", 24, KIT_FORMAT_RAS, "ras", "rasttopnm {in} > {out}"},
    {"ico_rgb", 24, KIT_FORMAT_ICO, "ico",
     "winicontopam {in} | pamchannel -tupletype=RGB 0 1 2 | pamtopnm > {out}"},
    {"ico_bw", 1, KIT_FORMAT_ICO, "ico",
     "winicontopam {in} | pamchannel -tupletype=RGB 0 1 2 | pamtopnm > {out}"},
    {"tga_rgb", 24, KIT_FORMAT_TGA, "tga", "tgatoppm {in} > {out}"},
    {"pcx_rgb", 24, KIT_FORMAT_PCX, "pcx", "pcxtoppm {in} > {out}"},
};

INSTANTIATE_TEST_SUITE_P(Formats, NetpbmReadsOurs, ::testing::ValuesIn(kReads),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

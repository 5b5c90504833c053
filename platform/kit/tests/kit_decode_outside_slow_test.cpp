// Every sound file of the "must be read" kind is read through the decode helper as in process,
// alone and sixteen at once on two cores, in the sanitizer build as well (fewer files there):
// the helper's limits refuse no ordinary file for a busy machine.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/kit/tests/support/KitDecodeRuns.h"
#include "platform/kit/tests/support/KitOrdinaryPages.h"
#include "platform/kit/tests/support/codec_support.h"

using codec_test::TempDir;

namespace {

// The sanitizer build, whose decodes take several times as long, reads a file of each kind (the
// metafiles' gradients and text, a JPEG-2000 codestream of 25 million pixels, the GIF's huge
// screen) and a smaller photo page, in under a minute of CPU time; the other builds read them
// all.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerSized = true;
#else
constexpr bool kSanitizerSized = false;
#endif
const std::set<std::string> kSanitizerSizedFiles = {
    "wmf_four_rectangle_gradients_8x6_in",
    "wmf_polygon_gradient_a4",
    "wmf_a4_letter_60_lines",
    "jpc_tile_coc_of_4_x_4_before_tile_cod_of_64_x_64",
    "gif_10_square_on_10000_square_screen"};

// The must-be-read files and a print driver's page of a photo (104 MB, 13 MB in the sanitizer
// build), written to `dir`.
std::vector<kittest::FileToDecode> writeMustBeRead(const TempDir& dir) {
    std::vector<kittest::FileToDecode> files;
    for (const kittest::OrdinaryFile& f : kittest::mustBeReadFiles()) {
        if (kSanitizerSized && kSanitizerSizedFiles.count(f.name) == 0)
            continue;
        files.push_back({dir.file(f.name), f.format});
        codec_test::writeBytes(files.back().path, f.bytes);
    }
    if (kSanitizerSized) {
        EXPECT_EQ(files.size(), kSanitizerSizedFiles.size()) << "a name of the set is no file";
    }
    files.push_back({dir.file("emf_photo_page"), KIT_FORMAT_WMF});
    const int width = kSanitizerSized ? 2480 : 4960, height = kSanitizerSized ? 1754 : 7016;
    codec_test::writeBytes(files.back().path, kittest::emfPhotoPage(800, 600, width, height));
    return files;
}

TEST(DecodeOutsideMustBeRead, EachAloneAsInProcess) {
    TempDir dir;
    for (const kittest::FileToDecode& f : writeMustBeRead(dir)) {
        SCOPED_TRACE(f.path);
        KitImage outside;
        ASSERT_TRUE(kitDecodeOutside(outside, f.path, f.format)) << outside.GetLastError();
        KitImage inside;
        ASSERT_TRUE(inside.Load(f.path.c_str(), f.format)) << inside.GetLastError();
        ASSERT_EQ(outside.GetWidth(), inside.GetWidth());
        ASSERT_EQ(outside.GetHeight(), inside.GetHeight());
        ASSERT_EQ(outside.GetSize(), inside.GetSize());
        EXPECT_EQ(std::memcmp(outside.GetBits(0), inside.GetBits(0), inside.GetSize()), 0);
    }
}

TEST(DecodeOutsideMustBeRead, SixteenAtOnceOnTwoCores) {
    TempDir dir;
    const std::vector<kittest::FileToDecode> files = writeMustBeRead(dir);
    const kittest::PinnedToCores pinned(2);
    ASSERT_LE(files.size(), 16u) << "every file is among the sixteen";
    const std::vector<std::string> failures = kittest::decodeAllAtOnce(files, 16);
    EXPECT_TRUE(failures.empty()) << testing::PrintToString(failures);
}

}  // namespace

// Every sound file of the "must be read" kind is read through the decode helper as in process,
// alone and sixteen at once on two cores, in the sanitizer build as well: the helper's limits
// refuse no ordinary file for a busy machine.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/kit/tests/support/KitDecodeRuns.h"
#include "platform/kit/tests/support/KitOrdinaryPages.h"
#include "platform/kit/tests/support/codec_support.h"

using codec_test::TempDir;

namespace {

// The must-be-read files and a print driver's page of a 104 MB photo, written to `dir`.
std::vector<kittest::FileToDecode> writeMustBeRead(const TempDir& dir) {
    std::vector<kittest::FileToDecode> files;
    for (const kittest::OrdinaryFile& f : kittest::mustBeReadFiles()) {
        files.push_back({dir.file(f.name), f.format});
        codec_test::writeBytes(files.back().path, f.bytes);
    }
    files.push_back({dir.file("emf_photo_page"), KIT_FORMAT_WMF});
    codec_test::writeBytes(files.back().path, kittest::emfPhotoPage(800, 600, 4960, 7016));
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

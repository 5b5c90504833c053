// A picture followed by far more bytes than it needs: the PNM, TGA, PCX and Sun raster readers
// read what their header announces and never the rest, so a 1 x 1 picture extended to 600 MB
// costs what the picture costs, in this process and through the decode helper held to a memory
// cap below the file's size. The padding is a hole in a sparse file: the test is cheap.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/kit/tests/support/codec_support.h"
#include "tests/support/ForkedChild.h"

using codec_test::TempDir;

namespace {

constexpr uint64_t kPaddedBytes = uint64_t{600} << 20;
constexpr uint8_t kGrey = 0x7B;

struct PaddedCase {
    std::string name;
    uint32_t format;
    std::vector<uint8_t> bytes;  // a 1 x 1 picture of grey kGrey
};

// gtest names a case by its name alone.
void PrintTo(const PaddedCase& c, std::ostream* out) {
    *out << c.name;
}

void put16(std::vector<uint8_t>& out, uint32_t value, bool bigEndian) {
    out.push_back(uint8_t(bigEndian ? value >> 8 : value));
    out.push_back(uint8_t(bigEndian ? value : value >> 8));
}

std::vector<uint8_t> text(const char* bytes) {
    return std::vector<uint8_t>(bytes, bytes + std::strlen(bytes));
}

// The kit's own writer's file of a 1 x 1 grey picture (empty when it cannot write one, which
// the tests then report as a refusal).
std::vector<uint8_t> written(uint32_t format) {
    KitImage image;
    std::vector<uint8_t> bytes;
    if (image.Create(1, 1, 8, format) != nullptr) {
        image.SetGrayPalette();
        image.GetBits(0)[0] = kGrey;
        image.Encode(bytes, format);
    }
    return bytes;
}

// A run-length TGA: one grey pixel as a run of one.
std::vector<uint8_t> tgaRun() {
    std::vector<uint8_t> b = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(b, 1, false);
    put16(b, 1, false);
    b.push_back(8);
    b.push_back(0x20);  // top-down
    b.push_back(0x80);  // a run of one value
    b.push_back(kGrey);
    return b;
}

// A byte-encoded Sun raster: the row of two bytes (padded to 16 bits) as literal bytes.
std::vector<uint8_t> rasRuns() {
    std::vector<uint8_t> b;
    for (const uint32_t word : {0x59A66A95u, 1u, 1u, 8u, 2u, 2u, 0u, 0u}) {
        put16(b, word >> 16, true);
        put16(b, word & 0xFFFF, true);
    }
    b.push_back(kGrey);
    b.push_back(0);
    return b;
}

std::vector<PaddedCase> paddedCases() {
    return {
        {"pgm_raw", KIT_FORMAT_PNM, written(KIT_FORMAT_PNM)},
        {"pgm_plain", KIT_FORMAT_PNM, text("P2\n1 1\n255\n123\n")},
        {"pbm_raw", KIT_FORMAT_PNM, {'P', '4', ' ', '1', ' ', '1', '\n', 0x00}},
        {"tga", KIT_FORMAT_TGA, written(KIT_FORMAT_TGA)},
        {"tga_run_length", KIT_FORMAT_TGA, tgaRun()},
        {"pcx", KIT_FORMAT_PCX, written(KIT_FORMAT_PCX)},
        {"ras", KIT_FORMAT_RAS, written(KIT_FORMAT_RAS)},
        {"ras_byte_encoded", KIT_FORMAT_RAS, rasRuns()},
    };
}

// `bytes` then zeros up to kPaddedBytes, as a sparse file.
std::string paddedFile(const TempDir& dir, const PaddedCase& c) {
    const std::string path = dir.file(c.name + ".padded");
    codec_test::writeBytes(path, c.bytes);
    EXPECT_EQ(::truncate(path.c_str(), off_t(kPaddedBytes)), 0);
    return path;
}

// The padded file's picture is the unpadded one's.
bool samePicture(const KitImage& padded, const PaddedCase& c) {
    KitImage plain;
    if (!plain.Decode(c.bytes.data(), c.bytes.size(), c.format) || !padded.IsValid()) {
        return false;
    }
    return padded.GetWidth() == 1 && padded.GetHeight() == 1 &&
           codec_test::maxDifference(padded, plain) == 0;
}

long peakResidentKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class PaddedPicture : public testing::TestWithParam<PaddedCase> {
  protected:
    void TearDown() override { kitSetDecodeLimits(KitDecodeLimits()); }
};

// In this process: the peak resident memory grows by far less than the file (a child of its
// own measures it).
TEST_P(PaddedPicture, IsReadInProcessWithoutTheRestOfTheFile) {
    SKIP_FORKS_UNDER_ADDRESS_SANITIZER();
    const PaddedCase& c = GetParam();
    TempDir dir;
    const std::string path = paddedFile(dir, c);
    const int outcome = runInForkedChild([&] {
        const long before = peakResidentKb();
        KitImage image;
        if (!image.Load(path.c_str(), c.format)) {
            std::fprintf(stderr, "%s: %s\n", c.name.c_str(), image.GetLastError());
            return 2;
        }
        if (!samePicture(image, c)) {
            return 3;
        }
        const long grown = peakResidentKb() - before;
        std::fprintf(stderr, "%s: the peak resident memory grew by %ld KB\n", c.name.c_str(),
                     grown);
        return grown > 64 * 1024 ? 1 : 0;
    });
    EXPECT_EQ(outcome, 0) << "1: the reader held the file, 2: refused, 3: another picture";
}

// Through the helper held to 400 MB, less than the file: the reader's limit counts the
// picture, not the file.
TEST_P(PaddedPicture, IsReadThroughTheHelperInLessMemoryThanTheFile) {
    const PaddedCase& c = GetParam();
    TempDir dir;
    const std::string path = paddedFile(dir, c);
    KitDecodeLimits limits;
    limits.memoryCapBytes = uint64_t{400} << 20;
    kitSetDecodeLimits(limits);
    KitImage image;
    ASSERT_TRUE(kitDecodeOutside(image, path, c.format)) << c.name << ": " << image.GetLastError();
    EXPECT_TRUE(samePicture(image, c)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Formats, PaddedPicture, testing::ValuesIn(paddedCases()),
                         [](const testing::TestParamInfo<PaddedCase>& info) {
                             return info.param.name;
                         });

}  // namespace

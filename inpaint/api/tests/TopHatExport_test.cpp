// The library's internal top-hat entry: trace lines and the one-channel result written back.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "inpaint/api/mendlib.h"

namespace {

// "End <name>, time= <digits>.<six digits> s\n"
bool isEndLine(const std::string& line, const std::string& name) {
    // After the head the line needs at least one digit, a '.', exactly six digits and " s\n". The
    // check i + 10 == size allows exactly the dot, six digits and three closing characters after
    // the integer part.
    const std::string head = "End " + name + ", time= ";
    if (line.compare(0, head.size(), head) != 0) {
        return false;
    }
    std::size_t i = head.size();
    const std::size_t digits = i;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
        ++i;
    }
    // For example, with "...time= 12.345678 s\n", i stops at the dot and 1 + 6 + 3 = 10 characters
    // remain.
    if (i == digits || i + 10 != line.size() || line[i] != '.') {
        return false;
    }
    for (std::size_t k = i + 1; k < i + 7; ++k) {
        if (!std::isdigit(static_cast<unsigned char>(line[k]))) {
            return false;
        }
    }
    return line.compare(i + 7, 3, " s\n") == 0;
}

// The test calls doTopHat on a 10x10 three-channel buffer. It expects a parameter line and then an
// End line. The first 100 bytes must hold a one-channel result in which only index 55 is 100, and
// bytes 100 to 299 must be unchanged.
TEST(TopHatExport, WritesGreyDifferenceAndTraces) {
    // 10 x 10 colour image, black with one grey-100 pixel at (5, 5).
    std::vector<unsigned char> pixels(300, 0);
    for (int c = 0; c < 3; ++c) {
        // Pixel (5, 5) starts at byte (5*10 + 5)*3 = 165 in the interleaved buffer; in the
        // one-channel result it is index 55.
        pixels[(5 * 10 + 5) * 3 + c] = 100;
    }
    const std::vector<unsigned char> before = pixels;
    unsigned char* data = pixels.data();
    testing::internal::CaptureStdout();
    doTopHat(&data, 10, 10, 3, 1, 4, 0, 96, 164);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string first = "MmxTopHatOp: iter=1, type=4, white=0\n";
    ASSERT_EQ(out.compare(0, first.size(), first), 0) << out;
    EXPECT_TRUE(isEndLine(out.substr(first.size()), "MmxTopHatOp")) << out;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(pixels[i], i == 55 ? 100 : 0) << i;
    }
    EXPECT_TRUE(std::equal(pixels.begin() + 100, pixels.end(), before.begin() + 100));
}

TEST(TopHatExport, RefusesBadArgumentsSilently) {
    unsigned char* none = nullptr;
    testing::internal::CaptureStdout();
    // Both a pointer to a null buffer and a null pointer itself must return without printing.
    doTopHat(&none, 4, 4, 1, 1, 4, 1, 0, 255);
    doTopHat(nullptr, 4, 4, 1, 1, 4, 1, 0, 255);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace

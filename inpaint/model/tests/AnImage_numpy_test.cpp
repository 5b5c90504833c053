// The flips, rotations and scalings of a colour image, compared with what numpy makes of the
// same pixel block (rot90, flip, slicing, repeat).
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "inpaint/model/tests/support/ImagePatterns.h"
#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

// This writes the bare pixel buffer, width × height × bytesPerPixel bytes, with no header. The
// script reshapes that buffer into h rows of w three-byte pixels.
void writeBlock(const fs::path& file, AnImage& image) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.getData()),
              static_cast<std::streamsize>(image.width) * image.height * image.bytesPerPixel);
}

// Rotations by 90 degrees swap width and height. scaleDown(2) keeps every second pixel from index
// 0, so 7x5 becomes 3x2. scaleUp(3) turns each pixel into a 3x3 block. subImage(2, 1, 6, 3)
// matches columns 2..6 and rows 1..3, giving 5x3. The script exits 1 and prints the mismatching
// names when any result differs.
const char* const script = R"(
import sys, numpy as np
d = sys.argv[1]
def load(name, w, h):
    return np.fromfile(d + '/' + name, dtype=np.uint8).reshape(h, w, 3)
w, h = 7, 5
src = load('src', w, h)
expected = {
    'flipHorizontal': (src[:, ::-1], w, h),
    'flipVertical': (src[::-1, :], w, h),
    'rotate180': (np.rot90(src, 2), w, h),
    'rotate90Right': (np.rot90(src, -1), h, w),
    'rotate90Left': (np.rot90(src, 1), h, w),
    'scaleDown2': (src[:h // 2 * 2:2, :w // 2 * 2:2], w // 2, h // 2),
    'scaleUp3': (np.repeat(np.repeat(src, 3, axis=0), 3, axis=1), 3 * w, 3 * h),
    'subImage': (src[1:4, 2:7], 5, 3),
}
bad = [n for n, (e, ew, eh) in expected.items() if not np.array_equal(load(n, ew, eh), e)]
print('mismatch:', bad)
sys.exit(1 if bad else 0)
)";

TEST(ImageTransformsWithNumpy, ColourTransformsMatchNumpy) {
    const char* python = std::getenv("SUITE_PYTHON");
    if (python == nullptr || !fs::exists(python))
        GTEST_SKIP() << "SUITE_PYTHON not set";
    // The process id in the directory name keeps concurrent runs from sharing files.
    const fs::path dir = fs::temp_directory_path() / ("images_numpy_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto src = patternImage(true, 7, 5);
    writeBlock(dir / "src", *src);
    // Each transform returns a new image that the test owns, so each one is deleted once it has
    // been written.
    const std::pair<const char*, AnImage*> results[] = {
        {"flipHorizontal", src->flipHorizontal()},
        {"flipVertical", src->flipVertical()},
        {"rotate180", src->rotate180()},
        {"rotate90Right", src->rotate90Right()},
        {"rotate90Left", src->rotate90Left()},
        {"scaleDown2", src->scaleDown(2)},
        {"scaleUp3", src->scaleUp(3)},
        {"subImage", src->subImage(2, 1, 6, 3)},
    };
    for (const auto& [name, image] : results) {
        writeBlock(dir / name, *image);
        delete image;
    }
    std::ofstream(dir / "check.py") << script;
    // run returns the script's exit status, which is 0 only when every transform matched numpy.
    EXPECT_EQ(runprogram::run({python, (dir / "check.py").string(), dir.string()}), 0);
    fs::remove_all(dir);
}

}  // namespace

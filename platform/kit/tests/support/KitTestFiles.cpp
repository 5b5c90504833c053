/*
 * Provides the kit tests' helpers. TempDir makes a private folder and removes it. runPython stages
 * a script in such a folder and runs it through runprogram. The image helpers build patterned
 * KitImages and compare them pixel by pixel. readFile and writeFile move whole files as bytes.
 */
#include "platform/kit/tests/support/KitTestFiles.h"

#include "tests/support/RunProgram.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kittest {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& base) {
    std::string pattern = (base / "kittest.XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer receives the
    // created name. Failure aborts the process.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code form reports failure instead of throwing, so the destructor does not throw
    // here.
    std::filesystem::remove_all(path_, ignored);
}

int runPython(const std::string& script, const std::vector<std::string>& args,
              std::string* output) {
    TempDir dir;
    const std::string scriptPath = dir.file("check.py");
    // The temporary stream closes at the end of this statement, so the script is on disk before it
    // runs.
    std::ofstream(scriptPath) << script;
    std::vector<std::string> command = {runprogram::python(), scriptPath};
    command.insert(command.end(), args.begin(), args.end());
    std::string printed;
    // printed is filled either way, and the status is returned even when no output is asked for.
    const int status = runprogram::run(command, &printed, runprogram::Errors::Kept);
    if (output != nullptr)
        *output = printed;
    return status;
}

KitImage makePatternImage(uint32_t width, uint32_t height, uint32_t bpp) {
    KitImage image;
    image.Create(width, height, bpp);
    if (bpp <= 8) {
        // The palette has 2^bpp entries and its bytes wrap: at bpp 8, entry 7 is 8, 248, 77.
        uint32_t count = 1u << bpp;
        for (uint32_t i = 0; i < count; ++i) {
            image.SetPaletteColor(static_cast<uint8_t>(i), static_cast<uint8_t>(i * 37 + 5),
                                  static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 11));
        }
    }
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            auto xi = static_cast<int32_t>(x);
            auto yi = static_cast<int32_t>(y);
            if (bpp <= 8) {
                // The index is (3x + 7y) mod 2^bpp: at bpp 4, x = 2 and y = 1 give 13.
                image.SetPixelIndex(xi, yi, static_cast<uint8_t>((x * 3 + y * 7) % (1u << bpp)));
            } else {
                image.SetPixelColor(
                    xi, yi,
                    KitRGBQuad{static_cast<uint8_t>(x * 13 + y), static_cast<uint8_t>(y * 29),
                               static_cast<uint8_t>(x * y + 3), 0});
            }
        }
    }
    return image;
}

bool samePixels(const KitImage& a, const KitImage& b) {
    // Depth must match too, so a palette image and a 24-bit image of the same colours differ.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() ||
        a.GetBpp() != b.GetBpp()) {
        return false;
    }
    for (uint32_t y = 0; y < a.GetHeight(); ++y) {
        for (uint32_t x = 0; x < a.GetWidth(); ++x) {
            auto xi = static_cast<int32_t>(x);
            auto yi = static_cast<int32_t>(y);
            // Colours are compared, not indices, so palette images whose palettes are ordered
            // differently can still match.
            if (!(a.GetPixelColor(xi, yi, false) == b.GetPixelColor(xi, yi, false))) {
                return false;
            }
        }
    }
    return true;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A path that cannot be opened gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    // Write failures are not reported.
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kittest

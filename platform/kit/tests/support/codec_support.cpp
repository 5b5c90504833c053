/*
 * Test helpers for the image codecs. fillPattern builds a known source image, and encode and
 * decode run a codec function against an in-memory KitMemFile. topDownRgb and maxDifference then
 * measure how far a round trip moved the pixels. writeBytes and readBytes pass bytes through files
 * for outside programs, which runCommand and runPython start through runprogram.
 * expectDamagedCopiesFailCleanly joins decode with random byte changes to exercise a decoder's
 * error path.
 */
#include "platform/kit/tests/support/codec_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/support/RunProgram.h"

namespace codec_test {

void fillPattern(KitImage& image, uint32_t width, uint32_t height, uint32_t bpp, bool grey) {
    image.Create(width, height, bpp);
    if (bpp == 24) {
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                KitRGBQuad c;
                // The gradient is scaled so the last column reaches 255: width 45 gives 44 * 255 /
                // 44 = 255. The max(1u, ...) keeps a width of 1 from dividing by zero.
                c.red = static_cast<uint8_t>(x * 255 / std::max(1u, width - 1));
                c.green = static_cast<uint8_t>(y * 255 / std::max(1u, height - 1));
                // (x + y) * 127 stays below 127 * (width + height), so blue runs from 255 down to
                // no less than 129.
                c.blue = static_cast<uint8_t>(255 - (x + y) * 127 / std::max(1u, width + height));
                image.SetPixelColor(static_cast<int32_t>(x), static_cast<int32_t>(y), c);
            }
        }
        return;
    }
    // The palette division below uses colors - 1, so this branch needs bpp of at least 1. For
    // example, 4 bpp gives 16 entries.
    const uint32_t colors = 1u << bpp;
    std::vector<KitRGBQuad> palette(colors);
    for (uint32_t i = 0; i < colors; ++i) {
        auto level = static_cast<uint8_t>(i * 255 / (colors - 1));
        palette[i].red = level;
        palette[i].green = grey ? level : static_cast<uint8_t>(255 - level);
        // Outside grey, blue steps by 37 per index modulo 256, so neighbouring entries differ in
        // all three channels.
        palette[i].blue = grey ? level : static_cast<uint8_t>((i * 37) & 255);
    }
    image.SetPalette(palette.data(), colors);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // The index is (x / 3 + 5y) mod colors: x = 7, y = 2 at 4 bpp gives (2 + 10) % 16 =
            // 12. Each row holds runs of three equal pixels.
            image.SetPixelIndex(static_cast<int32_t>(x), static_cast<int32_t>(y),
                                static_cast<uint8_t>((x / 3 + y * 5) % colors));
        }
    }
}

std::vector<uint8_t> encode(EncodeFn fn, KitImage& image) {
    KitMemFile file;
    // An empty vector stands for a failed encode, and the reason stays in the image's last error.
    if (!fn(image, file)) {
        return {};
    }
    return file.GetData();
}

bool decode(DecodeFn fn, const std::vector<uint8_t>& bytes, KitImage& image) {
    KitMemFile file(bytes.data(), bytes.size());
    return fn(image, file);
}

std::vector<uint8_t> topDownRgb(const KitImage& image) {
    std::vector<uint8_t> rgb;
    const auto width = static_cast<int32_t>(image.GetWidth());
    const auto height = static_cast<int32_t>(image.GetHeight());
    rgb.reserve(size_t(width) * size_t(height) * 3);
    // Counting y down from height - 1 gives the top row first, the order PIL's tobytes uses.
    // imageFrom in the ops helpers stores the top row at height - 1 the same way.
    for (int32_t y = height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < width; ++x) {
            KitRGBQuad c = image.GetPixelColor(x, y, false);
            rgb.insert(rgb.end(), {c.red, c.green, c.blue});
        }
    }
    return rgb;
}

int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) {
        // 256 lies beyond any channel difference of 0..255, so a size mismatch exceeds every
        // tolerance.
        return 256;
    }
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    }
    return worst;
}

int maxDifference(const KitImage& a, const KitImage& b) {
    // The shapes are checked first because equal byte counts can come from different shapes, such
    // as 4 x 6 and 6 x 4.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) {
        return 256;
    }
    return maxDifference(topDownRgb(a), topDownRgb(b));
}

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector rather than an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int runCommand(const std::vector<std::string>& command, std::string& output) {
    return runprogram::run(command, &output);
}

int runPython(const std::string& script, const std::vector<std::string>& args,
              std::string& output) {
    TempDir dir;
    std::filesystem::path file = dir.file("check.py");
    // The temporary stream is flushed and closed at the end of this statement, before Python opens
    // the file. dir outlives runCommand, so the script still exists while it runs.
    std::ofstream(file) << script;
    std::vector<std::string> command = {runprogram::python(), file.string()};
    command.insert(command.end(), args.begin(), args.end());
    return runCommand(command, output);
}

void expectDamagedCopiesFailCleanly(DecodeFn fn, const std::vector<uint8_t>& good, unsigned seed,
                                    int rounds, int flips, int frames, size_t keep,
                                    void (*repair)(std::vector<uint8_t>&)) {
    // keep must leave at least one byte to change; otherwise the modulo below would divide by
    // zero.
    ASSERT_GT(good.size(), keep);
    // The fixed seed makes every round's damage repeat from run to run, so a failing round can be
    // reproduced.
    std::mt19937 random(seed);
    for (int round = 0; round < rounds; ++round) {
        std::vector<uint8_t> bytes = good;
        for (int flip = 0; flip < flips; ++flip)
            bytes[keep + random() % (bytes.size() - keep)] = static_cast<uint8_t>(random());
        if (repair)
            repair(bytes);
        KitImage image;
        // Round n asks for frame n % frames, spreading the damaged copies over every page of a
        // multi-page file.
        image.SetFrame(round % frames);
        if (!decode(fn, bytes, image)) {
            // A successful decode is accepted. A failed one must leave a non-empty error text, and
            // the round number is printed to help reproduce it.
            EXPECT_STRNE(image.GetLastError(), "") << round;
        }
    }
}

}  // namespace codec_test

// One file, one decode: a file whose content is the format its name says is decoded once, and
// its reader's refusal is the one given; only a file whose name lies is probed by its content.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/document/PictureDecode.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "tests/support/RunProgram.h"

namespace fs = std::filesystem;

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A placeable WMF of one inch a side with two texts of 100 letters in glyphs 2000 pixels high:
// far more drawing than its few hundred bytes are worth, which the WMF reader refuses at once.
std::vector<uint8_t> wmfOfHugeGlyphs() {
    std::vector<uint8_t> b;
    put32(b, 0x9AC6CDD7);
    for (uint32_t v : {0u, 0u, 0u, 1440u, 1440u, 1440u})
        put16(b, v);
    put32(b, 0);
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum ^= uint16_t(b[i] | b[i + 1] << 8);
    put16(b, sum);
    const size_t start = b.size();
    for (uint32_t v : {1u, 9u, 0x0300u})
        put16(b, v);
    put32(b, 0);  // size in words, set below
    put16(b, 1);
    put32(b, 56);  // the largest record in words: a text
    put16(b, 0);
    auto record = [&b](uint16_t function, const std::vector<uint8_t>& body) {
        put32(b, uint32_t(3 + (body.size() + 1) / 2));
        put16(b, function);
        b.insert(b.end(), body.begin(), body.end());
        if (body.size() % 2)
            b.push_back(0);
    };
    record(0x020B, {0, 0, 0, 0});
    record(0x020C, {0xA0, 0x05, 0xA0, 0x05});  // 1440 x 1440
    std::vector<uint8_t> font;
    for (uint32_t v : {uint32_t(-30000) & 0xFFFF, 0u, 0u, 0u, 400u, 0u, 0u, 0u})
        put16(font, v);
    font.insert(font.end(), {'A', 'r', 'i', 'a', 'l', 0});
    record(0x02FB, font);
    record(0x012D, {0, 0});
    std::vector<uint8_t> text = {100, 0};
    text.insert(text.end(), 100, 'W');
    text.insert(text.end(), {0, 0, 0, 0});  // y, x
    record(0x0521, text);
    record(0x0521, text);
    record(0, {});
    const uint32_t words = uint32_t((b.size() - start) / 2);
    for (int i = 0; i < 4; ++i)
        b[start + 6 + size_t(i)] = uint8_t(words >> (8 * i));
    return b;
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

int linesOf(const fs::path& path) {
    std::ifstream file(path);
    int lines = 0;
    for (std::string line; std::getline(file, line);)
        ++lines;
    return lines;
}

class PictureDecodeOnceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The kit's helper behind a script that notes each start.
        helper_ = temp_.path() / "counting-helper";
        {
            std::ofstream script(helper_);
            script << "#!/bin/sh\necho started >> " << runprogram::shellWord(starts_.string())
                   << "\nexec " << runprogram::shellWord(KIT_DECODE_PROGRAM) << " \"$@\"\n";
        }
        fs::permissions(helper_, fs::perms::owner_all);
        kitSetDecodeHelper(helper_.string());
    }
    void TearDown() override {
        kitSetDecodeHelper("");
        fs::remove_all(temp_.path());
    }

    synthetic::TempFolder temp_{"demo_picture_decode_once_test"};
    fs::path helper_;
    fs::path starts_ = temp_.path() / "starts";
};

// A WMF that its reader refuses for its drawing work is refused once, for that reason.
TEST_F(PictureDecodeOnceTest, AFileOfTheFormatItsNameSaysIsDecodedOnce) {
    const fs::path wmf = temp_.path() / "glyphs.wmf";
    writeBytes(wmf, wmfOfHugeGlyphs());
    KitImage image;
    EXPECT_EQ(decodePictureFile(image, wmf.string(), KIT_FORMAT_WMF), 0);
    EXPECT_NE(std::string(image.GetLastError()).find("too much drawing"), std::string::npos)
        << image.GetLastError();
    EXPECT_EQ(linesOf(starts_), 1) << "helpers started for one file";
}

// A PNG named ".bmp" is refused by the BMP reader, then found by its content: two decodes.
TEST_F(PictureDecodeOnceTest, AFileWhoseNameLiesIsProbedByItsContent) {
    const fs::path png = temp_.path() / "picture.png";
    KitImage picture;
    ASSERT_NE(picture.Create(20, 10, 24), nullptr);
    ASSERT_TRUE(picture.Save(png.c_str(), KIT_FORMAT_PNG));
    const fs::path named = temp_.path() / "picture.bmp";
    fs::rename(png, named);
    KitImage image;
    EXPECT_EQ(decodePictureFile(image, named.string(), KIT_FORMAT_BMP), KIT_FORMAT_PNG);
    EXPECT_EQ(linesOf(starts_), 2);
}

}  // namespace

// A file opened by its name: the reader its extension names, then the formats probed when the
// content is not that reader's kind. A refusal gives the reason of the reader that the content
// names by its signature, whatever the name says; a file of no known kind gets the named
// reader's reason; a file of the named kind is decoded once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeNamed.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/kit/tests/support/codec_support.h"

using codec_test::fillPattern;
using codec_test::readBytes;
using codec_test::TempDir;
using codec_test::writeBytes;

namespace {

std::vector<uint8_t> pictureBytes(const TempDir& temp, uint32_t format, const char* name) {
    KitImage image;
    fillPattern(image, 40, 30, 24, false);
    const std::string path = temp.file(name);
    EXPECT_TRUE(image.Save(path.c_str(), format)) << image.GetLastError();
    return readBytes(path);
}

std::vector<uint8_t> firstHalf(std::vector<uint8_t> bytes) {
    bytes.resize(bytes.size() / 2);
    return bytes;
}

// What the reader of `format` says of the file at `path`, read as that format.
std::string refusalOf(const std::string& path, uint32_t format) {
    KitImage image;
    EXPECT_FALSE(image.Load(path.c_str(), format));
    return image.GetLastError();
}

TEST(KitDecodeNamed, TheReaderTheContentNamesGivesTheReason) {
    TempDir temp;
    const std::vector<uint8_t> png = pictureBytes(temp, KIT_FORMAT_PNG, "whole.png");
    const std::vector<uint8_t> gif = pictureBytes(temp, KIT_FORMAT_GIF, "whole.gif");
    const std::vector<uint8_t> tif = pictureBytes(temp, KIT_FORMAT_TIF, "whole.tif");
    const std::string text = "a few words that no format begins with, and no picture";
    struct Case {
        const char* name;  // the file's name: its extension is the named format
        uint32_t named;
        std::vector<uint8_t> bytes;
        uint32_t read;        // the format read, 0 for a refusal
        uint32_t reasonFrom;  // the reader whose reason a refusal gives
        const char* reasonStart;
        int decodes;
    };
    const Case cases[] = {
        {"cut_png.tif", KIT_FORMAT_TIF, firstHalf(png), 0, KIT_FORMAT_PNG, "PNG: ", 2},
        {"cut_gif.png", KIT_FORMAT_PNG, firstHalf(gif), 0, KIT_FORMAT_GIF, "GIF: ", 2},
        {"words.tif", KIT_FORMAT_TIF, {text.begin(), text.end()}, 0, KIT_FORMAT_TIF, "TIFF: ", 2},
        {"cut_tif.tif", KIT_FORMAT_TIF, firstHalf(tif), 0, KIT_FORMAT_TIF, "TIFF: ", 1},
        {"whole_png.tif", KIT_FORMAT_TIF, png, KIT_FORMAT_PNG, 0, "", 2},
        {"whole_png.png", KIT_FORMAT_PNG, png, KIT_FORMAT_PNG, 0, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = temp.file(c.name);
        writeBytes(path, c.bytes);
        int decodes = 0;
        const KitFileDecode inProcess = [&](KitImage& image, const std::string& file,
                                            uint32_t type) {
            ++decodes;
            return image.Load(file.c_str(), type);
        };
        KitImage image;
        EXPECT_EQ(kitDecodeNamedFile(image, path, c.named, inProcess), c.read);
        EXPECT_EQ(decodes, c.decodes);
        if (c.read != 0) {
            EXPECT_EQ(image.GetWidth(), 40u);
            continue;
        }
        const std::string reason = image.GetLastError();
        EXPECT_EQ(reason, refusalOf(path, c.reasonFrom));
        EXPECT_EQ(reason.rfind(c.reasonStart, 0), 0u) << reason;
    }
}

// Through the decode helper, as the programs open files: the probe in the helper gives the
// reason of the reader the signature names.
TEST(KitDecodeNamed, AShortPngNamedTifIsRefusedForWhatItIsThroughTheHelper) {
    TempDir temp;
    const std::string path = temp.file("cut_png.tif");
    writeBytes(path, firstHalf(pictureBytes(temp, KIT_FORMAT_PNG, "whole.png")));
    KitImage image;
    EXPECT_EQ(kitDecodeNamedFile(image, path, KIT_FORMAT_TIF, kitDecodeOutside), 0u);
    EXPECT_EQ(std::string(image.GetLastError()), refusalOf(path, KIT_FORMAT_PNG));
    EXPECT_NE(std::string(image.GetLastError()), refusalOf(path, KIT_FORMAT_TIF));
    // kit-decode, run on the file, chooses the reader the same way.
    std::string line;
    EXPECT_EQ(codec_test::runCommand({KIT_DECODE_PROGRAM, path}, line), 1);
    EXPECT_EQ(line, "refused: " + refusalOf(path, KIT_FORMAT_PNG) + "\n");
}

}  // namespace

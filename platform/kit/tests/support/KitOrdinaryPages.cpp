/*
 * Builds in memory the ordinary pages the header describes. The metafiles are assembled record by
 * record through WmfBytes and EmfBytes. The GIF is encoded by KitImage and then patched.
 * mustBeReadFiles gathers these, the busy WMF drawings and the flat JPEG-2000 files into one named
 * list.
 */
#include "platform/kit/tests/support/KitOrdinaryPages.h"

#include <cstdio>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/KitBusyDrawings.h"
#include "platform/kit/tests/support/KitHostileFiles.h"
#include "platform/kit/tests/support/KitMetafileBytes.h"

namespace kittest {

std::vector<uint8_t> wmfA4Letter(int lines) {
    const int width = 11906, height = 16838;  // 210 x 297 mm in twips
    WmfBytes wmf(true, int16_t(width), int16_t(height), 1440, 2);
    // The two records give the page origin and its height and width in twips. The text and box
    // coordinates below are written in that space.
    wmf.record(0x020B, {0, 0}).record(0x020C, {int16_t(height), int16_t(width)});
    wmf.record(0x0102, {1});  // transparent background
    std::vector<uint8_t> font;
    for (int v : {-240, 0, 0, 0, 400, 0, 0, 0})  // 12 points: height, width, angles, weight, flags
        put16(font, uint32_t(v));
    for (char c : std::string("Arial"))
        font.push_back(uint8_t(c));
    // The face name is padded with zeros to 32 bytes: "Arial" takes 5, so 27 zeros follow.
    font.resize(font.size() + 32 - 5, 0);
    // The font becomes object 0 and is selected; the brush made after the text becomes object 1.
    wmf.raw(0x02FB, font).record(0x012D, {0});
    for (int i = 0; i < lines; ++i) {
        char text[96];
        // With a four-digit number the text is exactly 80 characters. The 80 bytes copied below
        // therefore stop just before the terminating null. The last of 60 lines reads "account
        // number 0059".
        std::snprintf(text, sizeof text,
                      "Dear Sir or Madam, we write about the account number %04d of last year; "
                      "regards.",
                      i);
        std::vector<uint8_t> body;
        put16(body, 80);
        body.insert(body.end(), text, text + 80);
        // Lines step 240 twips, 12 points, down the page. The 60th lies at y = 1400 + 240 * 59 =
        // 15560, inside the 16838-twip height.
        put16(body, uint32_t(1400 + 240 * i));  // y, x
        put16(body, 1400);
        wmf.raw(0x0521, body);
    }
    wmf.record(0x02FC, {0, int16_t(0xE6E6), int16_t(0x00FA), 0}).record(0x012D, {1});
    // The filled box is drawn with the brush just selected, and its coordinates stay within the
    // 11906 x 16838 page.
    wmf.record(0x041B, {1300, 10906, 1000, 1000});
    return wmf.finish();
}

std::vector<uint8_t> emfPhotoPage(int frameWidth, int frameHeight, int width, int height) {
    // Each DIB row is padded to a multiple of 4 bytes: a width of 10 gives 30 bytes of pixels,
    // rounded up to 32.
    const uint32_t rowBytes = (uint32_t(width) * 3 + 3) / 4 * 4;
    const uint32_t bitsBytes = rowBytes * uint32_t(height);
    std::vector<uint8_t> body;
    for (int v : {0, 0, frameWidth - 1, frameHeight - 1})  // bounds
        put32(body, uint32_t(v));
    for (int v : {0, 0, 0, 0, width, height})  // destination, source origin and size
        put32(body, uint32_t(v));
    // The offsets 80 and 120 count from the record's start. The 18 words of this body before the
    // bitmap header take 72 bytes, which leaves 8 for the record's type and size. The 40-byte
    // bitmap header follows, and the bits start after it.
    for (uint32_t v : {80u, 40u, 120u, bitsBytes, 0u, 0x00CC0020u})  // header, bits, SRCCOPY
        put32(body, v);
    put32(body, uint32_t(frameWidth));
    put32(body, uint32_t(frameHeight));
    for (uint32_t v : {40u, uint32_t(width), uint32_t(height)})
        put32(body, v);
    put16(body, 1);
    put16(body, 24);
    for (uint32_t v : {0u, bitsBytes, 23622u, 23622u, 0u, 0u})  // 600 dpi
        put32(body, v);
    const size_t start = body.size();
    body.resize(start + bitsBytes);
    // A photo's smooth tones: each row a ramp that shifts with the row.
    for (int y = 0; y < height; ++y) {
        uint8_t* row = body.data() + start + size_t(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            // Samples wrap at 256; at x = 100, y = 60 the three bytes are 7, 2 and 5.
            row[3 * x] = uint8_t(x / 20 + y / 30);
            row[3 * x + 1] = uint8_t(y / 28);
            row[3 * x + 2] = uint8_t(x / 20);
        }
    }
    EmfBytes emf(0, 0, frameWidth - 1, frameHeight - 1, 1);
    emf.raw(81, body);
    return emf.finish();
}

std::vector<uint8_t> gifSmallImageOnLargeScreen(uint16_t side, uint16_t screen) {
    KitImage image;
    image.Create(side, side, 8);
    for (uint32_t i = 0; i < 256; ++i)
        image.SetPaletteColor(uint8_t(i), uint8_t(i), uint8_t(255 - i), uint8_t(i / 2));
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            image.SetPixelIndex(int32_t(x), int32_t(y), uint8_t(x * 16 + y));
    std::vector<uint8_t> bytes;
    image.Encode(bytes, KIT_FORMAT_GIF);
    // The logical screen's width and height follow the signature.
    if (bytes.size() > 10) {
        bytes[6] = uint8_t(screen), bytes[7] = uint8_t(screen >> 8);
        bytes[8] = uint8_t(screen), bytes[9] = uint8_t(screen >> 8);
    }
    return bytes;
}

std::vector<OrdinaryFile> mustBeReadFiles() {
    std::vector<OrdinaryFile> files;
    for (const BusyDrawing& d : busyDrawings())
        if (d.name.rfind("wmf_", 0) == 0)
            files.push_back({d.name, KIT_FORMAT_WMF, d.bytes});
    files.push_back({"wmf_a4_letter_60_lines", KIT_FORMAT_WMF, wmfA4Letter(60)});
    for (const HostileFile& f : flatJpeg2000Files())
        files.push_back({f.name, f.format, f.bytes});
    files.push_back({"jpc_flat_colour_8000_square_lossless", KIT_FORMAT_JPC,
                     flatCodestream({8000, 8000, 3, 1, 6})});
    files.push_back({"gif_10_square_on_10000_square_screen", KIT_FORMAT_GIF,
                     gifSmallImageOnLargeScreen(10, 10000)});
    return files;
}

}  // namespace kittest

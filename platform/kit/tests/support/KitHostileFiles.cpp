#include "platform/kit/tests/support/KitHostileFiles.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/KitDamagedFiles.h"
#include "platform/kit/tests/support/KitMetafileBytes.h"
#include "platform/kit/tests/support/KitProgressiveJpeg.h"

namespace kittest {

namespace {

void setBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.at(at + size_t(i)) = uint8_t(v >> (24 - 8 * i));
}

void putBe32(std::vector<uint8_t>& b, uint32_t v) {
    b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

std::vector<uint8_t> encodedPattern(uint32_t format, uint32_t bpp, bool grey, bool alpha) {
    KitImage image;
    image.Create(23, 11, bpp);
    for (uint32_t y = 0; y < 11; ++y)
        for (uint32_t x = 0; x < 23; ++x) {
            const auto v = uint8_t(x * 11 + y * 7);
            image.SetPixelColor(
                int32_t(x), int32_t(y),
                grey ? KitRGBQuad{v, v, v, 0} : KitRGBQuad{v, uint8_t(255 - v), 9, 0});
        }
    if (alpha) {
        image.AlphaCreate();
        image.AlphaSet(1, 1, 7);
    }
    std::vector<uint8_t> bytes;
    image.Encode(bytes, format);
    return bytes;
}

// Offset of the codestream's SIZ marker segment (FF 51) in a JP2 file or bare codestream.
size_t sizMarker(const std::vector<uint8_t>& b) {
    for (size_t i = 0; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0x4F && i + 3 < b.size() && b[i + 2] == 0xFF &&
            b[i + 3] == 0x51)
            return i + 2;
    return 0;
}

// Sets the picture and tile size of the codestream's SIZ segment (and the JP2 ihdr box).
void resizeJpeg2000(std::vector<uint8_t>& b, uint32_t width, uint32_t height) {
    const size_t siz = sizMarker(b);
    setBe32(b, siz + 6, width);
    setBe32(b, siz + 10, height);
    setBe32(b, siz + 22, width);
    setBe32(b, siz + 26, height);
    for (size_t i = 0; i + 16 < siz; ++i)
        if (b[i + 4] == 'i' && b[i + 5] == 'h' && b[i + 6] == 'd' && b[i + 7] == 'r') {
            setBe32(b, i + 8, height);
            setBe32(b, i + 12, width);
        }
}

}  // namespace

// A grey JP2 whose header box gains a palette of `columns` columns of `bits` bits and two
// entries, and the component mapping that sends the one component through every column.
std::vector<uint8_t> jp2WithPalette(uint32_t columns, uint32_t side, uint32_t bits) {
    std::vector<uint8_t> b = encodedPattern(KIT_FORMAT_JP2, 8, true, false);
    resizeJpeg2000(b, side, side);
    const uint32_t bytes = (bits + 7) / 8;
    std::vector<uint8_t> boxes;
    putBe32(boxes, 8 + 3 + columns + 2 * columns * bytes);
    boxes.insert(boxes.end(), {'p', 'c', 'l', 'r', 0, 2, uint8_t(columns)});
    boxes.insert(boxes.end(), columns, uint8_t(bits - 1));  // unsigned
    for (uint32_t entry = 0; entry < 2; ++entry)
        for (uint32_t c = 0; c < columns; ++c) {
            boxes.insert(boxes.end(), bytes - 1, 0);
            boxes.push_back(uint8_t(entry * 200 + c));
        }
    putBe32(boxes, 8 + 4 * columns);
    boxes.insert(boxes.end(), {'c', 'm', 'a', 'p'});
    for (uint32_t c = 0; c < columns; ++c)
        boxes.insert(boxes.end(), {0, 0, 1, uint8_t(c)});  // component 0 through column c
    for (size_t at = 0; at + 8 <= b.size();) {
        const uint32_t length =
            (uint32_t(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
        if (b[at + 4] == 'j' && b[at + 5] == 'p' && b[at + 6] == '2' && b[at + 7] == 'h') {
            b.insert(b.begin() + long(at + length), boxes.begin(), boxes.end());
            setBe32(b, at, length + uint32_t(boxes.size()));
            break;
        }
        if (length < 8)
            break;
        at += length;
    }
    return b;
}

namespace {

std::vector<uint8_t> emfFullCanvasRectangles(int count) {
    EmfBytes emf(0, 0, 8191, 8191, 1);
    for (int i = 0; i < count; ++i)
        emf.record(43, {0, 0, 8191, 8191});
    return emf.finish();
}

std::vector<uint8_t> emfWidePenPolyline(int points) {
    return emfZigzagPolyline(8192, points, 100000);
}

std::vector<uint8_t> emfStretchedPixels(int count) {
    EmfBytes emf(0, 0, 8191, 8191, 1);
    const std::vector<uint8_t> dib = packedDib24(1, 1, {200, 30, 40});
    std::vector<uint8_t> body(16, 0);  // bounds
    auto put32 = [&](uint32_t v) {
        body.insert(body.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    };
    // Destination, source, bitmap places (record offsets), usage, operation, destination size.
    for (uint32_t v : {0u, 0u, 0u, 0u, 1u, 1u, 80u, 40u, 120u, uint32_t(dib.size() - 40), 0u,
                       0x00CC0020u, 8192u, 8192u})
        put32(v);
    body.insert(body.end(), dib.begin(), dib.end());
    for (int i = 0; i < count; ++i)
        emf.raw(81, body);
    return emf.finish();
}

// A placeable WMF page of `page` twips a side whose `count` red boxes each reach from `near` to
// `far` on both axes.
std::vector<uint8_t> wmfRedBoxes(int16_t page, int16_t near, int16_t far, int count) {
    WmfBytes wmf(true, page, page, 1440, 1);
    wmf.record(0x020B, {0, 0}).record(0x020C, {page, page});
    wmf.record(0x02FC, {0, 0x00FF, 0, 0}).record(0x012D, {0});  // a red brush, selected
    for (int i = 0; i < count; ++i)
        wmf.record(0x041B, {far, far, near, near});  // rectangle: bottom, right, top, left
    return wmf.finish();
}

// A placeable WMF page of 21 x 21 inches with `lines` diagonal lines of a pen 100 pixels wide:
// libwmf stamps the whole pen at every pixel of a line, a tenth of a second or more each.
std::vector<uint8_t> wmfWidePenLines(int lines) {
    const int16_t side = 21 * 1440;
    WmfBytes wmf(true, side, side, 1440, 1);
    wmf.record(0x020B, {0, 0}).record(0x020C, {side, side});
    wmf.record(0x02FA, {0, 1500, 0, 0, 0}).record(0x012D, {0});  // a pen 1500 twips wide, selected
    for (int i = 0; i < lines; ++i)
        wmf.record(0x0214, {0, 0}).record(0x0213, {side, side});  // move to, line to (y, x)
    return wmf.finish();
}

// A placeable WMF page of 21 1/3 inches (2048 pixels a side) whose window is the page.
WmfBytes wmfSquarePage(uint16_t objects) {
    const int16_t side = 30720;  // twips
    WmfBytes wmf(true, side, side, 1440, objects);
    wmf.record(0x020B, {0, 0}).record(0x020C, {side, side});
    return wmf;
}

// `boxes` boxes of 14 twips filled with a pattern brush whose run-length bitmap of 4000 x 4000
// pixels is two bytes: libwmf's device works through the brush's whole bitmap at each fill.
std::vector<uint8_t> wmfPatternBrushBoxes(int boxes) {
    WmfBytes wmf = wmfSquarePage(1);
    std::vector<uint8_t> brush = {5, 0, 0, 0};  // a DIB pattern, colours as RGB
    const std::vector<uint8_t> dib = runLengthDib8(4000, 4000);
    brush.insert(brush.end(), dib.begin(), dib.end());
    wmf.raw(0x0142, brush).record(0x012D, {0});
    for (int i = 0; i < boxes; ++i) {
        const auto at = int16_t(i % 1000 * 30);
        wmf.record(0x041B, {int16_t(at + 14), int16_t(at + 14), at, at});
    }
    return wmf.finish();
}

// `count` stretched copies of a run-length bitmap of 30000 x 30000 pixels (two bytes of data),
// each drawn into 100 twips: libwmf decodes the whole bitmap before it draws it.
std::vector<uint8_t> wmfStretchedRunLengthBitmaps(int count) {
    WmfBytes wmf = wmfSquarePage(1);
    const std::vector<uint8_t> dib = runLengthDib8(30000, 30000);
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> body;
        // Operation (source copy), colour use, source height, width, y, x, destination height,
        // width, y, x; then the bitmap.
        for (int v : {0x0020, 0x00CC, 0, 30000, 30000, 0, 0, 100, 100, 10 * i, 10 * i})
            body.insert(body.end(), {uint8_t(v), uint8_t(v >> 8)});
        body.insert(body.end(), dib.begin(), dib.end());
        wmf.raw(0x0F43, body);
    }
    return wmf.finish();
}

// `texts` texts of 100 letters in a font 30000 twips high (2000 pixels) on a page of one inch:
// libwmf draws each glyph whole, far past the canvas.
std::vector<uint8_t> wmfTextsOfLargeGlyphs(int texts) {
    WmfBytes wmf(true, 1440, 1440, 1440, 1);
    wmf.record(0x020B, {0, 0}).record(0x020C, {1440, 1440});
    wmf.font(-30000, 0);
    for (int i = 0; i < texts; ++i)
        wmf.text(0, 0, std::string(100, 'W'));
    return wmf.finish();
}

// A grey codestream of 13000 x 13000 pixels whose one component is sampled every ninth
// column: its samples are few, the picture that repeats them is not. Its packets, written for
// 23 x 11 pixels, leave every code-block of the larger picture out: the picture is flat.
std::vector<uint8_t> jpcSubsampledColumns() {
    std::vector<uint8_t> b = encodedPattern(KIT_FORMAT_JPC, 8, true, false);
    resizeJpeg2000(b, 13000, 13000);
    b.at(sizMarker(b) + 41) = 9;  // the first component's horizontal sampling step
    return b;
}

}  // namespace

std::vector<uint8_t> codSegment(uint32_t blockExponent) {
    // Layer-resolution-component-position order, one layer, no colour transform, five levels of
    // the reversible 5/3 wavelet, code-blocks of 2^blockExponent, precincts of 2^15.
    return {
        0xFF, 0x52, 0, 12, 0, 0, 0, 1, 0, 5, uint8_t(blockExponent - 2), uint8_t(blockExponent - 2),
        0,    1};
}

std::vector<uint8_t> cocSegment(uint32_t component, uint32_t blockExponent) {
    return {0xFF,
            0x53,
            0,
            9,
            uint8_t(component),
            0,
            5,
            uint8_t(blockExponent - 2),
            uint8_t(blockExponent - 2),
            0,
            1};
}

std::vector<uint8_t> flatCodestream(const FlatCodestream& shape) {
    std::vector<uint8_t> b = {0xFF, 0x4F, 0xFF, 0x51};
    auto put16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); };
    auto append = [&](const std::vector<uint8_t>& more) {
        b.insert(b.end(), more.begin(), more.end());
    };
    put16(38 + 3 * shape.components);
    put16(0);  // capabilities
    const uint32_t tileWidth = shape.tileWidth ? shape.tileWidth : shape.width;
    const uint32_t tileHeight = shape.tileHeight ? shape.tileHeight : shape.height;
    for (uint32_t v : {shape.width, shape.height, 0u, 0u, tileWidth, tileHeight, 0u, 0u})
        putBe32(b, v);
    put16(shape.components);
    for (uint32_t c = 0; c < shape.components; ++c)
        b.insert(b.end(), {7, uint8_t(shape.columnStep), 1});  // 8 bits, unsigned
    append(shape.beforeCod);
    append(codSegment(shape.blockExponent));
    append(shape.afterCod);
    // QCD: no quantisation, two guard bits, 8-bit ranges for the 16 sub-bands.
    b.insert(b.end(), {0xFF, 0x5C, 0, 19, 0x40});
    b.insert(b.end(), 16, 0x40);
    // Each tile one tile-part of six empty packets (one per resolution) per component.
    const uint32_t packets = 6 * shape.components;
    const uint32_t tiles =
        (shape.width + tileWidth - 1) / tileWidth * ((shape.height + tileHeight - 1) / tileHeight);
    for (uint32_t tile = 0; tile < tiles; ++tile) {
        b.insert(b.end(), {0xFF, 0x90, 0, 10});
        put16(tile);
        putBe32(b, 14 + uint32_t(shape.inTiles.size()) + packets);
        b.insert(b.end(), {0, 1});
        append(shape.inTiles);
        b.insert(b.end(), {0xFF, 0x93});
        b.insert(b.end(), packets, 0);
    }
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

namespace {

// The main header of a 255 x 257 codestream in tiles of one pixel, 65535 of them, of
// `components` 8-bit components with no decomposition level, then one empty tile-part and the
// end: 90 bytes for 4 components, 270 for 64.
std::vector<uint8_t> jpcHeaderOfEveryTile(uint32_t components) {
    std::vector<uint8_t> b = {0xFF, 0x4F, 0xFF, 0x51};
    auto put16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); };
    put16(38 + 3 * components);
    put16(0);
    for (uint32_t v : {255u, 257u, 0u, 0u, 1u, 1u, 0u, 0u})
        putBe32(b, v);
    put16(components);
    for (uint32_t c = 0; c < components; ++c)
        b.insert(b.end(), {7, 1, 1});
    b.insert(b.end(), {0xFF, 0x52, 0, 12, 0, 0, 0, 1, 0, 0, 4, 4, 0, 1});  // COD: no levels
    b.insert(b.end(), {0xFF, 0x5C, 0, 4, 0x40, 0x48});                     // QCD: one band
    b.insert(b.end(), {0xFF, 0x90, 0, 10, 0, 0, 0, 0, 0, 14, 0, 1, 0xFF, 0x93, 0xFF, 0xD9});
    return b;
}

// A grey codestream of 100 x 70 pixels in tiles of one pixel, 7000 of them, whose main header
// holds two component-transform (MCT) segments of 49000 bytes: the decoder copies both into
// every tile. One tile-part, for the first tile.
std::vector<uint8_t> jpcTransformsCopiedIntoEveryTile() {
    std::vector<uint8_t> mct;
    for (uint8_t index = 1; index <= 2; ++index) {
        const uint32_t length = 2 + 6 + 49000;
        mct.insert(mct.end(),
                   {0xFF, 0x74, uint8_t(length >> 8), uint8_t(length), 0, 0, 0, index, 0, 0});
        mct.insert(mct.end(), 49000, 0);
    }
    std::vector<uint8_t> b = flatCodestream({100, 70, 1, 1, 6, 1, 1, {}, mct});
    // Only the first tile-part stays: the other tiles stay black, as a codestream may leave them.
    const std::vector<uint8_t> tilePart = {0xFF, 0x90, 0, 10, 0, 1};
    const auto second = std::search(b.begin(), b.end(), tilePart.begin(), tilePart.end());
    b.erase(second, b.end() - 2);
    return b;
}

// A GIF of a 1 x 1 screen and a colour table of two entries, with two images of no pixel
// data (their codes end at once): one a column of 2049 pixels, the other a row of 65281, so
// that the canvas that holds both is 65281 x 2049 pixels.
std::vector<uint8_t> gifOfThinImages() {
    std::vector<uint8_t> b = {'G',  'I', 'F', '8', '9', 'a', 1,   0,   1,  0,
                              0x80, 0,   0,   0,   0,   0,   255, 255, 255};
    auto put16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    for (const auto& [width, height] : {std::pair{1u, 2049u}, std::pair{65281u, 1u}}) {
        b.push_back(0x2C);
        put16(0), put16(0), put16(width), put16(height);
        // No local table; code size 2; one block of the clear and end codes.
        b.insert(b.end(), {0, 2, 1, 0x2C, 0});
    }
    b.push_back(0x3B);
    return b;
}

// 82 bytes, two images on a 1 x 1 screen: a column of 2049 pixels whose codes (of an LZW code
// size of 0) stand for 13 pixels before its sub-blocks end, then a row of 65281 pixels and no
// rows with a colour table of its own, so that the last frame needs a 24-bit canvas with alpha
// of 65281 x 2049 pixels (535 MB).
std::vector<uint8_t> gifFirstImageCutShort() {
    std::vector<uint8_t> b = {'G',  'I', 'F', '8', '7', 'a', 1, 0, 1, 0,
                              0x80, 255, 0,   0,   0,   0,   0, 0, 0};
    const uint8_t control[] = {0x21, 0xF9, 4, 2 << 2, 0, 0, 0, 0};  // cleared to the background
    b.insert(b.end(), std::begin(control), std::end(control));
    b.insert(b.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 8, 0, 0, 4, 0, 1, 4, 4, 0});
    b.insert(b.end(), std::begin(control), std::end(control));
    b.insert(b.end(), {0x2C, 0, 0, 0, 0, 1, 255, 0, 0, 0x81, 255});
    b.insert(b.end(), 11, 0);  // the rest of its table of four colours
    b.insert(b.end(), {8, 4, 0, 1, 36, 4, 0, 0x3B});
    return b;
}

// A 16 x 1024 grey TIFF in one deflate tile of 1048576 x 1024 pixels (1 GB decoded) whose data
// are an empty zlib stream: 146 bytes.
std::vector<uint8_t> tiffGreyTileFarWiderThanPicture() {
    const std::vector<std::pair<uint16_t, uint32_t>> tags = {
        {256, 16}, {257, 1024},     {258, 8},    {259, 8}, {262, 1},
        {277, 1},  {322, 1u << 20}, {323, 1024}, {324, 0}, {325, 8}};
    const uint32_t data = 8 + 2 + 12 * uint32_t(tags.size()) + 4;
    std::vector<uint8_t> b = {'I', 'I', 42, 0, 8, 0, 0, 0, uint8_t(tags.size()), 0};
    for (const auto& [tag, value] : tags) {
        const bool shortValue = tag == 258 || tag == 259 || tag == 262 || tag == 277;
        const uint32_t v = tag == 324 ? data : value;
        b.insert(b.end(), {uint8_t(tag), uint8_t(tag >> 8), uint8_t(shortValue ? 3 : 4), 0, 1, 0, 0,
                           0, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    }
    b.insert(b.end(), {0, 0, 0, 0, 0x78, 0x9C, 0x03, 0, 0, 0, 0, 1});
    return b;
}

std::vector<uint8_t> iconOfEntries(uint32_t count) {
    std::vector<uint8_t> one = encodedPattern(KIT_FORMAT_ICO, 24, false, false);
    const size_t directory = 6 + 16 * size_t(count);
    std::vector<uint8_t> b(one.begin(), one.begin() + 6);
    b[4] = uint8_t(count), b[5] = uint8_t(count >> 8);
    for (uint32_t i = 0; i < count; ++i) {
        b.insert(b.end(), one.begin() + 6, one.begin() + 22);
        const auto at = b.size() - 4;
        for (int k = 0; k < 4; ++k)
            b[at + size_t(k)] = uint8_t(directory >> (8 * k));
    }
    b.insert(b.end(), one.begin() + 22, one.end());
    return b;
}

}  // namespace

std::vector<uint8_t> emfZigzagPolyline(int side, int points, int penWidth) {
    const int far = side - 1;
    EmfBytes emf(0, 0, far, far, 2);
    emf.record(38, {1, 0, penWidth, 0, 0x0000FF}).record(37, {1});  // a red pen, selected
    std::vector<uint8_t> body(16, 0);
    auto put32 = [&](uint32_t v) {
        body.insert(body.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    };
    put32(uint32_t(points));
    for (int i = 0; i < points; ++i) {
        put32(uint32_t((i % 2) * far));
        put32(uint32_t((i / 2 % 2) * far));
    }
    emf.raw(4, body);
    return emf.finish();
}

std::vector<HostileFile> hostileFiles() {
    std::vector<HostileFile> files;
    for (const char* type : {"tEXt", "zTXt", "iTXt"}) {
        files.push_back({std::string("png_") + type + "_claims_2_gb", KIT_FORMAT_PNG,
                         pngChunkClaiming(type, 0x7FFFFFF0u), true, "chunk of 2147483632 bytes"});
    }
    std::vector<uint8_t> jpc = encodedPattern(KIT_FORMAT_JPC, 24, false, true);
    resizeJpeg2000(jpc, 13000, 13000);
    files.push_back({"jpc_claims_13000_x_13000_x_4", KIT_FORMAT_JPC, jpc, true,
                     "a picture of 13000 x 13000 pixels in 4 components is too large"});
    files.push_back({"jp2_palette_of_255_components", KIT_FORMAT_JP2, jp2WithPalette(255, 2048, 8),
                     true, "palette of 255 components"});
    files.push_back({"jp2_palette_of_3_components_too_large", KIT_FORMAT_JP2,
                     jp2WithPalette(3, 12000, 8), true,
                     "a picture of 12000 x 12000 pixels in 3 components is too large"});
    // Data that end before the tile-part, or the codestream, says they do.
    std::vector<uint8_t> flat = flatCodestream({13000, 13000, 1, 9, 6});
    files.push_back({"jpc_flat_13000_x_13000_cut_in_its_tile", KIT_FORMAT_JPC,
                     std::vector<uint8_t>(flat.begin(), flat.end() - 5), true,
                     "the file ends before its data"});
    files.push_back({"jpc_flat_13000_x_13000_without_end_marker", KIT_FORMAT_JPC,
                     std::vector<uint8_t>(flat.begin(), flat.end() - 2), true,
                     "the file ends before its data"});
    // Code-blocks of 4 x 4: the decoder would keep bookkeeping for 1.5 million of them.
    files.push_back({"jpc_flat_5000_x_5000_code_blocks_of_4_x_4", KIT_FORMAT_JPC,
                     flatCodestream({5000, 5000, 1, 1, 2}), true,
                     "coded in too many small code-blocks to decode (1564378 code-blocks"});
    // Headers whose tiles and components the decoder's header reader would set up before it
    // read a tile: gigabytes for a few hundred bytes.
    for (uint32_t components : {4u, 64u, 256u}) {
        files.push_back(
            {"jpc_header_of_65535_tiles_of_" + std::to_string(components) + "_components",
             KIT_FORMAT_JPC, jpcHeaderOfEveryTile(components), true,
             components > 4 ? std::to_string(components) + " components are not supported"
                            : "the file is too short for 65535 tiles"});
    }
    files.push_back({"jpc_component_transforms_copied_into_7000_tiles", KIT_FORMAT_JPC,
                     jpcTransformsCopiedIntoEveryTile(), true,
                     "cut into too many tiles to decode (7000 tiles of 1 component, each with a "
                     "copy of 98140 bytes"});
    // Code-blocks of 4 x 4 spread over tiles, each tile below the limit of one tile's.
    files.push_back({"jpc_flat_13000_x_13000_code_blocks_of_4_x_4_in_9_tiles", KIT_FORMAT_JPC,
                     flatCodestream({13000, 13000, 1, 1, 2, 4600, 4600}), true,
                     "too many small code-blocks to decode (10579606 code-blocks and 144 "
                     "precincts over its 9 tiles"});
    files.push_back({"jpc_flat_8192_x_8192_rgba_code_blocks_of_4_x_4_in_16_tiles", KIT_FORMAT_JPC,
                     flatCodestream({8192, 8192, 4, 1, 2, 2048, 2048}), true, "over its 16 tiles"});
    // Coding styles apply in the order they come: a COD after a COC overrides it, in the main
    // header and in a tile's.
    files.push_back({"jpc_coc_of_64_x_64_before_cod_of_4_x_4", KIT_FORMAT_JPC,
                     flatCodestream({8000, 8000, 1, 1, 2, 0, 0, cocSegment(0, 6)}), true,
                     "(4000251 code-blocks and 16 precincts in one tile"});
    std::vector<uint8_t> tileStyles = codSegment(6), coc4 = cocSegment(0, 2);
    tileStyles.insert(tileStyles.end(), coc4.begin(), coc4.end());
    files.push_back({"jpc_tile_cod_of_64_x_64_before_coc_of_4_x_4", KIT_FORMAT_JPC,
                     flatCodestream({5000, 5000, 1, 1, 6, 0, 0, {}, {}, tileStyles}), true,
                     "(1564378 code-blocks"});
    // Where a COC was, an unknown marker whose length runs past the data (the COC with one byte
    // put in): the decoder hunts past it for the next marker it knows, and finds a COD of 4 x 4
    // code-blocks, in the main header or in the tile-parts'.
    std::vector<uint8_t> unknownOverCoc = cocSegment(0, 6);
    unknownOverCoc.insert(unknownOverCoc.begin() + 1, 0xCC);
    const std::string pastTheData = "the header is damaged: the marker segment FFCC at byte ";
    for (uint32_t side : {8000u, 13000u}) {
        files.push_back({"jpc_" + std::to_string(side) + "_x_" + std::to_string(side) +
                             "_unknown_marker_past_the_data_hides_cod_of_4_x_4",
                         KIT_FORMAT_JPC, flatCodestream({side, side, 1, 1, 2, 0, 0, unknownOverCoc}),
                         true, pastTheData + "45 runs past the end of the codestream"});
    }
    const std::vector<uint8_t> unknownPastTheData = {0xFF, 0xCC, 0x53, 0};
    files.push_back({"jpc_unknown_marker_past_the_data_hides_tile_cod_of_4_x_4", KIT_FORMAT_JPC,
                     flatCodestream({8000, 8000, 1, 1, 6, 0, 0, {}, unknownPastTheData,
                                     codSegment(2)}),
                     true, pastTheData + "59 runs past the end of the codestream"});
    files.push_back({"jpc_unknown_marker_past_the_data_hides_tile_cod_of_4_x_4_in_9_tiles",
                     KIT_FORMAT_JPC,
                     flatCodestream({13000, 13000, 1, 1, 6, 4600, 4600, {}, unknownPastTheData,
                                     codSegment(2)}),
                     true, pastTheData + "59 runs past the end of the codestream"});
    // An unknown marker whose segment holds a COD of 4 x 4 code-blocks: the decoder, hunting past
    // the marker, reads the COD inside it.
    std::vector<uint8_t> codInside = {0xFF, 0xCC, 0, 16}, cod4 = codSegment(2);
    codInside.insert(codInside.end(), cod4.begin(), cod4.end());
    files.push_back({"jpc_unknown_marker_segment_holds_cod_of_4_x_4", KIT_FORMAT_JPC,
                     flatCodestream({8000, 8000, 1, 1, 6, 0, 0, {}, codInside}), true,
                     "the header is damaged: the decoder would not step over the marker segment "
                     "FFCC at byte 59"});
    files.push_back({"gif_thin_images_on_a_wide_canvas", KIT_FORMAT_GIF, gifOfThinImages(), true,
                     "the data of image 1 end before its last pixel (Image EOF detected before "
                     "image complete)"});
    files.push_back({"gif_first_image_cut_short_on_a_wide_canvas", KIT_FORMAT_GIF,
                     gifFirstImageCutShort(), true,
                     "the data of image 1 end before its last pixel (Image is defective"});
    // 300 valid scans, each an empty pass over every block of a flat picture.
    const std::vector<uint8_t> scans = flatProgressiveJpeg(4000, 4000, 299);
    files.push_back({"jpeg_progressive_300_empty_scans_over_4000_x_4000", KIT_FORMAT_JPG, scans,
                     true, "too much decoding work: by scan 149"});
    files.push_back({"tiff_jpeg_strip_of_300_empty_scans_over_4000_x_4000", KIT_FORMAT_TIF,
                     tiffOfJpegStrip(scans, 4000, 4000), true,
                     "too much decoding work: by scan 149"});
    files.push_back({"tiff_grey_tile_far_wider_than_the_picture", KIT_FORMAT_TIF,
                     tiffGreyTileFarWiderThanPicture(), true,
                     "tiles of 1048576 x 1024 pixels are far larger than the picture"});
    // 5000 boxes that each fill the whole 546 x 546 canvas.
    files.push_back({"wmf_full_canvas_rectangles", KIT_FORMAT_WMF, wmfRedBoxes(8192, 0, 8192, 5000),
                     true, "too much drawing"});
    files.push_back(
        {"wmf_wide_pen_lines", KIT_FORMAT_WMF, wmfWidePenLines(20), true, "too much drawing"});
    files.push_back({"wmf_pattern_brush_of_4000_x_4000_over_2000_boxes", KIT_FORMAT_WMF,
                     wmfPatternBrushBoxes(2000), true, "too much drawing"});
    files.push_back({"wmf_200_texts_of_2000_pixel_glyphs", KIT_FORMAT_WMF,
                     wmfTextsOfLargeGlyphs(200), true, "too much drawing"});
    files.push_back({"wmf_2_texts_of_2000_pixel_glyphs", KIT_FORMAT_WMF, wmfTextsOfLargeGlyphs(2),
                     true, "too much drawing"});
    files.push_back({"wmf_stretched_run_length_bitmaps_of_30000_x_30000", KIT_FORMAT_WMF,
                     wmfStretchedRunLengthBitmaps(50), true, "too much drawing"});
    // Boxes reaching 22 inches past every side of a page of one inch (96 pixels): libwmf's
    // device fills every pixel of a box, on the canvas or off it.
    files.push_back({"wmf_boxes_far_larger_than_the_canvas", KIT_FORMAT_WMF,
                     wmfRedBoxes(1440, -32000, 32000, 200), true, "too much drawing"});
    files.push_back({"emf_full_canvas_rectangles", KIT_FORMAT_WMF, emfFullCanvasRectangles(400),
                     true, "too much drawing"});
    files.push_back({"emf_wide_pen_polyline", KIT_FORMAT_WMF, emfWidePenPolyline(900), true,
                     "too much drawing"});
    files.push_back({"emf_stretched_pixels", KIT_FORMAT_WMF, emfStretchedPixels(300), true,
                     "too much drawing"});
    std::vector<uint8_t> cut = EmfBytes(0, 0, 99, 99, 1).record(43, {0, 0, 50, 50}).finish();
    cut.resize(cut.size() - 20);  // without its end record
    files.push_back({"emf_without_end_record", KIT_FORMAT_WMF, cut, true, "truncated"});
    // TGA: run-length true colour of 12000 x 14000 pixels from one 2-byte packet.
    std::vector<uint8_t> tga = {0, 0, 10,   0,    0,    0,    0,  0, 0,    0,
                                0, 0, 0xE0, 0x2E, 0xB0, 0x36, 24, 0, 0x80, 0};
    files.push_back({"tga_rle_header_of_20_bytes", KIT_FORMAT_TGA, tga, true, "TGA"});
    // A placeable WMF of 66 bytes that draws nothing in a frame of 32767 inches.
    files.push_back({"wmf_empty_picture_of_66_bytes", KIT_FORMAT_WMF,
                     WmfBytes(true, 32767, 32767, 1, 0)
                         .record(0x020B, {0, 0})
                         .record(0x020C, {32767, 32767})
                         .finish(),
                     false, ""});
    files.push_back({"ico_of_4000_entries", KIT_FORMAT_ICO, iconOfEntries(4000), false,
                     "the file lists 4000 images; only the first 256 are read"});
    return files;
}

namespace {

// A tile's COC of 4 x 4 code-blocks for its component, then its COD of 64 x 64.
std::vector<uint8_t> tileCocThenCod() {
    std::vector<uint8_t> b = cocSegment(0, 2), cod = codSegment(6);
    b.insert(b.end(), cod.begin(), cod.end());
    return b;
}

}  // namespace

std::vector<HostileFile> flatJpeg2000Files() {
    return {
        {"jpc_one_component_every_ninth_column", KIT_FORMAT_JPC, jpcSubsampledColumns(), false, ""},
        {"jpc_flat_colour_4800_x_4700_lossless", KIT_FORMAT_JPC,
         flatCodestream({4800, 4700, 3, 1, 6}), false, ""},
        // Coding styles apply in the order they come: the later one holds.
        {"jpc_cod_of_4_x_4_before_coc_of_64_x_64", KIT_FORMAT_JPC,
         flatCodestream({5000, 5000, 1, 1, 2, 0, 0, {}, cocSegment(0, 6)}), false, ""},
        {"jpc_tile_coc_of_4_x_4_before_tile_cod_of_64_x_64", KIT_FORMAT_JPC,
         flatCodestream({5000, 5000, 1, 1, 6, 0, 0, {}, {}, tileCocThenCod()}), false, ""},
    };
}

}  // namespace kittest

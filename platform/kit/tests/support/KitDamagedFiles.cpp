/*
 * Builds test pictures byte by byte in vectors: TIFFs from directory entries, PNGs whose chunk
 * CRCs come from zlib, and a GIF of many frames. A PNG's CRCs are either appended with each chunk
 * or recomputed over a finished file by fixPngCrcs. The PNG builders share the signature and the
 * header of a 1 x 1 grey picture. Files that stop inside a chunk have neither its data nor its
 * checksum.
 */
#include "platform/kit/tests/support/KitDamagedFiles.h"

#include <zlib.h>

#include <string>

namespace kittest {

namespace {

// Most significant byte first, the order of PNG lengths, sizes and checksums.
void putBe32(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// Least significant byte first, as TIFF and GIF store numbers; only the low 16 bits of v are
// written.
void putLe16(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
}

}  // namespace

std::vector<uint8_t> buildTiff(std::vector<TiffEntry> entries, const std::vector<uint8_t>& pixels) {
    // The little-endian marker, version 42, and the first directory at offset 8, right after these
    // eight bytes.
    std::vector<uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put32 = [&](uint32_t v) { putLe16(out, v & 0xFFFF), putLe16(out, v >> 16); };
    // The pixels follow the header, the entry count, 12 bytes per entry and the 4-byte
    // next-directory offset: for greyTiff's 8 entries, 8 + 2 + 96 + 4 = 110.
    const uint32_t pixelStart = 8 + 2 + uint32_t(entries.size()) * 12 + 4;
    putLe16(out, uint32_t(entries.size()));
    // Each entry is copied, so the strip offset written here leaves the caller's list as it was.
    for (TiffEntry e : entries) {
        if (e.tag == 273) {
            e.value = pixelStart;
        }
        putLe16(out, e.tag), putLe16(out, e.type), put32(e.count);
        // A single SHORT (type 3) sits in the first two bytes of the value field, padded with
        // zero; every other value fills all four bytes.
        e.type == 3 && e.count == 1 ? (putLe16(out, e.value), putLe16(out, 0)) : put32(e.value);
    }
    // A next-directory offset of zero ends the chain after this one directory.
    put32(0);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

std::vector<uint8_t> greyTiff(uint32_t width, uint32_t height, uint32_t stripBytes) {
    return buildTiff({{256, 4, 1, width},
                      {257, 4, 1, height},
                      {258, 3, 1, 8},
                      {262, 3, 1, 1},
                      {273, 4, 1, 0},
                      {277, 3, 1, 1},
                      {278, 4, 1, height},
                      {279, 4, 1, stripBytes}},
                     std::vector<uint8_t>(size_t(width) * height % 4096, 0x55));
}

void fixPngCrcs(std::vector<uint8_t>& png) {
    size_t at = 8;
    // A chunk needs at least 12 bytes (length, type, CRC); fewer left ends the pass.
    while (at + 12 <= png.size()) {
        size_t length =
            (size_t(png[at]) << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
        // A chunk claiming more than is left ends the pass, so its CRC and those of any chunks
        // after it stay as they were.
        if (length > png.size() - at - 12) {
            return;
        }
        // The CRC covers type and data (length + 4 bytes from at + 4) and is stored big-endian
        // right after the data.
        uLong crc = crc32(0, png.data() + at + 4, static_cast<uInt>(length + 4));
        for (int i = 0; i < 4; ++i) {
            png[at + 8 + length + size_t(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        }
        at += length + 12;
    }
}

std::vector<uint8_t> pngPromisingHugePicture(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    putBe32(png, 13);
    png.insert(png.end(), {'I', 'H', 'D', 'R'});
    putBe32(png, width);
    putBe32(png, height);
    png.insert(png.end(), {8, 6, 0, 0, 1});  // 8 bits, RGBA, deflate, filter 0, interlaced
    putBe32(png, 0);                         // CRC, fixed below
    // The data chunk claims 65536 bytes, of which none follow.
    putBe32(png, 0x10000);
    png.insert(png.end(), {'I', 'D', 'A', 'T'});
    // Only the IHDR CRC is written, at bytes 29 to 32: the next chunk starts at 33, and 33 + 12
    // exceeds the 41 bytes, so the data chunk's head is left as is.
    fixPngCrcs(png);
    return png;
}

namespace {

const std::vector<uint8_t> kPngStart = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void appendPngChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    putBe32(png, uint32_t(data.size()));
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    // The CRC of the type chained with the data, the same value fixPngCrcs would compute.
    putBe32(png, uint32_t(crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4), data.data(),
                                uInt(data.size()))));
}

// IHDR body: width 1, height 1, 8 bits, colour type 0 (grey), compression, filter and interlace
// all 0.
const std::vector<uint8_t> kGreyPixelHeader = {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0};

}  // namespace

std::vector<uint8_t> pngChunkClaiming(const char* type, uint32_t claimed) {
    std::vector<uint8_t> png = kPngStart;
    appendPngChunk(png, "IHDR", kGreyPixelHeader);
    // Length and type only: the file ends where the chunk's data would start.
    putBe32(png, claimed);
    png.insert(png.end(), type, type + 4);
    return png;
}

std::vector<uint8_t> pngCompressedTextBomb(const char* type, size_t textBytes) {
    const std::string text(textBytes, 'a');
    // compressBound gives room for the worst case; compress2 then sets packedSize to the bytes it
    // wrote, which the resize keeps.
    uLongf packedSize = compressBound(uLong(text.size()));
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()),
              uLong(text.size()), 9);
    packed.resize(packedSize);
    const std::string keyword = "Comment";
    std::vector<uint8_t> chunk(keyword.begin(), keyword.end());
    // zTXt: NUL, method; iTXt: NUL, compressed flag, method, empty language and translation.
    if (std::string(type) == "iTXt") {
        chunk.insert(chunk.end(), {0, 1, 0, 0, 0});
    } else {
        chunk.insert(chunk.end(), {0, 0});
    }
    chunk.insert(chunk.end(), packed.begin(), packed.end());
    return pngWithChunk(type, chunk);
}

std::vector<uint8_t> pngWithChunk(const char* type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> png = kPngStart;
    appendPngChunk(png, "IHDR", kGreyPixelHeader);
    appendPngChunk(png, type, data);
    const uint8_t row[2] = {0, 0x80};  // filter byte, one grey sample
    uLongf idatSize = compressBound(2);
    std::vector<uint8_t> idat(idatSize);
    compress2(idat.data(), &idatSize, row, 2, 9);
    idat.resize(idatSize);
    appendPngChunk(png, "IDAT", idat);
    // An empty IEND closes the file, so only the `type` chunk differs from an ordinary picture.
    appendPngChunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> gifRestorePreviousFrames(uint16_t screen, int frames) {
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
    putLe16(gif, screen);
    putLe16(gif, screen);
    // 0x80 asks for a global colour table of two entries; background index 1 picks white.
    gif.insert(gif.end(), {0x80, 1, 0, 0, 0, 0, 255, 255, 255});  // black, white; white ground
    for (int i = 0; i < frames; ++i) {
        gif.insert(gif.end(), {0x21, 0xF9, 4, 3 << 2, 0, 0, 0, 0});  // disposal 3, no delay
        gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0});    // 1 x 1 at (0, 0)
        gif.insert(gif.end(), {2, 2, 0x44, 0x01, 0});                // index 0, LZW
    }
    // 0x3B is the GIF trailer that ends the file.
    gif.push_back(0x3B);
    return gif;
}

}  // namespace kittest

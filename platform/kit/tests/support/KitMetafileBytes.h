// Builds small WMF and EMF files record by record for the metafile tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace kittest {

// EMF: the header record (picture box in device pixels, the handle count) comes first; finish()
// appends the end record and fixes the header's byte and record counts.
class EmfBytes {
  public:
    EmfBytes(int32_t left, int32_t top, int32_t right, int32_t bottom, uint16_t handles);
    // One record of `type` with 32-bit parameters.
    EmfBytes& record(uint32_t type, std::initializer_list<int32_t> values);
    // A record with raw parameter bytes (padded to 4).
    EmfBytes& raw(uint32_t type, const std::vector<uint8_t>& body);
    std::vector<uint8_t> finish();

  private:
    std::vector<uint8_t> bytes_;
    uint32_t records_ = 1;
};

// WMF: `placeable` adds the 22-byte placeable header with the box and units per inch.
class WmfBytes {
  public:
    WmfBytes(bool placeable, int16_t right, int16_t bottom, uint16_t unitsPerInch,
             uint16_t objects);
    // One record of `function` with 16-bit parameters in file order.
    WmfBytes& record(uint16_t function, std::initializer_list<int16_t> words);
    WmfBytes& raw(uint16_t function, const std::vector<uint8_t>& body);
    // Creates an Arial font `height` units high (negative: the glyphs' own height) as object
    // `object` and selects it.
    WmfBytes& font(int16_t height, int16_t object);
    // A text record: `text` at (x, y).
    WmfBytes& text(int16_t x, int16_t y, const std::string& text);
    std::vector<uint8_t> finish();

  private:
    std::vector<uint8_t> bytes_;
    size_t start_ = 0;  // where the WMF header begins
    uint32_t largest_ = 3;
};

// Appends the little-endian 16- or 32-bit `v`.
void put16(std::vector<uint8_t>& out, uint32_t v);
void put32(std::vector<uint8_t>& out, uint32_t v);

// Sets the little-endian 16- or 32-bit value at `at`.
void set16(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
void set32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);

// A bottom-up 24-bit packed DIB (info header and pixels) of `width` × `height` whose pixels are
// given top row first as R, G, B.
std::vector<uint8_t> packedDib24(int32_t width, int32_t height, const std::vector<uint8_t>& rgb);

// A packed 8-bit run-length DIB (info header, 256 colours) of `width` × `height` whose data are
// the end-of-bitmap code alone: two bytes that name every pixel of a bitmap of any size.
std::vector<uint8_t> runLengthDib8(int32_t width, int32_t height);

}  // namespace kittest

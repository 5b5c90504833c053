// Counts the pixels an image's LZW codes stand for, without producing any, so that an image
// whose data end before its last pixel is known before a canvas is allocated for it. The codes
// are followed as giflib decodes them (its code widths, its table, where it stops); the
// lengths of the table's strings are all that is kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class KitGifCodeCount {
  public:
    // `minCodeSize` as the image's data announce it; `pixels` the image's width x height.
    KitGifCodeCount(int minCodeSize, uint64_t pixels);

    // The data of one sub-block, in file order.
    void add(const uint8_t* bytes, size_t count);

    // After the last sub-block: giflib's error code for data that end before the image's last
    // pixel (the end code too soon, or no more sub-blocks), else 0. Also 0 when a code takes a
    // turn that a well-formed stream never takes: only giflib's own decoding judges those.
    int shortage() const;

  private:
    enum class State { Counting, Filled, EndCode, Unsure };

    void take(uint32_t code);
    uint32_t lengthOf(uint32_t code) const;

    State state_ = State::Counting;
    uint64_t wanted_ = 0, counted_ = 0;
    uint32_t minCodeSize_ = 0, clearCode_ = 0, endCode_ = 0;
    uint32_t runningCode_ = 0, runningBits_ = 0, maxCode_ = 0;
    int32_t lastCode_ = -1;  // -1: none since the last clear code
    uint32_t bits_ = 0, bitCount_ = 0;
    uint32_t topDefined_ = 0;               // one past the highest entry defined
    std::array<uint16_t, 4096> lengths_{};  // string length of each entry; 0 when undefined
};

// The LZW walk of KitGifCodeCount. It keeps giflib's counters as giflib keeps them: the code
// width grows as each code is read (not as each entry is added), a clear code starts the table
// again, and each code after the first since a clear defines the entry `runningCode_ - 2`.
#include "platform/kit/codecs/gif/KitGifCodeCount.h"

#include <algorithm>

#include <gif_lib.h>

namespace {

constexpr uint32_t kMaxBits = 12;
constexpr uint32_t kMaxCode = 4095;
// Strings this long would trip giflib's guard against looping tables; a well-formed table
// never holds one (4096 entries, of which at least three are not strings).
constexpr uint32_t kLongestString = 4000;

}  // namespace

KitGifCodeCount::KitGifCodeCount(int minCodeSize, uint64_t pixels)
    : wanted_(pixels), minCodeSize_(uint32_t(std::clamp(minCodeSize, 0, 8))) {
    clearCode_ = 1u << minCodeSize_;
    endCode_ = clearCode_ + 1;
    runningCode_ = endCode_ + 1;
    runningBits_ = minCodeSize_ + 1;
    maxCode_ = 1u << runningBits_;
    topDefined_ = runningCode_;
    if (minCodeSize != int(minCodeSize_)) {
        state_ = State::Unsure;  // giflib refuses the image before any code
    } else if (wanted_ == 0) {
        state_ = State::Filled;
    }
}

void KitGifCodeCount::add(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count && state_ == State::Counting; ++i) {
        bits_ |= uint32_t(bytes[i]) << bitCount_;
        bitCount_ += 8;
        while (bitCount_ >= runningBits_ && state_ == State::Counting) {
            const uint32_t code = bits_ & ((1u << runningBits_) - 1);
            bits_ >>= runningBits_;
            bitCount_ -= runningBits_;
            take(code);
        }
    }
}

int KitGifCodeCount::shortage() const {
    switch (state_) {
        case State::EndCode:
            return D_GIF_ERR_EOF_TOO_SOON;
        case State::Counting:  // giflib reads an empty sub-block where it needs another code
            return D_GIF_ERR_IMAGE_DEFECT;
        default:
            return 0;
    }
}

uint32_t KitGifCodeCount::lengthOf(uint32_t code) const {
    return code < clearCode_ ? 1 : lengths_[code];
}

void KitGifCodeCount::take(uint32_t code) {
    if (runningCode_ < kMaxCode + 2 && ++runningCode_ > maxCode_ && runningBits_ < kMaxBits) {
        maxCode_ <<= 1;
        ++runningBits_;
    }
    if (code == endCode_) {
        state_ = State::EndCode;
        return;
    }
    if (code == clearCode_) {
        std::fill(lengths_.begin() + endCode_ + 1, lengths_.begin() + topDefined_, uint16_t{0});
        runningCode_ = endCode_ + 1;
        runningBits_ = minCodeSize_ + 1;
        maxCode_ = 1u << runningBits_;
        topDefined_ = runningCode_;
        lastCode_ = -1;
        return;
    }
    const uint32_t entry = runningCode_ - 2;  // the entry this code defines
    uint32_t length = 0;
    if (code < clearCode_ || lengths_[code] != 0) {
        length = lengthOf(code);
    } else if (code == entry && lastCode_ >= 0) {
        length = lengthOf(uint32_t(lastCode_)) + 1;  // the previous string and its first pixel
    }
    if (length == 0 || length > kLongestString) {
        state_ = State::Unsure;
        return;
    }
    if (lastCode_ >= 0 && entry <= kMaxCode && lengths_[entry] == 0) {
        lengths_[entry] = uint16_t(lengthOf(uint32_t(lastCode_)) + 1);
        topDefined_ = std::max(topDefined_, entry + 1);
    }
    lastCode_ = int32_t(code);
    counted_ += length;
    if (counted_ >= wanted_) {
        state_ = State::Filled;
    }
}

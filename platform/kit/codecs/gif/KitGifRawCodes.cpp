// GIF pixel data written as ready LZW codes for codec options 1 and 2. Both stay plain LZW that
// every reader decodes:
//  - option 1 ("None") sends each pixel as its own code and a clear code before the decoder's
//    table would outgrow the first code width, so every code has that width (no compression);
//  - option 2 ("RLE") codes runs of one index only, reusing the table entries that runs of the
//    same index have made.
// The encoder follows the decoder's table step by step: each code after the first since a clear
// adds an entry (the previous code's string plus the first pixel of this one), and the width
// grows when the next free code reaches 2^width.
#include <algorithm>
#include <map>
#include <vector>

#include "platform/kit/codecs/gif/KitGifPrivate.h"

namespace {

constexpr int kMaxBits = 12;
constexpr int kTableSize = 1 << kMaxBits;

class CodeWriter {
  public:
    explicit CodeWriter(int minCodeSize)
        : minCodeSize_(minCodeSize), clearCode_(1 << minCodeSize), endCode_(clearCode_ + 1) {
        reset();
    }

    // The run of `pixel` that code `code` stands for (length 0: not a run of one index).
    struct Meaning {
        uint8_t pixel = 0;
        uint32_t length = 0;
    };

    void clear() {
        put(clearCode_);
        reset();
    }

    // Sends `code` meaning `meaning`, updating the decoder's table as the decoder will.
    void send(int code, Meaning meaning) {
        put(code);
        if (previous_.length > 0 || hasPrevious_) {
            if (next_ < kTableSize) {
                // New entry: previous string plus the first pixel of this one.
                Meaning entry;
                if (previous_.length > 0 && previous_.pixel == meaning.pixel) {
                    entry = Meaning{meaning.pixel, previous_.length + 1};
                    runs_[{entry.pixel, entry.length}] = next_;
                }
                ++next_;
                if (next_ == (1 << width_) && width_ < kMaxBits)
                    ++width_;
            }
        }
        previous_ = meaning;
        hasPrevious_ = true;
    }

    // True when sending one more code would make the decoder widen its codes (option 1) or
    // fill its table (both options).
    bool nextCodeGrows() const { return hasPrevious_ && next_ + 1 >= (1 << width_); }
    bool tableNearlyFull() const { return next_ >= kTableSize - 2; }

    // The longest code for a run of `pixel` of at most `length` pixels, and its length.
    int longestRun(uint8_t pixel, uint32_t length, uint32_t& got) const {
        auto it = runs_.upper_bound({pixel, length});
        if (it != runs_.begin()) {
            --it;
            if (it->first.first == pixel && it->first.second >= 2) {
                got = it->first.second;
                return it->second;
            }
        }
        got = 1;
        return pixel;
    }

    // Ends the data; the code stream as bytes.
    std::vector<uint8_t> finish() {
        put(endCode_);
        if (bitCount_ > 0)
            bytes_.push_back(static_cast<uint8_t>(bits_));
        return std::move(bytes_);
    }

  private:
    void reset() {
        width_ = minCodeSize_ + 1;
        next_ = endCode_ + 1;
        hasPrevious_ = false;
        previous_ = Meaning{};
        runs_.clear();
    }

    void put(int code) {
        bits_ |= uint32_t(code) << bitCount_;
        bitCount_ += width_;
        while (bitCount_ >= 8) {
            bytes_.push_back(static_cast<uint8_t>(bits_));
            bits_ >>= 8;
            bitCount_ -= 8;
        }
    }

    const int minCodeSize_;
    const int clearCode_;
    const int endCode_;
    int width_ = 0;
    int next_ = 0;
    bool hasPrevious_ = false;
    Meaning previous_;
    std::map<std::pair<uint8_t, uint32_t>, int> runs_;
    uint32_t bits_ = 0;
    int bitCount_ = 0;
    std::vector<uint8_t> bytes_;
};

// The frame's indexes, top row first.
std::vector<uint8_t> topDownIndexes(const KitImage& frame) {
    std::vector<uint8_t> out;
    out.reserve(size_t(frame.GetWidth()) * frame.GetHeight());
    for (int32_t y = int32_t(frame.GetHeight()) - 1; y >= 0; --y)
        for (int32_t x = 0; x < int32_t(frame.GetWidth()); ++x)
            out.push_back(frame.GetPixelIndex(x, y));
    return out;
}

std::vector<uint8_t> codeUncompressed(const std::vector<uint8_t>& pixels, int minCodeSize) {
    CodeWriter writer(minCodeSize);
    writer.clear();
    for (uint8_t pixel : pixels) {
        if (writer.nextCodeGrows())
            writer.clear();
        writer.send(pixel, CodeWriter::Meaning{pixel, 1});
    }
    return writer.finish();
}

std::vector<uint8_t> codeRuns(const std::vector<uint8_t>& pixels, int minCodeSize) {
    CodeWriter writer(minCodeSize);
    writer.clear();
    for (size_t i = 0; i < pixels.size();) {
        size_t run = 1;
        while (i + run < pixels.size() && pixels[i + run] == pixels[i])
            ++run;
        for (size_t left = run; left > 0;) {
            if (writer.tableNearlyFull())
                writer.clear();
            uint32_t got = 1;
            const int code =
                writer.longestRun(pixels[i], uint32_t(std::min<size_t>(left, kTableSize)), got);
            writer.send(code, CodeWriter::Meaning{pixels[i], got});
            left -= got;
        }
        i += run;
    }
    return writer.finish();
}

}  // namespace

bool kitGifPutRawCodes(GifFileType* gif, KitImage& status, const KitImage& frame, int minCodeSize,
                       uint32_t option) {
    const std::vector<uint8_t> pixels = topDownIndexes(frame);
    const std::vector<uint8_t> codes =
        option == 1 ? codeUncompressed(pixels, minCodeSize) : codeRuns(pixels, minCodeSize);
    GifByteType block[256];
    for (size_t at = 0; at < codes.size(); at += 255) {
        const size_t length = std::min<size_t>(255, codes.size() - at);
        block[0] = static_cast<GifByteType>(length);
        std::copy_n(codes.begin() + at, length, block + 1);
        const int result =
            at == 0 ? EGifPutCode(gif, minCodeSize, block) : EGifPutCodeNext(gif, block);
        if (result == GIF_ERROR) {
            status.SetLastError(kitGifErrorText("cannot write the pixels", gif->Error));
            return false;
        }
    }
    if (EGifPutCodeNext(gif, nullptr) == GIF_ERROR) {
        status.SetLastError(kitGifErrorText("cannot write the pixels", gif->Error));
        return false;
    }
    return true;
}

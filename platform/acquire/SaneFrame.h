// Turning the sample stream of a SANE frame into 8-bit pixels: grey or RGB at depth 1, 8 or
// 16 (16 keeps the high byte), and the three single-colour frames of a three-pass scanner
// combined into one RGB picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture as it reaches the program: rows top first, `channels` bytes per pixel
// (1 grey, 3 red-green-blue), no padding.
struct AcquiredFrame {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;
};

// What SANE says about one frame (sane_get_parameters).
enum class SaneFrameKind { Gray, Rgb, Red, Green, Blue };
struct SaneFrameFormat {
    SaneFrameKind kind = SaneFrameKind::Gray;
    int bytesPerLine = 0;
    int pixelsPerLine = 0;
    int lines = -1;  // -1: not known before the end (hand scanner)
    int depth = 8;
};

// Collects the frames of one picture and converts them; three-pass frames fill one channel
// each. Errors leave a text and no picture.
class SaneFrameAssembler {
  public:
    // Adds the whole data of one frame; false (with error()) when the format is unusable or
    // the data do not fit it.
    bool addFrame(const SaneFrameFormat& format, const std::vector<uint8_t>& data);
    // The picture once every frame it needs has been added (one RGB or grey frame, or the
    // three colour frames); an empty picture before that.
    bool complete() const;
    AcquiredFrame take();
    const std::string& error() const { return error_; }

  private:
    AcquiredFrame picture_;
    int channelsFilled_ = 0;  // bit mask of red, green, blue for three-pass pictures
    bool single_ = false;
    std::string error_;
};

// One 8-bit sample of a line: sample `index` of a line of `depth`-bit samples. Depth 16 gives
// the high byte of the machine-order word; depth 1 gives 255 for a set bit (grey frames
// then invert: there a set bit is black).
uint8_t saneSample(const uint8_t* line, int index, int depth);

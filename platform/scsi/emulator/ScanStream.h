// The byte stream of one emulated scan: raw lines as the scanner delivers them, made on
// demand one line at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/scsi/emulator/EmulatorTypes.h"
#include "platform/scsi/emulator/FilmScene.h"

namespace scsi {

// How a scan of a window samples the film and how long its lines are.
struct ScanGeometry {
    int pixels = 0;    // samples per line and channel: width × x resolution / divisor
    int lines = 0;     // length × y resolution / divisor
    int channels = 0;  // 3 for colour, 1 for grey and black and white
    int bitsPerPixel = 0;
    int xResolution = 0, yResolution = 0;  // dpi
    uint32_t bytesPerLine = 0;
    double x0 = 0, y0 = 0;  // window origin in 1/4000 inch
    double dx = 0, dy = 0;  // pixel and line pitch in 1/4000 inch

    uint64_t totalBytes() const { return uint64_t{bytesPerLine} * static_cast<uint64_t>(lines); }
    // Film position of the centre of (possibly fractional) line number `line`.
    double lineCentre(double line) const { return y0 + (line + 0.5) * dy; }
};

// Geometry of a window given in 1/divisor inch; all zero when the window is degenerate.
ScanGeometry scanGeometry(const ScanWindow& window, uint16_t divisor);

// How far the sensor's channels lag behind the film. A raw visible line n carries, in
// channel c, the film row of line n + visibleLead[c]; the frame processing undoes it by
// shifting the channels by the same numbers of columns. The infrared sensor sees film line
// n + infraredLead and pixel q × infraredScale + infraredPixelOffset, which the viewer's
// built-in infrared shift and 116/115 scale bring back into register with the colours.
struct ChannelLag {
    std::array<int, 3> visibleLead{};
    int infraredLead = 0;
    int infraredPixelOffset = 0;
    double infraredScale = 116.0 / 115.0;
};
ChannelLag channelLag(int xResolution, int yResolution);

// Small fixed ripple of the infrared lamp along the line (sensor element q), in 14-bit units.
int infraredLampRipple(int q);

enum class Lighting { Visible, Infrared, Dark };

class ScanStream {
  public:
    // Level of a scan made with both lamps off.
    static constexpr uint16_t kDarkLevel = 64;

    ScanStream(const FilmScene& scene, Lighting lighting, const ScanGeometry& geometry);
    ScanStream(const ScanStream&) = delete;
    ScanStream& operator=(const ScanStream&) = delete;

    const ScanGeometry& geometry() const { return geometry_; }
    uint64_t totalBytes() const { return geometry_.totalBytes(); }
    uint64_t delivered() const { return delivered_; }

    // Copies the next bytes of the stream to out; fewer than n at the end.
    size_t read(uint8_t* out, size_t n);
    // The 14-bit samples of raw line `line` (pixels × channels, channels interleaved).
    void renderLine(int line, uint16_t* samples) const;

  private:
    void encodeLine(int line);

    FilmScene scene_;
    Lighting lighting_;
    ScanGeometry geometry_;
    ChannelLag lag_;
    SceneRowRenderer visible_;
    SceneRowRenderer infrared_;
    std::vector<int16_t> ripple_;
    std::vector<uint16_t> samples_;
    std::vector<uint8_t> lineBytes_;
    int cachedLine_ = -1;
    uint64_t delivered_ = 0;
};

}  // namespace scsi

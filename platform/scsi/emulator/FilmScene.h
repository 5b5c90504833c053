// What lies under the emulated scanner's head: a film frame with a picture, dust and
// scratches, an empty holder window, or the holder's solid bar.
//
// Positions are in 1/4000 inch on the frame area of 4000 × 5904 units: X across the film
// (along a scan line), Y along the film (the direction in which lines follow each other).
// Values are 14-bit samples (0 to 16383).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace scsi {

enum class SceneContent {
    Film,         // a frame with a picture (frame 1 to 6 of the holder)
    EmptyWindow,  // a holder window without film: what infrared calibration scans
    HolderBar,    // the holder's solid part between windows: blocks both lamps
};

class FilmScene {
  public:
    static constexpr double kFrameWidth = 4000.0;
    static constexpr double kFrameLength = 5904.0;

    // Film needs frame 1..6 (the frame chooses colours, dust and scratches).
    FilmScene(SceneContent content, int frame);

    SceneContent content() const { return content_; }
    int frame() const { return frame_; }

  private:
    friend class SceneRowRenderer;

    // Smooth picture of one colour channel: a tilted plane plus a separable wave.
    struct Tone {
        double base, gainX, gainY, waveAmplitude;
    };
    struct Disc {
        double x, y, radius;
    };
    struct Streak {  // a scratch: a slanted band running along the film
        double x, y, length, slope, halfWidth;
    };
    struct Box {
        double x0, y0, x1, y1;
    };

    void makeDefects();

    SceneContent content_;
    int frame_;
    std::array<Tone, 3> tones_{};
    double waveFreqX_ = 0, waveFreqY_ = 0, wavePhaseX_ = 0, wavePhaseY_ = 0;
    std::array<Box, 2> marker_{};  // an L in one corner: shows mirroring and rotation
    std::vector<Disc> dust_;
    std::vector<Streak> scratches_;
};

// Renders rows of a scene at the pixel centres X = x0 + p × dx, p = 0 .. count - 1.
// Column terms are computed once here, so a row costs a few operations per sample.
class SceneRowRenderer {
  public:
    SceneRowRenderer(const FilmScene& scene, double x0, double dx, int count);

    // Visible channel c (0 red, 1 green, 2 blue) at film position y, written to out[p*stride].
    void visible(int channel, double y, bool withDefects, uint16_t* out, size_t stride) const;
    // Infrared transmission at film position y (dyes are transparent: only defects show).
    void infrared(double y, uint16_t* out, size_t stride) const;
    // 1 where dust or a scratch covers the pixel centre, else 0.
    void defects(double y, uint8_t* out) const;

    // Sample values of the scene parts.
    static constexpr uint16_t kMarkerLevel = 15500;
    static constexpr uint16_t kDustLevel = 700;
    static constexpr uint16_t kScratchLevel = 1100;
    static constexpr uint16_t kEmptyWindowLevel = 15000;
    static constexpr uint16_t kHolderVisibleLevel = 250;
    static constexpr uint16_t kFilmInfraredLevel = 6000;
    static constexpr uint16_t kDefectInfraredLevel = 3000;
    static constexpr uint16_t kEmptyInfraredLevel = 6200;
    static constexpr uint16_t kHolderInfraredLevel = 300;

  private:
    std::pair<int, int> span(double xa, double xb) const;
    template <class Paint>
    void forEachDefectSpan(double y, Paint paint) const;
    void fill(uint16_t value, uint16_t* out, size_t stride) const;

    const FilmScene& scene_;
    double x0_, dx_;
    int count_;
    std::array<std::vector<float>, 3> columnTilt_;
    std::vector<float> columnWave_;
};

}  // namespace scsi

/*
 * Builds a deterministic picture for each frame and renders it row by row. FilmScene fixes
 * per-channel tones, wave terms, an L-shaped marker and, for Film only, seeded dust and scratches.
 * SceneRowRenderer precomputes the column terms for one pixel grid and then paints visible rows,
 * infrared rows or defect masks from them. The renderer keeps a reference to its scene, so the
 * scene must outlive it.
 */
#include "platform/scsi/emulator/FilmScene.h"

#include <algorithm>
#include <cmath>

namespace scsi {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Small deterministic generator: the same frame always gets the same dust.
class XorShift {
  public:
    // A zero state would stay zero forever, so seed 0 becomes 1.
    explicit XorShift(uint32_t seed) : state_(seed ? seed : 1u) {}
    double uniform(double lo, double hi) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // The state is never zero, so the result lies in (lo, hi).
        return lo + (hi - lo) * (state_ / 4294967296.0);
    }

  private:
    uint32_t state_;
};

uint16_t toSample(float v) {
    // The 0.5 added before truncation rounds to the nearest sample; for example 1234.6 gives 1235.
    return static_cast<uint16_t>(std::clamp(v, 0.0f, 16383.0f) + 0.5f);
}

}  // namespace

FilmScene::FilmScene(SceneContent content, int frame) : content_(content), frame_(frame) {
    // Frames outside 1..6 borrow the colours of the nearest end. frame_ keeps the raw number,
    // which still seeds the defects.
    const double k = std::clamp(frame, 1, 6);
    // Each frame its own colours, so a scan of the wrong frame is noticed.
    tones_[0] = {3500.0 + 300.0 * k, 5000.0, 2500.0, 1400.0};
    // Green's base falls as the frame rises: frame 1 gives 5100 and frame 6 gives 4350.
    tones_[1] = {4200.0 + 150.0 * (7 - k), 2500.0, 4000.0, 1100.0};
    tones_[2] = {2500.0 + 200.0 * k, 3500.0, -1500.0, 900.0};
    waveFreqX_ = 2.0 + 0.5 * k;
    waveFreqY_ = 1.5 + 0.25 * k;
    wavePhaseX_ = 0.1 * k;
    wavePhaseY_ = 0.05 * k;
    // Two bars share the corner near the origin: one spans X 300..1000 and Y 300..550, the other X
    // 300..550 and Y 300..1400.
    marker_[0] = {300.0, 300.0, 1000.0, 550.0};
    marker_[1] = {300.0, 300.0, 550.0, 1400.0};
    if (content_ == SceneContent::Film)
        makeDefects();
}

void FilmScene::makeDefects() {
    // The seed depends only on the frame, so a frame always gets the same defects. Drawing in a
    // different order would move every one of them.
    XorShift random(0x9E3779B9u * static_cast<uint32_t>(frame_ + 1));
    for (int i = 0; i < 10; ++i) {
        // Dust stays inside a 300-unit margin, with radii of 16 to 48 units.
        Disc d{random.uniform(300, 3700), random.uniform(300, 5600), random.uniform(16, 48)};
        dust_.push_back(d);
    }
    for (int i = 0; i < 3; ++i) {
        // The fields are start X, start Y, length along Y, X drift per unit of Y (at most ±0.08)
        // and half-width.
        Streak s{random.uniform(500, 3500), random.uniform(300, 3000), random.uniform(1000, 2600),
                 random.uniform(-0.08, 0.08), random.uniform(8, 14)};
        scratches_.push_back(s);
    }
}

SceneRowRenderer::SceneRowRenderer(const FilmScene& scene, double x0, double dx, int count)
    : scene_(scene), x0_(x0), dx_(dx), count_(std::max(count, 0)) {
    for (auto& column : columnTilt_)
        column.resize(count_);
    columnWave_.resize(count_);
    for (int p = 0; p < count_; ++p) {
        // u runs from 0 at the frame's left edge to 1 at its right edge.
        const double u = (x0_ + p * dx_) / FilmScene::kFrameWidth;
        for (int c = 0; c < 3; ++c)
            columnTilt_[c][p] = static_cast<float>(scene_.tones_[c].gainX * u);
        columnWave_[p] =
            static_cast<float>(std::sin(kTwoPi * (scene_.waveFreqX_ * u + scene_.wavePhaseX_)));
    }
}

// Pixels whose centres lie in [xa, xb], as a half-open range clipped to the row.
std::pair<int, int> SceneRowRenderer::span(double xa, double xb) const {
    // Example: x0 = 0.5, dx = 1, xa = 10, xb = 12 gives first 10 and last 12, which covers the
    // pixels centred at 10.5 and 11.5.
    const double first = std::ceil((xa - x0_) / dx_);
    const double last = std::floor((xb - x0_) / dx_) + 1.0;
    const int a = static_cast<int>(std::clamp(first, 0.0, static_cast<double>(count_)));
    const int b = static_cast<int>(std::clamp(last, 0.0, static_cast<double>(count_)));
    // A span clipped entirely off the row stays empty instead of turning negative.
    return {a, std::max(a, b)};
}

// Calls paint(first, last, isDust) for every defect that crosses film row y.
template <class Paint>
void SceneRowRenderer::forEachDefectSpan(double y, Paint paint) const {
    for (const auto& d : scene_.dust_) {
        const double dy = y - d.y;
        if (std::abs(dy) > d.radius)
            continue;
        // Half the width of the disc's chord at this row.
        const double half = std::sqrt(d.radius * d.radius - dy * dy);
        const auto [a, b] = span(d.x - half, d.x + half);
        paint(a, b, true);
    }
    for (const auto& s : scene_.scratches_) {
        if (y < s.y || y > s.y + s.length)
            continue;
        // The scratch's centre drifts sideways by slope for each unit of Y from its start.
        const double xc = s.x + s.slope * (y - s.y);
        const auto [a, b] = span(xc - s.halfWidth, xc + s.halfWidth);
        paint(a, b, false);
    }
}

void SceneRowRenderer::fill(uint16_t value, uint16_t* out, size_t stride) const {
    for (int p = 0; p < count_; ++p)
        out[p * stride] = value;
}

void SceneRowRenderer::visible(int channel, double y, bool withDefects, uint16_t* out,
                               size_t stride) const {
    // Empty windows and the holder bar are flat, with no picture, marker or defects.
    if (scene_.content_ == SceneContent::EmptyWindow)
        return fill(kEmptyWindowLevel, out, stride);
    if (scene_.content_ == SceneContent::HolderBar)
        return fill(kHolderVisibleLevel, out, stride);
    const FilmScene::Tone& tone = scene_.tones_[channel];
    const double w = y / FilmScene::kFrameLength;
    // The row terms are computed once. Each pixel then adds its column tilt plus the product of
    // the row and column waves, so the wave is separable.
    const float rowBase = static_cast<float>(tone.base + tone.gainY * w);
    const float rowWave = static_cast<float>(
        tone.waveAmplitude * std::sin(kTwoPi * (scene_.waveFreqY_ * w + scene_.wavePhaseY_)));
    const float* tilt = columnTilt_[channel].data();
    const float* wave = columnWave_.data();
    for (int p = 0; p < count_; ++p)
        out[p * stride] = toSample(rowBase + tilt[p] + rowWave * wave[p]);
    // The marker overwrites the picture. Defects are painted afterwards and cover the marker where
    // they cross it.
    for (const auto& box : scene_.marker_) {
        if (y < box.y0 || y > box.y1)
            continue;
        const auto [a, b] = span(box.x0, box.x1);
        for (int p = a; p < b; ++p)
            out[p * stride] = kMarkerLevel;
    }
    if (!withDefects)
        return;
    forEachDefectSpan(y, [&](int a, int b, bool dust) {
        for (int p = a; p < b; ++p)
            out[p * stride] = dust ? kDustLevel : kScratchLevel;
    });
}

void SceneRowRenderer::infrared(double y, uint16_t* out, size_t stride) const {
    if (scene_.content_ == SceneContent::EmptyWindow)
        return fill(kEmptyInfraredLevel, out, stride);
    if (scene_.content_ == SceneContent::HolderBar)
        return fill(kHolderInfraredLevel, out, stride);
    // Film dyes do not show in infrared, so only the defects darken the flat level.
    fill(kFilmInfraredLevel, out, stride);
    forEachDefectSpan(y, [&](int a, int b, bool) {
        for (int p = a; p < b; ++p)
            out[p * stride] = kDefectInfraredLevel;
    });
}

void SceneRowRenderer::defects(double y, uint8_t* out) const {
    // The mask is written densely, one byte per pixel with no stride.
    std::fill(out, out + count_, uint8_t{0});
    if (scene_.content_ != SceneContent::Film)
        return;
    forEachDefectSpan(y, [&](int a, int b, bool) { std::fill(out + a, out + b, uint8_t{1}); });
}

}  // namespace scsi

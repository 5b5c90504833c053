/*
 * Builds the synthetic raw-scan frame used by the road tests. defectMask marks dust discs and
 * scratches in aligned coordinates. drawScene reads a linear per-channel scene at each visible
 * pixel offset by that channel's shift, and darkens pixels that fall on a defect. It fills the
 * infrared and calibration passes with flat striped values, then stamps each infrared defect two
 * rows tall at its shifted and scaled position. croppedSceneDefects reads the mask inside the crop
 * box, top row first, so it can be compared with a cropped output.
 */
#include "demo/tests/support/RawScanScene.h"

#include <cmath>

#include "demo/rawscan/RawAlignment.h"

namespace synthetic {

namespace {

constexpr int32_t W = kSceneWidth, H = kSceneHeight;
constexpr const std::array<int32_t, 8>& kShifts = kSceneShifts;

// The defects as they lie in the aligned picture: four dust discs and two thin scratches.
std::vector<uint8_t> defectMask() {
    std::vector<uint8_t> d(size_t(W) * H, 0);
    auto set = [&](int32_t x, int32_t y) { d[size_t(y) * W + x] = 1; };
    // Each disc is centre x, centre y, radius. A pixel is set when its squared distance from the
    // centre is at most the radius squared, so radius 1 marks a 5-pixel plus.
    const int32_t discs[][3] = {{50, 40, 3}, {120, 90, 2}, {160, 50, 3}, {80, 110, 1}};
    for (const auto& c : discs) {
        for (int32_t y = c[1] - c[2]; y <= c[1] + c[2]; ++y) {
            for (int32_t x = c[0] - c[2]; x <= c[0] + c[2]; ++x) {
                if ((x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]) <= c[2] * c[2]) {
                    set(x, y);
                }
            }
        }
    }
    // The scratch drops one row every 20 columns: x = 30 lies on row 70 and x = 110 on row 74.
    for (int32_t x = 30; x <= 110; ++x) {
        set(x, 70 + (x - 30) / 20);  // nearly horizontal
    }
    // The scratch moves one column every 2 rows: y = 20 lies on column 130 and y = 100 on column
    // 170.
    for (int32_t y = 20; y <= 100; ++y) {
        set(130 + (y - 20) / 2, y);  // steep
    }
    return d;
}

// A smooth negative scene, 16-bit, per channel.
double scene(int32_t x, int32_t y, int32_t c) {
    const double base[3] = {22000, 8000, 4000};
    const double dx[3] = {40, 20, 10};
    const double dy[3] = {13, 6, 5};
    // A plane per channel. Red is 22000 at (0, 0), rising 40 per column and 13 per row, and
    // reaches 22000 + 7960 + 1937 = 31897 at (199, 149), which stays within 16 bits.
    return base[c] + dx[c] * x + dy[c] * y;
}

}  // namespace

std::vector<uint8_t> sceneDefects() {
    return defectMask();
}

// The scanner's view: each channel displaced by the inverse of its alignment shift, the
// infrared picture also stretched by the inverse of the 115/116 scale. Defects darken it.
void drawScene(bool withDefects, Picture& vis, Picture& ir, Picture& cal) {
    // An all-zero mask keeps the defect lookup identical in both cases.
    const std::vector<uint8_t> d = withDefects ? defectMask() : std::vector<uint8_t>(W * H, 0);
    // Coordinates outside the picture count as clean, so shifted reads that fall off an edge are
    // never darkened.
    auto defect = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < W && y < H && d[size_t(y) * W + x] != 0;
    };
    vis = Picture(W, H, 3);
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            for (int32_t c = 0; c < 3; ++c) {
                // Visible pixel x reads the scene at x plus the channel's shift. With red's -18,
                // pixel 18 reads scene column 0.
                const int32_t fx = x + kShifts[2 * c], fy = y + kShifts[2 * c + 1];
                const double v = scene(fx, fy, c) * (defect(fx, fy) ? 0.45 : 1.0);
                // The 0.45 factor darkens defect pixels, and the shift by 2 turns 16-bit values
                // into 14-bit samples: 22000 >> 2 = 5500.
                vis.at(x, y, c) = static_cast<uint16_t>(v) >> 2;
            }
        }
    }
    ir = Picture(W, H, 1);
    cal = Picture(W, H, 1);
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            // Both passes repeat a 5-row stripe in steps of 40, with infrared lying 2000 above
            // calibration.
            ir.at(x, y) = static_cast<uint16_t>(14000 + 40 * (y % 5));
            cal.at(x, y) = static_cast<uint16_t>(12000 + 40 * (y % 5));
        }
    }
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            if (!defect(x, y)) {
                continue;
            }
            // Each defect goes to source column x - 8 and to rows o and o + 1, where o is (y - 8)
            // scaled by kIrVerticalScale and truncated. Positions outside the picture are skipped.
            const auto o = static_cast<int32_t>(std::trunc((y - kShifts[7]) * kIrVerticalScale));
            const int32_t sx = x - kShifts[6];
            for (const int32_t sy : {o, o + 1}) {
                if (sx >= 0 && sx < W && sy >= 0 && sy < H) {
                    ir.at(sx, sy) = 6000;
                }
            }
        }
    }
}

std::string croppedSceneDefects() {
    const std::vector<uint8_t> d = defectMask();
    // Height = top - bottom = 138 - 10 = 128 rows.
    const int32_t ch = kSceneCrop.top - kSceneCrop.bottom;
    std::string mask;
    for (int32_t row = 0; row < ch; ++row) {
        // The mask is bottom-up, so output row 0 is y = 137 and the last output row is y = 10.
        const int32_t y = kSceneCrop.bottom + ch - 1 - row;
        for (int32_t x = kSceneCrop.left; x < kSceneCrop.right; ++x)
            mask.push_back(static_cast<char>(d[size_t(y) * W + x]));
    }
    return mask;
}

}  // namespace synthetic

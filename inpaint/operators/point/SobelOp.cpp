/*
 * For each interior pixel, sums the absolute differences between opposite 3-pixel sums in four
 * compass directions. The total goes to writeInterior, which also picks the output image.
 */
#include "inpaint/operators/point/SobelOp.h"

#include <cstdlib>

#include "inpaint/operators/point/InteriorResult.h"

SobelOp::SobelOp(bool s) : scaled(s) {}

namespace {

// The two 3-pixel sums of each compass direction, as offsets from the pixel.
struct Pass {
    int first[3][2];
    int second[3][2];
};

constexpr Pass kPasses[4] = {
    {{{-1, 1}, {0, 1}, {1, 1}}, {{-1, -1}, {0, -1}, {1, -1}}},  // vertical
    {{{0, 1}, {1, 1}, {1, 0}}, {{-1, 0}, {-1, -1}, {0, -1}}},   // diagonal
    {{{1, -1}, {1, 0}, {1, 1}}, {{-1, -1}, {-1, 0}, {-1, 1}}},  // horizontal
    {{{0, -1}, {1, -1}, {1, 0}}, {{-1, 0}, {-1, 1}, {0, 1}}},   // anti-diagonal
};

}  // namespace

AnImage* SobelOp::filter(AnImage* src, AnImage* dst) {
    auto sum = [src](const int(&offsets)[3][2], int x, int y) {
        int s = 0;
        for (const auto& o : offsets) {
            s += src->getGrey(x + o[0], y + o[1]);
        }
        return s;
    };
    return writeInterior(
        src, dst, scaled,
        [&](int x, int y) {
            int t = 0;
            // Example: row y − 1 all 0, row y all 50 and row y + 1 all 100 give 300 + 200 + 0 +
            // 200 = 700, stored as 175 when scaled.
            for (const Pass& p : kPasses) {
                t += std::abs(sum(p.first, x, y) - sum(p.second, x, y));
            }
            return t;
        },
        [this](int t) { return scaled ? t / 4 : t; });
}

void SobelOp::report(FILE*) {}

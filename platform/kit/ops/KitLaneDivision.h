// round(sum / divisor) + offset, clamped to a byte, in float lanes: the constants.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kitops {

// For sums of magnitude up to 65535 and divisors up to 2^20 in magnitude. With the divisor's
// sign moved into the sum, the result is floor(x / D) + offset for x = 2 sum + |d| and
// D = 2 |d|. x / D is an integer or at least 1 / D away from one, so floor((x + 0.5) / D) is
// the same, and (x + 0.5) / D stays at least 1 / (2 D) away from every integer. x + 0.5 is
// exact in a float (|x| < 2^21), and the two roundings of (x + 0.5) * fl(1 / D) move it by
// less than (|x| + 0.5) 2^-23 / D < 1 / (4 D); truncation toward zero, one less for negative
// values, then gives floor. Lanes take sums above the lowest sum: x + 0.5 = scale * above + start.
struct LaneDivision {
    float scale;       // 2 sign(d)
    float start;       // 2 sign(d) lowest + |d| + 0.5
    float reciprocal;  // 1 / (2 |d|)
    int32_t offset;    // clamped to +-2^20, which changes no clamped result (|floor| < 2^18)

    static bool fits(int32_t lowest, int32_t highest, int32_t divisor) {
        return lowest >= -65535 && highest <= 65535 && divisor != 0 && divisor >= -(1 << 20) &&
               divisor <= (1 << 20);
    }
    LaneDivision(int32_t lowest, int32_t divisor, int32_t off) {
        const int32_t sign = divisor < 0 ? -1 : 1;
        const int32_t magnitude = sign * divisor;
        scale = static_cast<float>(2 * sign);
        start = static_cast<float>(2 * sign * lowest + magnitude) + 0.5F;
        reciprocal = 1.0F / static_cast<float>(2 * magnitude);
        offset = std::clamp(off, -(1 << 20), 1 << 20);
    }
};

}  // namespace kitops

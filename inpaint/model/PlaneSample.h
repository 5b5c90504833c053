// Conversion of a plane sample into an integer pixel value: truncation toward zero. Samples
// outside the int range saturate and not-a-number gives 0, so no conversion is undefined.
#pragma once

#include <climits>
#include <cmath>

inline int planeSampleToInt(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= 2147483647.0) {
        return INT_MAX;
    }
    if (v <= -2147483648.0) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

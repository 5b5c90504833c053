// One pass of a frame held in memory for processing.
#pragma once

#include <cstdint>
#include <vector>

struct ScanFrame {
    std::vector<uint16_t> samples;  // row after row; red, green, blue per pixel or one word
    int width = 0;
    int height = 0;
    int channels = 3;  // 3 visible, 1 infrared
    int dpi = 0;
    int bits = 0;  // 14 after reading, 16 after widening
    bool toned = false;

    bool empty() const { return samples.empty(); }
    void clear() { *this = ScanFrame{}; }
};

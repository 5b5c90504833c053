// Synthetic damaged film frames for the inpainting benches: a smooth colour frame, dust discs
// of radius 1 to 8 and, for every tenth defect, a thin scratch of a few hundred pixels, placed
// with a fixed seed until the masked fraction is reached. The defects are blackened in the
// damaged image, as the viewer hands a frame over.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/images/RGBImage.h"

struct DamagedFrame {
    std::unique_ptr<RGBImage> clean;  // the frame before the damage
    std::unique_ptr<RGBImage> image;  // defects blackened
    std::unique_ptr<ByteImage> mask;  // 255 on the defects
    long masked = 0;
};

inline void markDisc(ByteImage& mask, long& masked, int cx, int cy, int r) {
    unsigned char* m = mask.getData();
    const int w = mask.width, h = mask.height;
    for (int y = std::max(0, cy - r); y <= std::min(h - 1, cy + r); ++y) {
        for (int x = std::max(0, cx - r); x <= std::min(w - 1, cx + r); ++x) {
            unsigned char& v = m[static_cast<size_t>(y) * w + x];
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && v == 0) {
                v = 255;
                ++masked;
            }
        }
    }
}

inline DamagedFrame makeDamagedFrame(int width, int height, double fraction) {
    DamagedFrame f;
    f.clean = std::make_unique<RGBImage>(width, height);
    unsigned char* p = f.clean->getData();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, p += 3) {
            p[0] = static_cast<unsigned char>(40 + (150 * x) / width);
            p[1] = static_cast<unsigned char>(60 + (120 * y) / height);
            p[2] = static_cast<unsigned char>(100 + 50 * std::sin(x * 0.01 + y * 0.007));
        }
    }
    f.mask = std::make_unique<ByteImage>(width, height);
    std::mt19937 rng(1234);
    const long target = static_cast<long>(fraction * width * height);
    for (int k = 0; f.masked < target; ++k) {
        const int cx = static_cast<int>(rng() % width);
        const int cy = static_cast<int>(rng() % height);
        if (k % 10 == 9) {
            const int length = 200 + static_cast<int>(rng() % 600);
            const double angle = (rng() % 6283) * 0.001;
            for (int s = 0; s < length; ++s) {
                markDisc(*f.mask, f.masked, cx + static_cast<int>(s * std::cos(angle)),
                         cy + static_cast<int>(s * std::sin(angle)), 1);
            }
        } else {
            markDisc(*f.mask, f.masked, cx, cy, 1 + static_cast<int>(rng() % 8));
        }
    }
    f.image = std::make_unique<RGBImage>(width, height, f.clean->getData());
    const unsigned char* m = f.mask->getData();
    unsigned char* q = f.image->getData();
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        if (m[i] != 0) {
            std::memset(q + 3 * i, 0, 3);
        }
    }
    return f;
}

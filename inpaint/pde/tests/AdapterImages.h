// Small textured images and byte comparisons for the adapter and factory tests.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "inpaint/pde/bases/AbsRImageFilter.h"
#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/pde/bases/PlaneBytes.h"

inline std::unique_ptr<ByteImage> greyTexture(int w, int h) {
    auto img = std::make_unique<ByteImage>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img->setGrey(x, y, (x * 37 + y * 11 + (x * y) % 23) % 256);
    return img;
}

inline std::unique_ptr<RGBImage> colourTexture(int w, int h) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(w * h * 3));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>((i * 73 + (i * i) % 31) % 256);
    return std::make_unique<RGBImage>(w, h, bytes.data());
}

// Every channel value, row by row.
inline std::vector<int> pixels(const AnImage& img) {
    std::vector<int> v;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (img.channels == 1) {
                v.push_back(img.getGrey(x, y));
            } else {
                v.push_back(img.getRed(x, y));
                v.push_back(img.getGreen(x, y));
                v.push_back(img.getBlue(x, y));
            }
        }
    return v;
}

// The filter run once on the grey plane of src (the plane its reference when asked), written
// back as the adapters do.
inline std::vector<int> expectedGrey(AbsRImageFilter& f, const AnImage& src, bool reference) {
    RImage plane(&src);
    if (reference)
        f.setI0(&plane);
    std::unique_ptr<RImage> out(f.filter(&plane, nullptr));
    std::unique_ptr<AnImage> dst(src.copy());
    writePlane(*dst, *out, 0, src);
    return pixels(*dst);
}

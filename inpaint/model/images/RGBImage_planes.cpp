// Double and float planes stored into a colour image.
#include "inpaint/model/images/FImage.h"
#include "inpaint/model/images/PlaneSample.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/model/images/RImage.h"

namespace {

template <class Plane>
void storeChannel(RGBImage& image, Plane& plane, int channel) {
    // Channels above 3 leave the image unchanged, and 0 or below store into red.
    if (channel > 3) {
        return;
    }
    for (int x = 0; x < image.width; ++x) {
        for (int y = 0; y < image.height; ++y) {
            // The plane must be at least the image's size. Samples truncate, then keep their low 8
            // bits in the channel: 255.9 stores 255 and 300.2 stores 44.
            const int v = planeSampleToInt(plane.columns[x][y]);
            if (channel <= 1) {
                image.setRed(x, y, v);
            } else if (channel == 2) {
                image.setGreen(x, y, v);
            } else {
                image.setBlue(x, y, v);
            }
        }
    }
}

}  // namespace

// Delegates to the zero-filled constructor at red's size, so green and blue must be at least as
// large. Each sample becomes a byte by truncation and its low 8 bits.
RGBImage::RGBImage(RImage& red, RImage& green, RImage& blue) : RGBImage(red.width, red.height) {
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            unsigned char* p = pixel(x, y);
            p[0] = static_cast<unsigned char>(planeSampleToInt(red.columns[x][y]));
            p[1] = static_cast<unsigned char>(planeSampleToInt(green.columns[x][y]));
            p[2] = static_cast<unsigned char>(planeSampleToInt(blue.columns[x][y]));
        }
    }
}

void RGBImage::set(RImage& plane, int channel) {
    storeChannel(*this, plane, channel);
}

void RGBImage::set(FImage& plane, int channel) {
    storeChannel(*this, plane, channel);
}

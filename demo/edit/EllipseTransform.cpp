/*
 * Draws the picture into the ellipse inscribed in its frame. ellipseTransform makes a same-size
 * image whose pixel (j, i) samples the original at ellipseSourcePoint, which pushes each offset
 * from the centre outwards along its ray. Alpha is copied unchanged, pixel by pixel, and the
 * original is replaced only when every step succeeded.
 */
#include "demo/edit/EllipseTransform.h"

#include <cmath>

void ellipseSourcePoint(double j, double i, double width, double height, double& x, double& y) {
    // k is real-valued: an integer ratio is 0 for every landscape picture.
    const double k = height / width;
    double u = (j - width / 2) * k;
    double v = i - height / 2;
    if (u != 0 || v != 0) {
        const double r = std::sqrt(u * u + v * v);
        // Scaling by r over the larger coordinate turns the circle of radius r into the square of
        // half-side r. For example, with w 200 and h 100, pixel (150, 75) has u = v = 25 and s
        // about 1.414, giving source point (170.7, 85.4).
        const double s = std::fabs(v) < std::fabs(u) ? r / std::fabs(u) : r / std::fabs(v);
        u *= s;
        v *= s;
    }
    x = u / k + width / 2;
    y = v + height / 2;
}

bool ellipseTransform(KitImage& image) {
    if (!image.IsValid()) {
        image.SetLastError("Ellipse transform: no image");
        return false;
    }
    KitImage result(image, false, false, true);
    const uint32_t w = image.GetWidth();
    const uint32_t h = image.GetHeight();
    // On failure the image keeps its pixels and takes the result's error text.
    if (result.Create(w, h, image.GetBpp(), image.GetType()) == nullptr) {
        image.SetLastError(result.GetLastError());
        return false;
    }
    result.SetPalette(image.GetPalette(), image.GetNumColors());
    if (image.AlphaIsValid()) {
        result.AlphaCreate();
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                result.AlphaSet(int32_t(x), int32_t(y), image.AlphaGet(int32_t(x), int32_t(y)));
    }
    for (uint32_t i = 0; i < h; ++i) {
        for (uint32_t j = 0; j < w; ++j) {
            double x = 0, y = 0;
            ellipseSourcePoint(j, i, w, h, x, y);
            KitRGBQuad c = image.SampleColor(x, y, 2, 2);
            result.SetPixelColor(int32_t(j), int32_t(i), c, false);
        }
    }
    image.Transfer(result);
    return true;
}

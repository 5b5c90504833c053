/*
 * Turns a colour or grey image into a grey map of its fine detail. brightness reduces it to one
 * real plane, the owned shock filter smooths that plane, and filter stretches the difference
 * between the two to 0 .. 255.
 */
#include "inpaint/pde/inpainting/IShadowOp.h"

#include <cmath>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/pde/explicit/FlowFilters.h"

IShadowOp::IShadowOp(int iterations, bool luma)
    : luma(luma), iterations(iterations), shock(std::make_unique<ShockFilter>(iterations, 0.2)) {}

IShadowOp::~IShadowOp() = default;

void IShadowOp::report(FILE*) {}

RImage* IShadowOp::brightness(AnImage* src) {
    auto* b = new RImage(src->width, src->height);
    for (int x = 0; x < src->width; ++x) {
        for (int y = 0; y < src->height; ++y) {
            const int r = src->getRed(x, y), g = src->getGreen(x, y), bl = src->getBlue(x, y);
            b->columns[x][y] = luma ? 0.299 * r + 0.587 * g + 0.114 * bl
                                    : std::sqrt((r * r + g * g + bl * bl) * (1.0 / 3.0));
        }
    }
    return b;
}

AnImage* IShadowOp::filter(AnImage* src, AnImage* dst) {
    if (dst == nullptr) {
        dst = new ByteImage(src->width, src->height);
    }
    std::unique_ptr<RImage> b(brightness(src));
    std::unique_ptr<RImage> s(shock->filter(b.get(), nullptr));
    // The extremes start at values that any difference will move past.
    double lo = 512.0, hi = -512.0;
    for (int x = 0; x < src->width; ++x) {
        for (int y = 0; y < src->height; ++y) {
            const double d = b->columns[x][y] - s->columns[x][y];
            lo = std::fmin(lo, d);
            hi = std::fmax(hi, d);
        }
    }
    // Equal extremes leave no range to stretch: every pixel 0.
    const double scale = hi > lo ? 1.0 / (hi - lo) : 0.0;
    for (int x = 0; x < src->width; ++x) {
        for (int y = 0; y < src->height; ++y) {
            const double d = b->columns[x][y] - s->columns[x][y];
            // The smallest difference maps to 0 and the largest to 255; the truncating cast turns
            // 254.9 into 254.
            dst->set(x, y, static_cast<int>((d - lo) * scale * 255.0));
        }
    }
    return dst;
}

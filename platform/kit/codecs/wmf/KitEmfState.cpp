// Logical to device mapping of the EMF player: the map modes with their fixed units (y upwards),
// and the window and viewport of the isotropic and anisotropic modes.
#include <algorithm>
#include <cmath>

#include "platform/kit/codecs/wmf/KitEmfState.h"

namespace wmf {

namespace {

enum MapMode : uint32_t {
    kText = 1,
    kLoMetric,
    kHiMetric,
    kLoEnglish,
    kHiEnglish,
    kTwips,
    kIsotropic,
    kAnisotropic
};

// Millimetres per logical unit of the fixed map modes.
double unitMm(uint32_t mode) {
    switch (mode) {
        case kLoMetric:
            return 0.1;
        case kHiMetric:
            return 0.01;
        case kLoEnglish:
            return 0.254;
        case kHiEnglish:
            return 0.0254;
        case kTwips:
            return 25.4 / 1440;
        default:
            return 0;
    }
}

// Device units per logical unit along x and y.
void scales(const DeviceContext& dc, const Frame& frame, double& sx, double& sy) {
    const double mm = unitMm(dc.mapMode);
    if (mm > 0) {
        sx = mm * frame.pixelsPerMmX;
        sy = -mm * frame.pixelsPerMmY;
        return;
    }
    if (dc.mapMode != kIsotropic && dc.mapMode != kAnisotropic) {
        sx = sy = 1;
        return;
    }
    sx = dc.windowExtX != 0 ? dc.viewportExtX / dc.windowExtX : 1;
    sy = dc.windowExtY != 0 ? dc.viewportExtY / dc.windowExtY : 1;
    if (dc.mapMode == kIsotropic) {
        const double s = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(s, sx);
        sy = std::copysign(s, sy);
    }
}

}  // namespace

PointF toPixel(const DeviceContext& dc, const Frame& frame, double x, double y) {
    double sx = 1, sy = 1;
    scales(dc, frame, sx, sy);
    const double dx = (x - dc.windowOrgX) * sx + dc.viewportOrgX;
    const double dy = (y - dc.windowOrgY) * sy + dc.viewportOrgY;
    return {(dx - frame.left) * frame.scale, (dy - frame.top) * frame.scale};
}

double toPixelWidth(const DeviceContext& dc, const Frame& frame, double width) {
    double sx = 1, sy = 1;
    scales(dc, frame, sx, sy);
    return std::fabs(width * sx) * frame.scale;
}

}  // namespace wmf

// The EMF player's bitmap records: stretch-DIB and bit-blit. Their device-independent bitmaps
// are decoded by the BMP codec; a bit-blit without a bitmap paints with the brush (or black or
// white for those raster operations).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/kit/codecs/wmf/KitEmfPlayer.h"
#include "platform/kit/codecs/wmf/KitWmfPrivate.h"

namespace wmf {

namespace {

constexpr uint32_t kBitBltRecord = 76;
constexpr uint32_t kStretchRecord = 81;
constexpr size_t kBitBltSize = 100;
constexpr size_t kStretchSize = 80;
constexpr uint32_t kBlackness = 0x00000042;
constexpr uint32_t kWhiteness = 0x00FF0062;

int32_t s32(const uint8_t* p) {
    return static_cast<int32_t>(kitcodec::le32(p));
}

// The packed bitmap (info header and colour table, then the bits) a record points at.
bool recordBitmap(Canvas& canvas, const uint8_t* record, size_t length, uint32_t offBmi,
                  uint32_t cbBmi, uint32_t offBits, uint32_t cbBits, KitImage& dib) {
    if (cbBmi < 12 || offBmi > length || cbBmi > length - offBmi || offBits > length ||
        cbBits > length - offBits) {
        return false;
    }
    // The bitmap's own size (an info header's or a core header's) is paid for before it is
    // decoded: a run-length bitmap may be far larger than its bytes.
    const uint8_t* info = record + offBmi;
    const bool core = kitcodec::le32(info) == 12;
    const int64_t width = core ? kitcodec::le16(info + 4) : int64_t(s32(info + 4));
    const int64_t height = core ? kitcodec::le16(info + 6) : int64_t(s32(info + 8));
    if (!canvas.charge(uint64_t(std::abs(width)) * uint64_t(std::abs(height))))
        return false;
    std::vector<uint8_t> packed(record + offBmi, record + offBmi + cbBmi);
    packed.insert(packed.end(), record + offBits, record + offBits + cbBits);
    return dib.CreateFromHANDLE(packed.data(), packed.size());
}

}  // namespace

void EmfPlayer::bitmapRecord(uint32_t type, const uint8_t* r, size_t length) {
    KitImage dib;
    if (type == kStretchRecord && length >= kStretchSize) {
        if (recordBitmap(canvas_, r, length, kitcodec::le32(r + 48), kitcodec::le32(r + 52),
                         kitcodec::le32(r + 56), kitcodec::le32(r + 60), dib)) {
            drawBitmap(dib, s32(r + 24), s32(r + 28), s32(r + 72), s32(r + 76), s32(r + 32),
                       s32(r + 36), s32(r + 40), s32(r + 44));
        }
        return;
    }
    if (type != kBitBltRecord || length < kBitBltSize)
        return;
    const double x = s32(r + 24), y = s32(r + 28), cx = s32(r + 32), cy = s32(r + 36);
    const uint32_t cbBmi = kitcodec::le32(r + 88);
    if (cbBmi == 0) {
        const uint32_t rop = kitcodec::le32(r + 40);
        const Rgb color = rop == kBlackness   ? Rgb{0, 0, 0}
                          : rop == kWhiteness ? Rgb{255, 255, 255}
                                              : dc_.brush.color;
        const PointF a = map(x, y), b = map(x + cx, y + cy);
        canvas_.fillPolygons({{a, {b.x, a.y}, b, {a.x, b.y}}}, true, color);
        return;
    }
    if (recordBitmap(canvas_, r, length, kitcodec::le32(r + 84), cbBmi, kitcodec::le32(r + 92),
                     kitcodec::le32(r + 96), dib)) {
        drawBitmap(dib, x, y, cx, cy, s32(r + 44), s32(r + 48), cx, cy);
    }
}

// Draws the source rectangle (sx, sy, scx, scy; rows counted from the top) of `dib` into the
// logical rectangle (x, y, cx, cy), nearest pixel.
void EmfPlayer::drawBitmap(const KitImage& dib, double x, double y, double cx, double cy, double sx,
                           double sy, double scx, double scy) {
    const PointF a = map(x, y), b = map(x + cx, y + cy);
    if (a.x == b.x || a.y == b.y)
        return;
    const double left = std::max(0.0, std::min(a.x, b.x)),
                 right = std::min(double(canvas_.width()), std::max(a.x, b.x));
    const double top = std::max(0.0, std::min(a.y, b.y)),
                 bottom = std::min(double(canvas_.height()), std::max(a.y, b.y));
    const auto height = int64_t(dib.GetHeight());
    // Only the destination pixels over the canvas are visited, and they are paid for first.
    if (right <= left || bottom <= top ||
        !canvas_.charge(uint64_t(std::ceil(right) - std::floor(left)) *
                        uint64_t(std::ceil(bottom) - std::floor(top)) * kBitmapPixelWork)) {
        return;
    }
    for (int64_t py = int64_t(std::floor(top)); py < int64_t(std::ceil(bottom)); ++py) {
        const double v = (py + 0.5 - a.y) / (b.y - a.y);
        const auto row = int64_t(std::floor(sy + v * scy));
        for (int64_t px = int64_t(std::floor(left)); px < int64_t(std::ceil(right)); ++px) {
            const double u = (px + 0.5 - a.x) / (b.x - a.x);
            const auto column = int64_t(std::floor(sx + u * scx));
            if (u < 0 || u >= 1 || v < 0 || v >= 1 || !dib.IsInside(column, height - 1 - row))
                continue;
            const KitRGBQuad c =
                dib.GetPixelColor(int32_t(column), int32_t(height - 1 - row), false);
            canvas_.set(px, py, Rgb{c.red, c.green, c.blue});
        }
    }
}

}  // namespace wmf

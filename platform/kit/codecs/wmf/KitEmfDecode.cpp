// EMF decoding: the header gives the picture's box in device pixels (or, when that is empty, its
// frame in hundredths of a millimetre) and the reference device's resolution; the records are
// played onto a white canvas of that size, scaled down to at most 8192 pixels a side, within a
// bound on the drawing work.
#include <algorithm>
#include <cmath>

#include "platform/kit/codecs/wmf/KitEmfPlayer.h"
#include "platform/kit/codecs/wmf/KitWmfPrivate.h"

namespace wmf {

namespace {

constexpr size_t kHeaderMinimum = 88;
constexpr uint32_t kMaxHandles = 65536;

int32_t s32(const uint8_t* p) {
    return static_cast<int32_t>(kitcodec::le32(p));
}

// The picture's box in device pixels and the device's pixels per millimetre.
bool pictureBox(const uint8_t* h, Frame& frame, double& width, double& height) {
    const double devX = s32(h + 72), devY = s32(h + 76), mmX = s32(h + 80), mmY = s32(h + 84);
    frame.pixelsPerMmX = devX > 0 && mmX > 0 ? devX / mmX : 96 / 25.4;
    frame.pixelsPerMmY = devY > 0 && mmY > 0 ? devY / mmY : 96 / 25.4;
    const double left = s32(h + 8), top = s32(h + 12), right = s32(h + 16), bottom = s32(h + 20);
    if (right >= left && bottom >= top) {
        frame.left = left;
        frame.top = top;
        width = right - left + 1;
        height = bottom - top + 1;
        return true;
    }
    const double fl = s32(h + 24), ft = s32(h + 28), fr = s32(h + 32), fb = s32(h + 36);
    frame.left = fl / 100 * frame.pixelsPerMmX;
    frame.top = ft / 100 * frame.pixelsPerMmY;
    width = (fr - fl) / 100 * frame.pixelsPerMmX;
    height = (fb - ft) / 100 * frame.pixelsPerMmY;
    return width >= 1 && height >= 1;
}

constexpr uint32_t kEndRecord = 14;  // EMR_EOF

// Whether the records, each at least 8 bytes, a multiple of 4 long and inside the file, reach
// an end record: a truncated or damaged file is refused before its canvas is allocated.
bool recordsReachTheEnd(const uint8_t* data, size_t size) {
    for (size_t at = 0; at + 8 <= size;) {
        const uint32_t type = kitcodec::le32(data + at), length = kitcodec::le32(data + at + 4);
        if (length < 8 || length % 4 != 0 || length > size - at)
            return false;
        if (type == kEndRecord)
            return true;
        at += length;
    }
    return false;
}

}  // namespace

bool playEmf(KitImage& image, const uint8_t* data, size_t size) {
    const uint32_t headerSize = kitcodec::le32(data + 4);
    Frame frame;
    double width = 0, height = 0;
    if (size < kHeaderMinimum || headerSize < kHeaderMinimum || headerSize > size ||
        !pictureBox(data, frame, width, height)) {
        return kitcodec::fail(image, "EMF", "bad header or empty picture");
    }
    frame.scale = std::min(1.0, kMaxSide / std::max(width, height));
    const auto outWidth = uint32_t(std::max(1.0, std::ceil(width * frame.scale)));
    const auto outHeight = uint32_t(std::max(1.0, std::ceil(height * frame.scale)));
    if (!KitImage::SizeIsSane(outWidth, outHeight, 24)) {
        return kitcodec::fail(image, "EMF", "image size is out of range");
    }
    if (!recordsReachTheEnd(data, size))
        return kitcodec::fail(image, "EMF", "the file is truncated or a record is damaged");
    if (image.Create(outWidth, outHeight, 24, KIT_FORMAT_WMF) == nullptr)
        return false;
    Canvas canvas(image, kMaxDrawingWork);
    EmfPlayer player(canvas, frame, std::min<uint32_t>(kitcodec::le16(data + 56), kMaxHandles),
                     image);
    if (!player.run(data, size)) {
        image.Destroy();
        if (player.cancelled()) {
            image.SetLastError(kCancelled);
            return false;
        }
        return kitcodec::fail(image, "EMF",
                              canvas.exhausted() ? kTooMuchDrawingWork
                                                 : "the file is truncated or a record is damaged");
    }
    return true;
}

}  // namespace wmf

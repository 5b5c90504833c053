// The EMF player: walks the records and draws the ones a picture needs on the canvas.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/kit/codecs/wmf/KitEmfCanvas.h"
#include "platform/kit/codecs/wmf/KitEmfState.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"

namespace wmf {

class EmfPlayer {
  public:
    // `image`'s escape value stops the play between records.
    EmfPlayer(Canvas& canvas, const Frame& frame, uint32_t handles, const KitImage& image)
        : canvas_(canvas), frame_(frame), objects_(handles), image_(image) {}

    // Plays the records until the end record; false when a record does not fit before it (a
    // truncated or damaged file), the canvas's work budget ran out or the escape was set.
    bool run(const uint8_t* data, size_t size);
    bool cancelled() const { return cancelled_; }

  private:
    void play(uint32_t type, kitcodec::Cursor body, const uint8_t* record, size_t length);

    PointF map(double x, double y) const { return toPixel(dc_, frame_, x, y); }

    // `count` points of 32 or 16 bits each from the cursor, as output pixels.
    bool points(kitcodec::Cursor& in, uint64_t count, bool small, std::vector<PointF>& out) const;

    double penWidth() const { return std::max(1.0, toPixelWidth(dc_, frame_, dc_.pen.width)); }

    void stroke(const std::vector<PointF>& path, bool closed) {
        if (!dc_.pen.hollow)
            canvas_.strokePath(path, closed, penWidth(), dc_.pen.color);
    }

    void fillAndStroke(const std::vector<std::vector<PointF>>& shapes) {
        if (!dc_.brush.hollow)
            canvas_.fillPolygons(shapes, dc_.winding, dc_.brush.color);
        for (const auto& shape : shapes)
            stroke(shape, true);
    }

    void polyRecord(uint32_t type, kitcodec::Cursor& in);
    void polyPolyRecord(uint32_t type, kitcodec::Cursor& in);
    void boxRecord(uint32_t type, kitcodec::Cursor& in);
    void objectRecord(uint32_t type, kitcodec::Cursor& in);
    void selectObject(uint32_t index);
    void restoreState(int32_t which);
    void bitmapRecord(uint32_t type, const uint8_t* record, size_t length);
    void drawBitmap(const KitImage& dib, double x, double y, double cx, double cy, double sx,
                    double sy, double scx, double scy);

    Canvas& canvas_;
    Frame frame_;
    std::vector<GdiObject> objects_;
    DeviceContext dc_;
    std::vector<DeviceContext> saved_;
    const KitImage& image_;
    bool cancelled_ = false;
};

}  // namespace wmf

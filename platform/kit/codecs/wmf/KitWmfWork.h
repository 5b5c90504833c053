// The drawing-work budget of a WMF played through libwmf: the device's drawing calls are wrapped
// so that each is paid for, from the part of the plane it works through, before libwmf's device
// draws it; a bitmap is paid for and checked before libwmf decodes it. Once the budget is spent,
// or a bitmap is refused, nothing more is drawn or decoded and playing stops at the next record.
#pragma once

#include <libwmf/api.h>
#include <libwmf/ipa.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "platform/kit/codecs/wmf/KitDrawingBudget.h"

namespace wmf {

class WmfWorkMeter {
  public:
    // Meters the drawing of `api` onto a canvas of `width` x `height` pixels that shows `box`
    // (libwmf's device units). The meter must outlive the playing.
    WmfWorkMeter(wmfAPI* api, const wmfD_Rect& box, unsigned width, unsigned height,
                 uint64_t budget);
    WmfWorkMeter(const WmfWorkMeter&) = delete;
    WmfWorkMeter& operator=(const WmfWorkMeter&) = delete;
    bool exhausted() const { return budget_.exhausted(); }
    // Why a bitmap of the file was refused; "" while none was.
    const std::string& refusal() const { return refusal_; }
    void refuse(const std::string& reason) { refusal_ = reason; }
    bool stopped() const { return exhausted() || !refusal_.empty(); }

    // Pays for a drawing call: a fixed part and `work`; false once the play is stopped.
    bool charge(double work);
    // Pixels of the box between two device points, on the canvas or off it: libwmf's device
    // walks the whole of a shape, not only the part it can see.
    double area(const wmfD_Coord& a, const wmfD_Coord& b) const;
    // Work of a pen of `dc` along the segment between two device points: each pixel of the line,
    // and the pen's own pixels stamped at each.
    double stroke(const wmfDC* dc, const wmfD_Coord& a, const wmfD_Coord& b) const;
    // libwmf's work of loading the glyph of `character` from `font` once (to measure a string):
    // it grows with the control points of the outline's curves, looked up once a font and
    // character.
    double glyphLoadWork(const wmfFont* font, unsigned char character) const;
    double canvasPixels() const { return double(width_) * height_; }
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    const wmfFunctionReference& device() const { return device_; }

  private:
    unsigned width_, height_;
    double scaleX_, scaleY_;
    wmfFunctionReference device_;  // libwmf's own drawing calls
    DrawingBudget budget_;
    std::string refusal_;
    mutable std::map<const void*, std::array<double, 256>> glyphLoadWork_;  // by font face
};

}  // namespace wmf

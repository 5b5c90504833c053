// Selection mask of KitImage: one byte per pixel (255 inside), bottom-up rows, with the box
// that bounds every selected pixel (half-open: columns left..right-1, rows bottom..top-1).
#include <algorithm>
#include <cmath>
#include <new>

#include "platform/kit/KitImage.h"

namespace {

// Grows `box` to hold the half-open span [x0, x1) of row y; an empty box takes the span.
void growBox(KitRect& box, int32_t x0, int32_t x1, int32_t y) {
    if (box.right <= box.left || box.top <= box.bottom) {
        box = KitRect{x0, y + 1, x1, y};
        return;
    }
    box.left = std::min(box.left, x0);
    box.right = std::max(box.right, x1);
    box.bottom = std::min(box.bottom, y);
    box.top = std::max(box.top, y + 1);
}

}  // namespace

// Fails when the image has no pixels or the mask cannot be allocated. On failure the mask is left
// empty, so an empty mask keeps meaning "no selection". On success every byte is 0 and the box is
// empty.
bool KitImage::SelectionCreate() {
    if (bits_.empty()) {
        return false;
    }
    selectionBox_ = KitRect();
    try {
        selection_.assign(static_cast<size_t>(width_) * height_, 0);
    } catch (const std::bad_alloc&) {
        selection_.clear();
        return false;
    }
    return true;
}

void KitImage::SelectionDelete() {
    selection_.clear();
    // Releases the memory as well. From here SelectionIsInside counts every pixel as selected
    // again.
    selection_.shrink_to_fit();
    selectionBox_ = KitRect();
}

// Unlike SelectionDelete, this keeps the mask allocated. So a selection still exists but holds
// nothing, and SelectionIsInside is then false everywhere.
void KitImage::SelectionClear() {
    std::fill(selection_.begin(), selection_.end(), 0);
    selectionBox_ = KitRect();
}

bool KitImage::SelectionAddRect(KitRect rect) {
    // Creates the mask on first use. If that fails, nothing is changed.
    if (selection_.empty() && !SelectionCreate()) {
        return false;
    }
    // Swapped corners are put in order and the span is clipped to the image. Example: left 10 and
    // right -5 on a width of 8 give x0 = 0 and x1 = 8.
    int64_t x0 = std::max<int64_t>(0, std::min(rect.left, rect.right));
    int64_t x1 = std::min<int64_t>(width_, std::max(rect.left, rect.right));
    int64_t y0 = std::max<int64_t>(0, std::min(rect.bottom, rect.top));
    int64_t y1 = std::min<int64_t>(height_, std::max(rect.bottom, rect.top));
    // Spans are half-open. A rectangle clipped to nothing (x0 >= x1 or y0 >= y1) fills no row and
    // leaves the box as it was.
    for (int64_t y = y0; y < y1 && x0 < x1; ++y) {
        uint8_t* row = selection_.data() + static_cast<size_t>(y) * width_;
        std::fill(row + x0, row + x1, 255);
        growBox(selectionBox_, static_cast<int32_t>(x0), static_cast<int32_t>(x1),
                static_cast<int32_t>(y));
    }
    return true;
}

// Fills the pixels whose centres lie inside the polygon (even-odd rule).
bool KitImage::SelectionAddPolygon(const KitPoint* points, int32_t count) {
    // Fewer than three points enclose no area.
    if (points == nullptr || count < 3) {
        return false;
    }
    if (selection_.empty() && !SelectionCreate()) {
        return false;
    }
    std::vector<double> crossings;
    // Every row of the image is scanned, even rows the polygon never reaches.
    for (uint32_t y = 0; y < height_; ++y) {
        double cy = y + 0.5;
        crossings.clear();
        for (int32_t i = 0; i < count; ++i) {
            const KitPoint& a = points[i];
            const KitPoint& b = points[(i + 1) % count];
            // An edge counts only when exactly one end lies at or below the row's centre.
            // Horizontal edges never count, and a vertex exactly on the centre line is counted
            // once between its two edges.
            if ((a.y <= cy) == (b.y <= cy)) {
                continue;
            }
            double t = (cy - a.y) / static_cast<double>(b.y - a.y);
            crossings.push_back(a.x + t * (b.x - a.x));
        }
        // Once sorted, the crossings pair up as entry and exit points, which gives the even-odd
        // rule.
        std::sort(crossings.begin(), crossings.end());
        uint8_t* row = selection_.data() + static_cast<size_t>(y) * width_;
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // Pixel x is inside when crossings[i] <= x + 0.5 < crossings[i + 1].
            double first = std::ceil(crossings[i] - 0.5);
            // Example: crossings 2.3 and 5.5 give first = ceil(1.8) = 2 and last = ceil(5.0) = 5,
            // so pixels 2 to 4 are filled. Pixel 5, with centre 5.5, is not below 5.5.
            double last = std::ceil(crossings[i + 1] - 0.5);
            // The span is clipped to the row. A span lying wholly outside the row ends with x0 >=
            // x1 and is skipped.
            auto x0 = static_cast<int64_t>(std::max(0.0, first));
            auto x1 = static_cast<int64_t>(std::min<double>(width_, last));
            if (x0 >= x1) {
                continue;
            }
            std::fill(row + x0, row + x1, 255);
            growBox(selectionBox_, static_cast<int32_t>(x0), static_cast<int32_t>(x1),
                    static_cast<int32_t>(y));
        }
    }
    return true;
}

bool KitImage::SelectionIsInside(int32_t x, int32_t y) const {
    if (selection_.empty()) {
        return true;  // no selection: the whole image counts as selected
    }
    // Outside the image is never selected while a mask exists.
    if (!IsInside(x, y)) {
        return false;
    }
    return selection_[static_cast<size_t>(y) * width_ + static_cast<size_t>(x)] != 0;
}

const uint8_t* KitImage::SelectionGetPointer() const {
    // Null means no selection, which callers such as forEachColor read as "every pixel".
    return selection_.empty() ? nullptr : selection_.data();
}

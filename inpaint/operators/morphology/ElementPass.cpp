/*
 * Runs one grey-scale dilation or erosion pass. members turns the element's set cells into offsets
 * from the pixel, and extremum folds the source values at those offsets that land inside the image
 * into a maximum or minimum. elementPass applies this at every pixel, once for grey or once per
 * channel for colour.
 */
#include "inpaint/operators/morphology/ElementPass.h"

#include <vector>

namespace {

struct Offset {
    int dx;
    int dy;
};

// The members (mask value exactly 1) as source offsets, column i outer, row j inner.
std::vector<Offset> members(const StructuredElement& e, bool reflect) {
    std::vector<Offset> list;
    for (int i = 0; i < e.width; ++i) {
        for (int j = 0; j < e.height; ++j) {
            // Only a mask value of exactly 1 counts; any other nonzero value is not a member.
            if (e.mask->get(i, j) == 1) {
                // Example with origin (1, 1): the member at i = 2 reads offset -1 (one column
                // left) under dilation, which reflects, and +1 (one column right) under erosion.
                list.push_back(reflect ? Offset{e.x0 - i, e.y0 - j} : Offset{i - e.x0, j - e.y0});
            }
        }
    }
    return list;
}

// Maximum or minimum of read(x, y) over the members inside the image; `own` when none is.
template <class Read>
int extremum(const std::vector<Offset>& list, int x, int y, int w, int h, bool dilate, int own,
             Read read) {
    bool any = false;
    // own is only the fallback: the first member inside replaces it without comparison, so own
    // never enters the maximum or minimum when any member lies inside.
    int acc = own;
    for (const Offset& o : list) {
        const int sx = x + o.dx;
        const int sy = y + o.dy;
        // Members reaching past the border are skipped, not clamped or padded.
        if (sx < 0 || sx >= w || sy < 0 || sy >= h) {
            continue;
        }
        const int v = read(sx, sy);
        if (!any || (dilate ? v > acc : v < acc)) {
            acc = v;
            any = true;
        }
    }
    return acc;
}

}  // namespace

AnImage* elementPass(AnImage* src, AnImage* dst, const StructuredElement* element, bool dilate) {
    if (dst == nullptr) {
        dst = src->copy();
    }
    if (element == nullptr || element->mask == nullptr ||
        (src->channels != 1 && src->channels != 3)) {
        return dst;
    }
    // The offset list is built once per call, reflected for dilation, and reused at every pixel.
    const std::vector<Offset> list = members(*element, dilate);
    const int w = src->width;
    const int h = src->height;
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            // read(x, y) supplies the pixel's own value as the fallback before the members are
            // scanned.
            auto value = [&](auto read) {
                return extremum(list, x, y, w, h, dilate, read(x, y), read);
            };
            if (src->channels == 1) {
                // Each channel takes its extremum separately, so a colour result can combine
                // channels from different members.
                dst->set(x, y, value([src](int i, int j) { return src->getGrey(i, j); }));
            } else {
                dst->setRed(x, y, value([src](int i, int j) { return src->getRed(i, j); }));
                dst->setGreen(x, y, value([src](int i, int j) { return src->getGreen(i, j); }));
                dst->setBlue(x, y, value([src](int i, int j) { return src->getBlue(i, j); }));
            }
        }
    }
    return dst;
}

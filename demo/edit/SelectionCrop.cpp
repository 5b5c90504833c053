/*
 * cropToSelection chooses between a turned crop, where rotatedCropFromCorners feeds
 * CropRotatedRectangle, and a plain crop of the selection box converted by
 * cropRectFromSelectionBox.
 */
#include "demo/edit/SelectionCrop.h"

#include <algorithm>
#include <cmath>

RotatedCrop rotatedCropFromCorners(const KitPoint input[4]) {
    KitPoint c[4] = {input[0], input[1], input[2], input[3]};
    // Shoelace sum with y downwards: positive for clockwise as displayed.
    long long twiceArea = 0;
    for (int i = 0; i < 4; ++i) {
        const KitPoint& a = c[i];
        const KitPoint& b = c[(i + 1) % 4];
        twiceArea += (long long)a.x * b.y - (long long)b.x * a.y;
    }
    // Reversing keeps the same corners but makes "next" and "prev" below the clockwise neighbours,
    // whatever order the polygon was drawn in.
    if (twiceArea < 0)
        std::reverse(c, c + 4);
    int top = 0;
    for (int i = 1; i < 4; ++i)
        if (c[i].y < c[top].y || (c[i].y == c[top].y && c[i].x < c[top].x))
            top = i;
    const KitPoint& p = c[top];
    const KitPoint& next = c[(top + 1) % 4];
    const KitPoint& prev = c[(top + 3) % 4];
    RotatedCrop r;
    r.x = p.x;
    r.y = p.y;
    // Lengths are truncated, so a side of 99.9 pixels gives 99.
    r.width = int32_t(std::hypot(double(next.x - p.x), double(next.y - p.y)));
    r.height = int32_t(std::hypot(double(prev.x - p.x), double(prev.y - p.y)));
    r.angle = std::atan2(double(next.y - p.y), double(next.x - p.x));
    return r;
}

KitRect cropRectFromSelectionBox(const KitRect& box, uint32_t imageHeight) {
    const int32_t h = int32_t(imageHeight);
    // Flips rows: with height 100, a box top of 80 and bottom of 20 become top 20 and bottom 80.
    return KitRect{box.left, h - box.top, box.right, h - box.bottom};
}

bool cropToSelection(KitImage& image, const KitPoint* points, int count, bool rotatable) {
    // Only the first four points are read as corners.
    if (rotatable && count == 5) {
        const RotatedCrop r = rotatedCropFromCorners(points);
        return image.CropRotatedRectangle(r.x, r.y, r.width, r.height, r.angle);
    }
    const KitRect rect = cropRectFromSelectionBox(image.SelectionGetBox(), image.GetHeight());
    return image.Crop(rect.left, rect.top, rect.right, rect.bottom);
}

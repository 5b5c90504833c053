// What a view shows of its document's image: the part on screen, drawn at the view's scale
// straight from the kit's pixels, and kept for the repaints that follow (the selection's
// marching ants, a scroll within it, a window passing over). The picture never holds more than
// a few windows' worth of pixels, whatever the size of the image, so that a large image is held
// once, by the kit, and shows as soon as it is decoded.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

class KitImage;
class QPainter;

// How the whole image lies on screen: its size there (the zoomed size, or the window's in
// stretch mode) and whether it is drawn smoothly.
struct ViewScale {
    QSize image;
    QSize target;
    bool smooth = false;
    bool operator==(const ViewScale&) const = default;
};

// The pixels of `area` (in the coordinates of the image on screen: (0, 0) its top-left corner,
// `scale.target` its size) as the view draws them. 1:1 and without smoothing, every pixel is
// the image's own; else each screen pixel takes the image pixel under its centre, or when smooth
// an area average down to at most twice the screen size, then bilinear filtering.
QImage drawViewArea(const KitImage& image, const ViewScale& scale, const QRect& area);

class ViewPicture {
  public:
    // Forgets the picture: the image or its pixels changed.
    void clear();
    // Makes the picture hold `shown` (screen-image coordinates, the part in the window) at
    // `scale`, drawing it from `image` unless it does already. `window` is the window's size: the
    // picture takes half a window more on each side, or the whole image when it is small.
    void cover(const KitImage& image, const ViewScale& scale, const QRect& shown, QSize window);
    // Draws the picture's part within `clip` with the screen image's top-left corner at
    // `origin`, at `scale`. A picture of another scale (the zoom changed while a command held
    // the image) is stretched to it, until the image can be read again.
    void draw(QPainter& painter, QPoint origin, const ViewScale& scale, const QRect& clip) const;
    // The picture held, and the part of the screen image it covers.
    const QImage& picture() const { return picture_; }
    QRect area() const { return area_; }

  private:
    bool moveOver(const KitImage& image, const QRect& area, const QRect& kept);

    QImage picture_;
    QRect area_;
    ViewScale scale_;
};

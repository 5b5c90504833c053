// The kit image's pixels as Qt's 32-bit colour words, a display row at a time: what a view
// needs to draw any part of a large picture at any scale from the kit's own pixels, without a
// second copy of the whole picture. kitToQImage is made of the same rows.
#pragma once

#include <QImage>
#include <cstdint>

class KitImage;

class KitPixelWords {
  public:
    // `image` must stay unchanged while this object is used.
    explicit KitPixelWords(const KitImage& image);

    // RGB32, or ARGB32 when the image has an alpha plane, a transparent colour or palette
    // alphas in use (transparent pixels get alpha 0, the plane scaled by the image's opacity).
    QImage::Format format() const { return format_; }
    bool opaque() const { return format_ == QImage::Format_RGB32; }

    // Display row `y` (0 the top row), columns x0 .. x0 + count - 1, into `out`.
    void span(int y, int x0, int count, QRgb* out) const;
    // Display row `y`, the columns `columns[0 .. count - 1]` (any order, repeats allowed).
    void gather(int y, const int* columns, int count, QRgb* out) const;

  private:
    uint32_t index(const uint8_t* row, int x) const;
    void finish(uint32_t kitRow, const int* columns, int x0, int count, QRgb* out) const;

    const KitImage& image_;
    uint32_t bpp_;
    bool hasAlpha_;
    bool keyed_;  // a transparent colour of a true-colour image
    QRgb key_ = 0;
    QRgb words_[256];
    QImage::Format format_;
};

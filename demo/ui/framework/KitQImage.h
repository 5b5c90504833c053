// The kit's bottom-up bitmaps as Qt images (top row first) and back.
#pragma once

#include <QImage>

class KitImage;

// A 32-bit picture of the image: RGB32, or ARGB32 when the image has an alpha plane or a
// transparent colour (transparent pixels get alpha 0). A null QImage for an empty image.
QImage kitToQImage(const KitImage& image);
// The colour of pixel (x, y) of a Qt image as the kit's 24-bit image; fills `image`.
bool qImageToKit(const QImage& picture, KitImage& image);

// The device-independent bitmap (DIB) half of the BMP codec: a bitmap info header, its colour
// table and its pixels, without the 14-byte file header. The clipboard and acquisition paths
// exchange images in this form.
#pragma once

#include "platform/kit/KitFile.h"
#include "platform/kit/KitImage.h"

// Decodes a packed DIB that starts at the file's current position; the pixels follow the
// colour table directly.
bool kitDecodeDIB(KitImage& image, KitFile& file);
// Writes the image as a packed DIB (1, 4, 8 or 24 bits, uncompressed).
bool kitEncodeDIB(KitImage& image, KitFile& file);

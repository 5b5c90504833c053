// How deep a picture file is, read from its header alone (no pixels are decoded), and how
// deep the kit writes an image: so that a program can tell what saving over a file would lose
// (the kit keeps 8 bits a sample, three colours and one alpha plane at most).
#pragma once

#include <cstdint>
#include <string>

#include "platform/kit/KitImage.h"

struct KitStoredDepth {
    int bitsPerSample = 0;  // of the colour samples (of the index for palette pictures)
    int colourSamples = 0;  // samples a pixel besides alpha; a palette of colours counts 3
    bool alpha = false;     // an alpha channel (a transparent palette index is not one)
};

// The depth of the first picture of the file at `path`, found from its content (TIFF, PNG,
// netpbm, PGX, JPEG-2000, TGA). False when the file cannot be read, is of another format or has
// a header that its decoder refuses (or reads as another depth than the header names).
bool kitReadStoredDepth(const std::string& path, KitStoredDepth& depth);

// The depth the kit's encoder for `imageType` gives `image`.
KitStoredDepth kitWrittenDepth(const KitImage& image, uint32_t imageType);

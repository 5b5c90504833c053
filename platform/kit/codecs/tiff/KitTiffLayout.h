// What the TIFF reader needs to know of the current directory, and the two ways it reads
// pixels: row by row for the common layouts, and libtiff's RGBA interface for the rest.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kit/KitImage.h"
#include "platform/kit/codecs/tiff/KitTiffPrivate.h"

struct KitTiffLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitsPerSample = 1;
    uint16_t samplesPerPixel = 1;
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t extraSamples = 0;
    uint16_t firstExtraType = EXTRASAMPLE_UNSPECIFIED;
    uint16_t inkSet = INKSET_CMYK;
    // How the stored rows and columns lie in the picture (1 to 8). The readers are given 1
    // (rows as stored, the first on top) or, the row reader only, 4 (the first at the bottom);
    // the decoder turns and mirrors the picture for the rest.
    uint16_t orientation = ORIENTATION_TOPLEFT;
    bool tiled = false;
    uint32_t tileWidth = 0, tileLength = 0;  // of a tiled directory
};

KitTiffLayout kitTiffReadLayout(TIFF* tif);

// True when the directory is grey, palette or RGB(A) in strips with 1, 4, 8 (or 12 or 16) bits,
// or 16-bit CMYK, or grey in tiles with those depths, which kitTiffReadRows handles (first row
// at the top or, for orientation 4, at the bottom); everything else goes through
// kitTiffReadRgba (read with the first row on top).
bool kitTiffIsCommonLayout(const KitTiffLayout& layout);

// Why the reader refuses the directory, "" when it reads it: a picture without a size, or a
// layout that neither kitTiffReadRows nor libtiff's RGBA reader handles.
std::string kitTiffRefusal(TIFF* tif, const KitTiffLayout& layout);

// Why the JPEG strips or tiles of a directory of Compression 7 are refused before libtiff
// decodes them: one whose scans ask too much work of the decoder (KitJpegWork.h). "" when none.
std::string kitTiffJpegWorkRefusal(TIFF* tif, const KitTiffStream& stream);

// The last-error text for pixels that libtiff could not read, the rows before `rowsEnd` having
// been asked for: a strip or tile of those rows that lies or runs past the end of the file is
// named ("TIFF: cannot read the pixels: strip 5 lies past the end of the file"), otherwise
// libtiff's own words are given as kitTiffErrorText gives them.
std::string kitTiffReadFailure(TIFF* tif, const KitTiffStream& stream, uint32_t rowsEnd);

// Both create the bitmap in `image`, read the pixels and return false with the last-error
// text set on failure.
bool kitTiffReadRows(TIFF* tif, KitTiffStream& stream, const KitTiffLayout& layout,
                     KitImage& image);
bool kitTiffReadRgba(TIFF* tif, KitTiffStream& stream, const KitTiffLayout& layout,
                     KitImage& image);

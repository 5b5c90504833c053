// The common TIFF layouts, read scanline by scanline from strips (grey ones also tile by tile):
// grey and palette images with 1, 4 or 8 bits keep their depth and palette (min-is-white as an
// inverted grey palette), 12- and 16-bit grey keep their high byte, RGB and RGBA with 8, 12 or
// 16 bits become B, G, R with an alpha plane, and CMYK with 16 bits becomes B, G, R as libtiff
// turns 8-bit CMYK into RGB.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kit/codecs/tiff/KitTiffLayout.h"

namespace {

bool isAlpha(const KitTiffLayout& l) {
    return l.extraSamples > 0 && l.firstExtraType != EXTRASAMPLE_ASSOCALPHA;
}

bool isColour(const KitTiffLayout& l) {
    return l.photometric == PHOTOMETRIC_RGB || l.photometric == PHOTOMETRIC_SEPARATED;
}

uint32_t kitDepth(const KitTiffLayout& l) {
    if (isColour(l)) {
        return 24;
    }
    return l.bitsPerSample >= 12 ? 8 : l.bitsPerSample;
}

void setGreyPalette(KitImage& image, bool minIsWhite) {
    image.SetGrayPalette();
    if (!minIsWhite) {
        return;
    }
    const uint32_t count = image.GetNumColors();
    std::vector<KitRGBQuad> palette(image.GetPalette(), image.GetPalette() + count);
    std::reverse(palette.begin(), palette.end());
    image.SetPalette(palette.data(), count);
}

// The colour map; values that all fit in 8 bits come from writers that stored 8-bit entries.
bool setFilePalette(TIFF* tif, const KitTiffLayout& l, KitImage& image) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) {
        return false;
    }
    const uint32_t count = 1u << l.bitsPerSample;
    bool wide = false;
    for (uint32_t i = 0; i < count; ++i) {
        wide = wide || red[i] > 255 || green[i] > 255 || blue[i] > 255;
    }
    const int shift = wide ? 8 : 0;
    std::vector<KitRGBQuad> palette(count);
    for (uint32_t i = 0; i < count; ++i) {
        palette[i].red = static_cast<uint8_t>(red[i] >> shift);
        palette[i].green = static_cast<uint8_t>(green[i] >> shift);
        palette[i].blue = static_cast<uint8_t>(blue[i] >> shift);
    }
    image.SetPalette(palette.data(), count);
    return true;
}

// High byte of the 16-bit sample `index` (libtiff delivers host byte order).
uint8_t high16(const uint8_t* in, size_t index) {
    uint16_t v;
    std::memcpy(&v, in + 2 * index, 2);
    return static_cast<uint8_t>(v >> 8);
}

// High byte of the 12-bit sample `index` of a packed row (first sample in the high bits).
uint8_t high12(const uint8_t* in, size_t index) {
    const uint8_t* p = in + index * 3 / 2;
    return index % 2 == 0 ? p[0] : static_cast<uint8_t>((p[0] << 4) | (p[1] >> 4));
}

// Sample `index` of the row as 8 bits (8-bit samples as they are, wider ones their high byte).
uint8_t sampleOf(const uint8_t* in, const KitTiffLayout& l, size_t index) {
    switch (l.bitsPerSample) {
        case 16:
            return high16(in, index);
        case 12:
            return high12(in, index);
        default:
            return in[index];
    }
}

// `count` samples of a grey or palette row, which are the picture's palette indexes, into its
// row `out` from pixel `first` on (which starts a byte in both): 1, 4 and 8 bits as they are,
// wider samples their high byte.
void putIndexes(const uint8_t* in, const KitTiffLayout& l, uint8_t* out, uint32_t first,
                uint32_t count) {
    if (l.bitsPerSample >= 12) {
        for (uint32_t x = 0; x < count; ++x) {
            out[first + x] = sampleOf(in, l, x);
        }
    } else {
        std::memcpy(out + size_t{first} * l.bitsPerSample / 8, in,
                    (size_t{count} * l.bitsPerSample + 7) / 8);
    }
}

void convertRow(const uint8_t* in, const KitTiffLayout& l, KitImage& image, uint32_t row) {
    uint8_t* out = image.GetBits(row);
    const uint32_t width = l.width;
    if (!isColour(l)) {
        putIndexes(in, l, out, 0, width);
        return;
    }
    const bool cmyk = l.photometric == PHOTOMETRIC_SEPARATED;
    uint8_t* alpha = isAlpha(l) ? image.AlphaGetPointer(0, static_cast<int32_t>(row)) : nullptr;
    const size_t spp = l.samplesPerPixel;
    for (uint32_t x = 0; x < width; ++x) {
        uint8_t px[4] = {0, 0, 0, 255};
        for (size_t c = 0; c < std::min<size_t>(spp, 4); ++c) {
            px[c] = sampleOf(in, l, x * spp + c);
        }
        if (cmyk) {
            const unsigned k = 255u - px[3];
            for (int c = 0; c < 3; ++c) {
                px[c] = static_cast<uint8_t>(k * (255u - px[c]) / 255u);
            }
        }
        out[3 * x] = px[2], out[3 * x + 1] = px[1], out[3 * x + 2] = px[0];
        if (alpha) {
            alpha[x] = px[3];
        }
    }
}

bool setupImage(TIFF* tif, const KitTiffLayout& l, KitImage& image) {
    if (!image.Create(l.width, l.height, kitDepth(l), KIT_FORMAT_TIF)) {
        return false;
    }
    if (l.photometric == PHOTOMETRIC_PALETTE) {
        if (!setFilePalette(tif, l, image)) {
            image.SetLastError("TIFF: palette image without a colour map");
            return false;
        }
    } else if (!isColour(l)) {
        setGreyPalette(image, l.photometric == PHOTOMETRIC_MINISWHITE);
    }
    if (l.photometric == PHOTOMETRIC_RGB && isAlpha(l) && !image.AlphaCreate()) {
        image.SetLastError("TIFF: cannot allocate the alpha plane");
        return false;
    }
    return true;
}

// The picture's row (counted from the bottom) of stored row `y`.
uint32_t pictureRow(const KitTiffLayout& l, uint32_t y) {
    return l.orientation == ORIENTATION_BOTLEFT ? y : l.height - 1 - y;
}

bool readStrips(TIFF* tif, KitTiffStream& stream, const KitTiffLayout& l, KitImage& image) {
    const tmsize_t lineBytes = TIFFScanlineSize(tif);
    const size_t needed = (size_t{l.width} * l.samplesPerPixel * l.bitsPerSample + 7) / 8;
    if (lineBytes <= 0 || static_cast<size_t>(lineBytes) < needed) {
        image.SetLastError(kitTiffErrorText(stream, "bad scanline size"));
        return false;
    }
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    for (uint32_t y = 0; y < l.height; ++y) {
        if (image.GetEscape() == 1) {
            image.SetLastError("Cancelled");
            return false;
        }
        if (TIFFReadScanline(tif, line.data(), y, 0) < 0 || stream.corruptData) {
            image.SetLastError(kitTiffReadFailure(tif, stream, y + 1));
            return false;
        }
        convertRow(line.data(), l, image, pictureRow(l, y));
        kitTiffRowsProgress(image, y + 1, l.height);
    }
    return true;
}

// One tile's decoded rows may take as much memory as the whole picture, or this much.
constexpr uint64_t kTileBytesBesidePicture = uint64_t{64} << 20;

// Grey tiles, a row of tiles at a time, each tile's rows put in place as they are decoded; of
// a tile reaching below the picture only the rows within it are decoded. Beside the picture,
// one tile's rows of memory. libtiff decodes whole tile rows, so a tile far wider than the
// picture costs its own width: one whose rows would take more than the picture and 64 MB is
// refused before anything is decoded (a 16-pixel picture in tiles a million pixels wide).
bool readGreyTiles(TIFF* tif, KitTiffStream& stream, const KitTiffLayout& l, KitImage& image) {
    const tmsize_t rowBytes = TIFFTileRowSize(tif);
    const size_t needed = (size_t{l.tileWidth} * l.bitsPerSample + 7) / 8;
    const uint64_t tileRows = std::min(l.tileLength, l.height);
    if (rowBytes <= 0 || static_cast<size_t>(rowBytes) < needed) {
        image.SetLastError(kitTiffErrorText(stream, "bad tile size"));
        return false;
    }
    const uint64_t pictureBytes = uint64_t{image.GetEffWidth()} * l.height;
    const uint64_t tileBytes = uint64_t(rowBytes) * tileRows;
    if (tileBytes >
        std::min<uint64_t>(kTiffMaxSingleAlloc, std::max(kTileBytesBesidePicture, pictureBytes))) {
        image.SetLastError("TIFF: tiles of " + std::to_string(l.tileWidth) + " x " +
                           std::to_string(l.tileLength) + " pixels are far larger than the " +
                           "picture");
        return false;
    }
    std::vector<uint8_t> tile(static_cast<size_t>(rowBytes) * tileRows);
    for (uint64_t top = 0; top < l.height; top += l.tileLength) {
        if (image.GetEscape() == 1) {
            image.SetLastError("Cancelled");
            return false;
        }
        const auto rows = static_cast<uint32_t>(std::min<uint64_t>(l.tileLength, l.height - top));
        for (uint64_t left = 0; left < l.width; left += l.tileWidth) {
            const ttile_t index = TIFFComputeTile(tif, uint32_t(left), uint32_t(top), 0, 0);
            if (TIFFReadEncodedTile(tif, index, tile.data(), rowBytes * rows) < 0 ||
                stream.corruptData) {
                image.SetLastError(kitTiffReadFailure(tif, stream, uint32_t(top) + rows));
                return false;
            }
            const auto count =
                static_cast<uint32_t>(std::min<uint64_t>(l.tileWidth, l.width - left));
            for (uint32_t r = 0; r < rows; ++r) {
                putIndexes(tile.data() + size_t{r} * static_cast<size_t>(rowBytes), l,
                           image.GetBits(pictureRow(l, uint32_t(top) + r)), uint32_t(left), count);
            }
        }
        kitTiffRowsProgress(image, top + rows, l.height);
    }
    return true;
}

bool isGrey(const KitTiffLayout& l) {
    const uint16_t bps = l.bitsPerSample;
    return (l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE) &&
           l.samplesPerPixel == 1 && (bps == 1 || bps == 4 || bps == 8 || bps == 12 || bps == 16);
}

}  // namespace

bool kitTiffIsCommonLayout(const KitTiffLayout& l) {
    if (l.compression == COMPRESSION_OJPEG) {
        return false;
    }
    if (l.tiled) {
        // Each tile column starts on a byte of the picture's rows.
        return isGrey(l) && l.tileWidth > 0 && l.tileLength > 0 &&
               uint64_t{l.tileWidth} * l.bitsPerSample % 8 == 0;
    }
    const uint16_t bps = l.bitsPerSample;
    switch (l.photometric) {
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE:
            return isGrey(l);
        case PHOTOMETRIC_PALETTE:
            return l.samplesPerPixel == 1 && (bps == 1 || bps == 4 || bps == 8);
        case PHOTOMETRIC_RGB:
            return l.planar == PLANARCONFIG_CONTIG && (bps == 8 || bps == 12 || bps == 16) &&
                   (l.samplesPerPixel == 3 || (l.samplesPerPixel == 4 && isAlpha(l)));
        case PHOTOMETRIC_SEPARATED:
            // 8-bit CMYK goes through libtiff's RGBA reader, which has no 16-bit CMYK.
            return l.planar == PLANARCONFIG_CONTIG && bps == 16 && l.samplesPerPixel == 4 &&
                   l.inkSet == INKSET_CMYK;
        default:
            return false;
    }
}

bool kitTiffReadRows(TIFF* tif, KitTiffStream& stream, const KitTiffLayout& l, KitImage& image) {
    if (!setupImage(tif, l, image)) {
        return false;
    }
    return l.tiled ? readGreyTiles(tif, stream, l, image) : readStrips(tif, stream, l, image);
}

// Every other TIFF layout (colour tiles, separate planes, YCbCr, CMYK, JPEG, odd depths) through
// libtiff's RGBA interface, into 24 bits with an alpha plane when the file has extra samples.
// libtiff decodes a strip or tile from its start for every call that needs its rows, so each
// is decoded once: strips of interleaved samples row after row by libtiff's scanline reading,
// turned into RGBA a band of rows at a time; tiles and separate planes in bands of whole rows
// of tiles or whole strips.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "platform/kit/codecs/tiff/KitTiffLayout.h"

namespace {

// Rows turned into RGBA at a time, and the smallest band of tiles or separate planes (strips
// or tiles lower than this are read several at a time). Bands of this height, counted from the
// picture's top, are also what is kept of a picture whose pixels fail part-way.
constexpr uint32_t kBandRows = 64;

struct RgbaRead {
    RgbaRead(TIFF* t, KitTiffStream& s, const KitTiffLayout& layout, KitImage& i)
        : tif(t), stream(s), l(layout), image(i) {}
    ~RgbaRead() {
        if (begun) {
            TIFFRGBAImageEnd(&img);
        }
    }
    TIFF* tif;
    KitTiffStream& stream;
    const KitTiffLayout& l;
    KitImage& image;
    TIFFRGBAImage img{};
    bool begun = false;
    bool hadError = false;  // libtiff had spoken before the pixels were read
};

// Copies `rows` rows of packed RGBA, the first on top, to the picture's rows from `top` down.
void copyRows(const uint32_t* raster, uint32_t top, uint32_t rows, KitImage& image) {
    const uint32_t width = image.GetWidth();
    const uint32_t height = image.GetHeight();
    for (uint32_t i = 0; i < rows; ++i) {
        // Image rows count from the picture's bottom.
        const uint32_t row = height - 1 - (top + i);
        const uint32_t* in = raster + size_t{i} * width;
        uint8_t* out = image.GetBits(row);
        uint8_t* alpha =
            image.AlphaIsValid() ? image.AlphaGetPointer(0, static_cast<int32_t>(row)) : nullptr;
        for (uint32_t x = 0; x < width; ++x) {
            out[3 * x] = static_cast<uint8_t>(TIFFGetB(in[x]));
            out[3 * x + 1] = static_cast<uint8_t>(TIFFGetG(in[x]));
            out[3 * x + 2] = static_cast<uint8_t>(TIFFGetR(in[x]));
            if (alpha) {
                alpha[x] = static_cast<uint8_t>(TIFFGetA(in[x]));
            }
        }
    }
}

bool cancelled(KitImage& image) {
    if (image.GetEscape() == 1) {
        image.SetLastError("Cancelled");
        return true;
    }
    return false;
}

// Reads rows [top, end) through TIFFRGBAImageGet into `raster`, grown to hold them; false
// when libtiff cannot, or finds the JPEG data it decoded for them damaged.
bool getRows(RgbaRead& r, std::vector<uint32_t>& raster, uint32_t top, uint32_t end) {
    raster.resize(std::max(raster.size(), size_t{r.l.width} * (end - top)));
    r.img.row_offset = static_cast<int>(top);
    r.img.col_offset = 0;
    r.stream.corruptData = false;
    return TIFFRGBAImageGet(&r.img, raster.data(), r.l.width, end - top) != 0 &&
           !r.stream.corruptData;
}

// The rows [top, end) could not be read, those before `top` were: returns false with the words
// of the failure. What is kept (for escape -1) and the words are those of the first band of
// kBandRows rows, counted from the picture's top, that cannot be read: reading a strip's first
// rows fails only when reading more of them does, so the last band that can be read is found
// by halving. Its rows are copied; rows from its end down to `top` are set back as the bitmap
// was made (black, opaque). The first failing band's read is made once more, so that
// libtiff's words, unless it had spoken before the pixels, are those of that read.
bool fail(RgbaRead& r, std::vector<uint32_t>& raster, uint32_t top, uint32_t end) {
    const uint32_t height = r.l.height;
    const auto bandEnd = [height](uint32_t k) { return std::min(k * kBandRows, height); };
    // `good` ends a band known to read, `bad` one known to fail.
    uint32_t good = top / kBandRows;
    uint32_t bad = (end + kBandRows - 1) / kBandRows;
    while (bad - good > 1) {
        const uint32_t middle = good + (bad - good) / 2;
        if (getRows(r, raster, top, bandEnd(middle))) {
            good = middle;
        } else {
            bad = middle;
        }
    }
    const uint32_t kept = bandEnd(good);
    if (kept > top && getRows(r, raster, top, kept)) {
        copyRows(raster.data(), top, kept - top, r.image);
    }
    for (uint32_t row = kept; row < top; ++row) {
        const uint32_t from = height - 1 - row;
        std::fill_n(r.image.GetBits(from), size_t{r.l.width} * 3, uint8_t{0});
        if (r.image.AlphaIsValid()) {
            std::fill_n(r.image.AlphaGetPointer(0, static_cast<int32_t>(from)), r.l.width,
                        uint8_t{255});
        }
    }
    if (!r.hadError) {
        r.stream.error.clear();
        getRows(r, raster, top, std::min(bandEnd(bad), end));
    }
    r.image.SetLastError(kitTiffReadFailure(r.tif, r.stream, bandEnd(bad)));
    return false;
}

// Rows of a band of tiles or separate planes: whole rows of tiles (or strips), at least
// kBandRows unless one row of tiles or strip holds the whole picture.
uint32_t bandRows(TIFF* tif, const KitTiffLayout& l) {
    uint32_t unit = 0;
    if (l.tiled) {
        unit = l.tileLength;
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unit);
    }
    unit = std::clamp<uint32_t>(unit, 1, l.height);
    return unit >= kBandRows ? unit : std::min(unit * (kBandRows / unit), l.height);
}

// Tiles and separate planes: TIFFRGBAImageGet for bands of whole rows of tiles or whole strips,
// in each of which it decodes every tile or strip once. With `declined`, strips larger than
// libtiff may allocate at once, which it refuses whatever rows are asked of them: a band of
// kBandRows rows, so that no raster of a whole strip is made only for libtiff to refuse it.
bool readBands(RgbaRead& r, bool declined) {
    const uint32_t band = declined ? std::min(kBandRows, r.l.height) : bandRows(r.tif, r.l);
    std::vector<uint32_t> raster(size_t{r.l.width} * band);
    for (uint32_t top = 0; top < r.l.height; top += band) {
        if (cancelled(r.image)) {
            return false;
        }
        const uint32_t end = top + std::min(band, r.l.height - top);
        if (!getRows(r, raster, top, end)) {
            return fail(r, raster, top, end);
        }
        copyRows(raster.data(), top, end - top, r.image);
        kitTiffRowsProgress(r.image, end, r.l.height);
    }
    return true;
}

// True when the strips are read row after row (readStrips): interleaved samples that
// TIFFRGBAImageBegin turns into RGBA in one step, except old-style JPEG, whose decoder reads
// its subsampled rows a block row at a time, and subsampled YCbCr whose strips hold a block
// row of which only some rows lie in the picture (a strip of an odd number of rows), whose
// chroma a row's reading does not give, or whose block row's bytes do not divide into its
// rows: libtiff's row of them is the share rounded down (4 x 4 blocks, an odd number across),
// so a band of rows would hold less than the block rows that the conversion reads from it.
bool readsRowByRow(const RgbaRead& r, uint32_t rowsPerStrip) {
    if (r.l.tiled || !r.img.isContig || r.img.put.contig == nullptr ||
        r.l.compression == COMPRESSION_OJPEG) {
        return false;
    }
    if (r.img.photometric != PHOTOMETRIC_YCBCR) {
        return true;
    }
    uint16_t across = 1, down = 1;
    TIFFGetFieldDefaulted(r.tif, TIFFTAG_YCBCRSUBSAMPLING, &across, &down);
    return down <= 1 || (rowsPerStrip % down == 0 && r.l.height % down == 0 &&
                         TIFFVStripSize64(r.tif, down) == TIFFScanlineSize64(r.tif) * down);
}

// Strips of interleaved samples, read a band of kBandRows rows at a time by libtiff's scanline
// reading, which goes through each strip once from its start, whatever the bands: the band's
// samples are turned into RGBA by the conversion TIFFRGBAImageBegin chose for the layout, as
// TIFFRGBAImageGet would. Beside the picture, one band's samples and its RGBA, however tall
// the strips. A row that cannot be read, or whose JPEG data libjpeg finds damaged, ends the
// reading in libtiff's (or libjpeg's) words: the bands before the one it lies in are kept, and
// that band stays as the bitmap was made (black, opaque). False, with `declined` set, for a
// strip larger than libtiff may allocate at once (for readBands to refuse in libtiff's words),
// or when the pixels cannot be read.
bool readStrips(RgbaRead& r, bool& declined) {
    const tmsize_t scanline = TIFFScanlineSize(r.tif);
    const tmsize_t stripBytes = TIFFStripSize(r.tif);
    const uint32_t bandRows = std::min(kBandRows, r.l.height);
    declined = scanline <= 0 || stripBytes <= 0 || stripBytes > kTiffMaxSingleAlloc ||
               uint64_t(scanline) * bandRows > uint64_t(kTiffMaxSingleAlloc);
    if (declined) {
        return false;
    }
    // Not zeroed: libtiff fills every row before the band is used.
    const size_t bandBytes = size_t(scanline) * bandRows;
    const std::unique_ptr<uint8_t[]> band(new (std::nothrow) uint8_t[bandBytes]);
    if (!band) {
        r.image.SetLastError("TIFF: cannot allocate a band of " + std::to_string(bandBytes) +
                             " bytes");
        return false;
    }
    std::vector<uint32_t> raster(size_t{r.l.width} * bandRows);
    r.stream.corruptData = false;
    for (uint32_t top = 0; top < r.l.height; top += kBandRows) {
        if (cancelled(r.image)) {
            return false;
        }
        const uint32_t rows = std::min(kBandRows, r.l.height - top);
        for (uint32_t i = 0; i < rows; ++i) {
            uint8_t* const line = band.get() + size_t{i} * size_t(scanline);
            if (TIFFReadScanline(r.tif, line, top + i, 0) < 0 || r.stream.corruptData) {
                r.image.SetLastError(kitTiffReadFailure(r.tif, r.stream, top + i + 1));
                return false;
            }
        }
        r.img.put.contig(&r.img, raster.data(), 0, 0, r.l.width, rows, 0, 0, band.get());
        copyRows(raster.data(), top, rows, r.image);
        kitTiffRowsProgress(r.image, top + rows, r.l.height);
    }
    return true;
}

}  // namespace

bool kitTiffReadRgba(TIFF* tif, KitTiffStream& stream, const KitTiffLayout& l, KitImage& image) {
    char message[1024] = "";
    if (!TIFFRGBAImageOK(tif, message)) {
        image.SetLastError(std::string("TIFF: unsupported layout (") + message + ")");
        return false;
    }
    if (!image.Create(l.width, l.height, 24, KIT_FORMAT_TIF)) {
        return false;
    }
    if (l.extraSamples > 0 && !image.AlphaCreate()) {
        image.SetLastError("TIFF: cannot allocate the alpha plane");
        return false;
    }
    RgbaRead r(tif, stream, l, image);
    if (!TIFFRGBAImageBegin(&r.img, tif, 1, message)) {
        image.SetLastError(std::string("TIFF: unsupported layout (") + message + ")");
        return false;
    }
    r.begun = true;
    r.hadError = !stream.error.empty();
    // The rows as stored, the first on top; turns and mirrors are left to the decoder.
    r.img.orientation = ORIENTATION_TOPLEFT;
    r.img.req_orientation = ORIENTATION_TOPLEFT;
    bool declined = false;
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (readsRowByRow(r, std::clamp<uint32_t>(rowsPerStrip, 1, l.height))) {
        const bool read = readStrips(r, declined);
        if (!declined) {
            return read;
        }
    }
    return readBands(r, declined);
}

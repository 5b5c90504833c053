// TIFF reader over libtiff: counts the pages, selects the one asked for and reads it through
// the row reader for the common layouts or the RGBA reader for the rest.
#include <cmath>
#include <string>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/tiff/KitTiffLayout.h"
#include "platform/kit/codecs/tiff/KitTiffTagBytes.h"

namespace {

bool hasTiffSignature(KitFile& file) {
    const int64_t start = file.Tell();
    uint8_t header[4];
    const bool read = file.ReadExact(header, sizeof header);
    file.Seek(start, SEEK_SET);
    if (!read) {
        return false;
    }
    const bool little = header[0] == 'I' && header[1] == 'I';
    const bool big = header[0] == 'M' && header[1] == 'M';
    const int magic = little ? header[2] | (header[3] << 8) : (header[2] << 8) | header[3];
    return (little || big) && (magic == 42 || magic == 43);
}

// Resolution in dots per inch. Files without an absolute unit (the 48-bit scan exports write
// unit 1) still carry the scan's dots per inch, so their numbers are taken as they are.
void keepResolution(TIFF* tif, KitImage& image) {
    float x = 0, y = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    const float scale = unit == RESUNIT_CENTIMETER ? 2.54f : 1.0f;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) && std::isfinite(x) && x > 0 && x < 1e6f) {
        image.SetXDPI(static_cast<int32_t>(std::lround(x * scale)));
    }
    if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) && std::isfinite(y) && y > 0 && y < 1e6f) {
        image.SetYDPI(static_cast<int32_t>(std::lround(y * scale)));
    }
}

bool selectPage(TIFF* tif, KitTiffStream& stream, KitImage& image) {
    const tdir_t pages = TIFFNumberOfDirectories(tif);
    image.SetNumFrames(static_cast<int32_t>(pages));
    const int32_t frame = image.GetFrame();
    if (frame < 0 || static_cast<tdir_t>(frame) >= pages) {
        image.SetLastError("TIFF: the file has no page " + std::to_string(frame + 1));
        return false;
    }
    const std::string tags = kitTiffTagBytesRefusal(stream.bytes, uint32_t(frame));
    if (!tags.empty()) {
        image.SetLastError("TIFF: " + tags);
        return false;
    }
    if (!TIFFSetDirectory(tif, static_cast<tdir_t>(frame))) {
        image.SetLastError(kitTiffErrorText(stream, "cannot read the page directory"));
        return false;
    }
    return true;
}

// Uncompressed samples take their full size in the file: a short file that promises a huge
// picture is refused before anything is allocated for it. (Sides beyond the kit's limit are
// refused when the bitmap is created; below it the product cannot overflow.)
bool samplesFitFile(const KitTiffLayout& l, const KitTiffStream& stream, KitImage& image) {
    if (l.compression != COMPRESSION_NONE || image.GetEscape() == -1 ||
        l.width > KitImage::kMaxDimension || l.height > KitImage::kMaxDimension) {
        return true;
    }
    const uint64_t bits = uint64_t(l.width) * l.samplesPerPixel * l.bitsPerSample;
    if (bits / 8 * l.height <= stream.bytes.size()) {
        return true;
    }
    image.SetLastError("TIFF: the file is too short for a picture of " + std::to_string(l.width) +
                       " x " + std::to_string(l.height) + " pixels");
    return false;
}

// Turns and mirrors the picture read as stored (first row on top) so that it shows as the
// Orientation tag says; each result matches the tag's description of where the stored first
// row and first column lie.
bool applyOrientation(KitImage& image, uint16_t orientation) {
    switch (orientation) {
        case ORIENTATION_TOPRIGHT:
            return image.Mirror();
        case ORIENTATION_BOTRIGHT:
            return image.Mirror() && image.Flip();
        case ORIENTATION_BOTLEFT:
            return image.Flip();
        case ORIENTATION_LEFTTOP:  // rows become columns: the transposed picture
            return image.RotateRight() && image.Mirror();
        case ORIENTATION_RIGHTTOP:
            return image.RotateRight();
        case ORIENTATION_RIGHTBOT:
            return image.RotateLeft() && image.Mirror();
        case ORIENTATION_LEFTBOT:
            return image.RotateLeft();
        default:  // top left: as stored
            return true;
    }
}

}  // namespace

KitTiffLayout kitTiffReadLayout(TIFF* tif) {
    KitTiffLayout l;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samplesPerPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l.compression);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric)) {
        l.photometric = l.samplesPerPixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    }
    uint16_t* types = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &l.extraSamples, &types);
    if (l.extraSamples > 0 && types) {
        l.firstExtraType = types[0];
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &l.orientation);
    if (l.orientation < ORIENTATION_TOPLEFT || l.orientation > ORIENTATION_LEFTBOT) {
        l.orientation = ORIENTATION_TOPLEFT;
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &l.inkSet);
    l.tiled = TIFFIsTiled(tif) != 0;
    if (l.tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &l.tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &l.tileLength);
    }
    return l;
}

std::string kitTiffRefusal(TIFF* tif, const KitTiffLayout& layout) {
    if (layout.width == 0 || layout.height == 0) {
        return "bad picture size " + std::to_string(layout.width) + " x " +
               std::to_string(layout.height);
    }
    char message[1024] = "";
    if (!kitTiffIsCommonLayout(layout) && !TIFFRGBAImageOK(tif, message)) {
        return std::string("unsupported layout (") + message + ")";
    }
    return "";
}

bool kitDecodeTIF(KitImage& image, KitFile& file) {
    if (!hasTiffSignature(file)) {
        image.SetLastError("TIFF: not a TIFF file");
        return false;
    }
    KitTiffStream stream;
    stream.file = &file;
    stream.progress = &image;
    KitTiffPtr tif = kitTiffOpen(stream, "r");
    if (!tif) {
        image.SetLastError(kitTiffErrorText(stream, "cannot open the file"));
        return false;
    }
    if (!selectPage(tif.get(), stream, image)) {
        return false;
    }
    KitTiffLayout layout = kitTiffReadLayout(tif.get());
    const uint16_t orientation = layout.orientation;
    // Read as stored, first row on top; the row reader reads a bottom-first file in its order.
    layout.orientation = ORIENTATION_TOPLEFT;
    const bool byRows = kitTiffIsCommonLayout(layout);
    uint16_t remaining = orientation;
    if (byRows && orientation == ORIENTATION_BOTLEFT) {
        layout.orientation = ORIENTATION_BOTLEFT;
        remaining = ORIENTATION_TOPLEFT;
    }
    const std::string refusal = kitTiffRefusal(tif.get(), layout);
    if (!refusal.empty()) {
        image.SetLastError("TIFF: " + refusal);
        return false;
    }
    if (!samplesFitFile(layout, stream, image)) {
        return false;
    }
    if (layout.compression == COMPRESSION_JPEG) {
        const std::string tooMuch = kitTiffJpegWorkRefusal(tif.get(), stream);
        if (!tooMuch.empty()) {
            image.SetLastError("TIFF: " + tooMuch);
            return false;
        }
    }
    const bool ok = byRows ? kitTiffReadRows(tif.get(), stream, layout, image)
                        : kitTiffReadRgba(tif.get(), stream, layout, image);
    // Escape -1 keeps the rows read before a failure: they show as the whole picture would,
    // and the failure's text stays.
    if (!ok && !(image.GetEscape() == -1 && image.IsValid())) {
        return false;
    }
    const std::string failure = ok ? "" : image.GetLastError();
    if (!applyOrientation(image, remaining)) {
        image.SetLastError("TIFF: cannot turn the picture as its orientation says");
        return false;
    }
    keepResolution(tif.get(), image);
    if (orientation >= ORIENTATION_LEFTTOP) {
        // Turned a quarter: the stored rows' resolution is now the columns'.
        const int32_t x = image.GetXDPI();
        image.SetXDPI(image.GetYDPI());
        image.SetYDPI(x);
    }
    if (!ok) {
        image.SetLastError(failure);
        return false;
    }
    image.SetProgress(100);
    return true;
}

// TIFF writer over libtiff: one image or several as the pages of one file. Grey-ramp images
// keep their depth as min-is-black (a reversed ramp as min-is-white), other images below 24
// bits are palette images, 24-bit images RGB; an alpha plane makes RGBA. The compression is
// the image's TIFF codec option where it fits the image, else LZW.
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/tiff/KitTiffPrivate.h"

namespace {

// Result of greyRamp: an ascending grey palette, a descending one, or neither.
enum class Ramp { None, Normal, Inverted };

// Tag values for one page, chosen by choosePageFormat, written by setTags and followed by fillRow
// when it lays out each row.
struct PageFormat {
    uint16_t photometric;
    uint16_t bitsPerSample;
    uint16_t samplesPerPixel;
    uint16_t compression;
    bool colour;  // rows are built pixel by pixel as RGB(A)
};

// A ramp needs exactly 2^bpp palette entries, each grey; entry i must be i*255/(levels-1), or 255
// minus that for Inverted, so 2 bits expect 0, 85, 170, 255.
Ramp greyRamp(const KitImage& image) {
    const uint32_t levels = 1u << image.GetBpp();
    if (image.GetBpp() > 8 || image.GetNumColors() != levels) {
        return Ramp::None;
    }
    bool normal = true, inverted = true;
    for (uint32_t i = 0; i < levels; ++i) {
        const KitRGBQuad c = image.GetPaletteColor(static_cast<uint8_t>(i));
        const auto v = static_cast<uint8_t>(i * 255 / (levels - 1));
        const bool grey = c.red == c.green && c.green == c.blue;
        normal = normal && grey && c.red == v;
        inverted = inverted && grey && c.red == 255 - v;
    }
    return normal ? Ramp::Normal : inverted ? Ramp::Inverted : Ramp::None;
}

// Maps the codec option to a libtiff scheme: CCITT for options 2 to 4 only on bilevel pages, JPEG
// only when it fits, LZW in their place otherwise; unknown options give group 4 for bilevel pages
// and LZW for the rest.
uint16_t chooseCompression(uint32_t option, bool bilevel, bool jpegFits) {
    switch (option) {
        case 1:
            return COMPRESSION_NONE;
        case 2:
            return bilevel ? COMPRESSION_CCITTRLE : COMPRESSION_LZW;
        case 3:
            return bilevel ? COMPRESSION_CCITTFAX3 : COMPRESSION_LZW;
        case 4:
            return bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW;
        case 5:
            return COMPRESSION_LZW;
        case 7:
            return jpegFits ? COMPRESSION_JPEG : COMPRESSION_LZW;
        case 8:
        case 32946:
            return COMPRESSION_ADOBE_DEFLATE;
        case 32773:
            return COMPRESSION_PACKBITS;
        default:
            return bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW;
    }
}

PageFormat choosePageFormat(const KitImage& image, uint32_t option) {
    const Ramp ramp = greyRamp(image);
    const bool alpha = image.AlphaIsValid();
    const auto bpp = static_cast<uint16_t>(image.GetBpp());
    // Bilevel means 1 bit per pixel with a black-white ramp either way round and no alpha; only
    // then can CCITT be chosen.
    const bool bilevel = bpp == 1 && ramp != Ramp::None && !alpha;
    // JPEG is offered for 24-bit pictures and for 8-bit ascending grey, never with alpha.
    const bool jpegFits = !alpha && (bpp == 24 || (bpp == 8 && ramp == Ramp::Normal));
    const uint16_t compression = chooseCompression(option, bilevel, jpegFits);
    // Alpha outweighs depth: even a palette image with alpha is written as 8-bit RGBA.
    if (alpha) {
        return {PHOTOMETRIC_RGB, 8, 4, compression, true};
    }
    if (bpp == 24) {
        // JPEG colour is stored as YCbCr; setTags sets the JPEG colour mode to RGB so libtiff
        // takes RGB rows and converts them.
        return {uint16_t(compression == COMPRESSION_JPEG ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB), 8,
                3, compression, true};
    }
    // The rest keep their depth as one sample: a 4-bit non-grey image becomes a 4-bit palette
    // image.
    const uint16_t photometric = ramp == Ramp::Normal     ? PHOTOMETRIC_MINISBLACK
                                 : ramp == Ramp::Inverted ? PHOTOMETRIC_MINISWHITE
                                                          : PHOTOMETRIC_PALETTE;
    return {photometric, bpp, 1, compression, false};
}

void setColourMap(TIFF* tif, const KitImage& image) {
    // The map has 2^bpp entries of 16 bits; entries past the palette stay 0, and multiplying by
    // 257 takes 255 to 65535.
    const size_t count = size_t{1} << image.GetBpp();
    std::vector<uint16_t> red(count), green(count), blue(count);
    for (size_t i = 0; i < count && i < image.GetNumColors(); ++i) {
        const KitRGBQuad c = image.GetPaletteColor(static_cast<uint8_t>(i));
        red[i] = uint16_t(c.red * 257), green[i] = uint16_t(c.green * 257);
        blue[i] = uint16_t(c.blue * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
}

void setTags(TIFF* tif, const KitImage& image, const PageFormat& f, int page, int pages) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, image.GetWidth());
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, image.GetHeight());
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, f.bitsPerSample);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, f.samplesPerPixel);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, f.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, f.compression);
    // Four samples occur only with alpha, marked unassociated, so colours are not premultiplied.
    if (f.samplesPerPixel == 4) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (f.photometric == PHOTOMETRIC_PALETTE) {
        setColourMap(tif, image);
    }
    if (f.compression == COMPRESSION_JPEG) {
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, int(image.GetJpegQuality()));
        if (f.photometric == PHOTOMETRIC_YCBCR) {
            TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        }
    }
    // Set after the layout tags, since libtiff's default strip size depends on the row size they
    // describe.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    // Resolution is written only when both values are positive, and in inches.
    if (image.GetXDPI() > 0 && image.GetYDPI() > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(image.GetXDPI()));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(image.GetYDPI()));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    // Page tags go only into multi-page files; the page number is zero-based, with the total
    // beside it.
    if (pages > 1) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(page), uint16_t(pages));
    }
}

// One row (bottom-up index) in the page's layout.
void fillRow(const KitImage& image, const PageFormat& f, uint32_t row, uint8_t* out) {
    const uint32_t width = image.GetWidth();
    if (!f.colour) {
        // Palette and grey rows are copied packed: width 10 at 1 bit takes 2 bytes.
        std::memcpy(out, image.GetBits(row), (size_t{width} * f.bitsPerSample + 7) / 8);
        return;
    }
    const auto y = static_cast<int32_t>(row);
    for (int32_t x = 0; x < static_cast<int32_t>(width); ++x) {
        const KitRGBQuad c = image.GetPixelColor(x, y, false);
        *out++ = c.red, *out++ = c.green, *out++ = c.blue;
        if (f.samplesPerPixel == 4) {
            *out++ = image.AlphaGet(x, y);
        }
    }
}

bool writePage(TIFF* tif, KitTiffStream& stream, KitImage& status, KitImage& page, int index,
               int pages) {
    const PageFormat f = choosePageFormat(page, page.GetCodecOption(KIT_FORMAT_TIF));
    setTags(tif, page, f, index, pages);
    // Room for four bytes a pixel, the widest layout, plus slack.
    std::vector<uint8_t> row(size_t{page.GetWidth()} * 4 + 8);
    const uint32_t height = page.GetHeight();
    for (uint32_t y = 0; y < height; ++y) {
        // Escape 1 cancels between rows; the caller then returns before the file is stored.
        if (status.GetEscape() == 1) {
            status.SetLastError("Cancelled");
            return false;
        }
        // Bitmap rows run bottom-up, so with height 100 the file's first row comes from bitmap row
        // 99.
        fillRow(page, f, height - 1 - y, row.data());
        if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) {
            status.SetLastError(kitTiffErrorText(stream, "cannot write the pixels"));
            return false;
        }
        // Progress spans all pages: page 1 of 2, height 100, y 49 gives (10000 + 5000) / 200 = 75.
        status.SetProgress(static_cast<int>((100ull * index * height + 100ull * (y + 1)) /
                                            (uint64_t(pages) * height)));
    }
    // Ends this page's directory, so the next page's tags start a new one.
    if (!TIFFWriteDirectory(tif)) {
        status.SetLastError(kitTiffErrorText(stream, "cannot write the page directory"));
        return false;
    }
    return true;
}

}  // namespace

// Every page is checked before libtiff is opened; errors, escape and progress for all pages go
// through image.
bool kitEncodeTIFPages(KitImage& image, KitFile& file, KitImage* const* pages, int32_t count) {
    if (!pages || count <= 0) {
        image.SetLastError("TIFF: there is no image to write");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!pages[i] || !pages[i]->IsValid()) {
            image.SetLastError("TIFF: page " + std::to_string(i + 1) + " has no image");
            return false;
        }
    }
    KitTiffStream stream;
    stream.file = &file;
    // Mode "wl" writes a little-endian file.
    KitTiffPtr tif = kitTiffOpen(stream, "wl");
    if (!tif) {
        image.SetLastError(kitTiffErrorText(stream, "cannot start the file"));
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!writePage(tif.get(), stream, image, *pages[i], i, count)) {
            return false;
        }
    }
    // The handle is released first, so the stream's error and bytes are checked only once libtiff
    // is done with them.
    tif.reset();
    if (!stream.error.empty() || !kitTiffStore(stream)) {
        image.SetLastError(kitTiffErrorText(stream, "cannot finish the file"));
        return false;
    }
    return true;
}

// A single image is written as one page, without page tags.
bool kitEncodeTIF(KitImage& image, KitFile& file) {
    KitImage* page = &image;
    return kitEncodeTIFPages(image, file, &page, 1);
}

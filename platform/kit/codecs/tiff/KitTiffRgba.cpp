// Every other TIFF layout (colour tiles, separate planes, YCbCr, CMYK, JPEG, odd depths) through
// libtiff's RGBA interface, a band of rows at a time, into 24 bits with an alpha plane when
// the file has extra samples.
#include <algorithm>
#include <vector>

#include "platform/kit/codecs/tiff/KitTiffLayout.h"

namespace {

constexpr uint32_t kBandRows = 64;

struct RgbaReader {
    TIFFRGBAImage img{};
    bool begun = false;
    ~RgbaReader() {
        if (begun) {
            TIFFRGBAImageEnd(&img);
        }
    }
};

void copyBand(const std::vector<uint32_t>& raster, uint32_t top, uint32_t rows, KitImage& image) {
    const uint32_t width = image.GetWidth();
    const uint32_t height = image.GetHeight();
    for (uint32_t i = 0; i < rows; ++i) {
        // Band row i counts from the band's bottom; image rows count from the picture's bottom.
        const uint32_t row = height - (top + rows - i);
        const uint32_t* in = raster.data() + size_t{i} * width;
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
    RgbaReader reader;
    if (!TIFFRGBAImageBegin(&reader.img, tif, 1, message)) {
        image.SetLastError(std::string("TIFF: unsupported layout (") + message + ")");
        return false;
    }
    reader.begun = true;
    // The rows as stored (top or bottom first, as the layout says); turns and mirrors are left
    // to the decoder.
    reader.img.orientation = l.orientation;
    reader.img.req_orientation = ORIENTATION_BOTLEFT;
    std::vector<uint32_t> raster(size_t{l.width} * kBandRows);
    for (uint32_t top = 0; top < l.height; top += kBandRows) {
        if (image.GetEscape() == 1) {
            image.SetLastError("Cancelled");
            return false;
        }
        const uint32_t rows = std::min(kBandRows, l.height - top);
        reader.img.row_offset = static_cast<int>(top);
        reader.img.col_offset = 0;
        if (!TIFFRGBAImageGet(&reader.img, raster.data(), l.width, rows)) {
            image.SetLastError(kitTiffReadFailure(tif, stream, top + rows));
            return false;
        }
        copyBand(raster, top, rows, image);
        kitTiffRowsProgress(image, top + rows, l.height);
    }
    return true;
}

// JPEG writer over libjpeg: grey images as one-component files, everything else as YCbCr;
// quality, progressive and optimised coding, resolution and comment from the image.
#include <algorithm>
#include <csetjmp>
#include <memory>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/jpeg/KitJpegPrivate.h"

namespace {

// Bits of the image's JPEG codec option: 8 turns on optimised Huffman tables, 16 a progressive
// script, and both may be set together.
constexpr uint32_t kOptionOptimize = 8;
constexpr uint32_t kOptionProgressive = 16;
constexpr size_t kMaxCommentBytes = 65533;  // a marker segment's payload

// The state of one compression; `created` tells kitEncodeJPG whether jpeg_destroy_compress is
// owed, also after a jump back from libjpeg.
struct Encoder {
    jpeg_compress_struct cinfo;
    KitJpegError error;
    jpeg_progress_mgr progress;
    KitJpegDestination destination;
    bool created;
    bool cancelled;
};

// One row (bottom-up index) as grey values or as B, G, R triples.
void fillRow(const KitImage& image, uint32_t row, bool grey, JSAMPLE* out) {
    const uint32_t width = image.GetWidth();
    // 24-bit rows are already B, G, R and are copied as they are; lower depths go through the
    // palette, and a grey row takes each entry's red value.
    if (image.GetBpp() == 24) {
        std::copy_n(image.GetBits(row), size_t{width} * 3, out);
        return;
    }
    const auto y = static_cast<int32_t>(row);
    for (uint32_t x = 0; x < width; ++x) {
        KitRGBQuad c = image.GetPaletteColor(image.GetPixelIndex(static_cast<int32_t>(x), y));
        if (grey) {
            *out++ = c.red;
        } else {
            *out++ = c.blue;
            *out++ = c.green;
            *out++ = c.red;
        }
    }
}

void setParameters(Encoder& e, const KitImage& image, bool grey) {
    jpeg_compress_struct& c = e.cinfo;
    c.image_width = image.GetWidth();
    c.image_height = image.GetHeight();
    c.input_components = grey ? 1 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    // jpeg_set_defaults picks the JPEG colour space and tables from in_color_space, so it must
    // come after it; quality, coding and progression then override those defaults.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, image.GetJpegQuality(), TRUE);
    const uint32_t options = image.GetCodecOption(KIT_FORMAT_JPG);
    c.optimize_coding = (options & kOptionOptimize) ? TRUE : FALSE;
    if (options & kOptionProgressive) {
        jpeg_simple_progression(&c);
    }
    // Resolution is written only when both axes are known, in dots per inch (unit 1), clamped to
    // the 16-bit field: 70000 dpi is written as 65535.
    if (image.GetXDPI() > 0 && image.GetYDPI() > 0) {
        c.density_unit = 1;
        c.X_density = static_cast<UINT16>(std::min(image.GetXDPI(), 65535));
        c.Y_density = static_cast<UINT16>(std::min(image.GetYDPI(), 65535));
    }
}

// Guarded step: the whole compression, top row first. False after a libjpeg error.
bool writeImage(Encoder& e, KitImage& image, KitFile& file, bool grey, JSAMPLE* rowBuffer) {
    // Nonzero when errorExit jumps back from any libjpeg call below, a failed write in
    // emptyOutputBuffer included.
    if (setjmp(e.error.jump)) {
        return false;
    }
    jpeg_create_compress(&e.cinfo);
    e.created = true;
    kitJpegUseDestination(&e.cinfo, e.destination, file);
    setParameters(e, image, grey);
    jpeg_start_compress(&e.cinfo, TRUE);
    const std::string& comment = image.GetComment();
    if (!comment.empty()) {
        // The comment marker goes after jpeg_start_compress and before the first scanline, where
        // libjpeg accepts extra markers.
        jpeg_write_marker(&e.cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.data()),
                          static_cast<unsigned>(std::min(comment.size(), kMaxCommentBytes)));
    }
    const uint32_t height = image.GetHeight();
    while (e.cinfo.next_scanline < height) {
        // A cancelled write is left unfinished; buffers already flushed stay in the file.
        if (image.GetEscape() == 1) {
            e.cancelled = true;
            return false;
        }
        // next_scanline counts from the top, the bitmap from the bottom: with height 3, scanline 0
        // reads row 2.
        fillRow(image, height - 1 - e.cinfo.next_scanline, grey, rowBuffer);
        jpeg_write_scanlines(&e.cinfo, &rowBuffer, 1);
        image.SetProgress(static_cast<int>(100ull * e.cinfo.next_scanline / height));
    }
    jpeg_finish_compress(&e.cinfo);
    return true;
}

}  // namespace

bool kitEncodeJPG(KitImage& image, KitFile& file) {
    if (!image.IsValid()) {
        image.SetLastError("JPEG: there is no image to write");
        return false;
    }
    if (image.GetWidth() > JPEG_MAX_DIMENSION || image.GetHeight() > JPEG_MAX_DIMENSION) {
        image.SetLastError("JPEG: the image is larger than 65500 pixels on a side");
        return false;
    }
    // Only images of 8 bits or fewer are written as grey; the row buffer holds 1 or 3 bytes a
    // pixel to match input_components.
    const bool grey = image.GetBpp() <= 8 && image.IsGrayScale();
    std::vector<JSAMPLE> row(size_t{image.GetWidth()} * (grey ? 1 : 3));
    auto e = std::make_unique<Encoder>();
    kitJpegInitError(reinterpret_cast<j_common_ptr>(&e->cinfo), e->error, e->progress);
    bool ok = writeImage(*e, image, file, grey, row.data());
    if (!ok) {
        image.SetLastError(e->cancelled ? "Cancelled" : kitJpegErrorText(e->error));
    }
    if (e->created) {
        jpeg_destroy_compress(&e->cinfo);
    }
    return ok;
}

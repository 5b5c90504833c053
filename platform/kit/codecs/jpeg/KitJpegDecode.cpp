// JPEG reader over libjpeg: grey files become 8 bits with a grey palette, colour files (YCbCr,
// RGB, CMYK, YCCK) 24-bit B, G, R; the comment and the resolution are kept.
#include <cmath>
#include <csetjmp>
#include <memory>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"
#include "platform/kit/codecs/jpeg/KitJpegPrivate.h"

namespace {

// libjpeg's own working memory (progressive coefficients and the like) is held under this.
constexpr long kJpegMaxMemory = 1L << 30;

struct Decoder {
    jpeg_decompress_struct cinfo;
    KitJpegError error;
    jpeg_progress_mgr progress;
    KitJpegSource source;
    bool created;
    bool cancelled;
};

void chooseOutput(jpeg_decompress_struct& cinfo) {
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE || cinfo.num_components == 1) {
        cinfo.out_color_space = JCS_GRAYSCALE;
    } else if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        cinfo.out_color_space = JCS_CMYK;
    } else {
        cinfo.out_color_space = JCS_EXT_BGR;
    }
}

// How far into a file the start-of-image marker is looked for.
constexpr size_t kSoiSearchBytes = 64 * 1024;

// True when the start-of-image marker at `at` lies within an APP block or a comment that
// begins before it: then the file is a JPEG whose own start is damaged, and the marker is that
// of a thumbnail in its metadata, which must not be passed off as the picture.
bool insideMetadataBlock(const std::vector<uint8_t>& head, size_t at) {
    for (size_t p = 0; p + 4 <= at; ++p) {
        const uint8_t marker = head[p + 1];
        const size_t length = (size_t(head[p + 2]) << 8) | head[p + 3];
        if (head[p] == 0xFF && ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE) &&
            p + 2 + length > at) {
            return true;
        }
    }
    return false;
}

// Bytes before the start-of-image marker (a transfer header, padding from another program)
// are skipped: the file is read from its first FF D8 FF. A file without one, or whose first
// one lies within metadata, is left as it is, for libjpeg to refuse.
void skipToStartOfImage(KitFile& file) {
    const int64_t start = file.Tell();
    std::vector<uint8_t> head(kSoiSearchBytes);
    head.resize(file.Read(head.data(), 1, head.size()));
    size_t at = 0;
    while (at + 2 < head.size() &&
           !(head[at] == 0xFF && head[at + 1] == 0xD8 && head[at + 2] == 0xFF)) {
        ++at;
    }
    const bool found = at + 2 < head.size() && !insideMetadataBlock(head, at);
    file.Seek(start + (found ? int64_t(at) : 0), SEEK_SET);
}

// Files up to this size have their markers walked before libjpeg reads them.
constexpr int64_t kWalkedFileBytes = int64_t{64} << 20;

// A picture whose scans ask too much work (KitJpegWork.h) is refused before libjpeg allocates
// its coefficients or makes a pass, which the progress monitor would let it do up to the scan
// that passes the limit: a file up to kWalkedFileBytes is read and its markers walked first.
// Larger files, and streams the walk cannot judge, are left to the progress monitor.
bool scanWorkFits(KitFile& file, KitImage& image) {
    const int64_t start = file.Tell();
    const int64_t size = file.Size() - start;
    if (start < 0 || size <= 0 || size > kWalkedFileBytes) {
        return true;
    }
    std::vector<uint8_t> bytes;
    const bool read = kitcodec::readRest(file, bytes);
    file.Seek(start, SEEK_SET);
    const std::string refusal = read ? kitJpegStreamWorkRefusal(bytes.data(), bytes.size()) : "";
    if (refusal.empty()) {
        return true;
    }
    image.SetLastError("JPEG: " + refusal);
    return false;
}

// Guarded step: the header, up to the output size. False after a libjpeg error.
bool readHeader(Decoder& d, KitFile& file) {
    d.error.inHeader = false;
    if (setjmp(d.error.jump)) {
        d.error.inHeader = false;
        return false;
    }
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    d.cinfo.progress = &d.progress;
    d.cinfo.mem->max_memory_to_use = kJpegMaxMemory;
    kitJpegUseSource(&d.cinfo, d.source, file);
    jpeg_save_markers(&d.cinfo, JPEG_COM, 0xFFFF);
    d.error.inHeader = true;
    jpeg_read_header(&d.cinfo, TRUE);
    d.error.inHeader = false;
    chooseOutput(d.cinfo);
    jpeg_calc_output_dimensions(&d.cinfo);
    return true;
}

// CMYK as libjpeg delivers it, inverted when an Adobe marker says so, to B, G, R.
void cmykToBgr(const JSAMPLE* cmyk, uint8_t* bgr, uint32_t width, bool inverted) {
    for (uint32_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            unsigned v = inverted ? cmyk[c] : 255u - cmyk[c];
            bgr[2 - c] = static_cast<uint8_t>((v * k + 127) / 255);
        }
    }
}

// Guarded step: the scanlines, top row first into the bottom-up bitmap.
bool readRows(Decoder& d, KitImage& image, JSAMPLE* cmykRow) {
    if (setjmp(d.error.jump)) {
        return false;
    }
    jpeg_start_decompress(&d.cinfo);
    const uint32_t height = d.cinfo.output_height;
    while (d.cinfo.output_scanline < height) {
        if (image.GetEscape() == 1) {
            d.cancelled = true;
            return false;
        }
        uint8_t* row = image.GetBits(height - 1 - d.cinfo.output_scanline);
        JSAMPROW target = cmykRow ? cmykRow : row;
        if (jpeg_read_scanlines(&d.cinfo, &target, 1) != 1) {
            return false;
        }
        if (cmykRow) {
            cmykToBgr(cmykRow, row, d.cinfo.output_width, d.cinfo.saw_Adobe_marker);
        }
        image.SetProgress(static_cast<int>(100ull * d.cinfo.output_scanline / height));
    }
    if (!d.source.truncated) {
        jpeg_finish_decompress(&d.cinfo);
    }
    return true;
}

void keepInfo(const jpeg_decompress_struct& cinfo, KitImage& image) {
    if (cinfo.density_unit == 1 || cinfo.density_unit == 2) {
        double scale = cinfo.density_unit == 2 ? 2.54 : 1.0;
        image.SetXDPI(static_cast<int32_t>(std::lround(cinfo.X_density * scale)));
        image.SetYDPI(static_cast<int32_t>(std::lround(cinfo.Y_density * scale)));
    }
    for (auto* marker = cinfo.marker_list; marker; marker = marker->next) {
        if (marker->marker == JPEG_COM) {
            image.SetComment(
                std::string(reinterpret_cast<const char*>(marker->data), marker->data_length));
            break;
        }
    }
}

bool decode(Decoder& d, KitImage& image, KitFile& file) {
    if (image.GetFrame() != 0) {
        image.SetLastError("JPEG: the file holds one image only");
        return false;
    }
    skipToStartOfImage(file);
    if (!scanWorkFits(file, image)) {
        return false;
    }
    if (!readHeader(d, file)) {
        image.SetLastError(kitJpegErrorText(d.error));
        return false;
    }
    const bool grey = d.cinfo.out_color_space == JCS_GRAYSCALE;
    if (!image.Create(d.cinfo.output_width, d.cinfo.output_height, grey ? 8 : 24, KIT_FORMAT_JPG)) {
        return false;
    }
    if (grey) {
        image.SetGrayPalette();
    }
    image.SetNumFrames(1);
    keepInfo(d.cinfo, image);
    std::vector<JSAMPLE> cmyk;
    if (d.cinfo.out_color_space == JCS_CMYK) {
        cmyk.resize(size_t{d.cinfo.output_width} * 4);
    }
    if (!readRows(d, image, cmyk.empty() ? nullptr : cmyk.data())) {
        image.SetLastError(d.cancelled ? "Cancelled" : kitJpegErrorText(d.error));
        return false;
    }
    if (d.source.truncated) {
        image.SetLastError(std::string("JPEG: ") + kJpegTruncatedText);
        return false;
    }
    image.SetProgress(100);
    return true;
}

}  // namespace

bool kitDecodeJPG(KitImage& image, KitFile& file) {
    auto d = std::make_unique<Decoder>();
    kitJpegInitError(reinterpret_cast<j_common_ptr>(&d->cinfo), d->error, d->progress);
    bool ok = decode(*d, image, file);
    if (d->created) {
        jpeg_destroy_decompress(&d->cinfo);
    }
    return ok;
}

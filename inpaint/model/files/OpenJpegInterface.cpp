/*
 * Wraps libjpeg's decompress and compress cycles for the OpenJpegInterface entry points. Every
 * libjpeg object gets a JumpErrorManager whose error exit longjmps back to a setjmp in the
 * function that created the object. Decoding also routes warnings and the progress monitor through
 * that jump. The jump branch destroys the object and frees any sample buffer before reporting
 * failure. Decoding sizes its output with checkedImageBytes before starting, then copies each
 * scanline into a zeroed buffer. Saving encodes into a ReplacingFile's stream and keeps the file
 * only when commit() succeeds.
 */
#include "inpaint/model/files/OpenJpegInterface.h"

#include <csetjmp>
#include <cstring>
#include <new>

#include "inpaint/model/files/ImageFileLimits.h"
#include "platform/files/RegularFile.h"
#include "platform/files/ReplacingFile.h"

namespace {

// libjpeg's standard error manager followed by the jump buffer its error exit returns to.
struct JumpErrorManager {
    // Must stay the first member, because the handlers cast cinfo->err, which points at pub, to
    // the whole JumpErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Decoding: a warning (corrupt data, a file that ends early) prints libjpeg's line on the
// standard error stream and fails the read, instead of passing a damaged picture off as good.
void warningFails(j_common_ptr cinfo, int level) {
    // libjpeg passes -1 for warnings and 0 or more for trace messages, so only warnings fail the
    // decode and traces are dropped.
    if (level < 0) {
        (*cinfo->err->output_message)(cinfo);
        std::longjmp(reinterpret_cast<JumpErrorManager*>(cinfo->err)->jump, 1);
    }
}

// Each scan of a progressive file costs a pass over the whole picture: files with more than
// kMaxJpegScans fail.
void scanLimit(j_common_ptr cinfo) {
    // The cast is used only after is_decompressor confirms the object is a decompressor.
    const auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (cinfo->is_decompressor && dinfo->input_scan_number > kMaxJpegScans) {
        std::fprintf(stderr, "JPEG file has more than %d scans\n", kMaxJpegScans);
        std::longjmp(reinterpret_cast<JumpErrorManager*>(cinfo->err)->jump, 1);
    }
}

// The error manager, warning handler and scan limit of every decoding call.
void useDecodeErrors(jpeg_decompress_struct& cinfo, JumpErrorManager& jerr,
                     jpeg_progress_mgr& progress) {
    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = ima_jpeg_error_exit;
    jerr.pub.emit_message = warningFails;
    // Zeroing clears the monitor's counters. Each caller attaches the monitor only after
    // jpeg_create_decompress, because creation clears the struct apart from its error manager.
    std::memset(&progress, 0, sizeof progress);
    progress.progress_monitor = scanLimit;
}

// Owns the stream for one read and closes it on every return; f is NULL after a failed open, once
// the message is printed.
struct InFile {
    std::FILE* f;
    explicit InFile(const char* path) : f(openRegularStream(path, "rb")) {
        if (f == nullptr) {
            std::fprintf(stderr, "Cannot open %s\n", path ? path : "(null)");
        }
    }
    ~InFile() {
        if (f != nullptr) {
            std::fclose(f);
        }
    }
};

// fileSpace is the colour space stored in the file, not the output space asked for; samples
// becomes the caller's buffer.
struct Decoded {
    unsigned char* samples = nullptr;
    int width = 0;
    int height = 0;
    int components = 0;
    J_COLOR_SPACE fileSpace = JCS_UNKNOWN;
};

// Only 1 or 3 output components are copied; for any other count the row keeps the zeros the buffer
// started with.
void copyRow(const jpeg_decompress_struct& cinfo, unsigned char* line, unsigned char* buffer,
             int row) {
    const int width = static_cast<int>(cinfo.output_width);
    if (cinfo.output_components == 3) {
        writeRGBLine(line, width, buffer, row);
    } else if (cinfo.output_components == 1) {
        writeGreyLine(line, width, buffer, row);
    }
}

// Runs the decoder; everything libjpeg allocates is released on every path. No C++ object
// with a destructor lives between setjmp and the calls that may jump.
bool decodeStream(std::FILE* f, bool asGrey, Decoded* out) {
    jpeg_decompress_struct cinfo;
    JumpErrorManager jerr;
    jpeg_progress_mgr progress;
    // volatile keeps the value assigned after setjmp valid in the jump branch, so a buffer
    // allocated below is freed when a later libjpeg call jumps.
    unsigned char* volatile samples = nullptr;
    useDecodeErrors(cinfo, jerr, progress);
    // setjmp returns 0 on this first pass; a longjmp from any libjpeg call below returns here with
    // 1.
    if (setjmp(jerr.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete[] samples;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // Taken before the output space is changed, so readGrey still reports the file's own space.
    out->fileSpace = cinfo.jpeg_color_space;
    if (asGrey) {
        cinfo.out_color_space = JCS_GRAYSCALE;
    }
    // Fills in the output size for the chosen space without starting the decode, so the buffer can
    // be sized first. For example, a 640 x 480 colour file needs 921,600 bytes, or 307,200 with
    // asGrey.
    jpeg_calc_output_dimensions(&cinfo);
    const std::size_t bytes =
        checkedImageBytes(cinfo.output_width, cinfo.output_height, cinfo.output_components);
    // bytes is 0 for an empty or oversized picture; samples then stays NULL and the read fails
    // before decoding.
    if (bytes != 0) {
        // The () zero-fills the buffer, so rows that are never delivered read as 0.
        samples = new (std::nothrow) unsigned char[bytes]();
    }
    if (samples == nullptr) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    const JDIMENSION stride = cinfo.output_width * cinfo.output_components;
    JSAMPARRAY line =
        (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, stride, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int row = static_cast<int>(cinfo.output_scanline);
        // A short read stops the copying; finishing and destroying the decoder still follow.
        if (jpeg_read_scanlines(&cinfo, line, 1) != 1) {
            break;
        }
        copyRow(cinfo, line[0], samples, row);
    }
    jpeg_finish_decompress(&cinfo);
    out->samples = samples;
    out->width = static_cast<int>(cinfo.output_width);
    out->height = static_cast<int>(cinfo.output_height);
    out->components = cinfo.output_components;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

unsigned char* decodeFile(const char* path, int* width, int* height, int* components,
                          J_COLOR_SPACE* colorSpace, bool asGrey) {
    InFile in(path);
    Decoded d;
    if (in.f == nullptr || !decodeStream(in.f, asGrey, &d)) {
        return nullptr;
    }
    *width = d.width;
    *height = d.height;
    *components = d.components;
    *colorSpace = d.fileSpace;
    return d.samples;
}

// There is no warning hook or progress monitor here, so only libjpeg's fatal errors jump back.
bool encodeStream(std::FILE* f, const unsigned char* samples, int width, int height, int components,
                  int quality) {
    jpeg_compress_struct cinfo;
    JumpErrorManager jerr;
    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = ima_jpeg_error_exit;
    if (setjmp(jerr.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    // Any count other than 1 is declared RGB, with input_components samples per pixel as given.
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE forces baseline quantisation tables, whose values are limited to 1..255.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t stride = static_cast<std::size_t>(width) * components;
    JSAMPARRAY line =
        (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                   static_cast<JDIMENSION>(stride + 8), 1);
    for (int row = 0; row < height; ++row) {
        // Copies each row out of the caller's const buffer, since jpeg_write_scanlines takes
        // non-const sample rows.
        std::memcpy(line[0], samples + stride * static_cast<std::size_t>(row), stride);
        jpeg_write_scanlines(&cinfo, line, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

// libjpeg requires error_exit not to return; the jump lands at whichever setjmp the active
// function armed.
void ima_jpeg_error_exit(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<JumpErrorManager*>(cinfo->err);
    std::longjmp(manager->jump, 1);
}

void writeGreyLine(unsigned char* line, int width, unsigned char* buffer, int row) {
    const std::size_t w = static_cast<std::size_t>(width);
    // Row r starts at r x width bytes; with width 640, row 2 starts at byte 1280.
    std::memcpy(buffer + static_cast<std::size_t>(row) * w, line, w);
}

void writeRGBLine(unsigned char* line, int width, unsigned char* buffer, int row) {
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    // With width 640 each row is 1920 bytes, so row 2 starts at byte 3840.
    std::memcpy(buffer + static_cast<std::size_t>(row) * stride, line, stride);
}

int OpenJpegInterface::readImageParams(const char* path, int* width, int* zero, int* height,
                                       int* components, J_COLOR_SPACE* colorSpace, int* hundred) {
    InFile in(path);
    if (in.f == nullptr) {
        return 0;
    }
    jpeg_decompress_struct cinfo;
    JumpErrorManager jerr;
    jpeg_progress_mgr progress;
    useDecodeErrors(cinfo, jerr, progress);
    if (setjmp(jerr.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    jpeg_stdio_src(&cinfo, in.f);
    // Only the header is read, so the size and num_components are the file's own, not output
    // values.
    jpeg_read_header(&cinfo, TRUE);
    *width = static_cast<int>(cinfo.image_width);
    *height = static_cast<int>(cinfo.image_height);
    *components = cinfo.num_components;
    *colorSpace = cinfo.jpeg_color_space;
    *zero = 0;
    *hundred = 100;
    jpeg_destroy_decompress(&cinfo);
    return 1;
}

unsigned char* OpenJpegInterface::read(const char* path, int* width, int* height, int* components,
                                       J_COLOR_SPACE* colorSpace) {
    return decodeFile(path, width, height, components, colorSpace, false);
}

unsigned char* OpenJpegInterface::readGrey(const char* path, int* width, int* height,
                                           int* components, J_COLOR_SPACE* colorSpace) {
    return decodeFile(path, width, height, components, colorSpace, true);
}

int OpenJpegInterface::save(const char* path, unsigned char* samples, int width, int height,
                            int /*unused*/, int components, int quality) {
    // Refuses missing samples and empty sizes before any file is opened.
    if (samples == nullptr || width < 1 || height < 1 || components < 1) {
        return 0;
    }
    ReplacingFile file(path);
    std::FILE* f = file.stream();
    if (f == nullptr || !encodeStream(f, samples, width, height, components, quality)) {
        return 0;  // the temporary file is removed with `file`
    }
    return file.commit() ? 1 : 0;
}

/*
 * Writes a processed frame to disk as an uncompressed 16-bit RGB TIFF through libtiff.
 * frameWriteTiff first checks the frame's shape, then opens a TiffOutput, sets the header fields
 * with setTags, sends the rows with writeRows and commits. Each step runs only after the one
 * before it succeeds. The first step that fails is named, and the output object turns that name
 * into the error text and the returned code.
 */
#include "scanner/job/FrameTiff.h"

#include <tiffio.h>

#include <vector>

#include "scanner/RawScanFiles.h"
#include "scanner/TiffOutput.h"

namespace fs = std::filesystem;

// This one definition is declared extern in FrameTiff.h and is written as it stands into the
// Software tag of every frame TIFF.
const char* const kFrameTiffSoftware = "Fellcrest Scan Application for CanoScan FS4000 - ";

namespace {

// The && chain stops at the first TIFFSetField that does not return 1, so on a false result the
// later tags stay unset. The date and document texts are locals, so their c_str pointers stay
// valid through the calls.
bool setTags(TIFF* tif, const ScanFrame& frame, int documentNumber, const FrameTiffTexts& texts,
             const std::tm& when) {
    const std::string date = rawScanDescriptorDate(when);
    const std::string document = std::to_string(documentNumber);
    const float dpi = static_cast<float>(frame.dpi);
    // The file always gets three 16-bit samples per pixel, even for a one-channel infrared frame,
    // because writeRows widens each infrared sample to three.
    bool ok = TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(frame.width)) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(frame.height)) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpi) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpi) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE) == 1;
    // With one strip as tall as the image, the whole picture sits in a single uncompressed strip.
    ok = ok && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(frame.height)) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_SOFTWARE, kFrameTiffSoftware) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_COPYRIGHT, texts.copyright.c_str()) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_DATETIME, date.c_str()) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_ARTIST, texts.author.c_str()) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_DOCUMENTNAME, document.c_str()) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, texts.description.c_str()) == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_MAKE, "Canon") == 1;
    ok = ok && TIFFSetField(tif, TIFFTAG_MODEL, "CanoScan FS4000US") == 1;
    return ok;
}

// Rows top to bottom, one scanline call each; an infrared row is widened to three equal
// samples in a row buffer sized from the frame's width.
bool writeRows(TIFF* tif, const ScanFrame& frame) {
    const size_t width = static_cast<size_t>(frame.width);
    // One buffer of width × 3 words is reused for every row. A visible row is copied into it
    // whole; an infrared row is spread out with each sample written three times.
    std::vector<uint16_t> row(width * 3);
    for (int y = 0; y < frame.height; ++y) {
        // A row starts at y × width × channels words. For example, row 2 of a 4000-wide visible
        // frame starts at word 24000, and of an infrared frame at word 8000.
        const uint16_t* source = frame.samples.data() + static_cast<size_t>(y) * width *
                                                            static_cast<size_t>(frame.channels);
        if (frame.channels == 3) {
            std::copy(source, source + width * 3, row.begin());
        } else {
            for (size_t x = 0; x < width; ++x) {
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = source[x];
            }
        }
        // Sample index 0 is the only plane under contiguous planar config. Any result other than 1
        // abandons the rest of the rows.
        if (TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) != 1) {
            return false;
        }
    }
    return true;
}

}  // namespace

int frameWriteTiff(const fs::path& path, const ScanFrame& frame, int documentNumber,
                   const FrameTiffTexts& texts, const std::tm& when, std::string& error) {
    // An empty or zero-sized frame, or one with a channel count other than 1 or 3, is refused with
    // EINVAL before any file is created.
    if (frame.empty() || frame.width <= 0 || frame.height <= 0 ||
        (frame.channels != 1 && frame.channels != 3)) {
        error = "cannot write " + path.string() + ": no picture";
        return EINVAL;
    }
    TiffOutput out(path.string());
    const char* failed = nullptr;
    // The else-if chain records only the first step that failed. A null handle means no tags or
    // rows are attempted.
    if (out.get() == nullptr) {
        failed = "cannot create the file";
    } else if (!setTags(out.get(), frame, documentNumber, texts, when)) {
        failed = "cannot set the tags";
    } else if (!writeRows(out.get(), frame)) {
        failed = "cannot write the rows";
    } else if (!out.commit()) {
        failed = "cannot flush the file";
    }
    if (failed == nullptr) {
        return 0;
    }
    error = out.failure(failed);
    return out.errorCode();
}

/*
 * Writes a raw scan's 16-bit picture as an uncompressed 48-bit RGB TIFF through libtiff.
 * TiffWriter wraps the output file and turns every failed libtiff call into a RawScanError
 * carrying the output's failure text. The order matters: tags, then the write buffer, then the
 * scanlines bottom row first, and finish last to commit the file. scanline hands visible rows
 * straight from the buffer and spreads each infrared row into one reused line.
 */
#include "demo/rawscan/RawTiff.h"

#include <tiffio.h>

#include <ctime>
#include <vector>

#include "demo/rawscan/RawScanError.h"
#include "scanner/TiffOutput.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSoftware = "Fellcrest Scan Application for CanoScan FS4000 - ";

class TiffWriter {
  public:
    explicit TiffWriter(const fs::path& path) : out_(path.string()) {
        check(out_.get() != nullptr, "cannot create the file");
    }
    TIFF* get() { return out_.get(); }
    void check(bool ok, const char* what) const {
        if (!ok) {
            throw RawScanError(out_.failure(what));
        }
    }
    // Flushes and puts the file in place; a failed flush is a failed save.
    void finish() { check(out_.commit(), "flush failed"); }

  private:
    TiffOutput out_;
};

void setTags(TiffWriter& w, const RawScanState& s, const RawScanClock& clock) {
    TIFF* t = w.get();
    const std::string model = "CanoScan FS4000US (" + s.nbxLines[6] + ") ROM: " + s.nbxLines[7];
    const std::string date = rawScanTiffDate(clock());
    // The && chain stops at the first refused tag, so the single check reports any refusal without
    // naming which tag it was.
    const bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(s.width)) == 1 &&
                    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(s.height)) == 1 &&
                    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16) == 1 &&
                    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == 1 &&
                    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == 1 &&
                    TIFFSetField(t, TIFFTAG_DOCUMENTNAME, s.nbxLines[4].c_str()) == 1 &&
                    TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, s.nbxLines[5].c_str()) == 1 &&
                    TIFFSetField(t, TIFFTAG_MAKE, "Canon") == 1 &&
                    TIFFSetField(t, TIFFTAG_MODEL, model.c_str()) == 1 &&
                    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3) == 1 &&
                    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(s.height)) == 1 &&
                    TIFFSetField(t, TIFFTAG_XRESOLUTION, double(s.dpi)) == 1 &&
                    TIFFSetField(t, TIFFTAG_YRESOLUTION, double(s.dpi)) == 1 &&
                    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
                    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE) == 1 &&
                    TIFFSetField(t, TIFFTAG_SOFTWARE, kSoftware) == 1 &&
                    TIFFSetField(t, TIFFTAG_DATETIME, date.c_str()) == 1 &&
                    TIFFSetField(t, TIFFTAG_ARTIST, s.nbxLines[3].c_str()) == 1 &&
                    TIFFSetField(t, TIFFTAG_COPYRIGHT, s.nbxLines[1].c_str()) == 1;
    w.check(ok, "a tag was refused");
}

// Bytes libtiff gathers before it appends them to the strip: without a buffer of its own it
// would gather the whole picture, which is one strip, before writing any of it.
constexpr tmsize_t kWriteBuffer = tmsize_t{1} << 20;

// One scanline from buffer row y: the visible row itself, or the infrared row spread into
// `line`.
uint16_t* scanline(const RawScanState& s, int32_t y, std::vector<uint16_t>& line) {
    if (!s.isInfrared) {
        return s.samples.get() + size_t(y) * size_t(s.width) * 3;
    }
    const uint16_t* row = s.samples.get() + size_t(y) * size_t(s.width);
    for (int32_t x = 0; x < s.width; ++x) {
        const uint16_t v = row[x];
        uint16_t* out = line.data() + 3 * size_t(x);
        out[0] = v;
        // A saturated infrared sample keeps only the first channel: v = 65535 gives (65535, 0, 0),
        // while v = 1000 gives (1000, 1000, 1000).
        out[1] = v == 65535 ? 0 : v;
        out[2] = v == 65535 ? 0 : v;
    }
    return line.data();
}

void writePicture(const fs::path& path, const RawScanState& s, const RawScanClock& clock) {
    TiffWriter w(path);
    setTags(w, s, clock);
    w.check(TIFFWriteBufferSetup(w.get(), nullptr, kWriteBuffer) == 1,
            "no memory for the write buffer");
    // Only infrared needs the spread line, width * 3 samples; for visible it stays empty because
    // rows come straight from the buffer.
    std::vector<uint16_t> line(s.isInfrared ? size_t(s.width) * 3 : 0);
    // Buffer row height-1 becomes TIFF row 0, so the rows are written in reverse: with height 4, y
    // runs 3, 2, 1, 0 while row runs 0 to 3.
    for (int32_t y = s.height - 1, row = 0; y >= 0; --y, ++row) {
        // Written as it stands: without compression libtiff only copies the scanline.
        w.check(TIFFWriteScanline(w.get(), scanline(s, y, line), uint32_t(row), 0) == 1,
                "a scanline could not be written");
    }
    // Reached only when every scanline succeeded, since each check throws.
    w.finish();
}

}  // namespace

RawScanClock systemRawScanClock() {
    return [] { return std::chrono::system_clock::now(); };
}

std::string rawScanTiffDate(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // The reentrant localtime_r fills a local tm, so concurrent saves do not share the static
    // result of localtime.
    localtime_r(&t, &local);
    char text[64];
    // The format gives 19 characters plus the terminator, well within the 64-byte text.
    std::strftime(text, sizeof text, "%m/%d/%y - %H:%M:%S", &local);
    return text;
}

fs::path rawScanTiffPath(const RawScanState& s) {
    // stemPath is the scan folder plus the pass name, so its parent is the scan folder, and
    // appending to that text puts the file beside the folder: stem /scans/f12/vs gives
    // /scans/f12.tif, and stem /scans/f12/ir gives /scans/f12IR.tif.
    const std::string folder = fs::path(s.stemPath).parent_path().string();
    return folder + (s.isInfrared ? "IR.tif" : ".tif");
}

fs::path saveRawScanTiff(const RawScanState& s, const RawScanClock& clock) {
    const fs::path target = rawScanTiffPath(s);
    // Refuses a record with no samples, a non-positive size, or a stem without a folder; in the
    // last case the target would be a bare ".tif" or "IR.tif".
    if (!s.samples || s.width <= 0 || s.height <= 0 || fs::path(s.stemPath).parent_path().empty()) {
        throw RawScanError("cannot write " + target.string() + ": the scan holds no picture");
    }
    writePicture(target, s, clock);
    return target;
}

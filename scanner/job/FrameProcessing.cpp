/*
 * Turns one raw scan pass into a 16-bit frame and writes it as a TIFF. frameProcess reads the pass
 * description and the raw samples, shifts 14-bit samples to 16 bits and turns the frame a quarter
 * turn. It then tones it: a gamma table for visible colour, a fixed linear stretch for infrared.
 * Visible frames also get their colour channels aligned by per-resolution shifts and can fill a
 * histogram from the frame's central area. FrameProcessor holds visible and infrared frames
 * separately and caches the gamma table, rebuilding it only when the gamma changes.
 */
#include "scanner/job/FrameProcessing.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "platform/files/RegularFile.h"
#include "scanner/job/ScanHistogram.h"
#include "scanner/job/ScanPassGeometry.h"

namespace fs = std::filesystem;

namespace {

// Any other dpi is rejected as unknown by frameReadRaw. 160 is accepted here but has no channel
// shifts in frameChannelShifts.
bool knownResolution(int64_t dpi) {
    return dpi == 160 || dpi == 500 || dpi == 1000 || dpi == 2000 || dpi == 4000;
}

// One raw line into the frame: pixels in reverse order, little-endian words to host order.
void storeMirrored(const uint8_t* line, int pixels, int channels, uint16_t* out) {
    for (int p = 0; p < pixels; ++p) {
        // Output pixel p comes from input position pixels-1-p. Each sample is read low byte first,
        // so bytes 0x34 0x12 become 0x1234.
        const uint8_t* source = line + static_cast<size_t>(pixels - 1 - p) * channels * 2;
        for (int c = 0; c < channels; ++c) {
            out[p * channels + c] = static_cast<uint16_t>(source[2 * c] | source[2 * c + 1] << 8);
        }
    }
}

bool readSamples(const fs::path& path, int bytesPerLine, ScanFrame& frame, std::string& error) {
    RegularFileIn in(path.string());
    if (!in) {
        error = "cannot open " + path.string();
        return false;
    }
    // Reads scanLinesPerBlock lines at a time rather than the whole file at once.
    const int blockLines = scanLinesPerBlock(bytesPerLine);
    std::vector<uint8_t> block(static_cast<size_t>(blockLines) * bytesPerLine);
    const size_t lineWords = static_cast<size_t>(frame.width) * frame.channels;
    for (int line = 0; line < frame.height;) {
        const int want = std::min(blockLines, frame.height - line);
        in.read(reinterpret_cast<char*>(block.data()),
                static_cast<std::streamsize>(want) * bytesPerLine);
        // Only whole lines count; a partial trailing line is dropped.
        const int got = static_cast<int>(in.gcount() / bytesPerLine);
        for (int k = 0; k < got; ++k) {
            storeMirrored(block.data() + static_cast<size_t>(k) * bytesPerLine, frame.width,
                          frame.channels, frame.samples.data() + (line + k) * lineWords);
        }
        if (got < want) {
            break;  // a short raw file: the missing lines stay 0
        }
        line += got;
    }
    // bad() marks a real read error. Reaching end of file early is not an error, so a short file
    // still returns true.
    if (in.bad()) {
        error = "cannot read " + path.string();
        return false;
    }
    return true;
}

}  // namespace

// Returns 0, ENOENT for an unreadable description, EINVAL for bad geometry or resolution, and EIO
// for a failed raw read; error says which.
int frameReadRaw(const fs::path& description, const fs::path& raw, bool infrared, ScanFrame& frame,
                 std::string& error) {
    // Cleared first, so every failure leaves an empty frame.
    frame.clear();
    ScanPassDescription pass;
    if (!readScanPassDescription(description, pass, error)) {
        return ENOENT;
    }
    const std::string problem = scanPassGeometryProblem(pass.lines, pass.bytesPerLine, infrared);
    if (!problem.empty() || !knownResolution(pass.dpi)) {
        error = description.string() + ": " +
                (problem.empty() ? "unknown resolution " + std::to_string(pass.dpi) : problem);
        return EINVAL;
    }
    frame.channels = infrared ? 1 : 3;
    // Each sample is two bytes per channel, so a visible line of 12000 bytes is 12000 / 6 = 2000
    // pixels.
    frame.width = static_cast<int>(pass.bytesPerLine / (2 * frame.channels));
    frame.height = static_cast<int>(pass.lines);
    frame.dpi = static_cast<int>(pass.dpi);
    frame.bits = 14;
    // One 16-bit word per two raw bytes, zero-filled so lines missing from a short file read as 0.
    frame.samples.assign(static_cast<size_t>(pass.lines * pass.bytesPerLine / 2), 0);
    if (!readSamples(raw, static_cast<int>(pass.bytesPerLine), frame, error)) {
        frame.clear();
        return EIO;
    }
    return 0;
}

void frameShift14To16(ScanFrame& frame) {
    for (uint16_t& s : frame.samples) {
        // Shifting by two maps the 14-bit maximum of 16383 to 65532.
        s = static_cast<uint16_t>(s << 2);
    }
    frame.bits = 16;
}

void frameRotate90(ScanFrame& frame) {
    const size_t w = static_cast<size_t>(frame.width), h = static_cast<size_t>(frame.height);
    const size_t ch = static_cast<size_t>(frame.channels);
    std::vector<uint16_t> turned(frame.samples.size());
    for (size_t i = 0; i < h; ++i) {
        for (size_t j = 0; j < w; ++j) {
            const uint16_t* from = &frame.samples[(i * w + j) * ch];
            // Source row i, column j goes to row j, column h-1-i: a clockwise quarter turn. With h
            // = 2, the old top-left pixel lands at the new top-right.
            std::copy(from, from + ch, &turned[(j * h + (h - 1 - i)) * ch]);
        }
    }
    frame.samples.swap(turned);
    std::swap(frame.width, frame.height);
}

std::vector<uint16_t> frameBuildGammaTable(double gamma) {
    std::vector<uint16_t> table(65536);
    const double exponent = 1.0 / gamma;
    // i × 1.5259021896696422e-05 lies a hair below i / 65535, so a value meant to be whole can
    // come out a rounding error short of it; such values count as whole, which keeps a gamma of
    // 1.0 the identity.
    constexpr double kRoundingSlack = 1e-9;
    for (int i = 0; i < 65536; ++i) {
        // The value is truncated after adding the slack, not rounded. With gamma 2.2, i = 32768
        // gives about 65535 × 0.5^0.4545 ≈ 47820.
        const double value = 65535.0 * std::pow(i * 1.5259021896696422e-05, exponent);
        table[i] =
            static_cast<uint16_t>(std::clamp(std::trunc(value + kRoundingSlack), 0.0, 65535.0));
    }
    return table;
}

void frameApplyTone(ScanFrame& frame, const std::vector<uint16_t>& gammaTable) {
    if (frame.channels == 3) {
        for (uint16_t& s : frame.samples) {
            s = gammaTable[s];
        }
    } else {
        for (uint16_t& s : frame.samples) {
            // Subtracts 15360 and multiplies by 6, then clamps. 20000 becomes 27840; anything at
            // or below 15360 becomes 0; anything from about 26283 up saturates at 65535.
            s = static_cast<uint16_t>(std::clamp(6 * (static_cast<int>(s) - 15360), 0, 65535));
        }
    }
    // Set for both visible and infrared frames.
    frame.toned = true;
}

// Shifts are in pixels for red, green and blue. 160 dpi and any unlisted value get
// default-constructed shifts.
ChannelShifts frameChannelShifts(int dpi) {
    switch (dpi) {
        case 500:
            return {3, 2, 1};
        case 1000:
            return {6, 4, 2};
        case 2000:
            return {9, 6, 2};
        case 4000:
            return {18, 10, 2};
        default:
            return {};
    }
}

void frameAlignChannels(ScanFrame& frame, const ChannelShifts& shifts) {
    if (frame.channels != 3) {
        return;
    }
    const int shift[3] = {shifts.red, shifts.green, shifts.blue};
    const size_t w = static_cast<size_t>(frame.width);
    for (int y = 0; y < frame.height; ++y) {
        uint16_t* row = frame.samples.data() + static_cast<size_t>(y) * w * 3;
        const uint16_t* source = row;  // the pixel most recently used as a source
        for (size_t o = 0; o < w; ++o) {
            for (int c = 0; c < 3; ++c) {
                // Each channel of pixel o takes its value from pixel o + shift in the same row.
                // The shift is not negative, so that source lies at or ahead of o and has not yet
                // been overwritten in place. Past the row's end, source keeps the last pixel
                // chosen, by this channel or an earlier one.
                if (o + static_cast<size_t>(shift[c]) < w) {
                    source = row + (o + shift[c]) * 3;
                }
                row[o * 3 + c] = source[c];
            }
        }
    }
}

HistogramWindow frameHistogramWindow(const ScanFrame& frame) {
    // The central 80% of the frame; end values are exclusive. A height of 1000 gives rows 100 to
    // 899.
    return {static_cast<int>(0.1 * frame.height), static_cast<int>(0.9 * frame.height),
            static_cast<int>(0.1 * frame.width), static_cast<int>(0.9 * frame.width)};
}

void frameCollectHistogram(const ScanFrame& frame, const HistogramWindow& window,
                           ScanHistogram& histogram) {
    // Cleared first, so an infrared frame leaves the histogram empty.
    histogram.Clear();
    if (frame.channels != 3) {
        return;
    }
    for (int y = window.firstRow; y < window.lastRow; ++y) {
        const uint16_t* row = frame.samples.data() + static_cast<size_t>(y) * frame.width * 3;
        for (int x = window.firstColumn; x < window.lastColumn; ++x) {
            for (int c = 0; c < 3; ++c) {
                histogram.AddSample(c, row[x * 3 + c]);
            }
        }
    }
}

FrameProcessor::FrameProcessor() = default;

bool FrameProcessor::frameSetGamma(float gamma) {
    // The !(gamma > 0) form is also false for NaN, so NaN, infinities, zero and negatives are all
    // refused and leave gamma_ unchanged.
    if (!std::isfinite(gamma) || !(gamma > 0.0f)) {
        return false;
    }
    gamma_ = gamma;
    return true;
}

const std::vector<uint16_t>& FrameProcessor::gammaTable() {
    // Built on first use, then rebuilt only when gamma_ differs from the gamma the cached table
    // was made for.
    if (gammaTable_.empty() || tableGamma_ != gamma_) {
        gammaTable_ = frameBuildGammaTable(gamma_);
        tableGamma_ = gamma_;
    }
    return gammaTable_;
}

int FrameProcessor::frameProcess(const FrameRequest& request, std::string& error) {
    const char* kind = request.infrared ? "ir" : "vs";
    ScanFrame& frame = request.infrared ? infrared_ : visible_;
    const fs::path folder = request.passFolder;
    // Reset so that a read failure does not report an earlier write failure. Only the TIFF write
    // sets it.
    writeFailed_ = false;
    int result =
        frameReadRaw(folder / (std::string(kind) + ".txt"), folder / (std::string(kind) + ".raw"),
                     request.infrared, frame, error);
    if (result != 0) {
        return result;
    }
    frameShift14To16(frame);
    frameRotate90(frame);
    // Infrared toning does not index the table, so an empty shared table stands in and the gamma
    // table is not built.
    static const std::vector<uint16_t> kNoTable;
    frameApplyTone(frame, request.infrared ? kNoTable : gammaTable());
    if (!request.infrared) {
        // Runs after the rotation, so the shifts act along the rotated frame's rows.
        frameAlignChannels(frame, frameChannelShifts(frame.dpi));
        if (histogram_ != nullptr) {
            frameCollectHistogram(frame, frameHistogramWindow(frame), *histogram_);
        }
    }
    const std::time_t now = std::time(nullptr);
    std::tm when{};
    // localtime_r fills this call's own tm rather than a shared static one.
    localtime_r(&now, &when);
    result = frameWriteTiff(folder / (std::string(kind) + ".tif"), frame, request.number,
                            request.texts, when, error);
    writeFailed_ = result != 0;
    return result;
}

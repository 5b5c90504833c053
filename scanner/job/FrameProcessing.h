// Frame processing: a stored pass read back from its raw file, mirrored and turned into the
// picture's orientation, widened to 16 bits, toned, its colour channels brought into register,
// counted into the histogram and written as a 16-bit TIFF. The raw files are never changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "scanner/job/FrameTiff.h"
#include "scanner/job/ScanFrame.h"

class ScanHistogram;

// Reads the four-number pass description and the raw samples of a pass into `frame`, each line
// with its pixels in reverse order (a visible pixel's red, green, blue stay together). Lines
// the raw file lacks stay 0. 0 on success; otherwise the frame is left empty and `error` says
// why (a file that cannot be opened, an unusable description, a resolution other than 160,
// 500, 1000, 2000 or 4000 dpi, or a failed read).
int frameReadRaw(const std::filesystem::path& description, const std::filesystem::path& raw,
                 bool infrared, ScanFrame& frame, std::string& error);
// Every sample shifted left by 2 bits; bits per sample becomes 16.
void frameShift14To16(ScanFrame& frame);
// A quarter turn clockwise: row i, column j of a frame of height h goes to row j, column
// h - 1 - i; width and height swap.
void frameRotate90(ScanFrame& frame);
// Entry i = trunc(65535 × (i / 65535) ^ (1 / gamma)), i = 0 .. 65535.
std::vector<uint16_t> frameBuildGammaTable(double gamma);
// Visible: every sample through the gamma table. Infrared: 6 × (s - 15360), held in 0..65535.
void frameApplyTone(ScanFrame& frame, const std::vector<uint16_t>& gammaTable);
// Column shifts of red, green and blue at a resolution; all 0 where none apply.
struct ChannelShifts {
    int red = 0, green = 0, blue = 0;
};
ChannelShifts frameChannelShifts(int dpi);
// In place, per row: channel c of column o takes channel c of column o + shift_c; past the
// right edge, of the pixel most recently used as a source in this row (the row's first pixel
// before any).
void frameAlignChannels(ScanFrame& frame, const ChannelShifts& shifts);

// Rows and columns [first, last) of the central part that the histogram counts.
struct HistogramWindow {
    int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
};
HistogramWindow frameHistogramWindow(const ScanFrame& frame);
// Clears the histogram, then counts red, green and blue of every pixel of the window.
void frameCollectHistogram(const ScanFrame& frame, const HistogramWindow& window,
                           ScanHistogram& histogram);

// The module's hand-over before a job (kept with the job's other parameters, see ScanJob.h):
// output folder D and prefix P, the gamma of the visible frames, and the histogram control the
// visible frames are counted into (null: none).
void frameSetPaths(const std::string& folder, const std::string& prefix);
void frameSetGamma(float gamma);
void frameSetHistogram(ScanHistogram* histogram);

// What one call of FrameProcessor::frameProcess works on.
struct FrameRequest {
    std::filesystem::path passFolder;  // holds vs.raw/vs.txt or ir.raw/ir.txt; gets the TIFF
    int number = 0;                    // frame number, or the dpi of a calibration scan
    bool infrared = false;             // true only for an infrared calibration scan
    FrameTiffTexts texts;
};

// The processing state of one scan job: the gamma, the histogram to fill and the last frame
// of each kind (kept until the next of its kind is read).
class FrameProcessor {
  public:
    FrameProcessor();

    // Gamma must be finite and above 0; false (and the gamma unchanged) otherwise.
    bool frameSetGamma(float gamma);
    double gamma() const { return gamma_; }
    void frameSetHistogram(ScanHistogram* histogram) { histogram_ = histogram; }

    // Processes the pass and writes "vs.tif" (visible) or "ir.tif" (infrared) in its folder.
    // 0 on success; otherwise no TIFF is left behind and `error` says what failed.
    int frameProcess(const FrameRequest& request, std::string& error);
    // True when the last frameProcess failed in writing its TIFF (not in reading the pass).
    bool lastWriteFailed() const { return writeFailed_; }

    const ScanFrame& visibleFrame() const { return visible_; }
    const ScanFrame& infraredFrame() const { return infrared_; }

  private:
    const std::vector<uint16_t>& gammaTable();

    double gamma_ = 2.2;
    double tableGamma_ = 0.0;
    std::vector<uint16_t> gammaTable_;
    ScanHistogram* histogram_ = nullptr;
    bool writeFailed_ = false;
    ScanFrame visible_;
    ScanFrame infrared_;
};

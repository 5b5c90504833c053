#include "demo/rawscan/RawScanLoad.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "demo/rawscan/HighByteRows.h"
#include "demo/rawscan/IrCalibration.h"
#include "platform/files/LargeBlock.h"
#include "demo/rawscan/NbxDescriptor.h"
#include "demo/rawscan/RawSamples.h"
#include "platform/files/WholeFile.h"

namespace fs = std::filesystem;

namespace {

// Path without its last 4 characters ("…/vs.txt" gives "…/vs").
std::string stemOf(const std::string& path) {
    return path.size() >= 4 ? path.substr(0, path.size() - 4) : std::string();
}

}  // namespace

void rawScanLoadMeta(RawScanState& s, const std::string& path) {
    const std::string stem = stemOf(path);
    const PassDescription d = readPassDescription(stem + ".txt", s.isInfrared != 0);
    s.lineCount = d.lineCount;
    s.bytesPerLine = d.bytesPerLine;
    s.dpi = d.dpi;
    s.bitsPerSample = d.bitsPerSample;
    s.height = d.lineCount;
    s.stemPath = stem;
    s.width = s.isInfrared ? d.bytesPerLine / 2 : d.bytesPerLine / 6;
    s.bufferBytes = d.lineCount * d.bytesPerLine;  // checked to fit by the reader
}

int32_t rawScanLoadRaw(RawScanState& s, const std::string& path) {
    s.samples.reset();
    s.samples = allocateUnfilledRawSamples(size_t(s.bufferBytes) / 2, kNbxNoMemorySamples);
    return readRawSamples(stemOf(path) + ".raw", s.samples.get(), s.lineCount, s.bytesPerLine);
}

void rawScanRotate90(RawScanState& s) {
    s.samples = rotateRawSamples90(s.samples.get(), s.width, s.height, s.isInfrared ? 1 : 3);
    std::swap(s.width, s.height);
}

// rawScanRotate90 followed by rawScanConvert14To16Bit, in one pass over the samples.
void rawScanRotate90Widened(RawScanState& s, const RawScanHooks& hooks) {
    s.samples =
        rotateWidenRawSamples90(s.samples.get(), s.width, s.height, s.isInfrared ? 1 : 3, hooks);
    std::swap(s.width, s.height);
    s.bitsPerSample += 2;
}

void rawScanConvert14To16Bit(RawScanState& s, const RawScanHooks& hooks) {
    s.bitsPerSample += 2;
    widenRawSamples14To16(s.samples.get(), s.height, size_t(s.width) * (s.isInfrared ? 1 : 3),
                          hooks);
}

void rawScanFindIRCropArea(RawScanState& s) {
    const IrFilmBox box = findIrFilmBox(s.samples.get(), s.width, s.height);
    s.irHolderThreshold = kIrHolderLevel;
    s.cropLeft = box.left;
    s.cropRight = box.right;
    s.cropTop = box.top;
    s.cropBottom = box.bottom;
}

void rawScanCalculateIRCalibrationData(RawScanState& s) {
    const IrFilmBox box{s.cropLeft, s.cropRight, s.cropTop, s.cropBottom};
    IrCalibrationLevels levels = calculateIrCalibration(s.samples.get(), s.width, s.height, box);
    s.irRowLevels = std::move(levels.rowLevels);
    s.irMeanLevel = levels.meanLevel;
}

void rawScanCompensateIRWithCalibration(RawScanState& s) {
    compensateIrWithCalibration(s.samples.get(), s.width, s.height, {s.irRowLevels, s.irMeanLevel});
}

namespace {

// LoadRaw of `path`, refusing a sample file that holds fewer lines than the description gives
// as a damaged scan: the missing lines would otherwise be zeros in the picture.
void loadWholeRaw(RawScanState& s, const std::string& path) {
    const int32_t held = rawScanLoadRaw(s, path);
    if (held < s.lineCount) {
        s.samples.reset();
        throw RawScanError(damagedRawScanText(stemOf(path) + ".raw", held, s.lineCount));
    }
}

// Levels of the folder's calibration scan, read with the infrared pass's dimensions. A short
// "Cal.raw" is a damaged infrared half, as a short "ir.raw" is: its zero lines would level the
// picture wrongly.
void calibrate(RawScanState& s, const fs::path& folder, const RawScanHooks& hooks) {
    rawScanLoadMeta(s, s.fileName);
    loadWholeRaw(s, (folder / "Cal.raw").string());
    rawScanRotate90Widened(s, hooks);
    rawScanFindIRCropArea(s);
    rawScanCalculateIRCalibrationData(s);
    s.samples.reset();
}

}  // namespace

bool rawScanNameIsInfrared(const fs::path& fileName) {
    return fileName.filename().string().find("ir.txt") != std::string::npos;
}

fs::path rawScanFolder(const RawScanState& state) {
    return fs::path(state.fileName).parent_path();
}

void loadRawScan(RawScanState& s, const RawScanHooks& hooks) {
    // Each pass is read into one buffer and turned into another of the same size; the freed
    // ones go back to the process's block pool and serve again (the infrared pass after the
    // calibration, the visible reload buffer, the next frame).
    const fs::path folder = rawScanFolder(s);
    if (s.fileName.empty() || folder.empty()) {
        throw RawScanError(kNbxOpenError);
    }
    const NbxDescriptor descriptor = readNbxDescriptor(folder.string() + ".nbx");
    s.nbxLines = descriptor.lines;
    s.isNegative = descriptor.isNegative;
    s.isInfrared = rawScanNameIsInfrared(s.fileName) ? 1 : 0;
    s.reloadBuffer.reset();
    if (s.isInfrared) {
        calibrate(s, folder, hooks);
    }
    rawScanLoadMeta(s, s.fileName);
    loadWholeRaw(s, s.fileName);
    rawScanRotate90Widened(s, hooks);
    if (s.isInfrared) {
        rawScanFindIRCropArea(s);
        rawScanCompensateIRWithCalibration(s);
    } else {
        // Allocated after the turn, so that loading never holds three full buffers.
        // Written whole by every restart before it is read.
        s.reloadBuffer = allocateUnfilledRawSamples(size_t(s.bufferBytes) / 2, kNbxNoMemoryReload);
    }
}

bool writeRawScanReloadCopy(const RawScanState& s) {
    const std::string path = s.stemPath + ".tmp";
    // Only a regular file there can be another open's copy of the same scan.
    std::error_code ec;
    const bool fresh = !fs::is_regular_file(fs::symlink_status(path, ec));
    std::string error;
    // A working copy that only the restart reads back: not flushed to the disk. Its name is
    // the program's own: whatever stands there (a link, a FIFO) is replaced, never written
    // through, and the temporary lies in the scan folder.
    if (replaceScratchFileContents(path, s.samples.get(), size_t(s.bufferBytes), &error) != 0) {
        throw RawScanError(error);
    }
    return fresh;
}

void removeRawScanReloadCopy(const RawScanState& s) {
    std::error_code ec;
    fs::remove(s.stemPath + ".tmp", ec);
}

bool decodeRawScan(RawScanState& s, const RawScanHooks& hooks) {
    loadRawScan(s, hooks);
    s.loadedWidth = s.width;
    s.loadedHeight = s.height;
    return writeRawScanReloadCopy(s);
}

void renderRawScanRow(const RawScanState& s, int32_t y, uint8_t* bgr) {
    const size_t width = size_t(std::max(s.width, 0));
    if (s.isInfrared) {
        highBytesToGrey3(s.samples.get() + size_t(y) * width, width, bgr);
    } else {
        highBytesToBgr(s.samples.get() + size_t(y) * width * 3, width, bgr);
    }
}

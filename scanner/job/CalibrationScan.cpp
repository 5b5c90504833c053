/*
 * Decides whether the infrared calibration scan for a resolution can be used. The state is Missing
 * when ir.raw is absent or cannot be opened, and Damaged when ir.txt cannot be read, describes a
 * geometry that scanPassGeometryProblem rejects for an infrared pass, or announces more bytes than
 * ir.raw holds; otherwise it is Present. damage is set only for Damaged.
 */
#include "scanner/job/CalibrationScan.h"

#include <fstream>
#include <system_error>

#include "scanner/RawScanFiles.h"
#include "scanner/job/ScanPassGeometry.h"

namespace fs = std::filesystem;

CalibrationScanState calibrationScanState(const fs::path& outputFolder, int dpi,
                                          std::string& damage) {
    const fs::path folder = rawScanCalibrationFolder(outputFolder, dpi);
    const fs::path raw = folder / "ir.raw";
    std::error_code ec;
    if (!fs::is_regular_file(raw, ec) || !std::ifstream(raw, std::ios::binary).is_open())
        return CalibrationScanState::Missing;
    ScanPassDescription pass;
    std::string error;
    if (!readScanPassDescription(folder / "ir.txt", pass, error)) {
        damage = error;
        return CalibrationScanState::Damaged;
    }
    const std::string problem = scanPassGeometryProblem(pass.lines, pass.bytesPerLine, true);
    if (!problem.empty()) {
        damage = (folder / "ir.txt").string() + ": " + problem;
        return CalibrationScanState::Damaged;
    }
    // A size error reports "holds 0". A raw file longer than announced still counts as Present;
    // only a short file is damage.
    const uintmax_t size = fs::file_size(raw, ec);
    const uintmax_t announced = static_cast<uintmax_t>(pass.lines * pass.bytesPerLine);
    if (ec || size < announced) {
        damage = raw.string() + " holds " + std::to_string(ec ? 0 : size) + " of the " +
                 std::to_string(announced) + " bytes that its description announces";
        return CalibrationScanState::Damaged;
    }
    return CalibrationScanState::Present;
}

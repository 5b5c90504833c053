/*
 * Decides whether an announced pass shape can be read and how it is split into READ blocks, and
 * reads a stored pass description back. scanPassGeometryProblem applies its rules in a fixed order
 * and reports only the first one broken.
 */
#include "scanner/job/ScanPassGeometry.h"

#include <algorithm>

#include "platform/files/RegularFile.h"

std::string scanPassGeometryProblem(int64_t lines, int64_t bytesPerLine, bool infrared) {
    const int pixelBytes = infrared ? 2 : 6;
    const std::string shape =
        std::to_string(lines) + " lines of " + std::to_string(bytesPerLine) + " bytes";
    if (lines <= 0 || bytesPerLine <= 0) {
        return "no data to read (" + shape + ")";
    }
    if (bytesPerLine % pixelBytes != 0) {
        return "a line of " + std::to_string(bytesPerLine) + " bytes is not a whole number of " +
               std::to_string(pixelBytes) + "-byte pixels";
    }
    if (bytesPerLine > kMaxScanReadBytes) {
        return "a line of " + std::to_string(bytesPerLine) + " bytes is longer than one READ";
    }
    // Both factors are above 0 by this point, so the unsigned product is exact; 99999999 lines of
    // 18000 bytes is about 1.8 TB, far past the 1 GB cap.
    if (static_cast<uint64_t>(lines) * static_cast<uint64_t>(bytesPerLine) > kMaxScanPassBytes) {
        return "implausibly large pass (" + shape + ")";
    }
    return {};
}

int scanLinesPerBlock(int bytesPerLine) {
    // For 18000-byte lines, 65536 / 18000 gives 3 lines per block; a line longer than 64 KB gives
    // 0, which is raised to 1.
    return bytesPerLine <= 0 ? 1 : std::max(1, kScanBlockBytes / bytesPerLine);
}

bool readScanPassDescription(const std::filesystem::path& path, ScanPassDescription& out,
                             std::string& error) {
    RegularFileIn in(path.string());
    if (!in) {
        error = "cannot open " + path.string();
        return false;
    }
    // Fails if any of the four reads fails, for example on a file that ends after two numbers;
    // text after the fourth number is not checked.
    if (!(in >> out.lines >> out.bytesPerLine >> out.dpi >> out.bits)) {
        error = path.string() + " does not hold four numbers";
        return false;
    }
    return true;
}

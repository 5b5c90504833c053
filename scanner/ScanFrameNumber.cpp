/*
 * Starts from the descriptor maximum and walks D/Img/P a second time for folders named by the same
 * rule.
 */
#include "scanner/ScanFrameNumber.h"

#include <algorithm>

#include "scanner/RawScanFiles.h"

namespace fs = std::filesystem;

int scanHighestFrameNumber(const fs::path& outputFolder, const std::string& prefix) {
    int highest = rawScanHighestFrameNumber(outputFolder, prefix);
    std::error_code ec;
    fs::directory_iterator it(rawScanPrefixFolder(outputFolder, prefix), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            // A folder whose name does not match gives -1, which max never picks over a value of
            // at least 0. For example, the folders Roll7_3 and notes with a descriptor maximum of
            // 2 give 3.
            highest =
                std::max(highest, rawScanFrameNumberOf(it->path().filename().string(), prefix));
        }
    }
    return highest;
}

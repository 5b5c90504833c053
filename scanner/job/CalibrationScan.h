// Whether the infrared calibration scan for a resolution can serve the infrared passes: an
// infrared pass is only as good as the calibration scan copied beside it as "Cal.raw".
#pragma once

#include <filesystem>
#include <string>

enum class CalibrationScanState {
    Present,  // ir.raw holds every line its description ir.txt announces
    Missing,  // no readable regular file D/Cal/CalR/ir.raw
    Damaged,  // ir.txt unreadable or no infrared pass, or ir.raw shorter than ir.txt says
};

// The state of D/Cal/Cal<dpi> under `outputFolder`; for Damaged, `damage` says what is wrong
// in one sentence naming the file ("<path>/ir.raw holds 5000 of the 738000 bytes that its
// description announces").
CalibrationScanState calibrationScanState(const std::filesystem::path& outputFolder, int dpi,
                                          std::string& damage);

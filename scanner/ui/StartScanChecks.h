// What Start Scan, Calibrate IR and Refresh Histogram check before they act: field values out
// of their ranges, a missing or damaged calibration scan, a log file that is no regular file.
// No window code.
#pragma once

#include <string>

#include "scanner/settings/ScanParameters.h"
#include "scanner/settings/ScanSettings.h"

// Empty when a scan can start with these fields; else a message naming the first field that
// is not a whole decimal number in its range (blanks around it allowed): gains 0-63, offsets
// -255..255, shutters 1-1000, Mode and Speed 0-255; then resolution 60-4000 and the Prefix,
// Directory and Gamma rules of the scan parameters.
std::string startScanProblem(const ScanSettings& settings);

// Empty when `text` is a decimal number ('.' before the fraction) above 0 and at most 1000 (the
// largest factor the histogram holds), blanks around it allowed; else the field's range
// message. Any positive factor draws the curves, small ones low and large ones high; text, 0
// and below would draw them all on the bottom edge.
std::string enlargeHistogramProblem(const std::string& text);

// The folder of the calibration scans: <Directory made absolute>/Cal.
std::string calibrationScanFolder(const std::string& directory);
// Empty when the calibration scan an infrared pass at `resolution` needs, in the folder the
// job writes to (<Directory made absolute>/Cal/Cal<resolution>), is present and whole; else
// the message for the user: the calibration files are not found, or are damaged (which file,
// and how).
std::string calibrationScanProblem(const std::string& directory, int resolution);

// Empty when the Logfile may be created or truncated (absent or a regular file), else the
// message for the user.
std::string logFileProblem(const std::string& logFile);

// What the dialog tells the user when a scan job has ended: the failures it met, and after a
// cancelled scan which frames it kept. No window code.
#pragma once

#include <string>

#include "scanner/job/ScanJob.h"

// "The scan did not complete:\n" (or "Calibrate IR did not complete:\n") and one line per
// failure; empty when there was none.
std::string scanFailureText(const ScanJobReport& report, bool calibration);

// After Cancel Scan: which frames are whole and which hold the visible pass only, one line per
// kept frame ("frame 2 (Roll7_2): visible pass only, no infrared pass"), or that none was kept.
std::string cancelledScanText(const ScanJobReport& report);

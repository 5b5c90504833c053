// Scanner start-up: loads ASPI, lists the buses, asks the named device who it is, chooses
// the route of every later command and reserves the scanner.
#pragma once

#include <cstdint>
#include <string>

// Runs the start-up for `deviceName` (replaced by SCSICMD when set). The ASPI load, the
// scsicmd INQUIRY and the identification stop it with their failing result; then INQUIRY,
// TEST UNIT READY, CANCEL and RESERVE UNIT are all sent and RESERVE UNIT's result is
// returned (0 = ready). The direct ASPI route (host adapter 3, target 4, LUN 0) is taken only
// when the device there identifies itself as the scanner.
int fsInitScanner(const std::string& deviceName);

// Why the last fsInitScanner failed, in words for the user (the device that cannot be opened
// and the system's reason, the device's answer, or the scanner's sense); empty after success.
std::string fsInitScannerProblem();

// 1 when the last start-up identified the device of the chosen route as the scanner.
int fsScannerIdentified();

// True when inquiry data (`length` bytes received) names the scanner: vendor, product and
// revision text (at most 28 bytes from offset 8, up to a zero byte) holding both "CANON"
// and "IX-40015G".
bool fsIsScannerIdentity(const uint8_t* inquiry, size_t length);

// The film as it really is, for measuring what the scan and restoration chain makes of it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scsi/emulator/EmulatorTypes.h"

namespace scsi {

// The visible picture of holder frame `frame` (1..6) that a scan of `window` (in 1/divisor
// inch) would deliver without dust and scratches and with the three channels in register:
// lines × pixels × 3 samples (red, green, blue), 14-bit, in raw line order.
std::vector<uint16_t> cleanVisibleScene(int frame, const ScanWindow& window,
                                        uint16_t divisor = 4000);

// 1 for every pixel of the same grid that dust or a scratch covers, else 0: lines × pixels.
std::vector<uint8_t> defectMask(int frame, const ScanWindow& window, uint16_t divisor = 4000);

}  // namespace scsi

// The engine of "Save 48-bits Tiff...": the TIFF files, then (only when every requested file was
// written) the deletion of the scan, and the descriptor of the next scan to open.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/kit/RawScanState.h"
#include "demo/rawscan/RawTiff.h"

// Bits of the save options.
enum NbxSaveOption : int {
    kNbxSaveImage = 1,
    kNbxSaveIrImage = 2,
    kNbxDeleteFiles = 4,
    kNbxCloseCurrent = 8,
    kNbxLoadNext = 16,
};
inline constexpr int kNbxSaveDefaultOptions = kNbxSaveImage | kNbxCloseCurrent | kNbxLoadNext;

struct NbxSaveReport {
    bool ok = true;  // every requested file written and deletion done
    std::vector<std::filesystem::path> written;
    std::vector<std::string> messages;  // failures and what the deletion did
    bool deleted = false;               // the scan folder and its descriptor are gone
    std::filesystem::path nextScan;     // with kNbxLoadNext: the descriptor to open
    std::string noNextScan;             // why there is none to open (the end of a roll)
};

// Saves the visible picture (bit 1) and the infrared one (bit 2, skipped without `infrared`),
// deletes the scan (bit 4) only when every requested TIFF was written, and names the next scan
// (bit 16). Closing (bit 8) is the caller's.
NbxSaveReport saveRawScanTiffs(int options, const RawScanState& visible,
                               const RawScanState* infrared, const RawScanClock& clock);

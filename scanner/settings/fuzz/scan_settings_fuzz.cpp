// libFuzzer target: opening a scan-settings file.
#include <cstddef>
#include <cstdint>

#include "tests/support/FuzzFile.h"
#include "scanner/settings/ScanSettings.h"

// Writes the fuzz bytes to a file with the settings extension and opens it; only a crash during
// parsing matters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzfile::write(data, size, "input.nbxss");
    ScanSettings settings;
    openScanSettings(path, settings);
    return 0;
}

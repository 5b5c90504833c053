/*
 * Counts the holders of each reload-copy path in one map behind one mutex that every function
 * takes. An entry exists only while its count is positive, so its presence alone means the copy is
 * held.
 */
#include "demo/rawscan/ReloadCopyHolds.h"

#include <filesystem>
#include <map>
#include <mutex>

namespace {

std::mutex holdersMutex;

std::map<std::string, int>& holders() {
    static std::map<std::string, int> counts;
    return counts;
}

}  // namespace

void holdRawScanReloadCopy(const std::string& path) {
    std::lock_guard<std::mutex> lock(holdersMutex);
    ++holders()[path];
}

void releaseRawScanReloadCopy(const std::string& path) {
    std::lock_guard<std::mutex> lock(holdersMutex);
    auto& counts = holders();
    const auto held = counts.find(path);
    if (held != counts.end() && --held->second > 0)
        return;
    if (held != counts.end())
        counts.erase(held);
    // The reload copy serves only while the scan is open.
    std::error_code ec;
    // Also reached for a path that was never held, so a release without a hold still removes the
    // file.
    std::filesystem::remove(path, ec);
}

bool rawScanReloadCopyHeld(const std::string& path) {
    std::lock_guard<std::mutex> lock(holdersMutex);
    return holders().count(path) != 0;
}

/*
 * Keeps one process-wide fault hook behind a mutex and asks it before each block written to a
 * ReplacingFile. An empty hook lets every block through.
 */
#include "scanner/ScanFileWrites.h"

#include <mutex>

#include "platform/files/ReplacingFile.h"

namespace {

std::mutex faultMutex;
ScanWriteFault faultInForce;

}  // namespace

void setScanWriteFault(ScanWriteFault fault) {
    std::lock_guard lock(faultMutex);
    faultInForce = std::move(fault);
}

int scanWriteFault(const std::string& target, std::size_t bytes) {
    std::lock_guard lock(faultMutex);
    // The hook runs with faultMutex held, so it must not call setScanWriteFault or scanWriteFault
    // itself.
    return faultInForce ? faultInForce(target, bytes) : 0;
}

bool scanFileWrite(ReplacingFile& file, const void* bytes, std::size_t n) {
    // The hook is asked only while the file is still ok; after a failure, writeAll alone decides.
    if (file.ok()) {
        const int error = scanWriteFault(file.target(), n);
        if (error != 0) {
            file.fail(error);
            return false;
        }
    }
    return file.writeAll(bytes, n);
}

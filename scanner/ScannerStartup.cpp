/*
 * The log is opened only around fsInitScanner, so it holds that start-up alone. pending_ clears
 * only on success, so a failed start is tried again.
 */
#include "ScannerStartup.h"

#include <utility>

#include "fsLog.h"
#include "fsStartup.h"

ScannerStartup::ScannerStartup(ShowMessage showMessage) : showMessage_(std::move(showMessage)) {}

int ScannerStartup::EnsureScanner(const std::string& logFile, const std::string& scannerId) {
    if (pending_ == 0)
        return 0;
    logOpen(logFile);
    int r = fsInitScanner(scannerId);
    logDisable();
    if (r != 0) {
        if (showMessage_)
            showMessage_("ERROR: Cannot init scanner.");
    } else {
        pending_ = 0;
    }
    return r;
}

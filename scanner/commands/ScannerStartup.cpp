/*
 * Checks the Logfile value before anything touches the log: a Windows-looking path shows its
 * message and returns -1, and the start-up stays pending. Otherwise the log is opened only around
 * fsInitScanner, and pending_ clears only when that returns 0.
 */
#include "scanner/commands/ScannerStartup.h"

#include <utility>

#include "scanner/WindowsPath.h"
#include "scanner/fsLog.h"
#include "scanner/commands/fsStartup.h"

ScannerStartup::ScannerStartup(ShowMessage showMessage) : showMessage_(std::move(showMessage)) {}

int ScannerStartup::EnsureScanner(const std::string& logFile, const std::string& scannerId) {
    if (pending_ == 0)
        return 0;
    // A Windows-looking log path would make a strangely named file in the current folder.
    std::string problem = scanWindowsPathProblem("Logfile", logFile);
    if (!problem.empty()) {
        if (showMessage_)
            showMessage_(problem);
        return -1;
    }
    logOpen(logFile);
    int r = fsInitScanner(scannerId);
    logDisable();
    if (r != 0) {
        if (showMessage_)
            showMessage_("ERROR: Cannot init scanner.\n" + fsInitScannerProblem());
    } else {
        pending_ = 0;
    }
    return r;
}

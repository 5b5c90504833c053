// The lazy scanner start-up behind the dialog's actions (Start Scan, Eject, Calibrate IR):
// the first action that needs the scanner starts it, with the command log holding exactly
// that start-up; once it succeeded, later actions go ahead without touching the scanner.
#pragma once

#include <functional>
#include <string>

class ScannerStartup {
  public:
    // Shows a message to the user (the dialog's message box).
    using ShowMessage = std::function<void(const std::string&)>;

    explicit ScannerStartup(ShowMessage showMessage = {});

    // 0 when the scanner is ready. While a start-up is pending: truncates and enables the log
    // at `logFile`, runs fsInitScanner for `scannerId`, disables the log; on failure shows
    // "ERROR: Cannot init scanner." with the reason on the next line, and stays pending, so the
    // next action tries again. A Logfile that looks like a Windows path is refused with a message,
    // before any start-up.
    int EnsureScanner(const std::string& logFile, const std::string& scannerId);

    // 1 until a start-up succeeds; never set back.
    int pending() const { return pending_; }

  private:
    ShowMessage showMessage_;
    int pending_ = 1;
};

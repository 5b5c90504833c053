/*
 * Turns a finished job's report into the dialog's message text: the failures under a heading that
 * names Calibrate IR or the scan, and after a cancel one line per kept frame saying which of its
 * passes survived.
 */
#include "scanner/ui/ScanOutcomeText.h"

std::string scanFailureText(const ScanJobReport& report, bool calibration) {
    const std::vector<std::string> failures = report.failures();
    if (failures.empty())
        return {};
    std::string text =
        calibration ? "Calibrate IR did not complete:\n" : "The scan did not complete:\n";
    for (const std::string& failure : failures) {
        text += failure;
        // text is never empty here, since the heading comes first; a failure that already ends in
        // a newline gets no second one.
        if (text.back() != '\n')
            text += '\n';
    }
    return text;
}

namespace {

std::string keptPasses(const ScanJobFrame& frame) {
    if (frame.whole)
        return "whole";
    if (frame.visible)
        return "visible pass only, no infrared pass";
    return "infrared pass only, no visible pass";
}

}  // namespace

std::string cancelledScanText(const ScanJobReport& report) {
    const std::vector<ScanJobFrame> kept = report.keptFrames();
    if (kept.empty())
        return "The scan was cancelled before any frame was kept.\n";
    std::string text = "The scan was cancelled. Kept:\n";
    for (const ScanJobFrame& frame : kept)
        text += "frame " + std::to_string(frame.holderFrame) + " (" + frame.name +
                "): " + keptPasses(frame) + "\n";
    return text;
}

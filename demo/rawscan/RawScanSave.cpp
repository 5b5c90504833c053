/*
 * Runs the requested steps in a fixed order, each writing into one NbxSaveReport: the visible
 * TIFF, then the infrared one, then the scan's deletion, then the next descriptor's name. saveOne
 * turns any exception into a message and a cleared ok, so one failed file does not stop the
 * others, and messages pile up in the order the steps ran.
 */
#include "demo/rawscan/RawScanSave.h"

#include "demo/rawscan/RawScanError.h"
#include "demo/rawscan/RawScanLoad.h"
#include "demo/rawscan/ScanFolder.h"

namespace {

bool saveOne(const RawScanState& state, const RawScanClock& clock, NbxSaveReport& report) {
    try {
        report.written.push_back(saveRawScanTiff(state, clock));
        return true;
    } catch (const std::exception& error) {
        report.messages.push_back(error.what());
        report.ok = false;
        return false;
    }
}

}  // namespace

NbxSaveReport saveRawScanTiffs(int options, const RawScanState& visible,
                               const RawScanState* infrared, const RawScanClock& clock) {
    NbxSaveReport report;
    if (options & kNbxSaveImage) {
        saveOne(visible, clock, report);
    }
    if ((options & kNbxSaveIrImage) && infrared != nullptr) {
        saveOne(*infrared, clock, report);
    }
    if (options & kNbxDeleteFiles) {
        // A failed write has already cleared ok, so the folder is kept and the report says why,
        // instead of deleting half-saved work.
        if (!report.ok) {
            report.messages.push_back("Kept " + rawScanFolder(visible).string() +
                                      ": not every TIFF file was written");
        } else {
            const ScanDeletion deletion = deleteRawScan(rawScanFolder(visible));
            report.messages.push_back(deletion.report);
            report.deleted = deletion.code == 0;
            report.ok = report.deleted;
        }
    }
    if (options & kNbxLoadNext) {
        report.nextScan = nextRawScanDescriptor(rawScanFolder(visible));
        report.noNextScan = nextScanProblem(report.nextScan);
    }
    return report;
}

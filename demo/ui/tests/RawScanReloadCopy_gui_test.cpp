// The reload copy of a scan that the batch conversion opened is cut short before its
// "Defaults" step: the scan is skipped as damaged, and no TIFF is written for it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <fstream>

#include "demo/rawscan/RawScanError.h"
#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/rawscan/DlgNBXBatchConversion.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "platform/ui/ScriptedDialogs.h"

namespace fs = std::filesystem;

namespace {

TEST(RawScanReloadCopyBatch, ACopyCutShortBeforeDefaultsSkipsTheScanWithoutATiff) {
    ScriptedDialogs dialogs;
    DemoTestApp app;
    app.app().startFolder = app.folder().string();
    const fs::path root = app.folder() / "scans";
    synthetic::Picture vis(64, 48, 3), ir(64, 48, 1, 12000);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c)
                vis.at(x, y, c) = uint16_t(3000 + 60 * x + 40 * y + 500 * c);
    const auto files = synthetic::writeScan({root, "Roll_", 1, 500, false, &vis, &ir, &ir});
    const fs::path copy = files.folder / "vs.tmp";
    const fs::path tiff = files.folder.string() + ".tif";

    DlgNBXBatchConversion dialog;
    dialog.job().idlePause = std::chrono::milliseconds(5);
    // The pause between the steps leaves the time to cut the copy once the scan is open (with a
    // wide margin for a busy machine: the cut must land before the next step runs).
    dialog.job().stepPause = std::chrono::milliseconds(3000);
    dialog.field(1072)->setText(QString::fromStdString(root.string()));
    dialog.show();
    dialog.OnStartConversion();
    ASSERT_TRUE(waitUntil([&] { return !app.documents().empty() && fs::exists(copy); }, 60000));
    int lines = 0, bytesPerLine = 0;
    std::ifstream(files.visibleTxt) >> lines >> bytesPerLine;
    fs::resize_file(copy, uintmax_t(bytesPerLine) * uintmax_t(lines / 2));

    ASSERT_TRUE(waitUntil(
        [&] { return !dialog.skippedScans().empty() || fs::exists(tiff); }, 60000));
    EXPECT_FALSE(fs::exists(tiff)) << "a damaged scan is never converted";
    ASSERT_FALSE(dialog.skippedScans().empty());
    // The image keeps 255 bytes of a step's error text, which a long checkout path fills.
    EXPECT_EQ(dialog.skippedScans()[0].toStdString(),
              files.descriptor.string() + ": " +
                  keptErrorText(damagedRawScanText(copy.string(), lines / 2, lines)));
    dialog.OnCancelConversion();
    ASSERT_TRUE(waitUntil([&] { return !dialog.job().IsRunning(); }, 60000));
    pumpEvents(20);
    EXPECT_FALSE(fs::exists(tiff)) << "a damaged scan is never converted";
    EXPECT_TRUE(dialogs.messages().empty()) << "no box in batch mode";
}

}  // namespace

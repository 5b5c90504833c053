// The progress pane moves while a picture from outside is decoded: by tile for a JPEG-2000 of
// several tiles, by strip and row for a TIFF; a JPEG-2000 of one tile, whose decoder gives no
// fraction, shows the seconds that have passed instead. The paced stand-in for the decode
// helper decodes through the helper's own serve code and stops once on its way (past the first
// tile, halfway through the rows, before a whole JPEG-2000) until the pane shows what the test
// looks for, so that the pane, which demo looks at three times a second, shows it whatever the
// machine's speed. A pane that never shows it leaves the helper waiting until the wall clock's
// stall limit ends the open.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>

#include <fstream>
#include <string>

#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/tests/support/HandClock.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/kit/tests/support/KitPacedHelper.h"
#include "platform/ui/ScriptedDialogs.h"

namespace fs = std::filesystem;

namespace {

// A noisy picture as JPEG-2000 (lossless) in 2 x 2 tiles and in one, and as a 16-bit RGB TIFF
// in zlib strips of 16 rows.
constexpr const char* kWritePictures = R"(
import sys
import numpy as np
import tifffile
from PIL import Image
folder = sys.argv[1]
noise = np.random.default_rng(7).integers(0, 256, (160, 160, 3), dtype=np.uint8)
Image.fromarray(noise).save(folder + '/tiles.j2k', tile_size=(80, 80))
Image.fromarray(noise[:100, :100]).save(folder + '/one_tile.j2k')
wide = np.random.default_rng(8).integers(0, 65536, (150, 200, 3), dtype=np.uint16)
tifffile.imwrite(folder + '/strips.tif', wide, photometric='rgb', rowsperstrip=16,
                 compression='zlib')
)";

class OpenProgressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString python = std::getenv("SUITE_PYTHON") ? std::getenv("SUITE_PYTHON")
                                                            : "/usr/bin/python3";
        ASSERT_EQ(QProcess::execute(python, {"-c", kWritePictures,
                                             QString::fromStdString(temp_.path().string())}),
                  0);
    }
    void TearDown() override {
        kitSetDecodeHelper("");
        CDemoDoc::SetStopwatchClock(nullptr);
    }

    // Opens `name`, noting every text of the progress pane while it opens; the document, or
    // null when it did not open. `whileOpening` is called at each new text.
    CDemoDoc* openWatching(DemoTestApp& app, const std::string& name, QStringList& texts,
                           const std::function<void(const QString&)>& whileOpening = {}) {
        QTimer ticker;
        ticker.setInterval(10);
        CDemoDoc* doc = nullptr;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const QString pane = app.frame().paneText(2);
            if (doc != nullptr && doc->IsOpening() && (texts.isEmpty() || texts.back() != pane)) {
                texts << pane;
                if (whileOpening)
                    whileOpening(pane);
            }
        });
        ticker.start();
        doc = static_cast<CDemoDoc*>(
            app.app().OpenDocumentFile(QString::fromStdString((temp_.path() / name).string())));
        if (doc == nullptr)
            return nullptr;
        EXPECT_TRUE(doc->IsOpening()) << name << " opened before the window's loop turned";
        EXPECT_TRUE(app.waitForOpens(120000)) << name << " never ended";
        ticker.stop();
        pumpEvents(50);
        return app.documents().empty() ? nullptr : doc;
    }

    synthetic::TempFolder temp_{"demo_open_progress_test"};
};

// A percentage strictly between 0 and 100, as the pane shows it.
bool isPartway(const QString& text) {
    const QRegularExpressionMatch match = QRegularExpression("^(\\d+) %$").match(text);
    return match.hasMatch() && match.captured(1).toInt() > 0 && match.captured(1).toInt() < 100;
}

TEST_F(OpenProgressTest, TheProgressMovesByTileAndByStrip) {
    struct Case {
        const char* file;
        uint32_t width, height;
    };
    for (const Case& c : {Case{"tiles.j2k", 160, 160}, Case{"strips.tif", 200, 150}}) {
        const fs::path folder = temp_.path() / (std::string(c.file) + ".helper");
        fs::create_directory(folder);
        kittest::PacedHelper paced(folder.string());
        ASSERT_TRUE(paced.ready());
        kitSetDecodeHelper(paced.program());
        ScriptedDialogs dialogs;
        DemoTestApp app;
        QStringList texts;
        bool shot = false;
        CDemoDoc* doc = openWatching(app, c.file, texts, [&](const QString& pane) {
            // The long JPEG-2000 open as a person sees it: "Opening tiles.j2k ..." and the
            // share of the tiles done.
            if (!shot && isPartway(pane) && std::string(c.file) == "tiles.j2k") {
                shot = app.frame().grab().save(
                    QString::fromStdString((artefactsFolder() / "progress_j2k.png").string()));
            }
            if (isPartway(pane))
                paced.release();
        });
        ASSERT_NE(doc, nullptr) << c.file << ": " << dialogs.messageTexts().join("; ").toStdString();
        EXPECT_EQ(doc->image->GetWidth(), c.width) << c.file;
        EXPECT_EQ(doc->image->GetHeight(), c.height) << c.file;
        std::cout << c.file << ": the pane showed " << texts.join(", ").toStdString() << "\n";
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), isPartway))
            << c.file << ": the pane showed only " << texts.join(", ").toStdString();
    }
}

TEST_F(OpenProgressTest, ADecodeWithoutAFractionShowsTheSecondsThatPassed) {
    kittest::PacedHelper paced(temp_.path().string());
    ASSERT_TRUE(paced.ready());
    kitSetDecodeHelper(paced.program());
    ScriptedDialogs dialogs;
    DemoTestApp app;
    QStringList texts;
    const QRegularExpression seconds("^\\d+ s$");
    CDemoDoc* doc = openWatching(app, "one_tile.j2k", texts, [&](const QString& pane) {
        if (!seconds.match(pane).hasMatch())
            return;
        app.frame().grab().save(
            QString::fromStdString((artefactsFolder() / "progress_j2k_seconds.png").string()));
        paced.release();
    });
    ASSERT_NE(doc, nullptr) << dialogs.messageTexts().join("; ").toStdString();
    EXPECT_EQ(doc->image->GetWidth(), 100u);
    std::cout << "one tile: the pane showed " << texts.join(", ").toStdString() << "\n";
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [&](const QString& text) { return seconds.match(text).hasMatch(); }))
        << "the pane showed only " << texts.join(", ").toStdString();
    for (const QString& text : texts)
        EXPECT_FALSE(isPartway(text)) << "a picture of one tile gives no fraction";
}

// A stand-in that says it cannot tell how far it is and never ends: the seconds count up as
// the stopwatch's clock, moved by hand a second at a time, passes them.
TEST_F(OpenProgressTest, TheSecondsCountUp) {
    const fs::path slow = temp_.path() / "slow.sh";
    {
        std::ofstream out(slow);
        out << "#!/bin/sh\nprintf 'progress -1\\n' >&5\nexec sleep 600\n";
    }
    fs::permissions(slow, fs::perms::owner_all);
    kitSetDecodeHelper(slow.string());
    handClockMilliseconds = 0;
    CDemoDoc::SetStopwatchClock(handClock);
    ScriptedDialogs dialogs;
    DemoTestApp app;
    QStringList texts;
    CDemoDoc* doc = nullptr;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const QString pane = app.frame().paneText(2);
        if (texts.isEmpty() || texts.back() != pane)
            texts << pane;
    });
    ticker.start();
    doc = static_cast<CDemoDoc*>(app.app().OpenDocumentFile(
        QString::fromStdString((temp_.path() / "one_tile.j2k").string())));
    ASSERT_NE(doc, nullptr);
    for (int second = 0; second <= 2; ++second) {
        handClockMilliseconds = second * 1000;
        const QString shown = QString("%1 s").arg(second);
        EXPECT_TRUE(waitUntil([&] { return texts.contains(shown); }, 20000))
            << "after " << second << " s the pane showed " << texts.join(", ").toStdString();
    }
    ticker.stop();
    doc->CancelWork();
    EXPECT_TRUE(app.waitForOpens(20000));
}

}  // namespace

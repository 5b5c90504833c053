// What a raw scan opening in the background leaves for the user: the Defaults dialog it ends
// with waits until the dialog the user is typing in has closed, and its "Opening ..." notice
// leaves the status bar however the open ends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/rawscan/DlgNBXDefaults.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/tests/support/ModalDialogs.h"
#include "demo/tests/support/SyntheticScan.h"
#include "platform/kit/KitImage.h"
#include "platform/ui/ScriptedDialogs.h"

namespace fs = std::filesystem;

namespace {

bool anyVisible(const char* className) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits(className))
            return true;
    return false;
}

class BackgroundOpenTest : public ::testing::Test {
  protected:
    void SetUp() override { app_.app().startFolder = app_.folder().string(); }

    synthetic::ScanFiles writeScan(int number) {
        vis_ = synthetic::Picture(64, 48, 3, 6000);
        ir_ = synthetic::Picture(64, 48, 1, 12000);
        return synthetic::writeScan(
            {app_.folder(), "Roll", number, 4000, false, &vis_, &ir_, &ir_});
    }
    // Starts the open as File > Open does and returns at once, the halves still decoding.
    void startOpen(const fs::path& descriptor) {
        app_.app().OpenDocumentFile(QString::fromStdString(descriptor.string()));
    }
    bool anyOpening() {
        for (CDemoDoc* d : app_.documents())
            if (d->IsOpening())
                return true;
        return false;
    }
    QString openingNotice(const synthetic::ScanFiles& files) const {
        return QString("Opening %1 ...").arg(QString::fromStdString(files.descriptor.string()));
    }

    DemoTestApp app_;
    synthetic::Picture vis_, ir_;
};

TEST_F(BackgroundOpenTest, TheDefaultsDialogWaitsUntilTheOpenFileDialogHasClosed) {
    const synthetic::ScanFiles scan = writeScan(1);
    const fs::path picture = app_.folder() / "pic.png";
    ASSERT_TRUE(makeTestImage(20, 10)->Save(picture.c_str(), KIT_FORMAT_PNG));
    bool fileDialogOpenUnderDefaults = true;
    app_.modals().queue([&](QDialog& dialog) {
        fileDialogOpenUnderDefaults = anyVisible("QFileDialog");
        dialog.reject();
    });
    QString typed;
    // The user types a path into File > Open while the scan finishes loading behind it.
    whenShown<QFileDialog>([&](QFileDialog* files) {
        EXPECT_TRUE(waitUntil([&] { return !anyOpening(); }, 60000));
        pumpEvents(100);
        EXPECT_NE(QApplication::focusWidget(), nullptr);
        // Seen as the user sees it the moment the name is typed.
        QObject::connect(files->findChild<QLineEdit*>("fileNameEdit"), &QLineEdit::textEdited,
                         files, [files] {
                             files->grab().save(QString::fromStdString(
                                 (artefactsFolder() / "background_open_file_dialog.png").string()));
                         });
        typed = typeFileName(files, picture);
        if (files->isVisible())
            files->reject();
    });
    startOpen(scan.descriptor);
    app_.frame().runCommand(nullptr, ID_FILE_OPEN);
    EXPECT_TRUE(waitUntil([&] { return app_.modals().seen().contains("DlgNBXDefaults"); }));
    EXPECT_FALSE(fileDialogOpenUnderDefaults) << "the Defaults dialog came over File > Open";
    EXPECT_EQ(typed.toStdString(), "pic.png") << "the keys went elsewhere";
    EXPECT_NE(app_.findByTitle("pic.png"), nullptr) << "the typed file was opened";
    app_.frame().grab().save(
        QString::fromStdString((artefactsFolder() / "background_open_done.png").string()));
}

TEST_F(BackgroundOpenTest, TheOpeningNoticeLeavesWhenTheOpenIsRefusedOrClosed) {
    ScriptedDialogs dialogs;
    // Refused: the visible half's samples are missing.
    const synthetic::ScanFiles refused = writeScan(1);
    fs::remove(refused.folder / "vs.raw");
    startOpen(refused.descriptor);
    EXPECT_EQ(app_.frame().paneText(0).toStdString(), openingNotice(refused).toStdString());
    EXPECT_TRUE(waitUntil([&] { return app_.documents().empty(); }));
    EXPECT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_EQ(app_.frame().paneText(0).toStdString(), "") << "after a refused open";

    // Closed while loading, with Close All.
    const synthetic::ScanFiles closed = writeScan(2);
    startOpen(closed.descriptor);
    EXPECT_EQ(app_.frame().paneText(0).toStdString(), openingNotice(closed).toStdString());
    app_.frame().runCommand(nullptr, ID_WINDOW_CLOSEALL);
    pumpEvents(50);
    EXPECT_TRUE(app_.documents().empty());
    EXPECT_EQ(app_.frame().paneText(0).toStdString(), "") << "after Close All during the open";
    app_.frame().grab().save(
        QString::fromStdString((artefactsFolder() / "background_open_closed.png").string()));

    // A text shown since then is not the open's to clear.
    const synthetic::ScanFiles other = writeScan(3);
    startOpen(other.descriptor);
    app_.frame().setPaneText(0, "x: 1 y: 2");
    app_.frame().runCommand(nullptr, ID_WINDOW_CLOSEALL);
    pumpEvents(50);
    EXPECT_EQ(app_.frame().paneText(0).toStdString(), "x: 1 y: 2");
}

}  // namespace

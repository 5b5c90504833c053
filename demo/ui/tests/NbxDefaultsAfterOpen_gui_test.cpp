// The Defaults dialog a raw scan opens with comes unasked, at the end of an open the user may be
// about to stop with Escape: keys typed before it was there to be seen do not answer it, the
// status bar says the open has ended by the time it shows, and a pair left unaligned (Defaults
// cancelled) is named as such by the steps that need the alignment.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/framework/WhenNoDialogOpen.h"
#include "demo/ui/rawscan/DlgNBXDefaults.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/tests/support/HandClock.h"
#include "demo/ui/tests/support/PaintedText.h"
#include "platform/kit/KitImage.h"
#include "platform/ui/ScriptedDialogs.h"

namespace fs = std::filesystem;

namespace {

const QString kNotAligned = "halves not aligned (Defaults not run): marks may miss the dust";

// Calls `action` with the dialog each time a Defaults dialog gets an event of type `type`: by
// default its Show event, when it is about to be seen, before the event loop turns again.
class OnDefaultsShown : public QObject {
  public:
    explicit OnDefaultsShown(std::function<void(QDialog*)> action,
                             QEvent::Type type = QEvent::Show)
        : action_(std::move(action)), type_(type) {
        qApp->installEventFilter(this);
    }
    ~OnDefaultsShown() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == type_)
            if (auto* dialog = qobject_cast<DlgNBXDefaults*>(watched))
                action_(dialog);
        return false;
    }

  private:
    std::function<void(QDialog*)> action_;
    QEvent::Type type_;
};

// An Escape typed while the dialog was not yet to be seen: it reaches the dialog with the
// first turn of the dialog's event loop.
void escapeTypedBefore(QDialog* dialog) {
    QCoreApplication::postEvent(dialog,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(dialog,
                                new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
}

class NbxDefaultsAfterOpenTest : public ::testing::Test {
  protected:
    void SetUp() override { app_.app().startFolder = app_.folder().string(); }
    void TearDown() override { UnaskedDialog::SetClock(nullptr); }

    synthetic::ScanFiles writeScan(int number, int w = 64, int h = 48) {
        vis_ = synthetic::Picture(w, h, 3, 6000);
        ir_ = synthetic::Picture(w, h, 1, 12000);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                vis_.at(x, y, 0) = uint16_t(3000 + 40 * x);
        ir_.at(w / 2, h / 2) = 3000;  // a dust speck
        return synthetic::writeScan(
            {app_.folder(), "Roll", number, 4000, false, &vis_, &ir_, &ir_});
    }
    void save(const char* name) {
        const fs::path path = artefactsFolder() / name;
        EXPECT_TRUE(app_.frame().grab().save(QString::fromStdString(path.string())));
    }

    ScriptedDialogs dialogs_;
    DemoTestApp app_;
    synthetic::Picture vis_, ir_;
};

// The Escape comes as the dialog is shown, or during a first paint that takes long (a busy or
// slow machine; here the guard's clock moves on by more than the guard lasts while the dialog
// paints): either way before the dialog is on screen.
TEST_F(NbxDefaultsAfterOpenTest, AKeyTypedBeforeTheDialogIsSeenDoesNotAnswerIt) {
    struct Moment {
        const char* name;
        QEvent::Type event;
        int paintMs;
    };
    UnaskedDialog::SetClock(handClock);
    int scan = 1;
    for (const Moment& moment : {Moment{"as it is shown", QEvent::Show, 0},
                                 Moment{"during a slow first paint", QEvent::Paint, 450}}) {
        SCOPED_TRACE(moment.name);
        int typed = 0;
        OnDefaultsShown typeEscape(
            [&](QDialog* dialog) {
                if (typed > 0)
                    return;  // its first paint only
                ++typed;
                escapeTypedBefore(dialog);
                handClockMilliseconds += moment.paintMs;
            },
            moment.event);
        // The answer comes once the Escape has reached the dialog, unless the Escape has
        // answered it by then. The guard's clock stands still meanwhile.
        bool answeredByEscape = true;
        app_.modals().queue([&](QDialog& dialog) {
            EXPECT_TRUE(waitUntil([&] { return typed > 0; }, 60000)) << "no Escape was typed";
            QCoreApplication::sendPostedEvents();
            answeredByEscape = !dialog.isVisible();
            if (!answeredByEscape)
                ModalAnswers::click("ok")(dialog);
        });
        CDemoDoc* infrared = app_.open(writeScan(scan++).descriptor);
        ASSERT_NE(infrared, nullptr);
        ASSERT_NE(infrared->linkedDoc, nullptr);
        pumpEvents(100);
        EXPECT_EQ(typed, 1);
        EXPECT_EQ(app_.modals().queued(), 0u) << "the Escape typed before answered the dialog";
        EXPECT_FALSE(answeredByEscape);
        EXPECT_EQ(infrared->linkedDoc->image->GetRawScan().shifts[0], -18)
            << "the pair was left unaligned";
    }
}

// The guard is short: a key typed once the dialog has been seen answers it, and a dialog the
// user asked for takes its keys at once.
TEST_F(NbxDefaultsAfterOpenTest, AKeyTypedOnceTheDialogIsSeenAnswersIt) {
    UnaskedDialog::SetClock(handClock);
    bool painted = false;
    OnDefaultsShown paint([&](QDialog*) { painted = true; }, QEvent::Paint);
    // Once the dialog is on screen, the clock moves on by longer than the guard lasts even for
    // a dialog not painted.
    app_.modals().queue([&](QDialog& dialog) {
        EXPECT_TRUE(waitUntil([&] { return painted; }, 60000)) << "the dialog was not painted";
        QCoreApplication::sendPostedEvents();
        handClockMilliseconds += 2500;
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    CDemoDoc* infrared = app_.open(writeScan(2).descriptor);
    ASSERT_NE(infrared, nullptr);
    CDemoDoc* visible = infrared->linkedDoc;
    ASSERT_NE(visible, nullptr);
    pumpEvents(100);
    EXPECT_EQ(app_.modals().seen(), QStringList{"DlgNBXDefaults"});
    EXPECT_EQ(visible->image->GetRawScan().shifts[0], 0) << "Escape cancelled it";

    OnDefaultsShown typeEscape(escapeTypedBefore);
    app_.modals().queue(ModalAnswers::click("ok"));  // not reached: the Escape answers first
    app_.run(visible, ID_NBX_DEFAULTS);
    EXPECT_EQ(app_.modals().queued(), 1u);
    EXPECT_EQ(visible->image->GetRawScan().shifts[0], 0);
}

// When the dialog comes, what the status bar shows on screen says that the open has ended: no
// "Opening ..." notice, no percentage, the time the open took.
TEST_F(NbxDefaultsAfterOpenTest, WhenTheDialogComesTheStatusBarShowsTheOpenEnded) {
    PaintedText notice(app_.frame().findChild<QLabel*>("pane0"));
    PaintedText progress(app_.frame().findChild<QLabel*>("pane2"));
    QString noticeShown, progressShown;
    OnDefaultsShown look([&](QDialog* dialog) {
        noticeShown = notice.text;
        progressShown = progress.text;
        EXPECT_TRUE(saveWithDialog(app_.frame(), *dialog, "nbx_defaults_after_open_status.png"));
    });
    app_.modals().queue(ModalAnswers::click("ok"));
    CDemoDoc* infrared = app_.open(writeScan(3, 600, 400).descriptor);
    ASSERT_NE(infrared, nullptr);
    EXPECT_FALSE(noticeShown.startsWith("Opening")) << noticeShown.toStdString();
    EXPECT_TRUE(progressShown.startsWith("Time (s): ")) << progressShown.toStdString();
}

// Defaults cancelled leaves both halves as they were; detection and inpainting on them then
// say in the status bar that the halves are not aligned. Once Defaults has run they do not.
TEST_F(NbxDefaultsAfterOpenTest, DetectionOnAPairLeftUnalignedSaysSo) {
    CDemoDoc* infrared = [&] {
        app_.modals().queue(ModalAnswers::click("cancel"));
        return app_.open(writeScan(4).descriptor);
    }();
    ASSERT_NE(infrared, nullptr);
    CDemoDoc* visible = infrared->linkedDoc;
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(visible->image->GetRawScan().shifts, (std::array<int32_t, 8>{}));

    app_.frame().setPaneText(0, QString());
    app_.run(infrared, ID_NBX_SCRATCH_DUST, ModalAnswers::click("cancel"));
    EXPECT_EQ(app_.frame().paneText(0).toStdString(), "") << "nothing was run";
    app_.run(infrared, ID_NBX_SCRATCH_DUST, ModalAnswers::click("ok"));
    EXPECT_EQ(app_.frame().paneText(0).toStdString(), kNotAligned.toStdString());
    save("nbx_detection_not_aligned.png");
    app_.frame().setPaneText(0, QString());
    app_.run(visible, ID_NBX_INPAINT);
    EXPECT_EQ(app_.frame().paneText(0).toStdString(), kNotAligned.toStdString());

    app_.run(visible, ID_NBX_DEFAULTS, ModalAnswers::click("ok"));
    app_.frame().setPaneText(0, QString());
    app_.run(infrared, ID_NBX_SCRATCH_DUST, ModalAnswers::click("ok"));
    app_.run(visible, ID_NBX_INPAINT);
    EXPECT_EQ(app_.frame().paneText(0).toStdString(), "");
    EXPECT_TRUE(dialogs_.messageTexts().isEmpty())
        << dialogs_.messageTexts().join("\n").toStdString();
}

}  // namespace

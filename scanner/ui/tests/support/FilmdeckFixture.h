// The Filmdeck dialog, shown offscreen, in front of the emulated film scanner "emu:fs4000",
// with scripted message boxes and file dialogs and helpers that type and click like a user.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "scanner/job/tests/support/EmulatedScanFixture.h"
#include "scanner/ui/FilmdeckDlg.h"
#include "scanner/ui/FilmdeckIds.h"
#include "scanner/ui/PageTabCtrl.h"
#include "platform/ui/ScriptedDialogs.h"

class FilmdeckFixture : public EmulatedScanFixture {
  protected:
    void SetUp() override {
        EmulatedScanFixture::SetUp();
        scsi::registerEmulatedFactory("fs4000", [s = scanner_] { return s; });
        scripted_ = std::make_unique<ScriptedDialogs>();
        dlg_ = std::make_unique<CFilmdeckDlg>();
        dlg_->show();
        type(filmdeck::IDC_SCANNER_ID, "emu:fs4000");
        type(filmdeck::IDC_LOGFILE, (root_ / "filmdeck.log").string());
        type(filmdeck::IDC_LOGVIEWER, "true");
        type(filmdeck::IDC_DIRECTORY, out_.string() + "/");
        type(filmdeck::IDC_PREFIX, "Roll7_");
        type(filmdeck::IDC_AUTHOR, "Tester");
    }
    void TearDown() override {
        dlg_.reset();
        scripted_.reset();
        scsi::unregisterEmulatedFactory("fs4000");
        EmulatedScanFixture::TearDown();
    }

    // The tab page holding control id (-1 for the controls shown on every page).
    int pageOf(int id) const {
        for (int page = 0; page < 4; ++page)
            if (dlg_->pages()->controlsOf(page).contains(dlg_->control(id)))
                return page;
        return -1;
    }
    void showPageOf(int id) {
        const int page = pageOf(id);
        if (page >= 0 && dlg_->pages()->shownTab() != page)
            dlg_->pages()->SelectTab(page);
    }
    // Replaces the text of edit id as a user would: select all, then type.
    void type(int id, const std::string& text) {
        showPageOf(id);
        auto* edit = dlg_->controlAs<QLineEdit>(id);
        ASSERT_NE(edit, nullptr) << id;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // QTest's clicks of text know ASCII only: other letters (a folder's name may hold any)
        // are sent as key events that carry the letter, as an input method sends them.
        for (const QChar letter : QString::fromStdString(text)) {
            if (letter.unicode() < 0x80)
                QTest::keyClick(edit, char(letter.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(letter),
                                    Qt::NoModifier);
        }
        ASSERT_EQ(edit->text().toStdString(), text) << id;
    }
    QString text(int id) const { return dlg_->controlAs<QLineEdit>(id)->text(); }
    void click(int id) {
        showPageOf(id);
        auto* button = dlg_->controlAs<QAbstractButton>(id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton, {}, clickPoint(button));
    }
    // Check boxes and radios answer a click on their mark or caption, not on their whole
    // width: click on the mark.
    static QPoint clickPoint(QAbstractButton* button) {
        if (qobject_cast<QPushButton*>(button))
            return button->rect().center();
        return QPoint(6, button->height() / 2);
    }
    bool enabled(int id) const { return dlg_->control(id)->isEnabled(); }
    QProgressBar* bar(int id) const { return dlg_->controlAs<QProgressBar>(id); }

    // Runs the event loop until done() holds or `ms` have passed; done()'s last value.
    static bool waitFor(const std::function<bool()>& done, int ms = 30000) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QTest::qWait(2);
        }
        return true;
    }
    // Until the job's thread has ended and its last messages are handled.
    bool waitForJobEnd() {
        return waitFor(
            [this] { return !dlg_->scanJob().IsRunning() && enabled(filmdeck::IDC_START_SCAN); });
    }

    // Ticks exactly the holder frames given (1 to 6).
    void tickFrames(std::initializer_list<int> frames) {
        showPageOf(filmdeck::IDC_FRAME1);
        for (int i = 0; i < 6; ++i) {
            auto* tick = dlg_->controlAs<QAbstractButton>(filmdeck::IDC_FRAME1 + i);
            const bool wanted = std::find(frames.begin(), frames.end(), i + 1) != frames.end();
            if (tick->isChecked() != wanted)
                QTest::mouseClick(tick, Qt::LeftButton, {}, clickPoint(tick));
        }
    }

    // Saves `widget` as <name>.png under the build's artefacts folder; the path.
    static std::string saveShot(QWidget* widget, const std::string& name) {
        const QString folder = QStringLiteral(SUITE_ARTEFACTS_DIR);
        QDir().mkpath(folder);
        QCoreApplication::processEvents();  // the bars as the posted progress left them
        const QString path = folder + "/" + QString::fromStdString(name) + ".png";
        EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
        return path.toStdString();
    }
    // The last message the dialog showed, drawn as the user would have seen it, and saved.
    void saveLastMessage(const std::string& name) {
        ASSERT_FALSE(scripted_->messages().empty());
        const MessageRequest& shown = scripted_->messages().back();
        const bool asks = shown.buttons == MessageButtons::YesNo;
        const QMessageBox::Icon icon = shown.icon == MessageIcon::Error     ? QMessageBox::Critical
                                       : shown.icon == MessageIcon::Warning ? QMessageBox::Warning
                                       : asks                               ? QMessageBox::Question
                                                                            : QMessageBox::NoIcon;
        QMessageBox box(icon, shown.caption, shown.text,
                        asks ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, dlg_.get());
        box.show();
        QCoreApplication::processEvents();
        saveShot(&box, name);
        box.close();
    }

    std::unique_ptr<ScriptedDialogs> scripted_;
    std::unique_ptr<CFilmdeckDlg> dlg_;
};

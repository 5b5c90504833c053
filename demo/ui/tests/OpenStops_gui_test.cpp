// Stopping opens, and several opens at once. Close All and Exit stop a picture being opened at
// once at every stage, the last one included, where demo takes the decoded picture in: their
// question comes without waiting for it, and the stopped picture never fills in, not even after
// Cancel. With several files opening, the status bar speaks of the active window's open, Escape
// stops that one, "Cancelled" names it when no other open comes in front; File > Open opens every
// file whose name is typed in quotes.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/document/PictureDecode.h"
#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/framework/CView.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/tests/support/DecodeScopes.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/tests/support/ModalDialogs.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/ui/ScriptedDialogs.h"

namespace fs = std::filesystem;

namespace {

// A stand-in helper that says it is `percent` % through and then sleeps: its open runs until
// it is stopped.
void writeStuckHelper(const fs::path& helper, int percent) {
    {
        std::ofstream script(helper);
        script << "#!/bin/sh\nprintf 'progress " << percent << "\\n' >&5\nexec sleep 600\n";
    }
    fs::permissions(helper, fs::perms::owner_all);
}

CDemoDoc* activeDocument(DemoTestApp& app) {
    CView* view = app.frame().activeView();
    return view ? dynamic_cast<CDemoDoc*>(view->GetDocument()) : nullptr;
}

class OpenStopsTest : public ::testing::Test {
  protected:
    fs::path picture(const char* name, int width = 60, int height = 40) {
        const fs::path path = temp_.path() / name;
        EXPECT_TRUE(makeTestImage(width, height)->Save(path.c_str(), KIT_FORMAT_PNG));
        return path;
    }
    static QString shot(const char* name) {
        return QString::fromStdString((artefactsFolder() / name).string());
    }
    synthetic::TempFolder temp_{"demo_open_stops_test"};
};

// Close All (its question cancelled) and Exit (answered No), chosen once the helper has
// decoded the picture and demo is taking it in, beside a window with unsaved edits.
TEST_F(OpenStopsTest, CloseAllAndExitStopAnOpenWhileItsPictureIsTakenIn) {
    const fs::path path = picture("taken.png");
    struct Ending {
        const char* name;
        int command;
        DialogAnswer answer;
    };
    for (const Ending& ending : {Ending{"Close All", ID_WINDOW_CLOSEALL, DialogAnswer::Cancel},
                                 Ending{"Exit", ID_APP_EXIT, DialogAnswer::No}}) {
        SCOPED_TRACE(ending.name);
        TakeInHold hold(std::chrono::milliseconds(60000));
        LookingDialogs dialogs;
        DemoTestApp app(temp_.path());
        CDemoDoc* edited = app.adopt(makeTestImage(40, 30));
        edited->TouchImage();
        dialogs.queueAnswer(ending.answer);
        app.app().OpenDocumentFile(QString::fromStdString(path.string()));
        CDemoDoc* opening = app.findByTitle("taken.png");
        ASSERT_NE(opening, nullptr);
        ASSERT_TRUE(waitUntil([&] { return hold.reached() > 0; }, 60000)) << "never decoded";
        ASSERT_TRUE(opening->IsOpening());

        struct AtQuestion {
            qint64 ms = -1;
            bool takeInHeld = false;  // the taking-in had not been let go yet
            bool opening = false;
            bool pictureWindow = false;
            bool pictureBehind = false;
        } seen;
        QElapsedTimer clock;
        dialogs.look = [&](const MessageRequest&) {
            seen.ms = clock.elapsed();
            seen.takeInHeld = !hold.endedHeld();
            for (CDemoDoc* d : app.documents()) {
                seen.opening = seen.opening || d->IsOpening();
                seen.pictureWindow = seen.pictureWindow || d->GetTitle() == "taken.png";
            }
            // The user reads the question while the taking-in goes on behind it.
            hold.release();
            pumpEvents(400);
            seen.pictureBehind = app.findByTitle("taken.png") != nullptr;
            app.frame().grab().save(shot(ending.command == ID_APP_EXIT
                                             ? "demo_exit_during_take_in.png"
                                             : "demo_close_all_during_take_in.png"));
        };
        clock.start();
        app.frame().runCommand(nullptr, ending.command);
        dialogs.look = nullptr;
        hold.release();
        pumpEvents(400);
        std::cout << ending.name << ": the question came " << seen.ms << " ms after the command\n";

        ASSERT_EQ(dialogs.messages().size(), 1u) << dialogs.messageTexts().join("|").toStdString();
        EXPECT_TRUE(dialogs.messageTexts().front().startsWith("Save changes to Test "));
        EXPECT_TRUE(seen.takeInHeld) << "the question waited for the picture to be taken in";
        EXPECT_FALSE(seen.opening) << "the open goes on behind the question";
        EXPECT_FALSE(seen.pictureWindow) << "the picture's window is still there";
        EXPECT_FALSE(seen.pictureBehind) << "the picture filled in behind the question";
        // Cancel keeps the windows that were open; the stopped picture is not one of them.
        EXPECT_EQ(app.findByTitle("taken.png"), nullptr) << "the stopped picture filled in";
        EXPECT_EQ(app.documents().size(), ending.answer == DialogAnswer::Cancel ? 1u : 0u);
        EXPECT_TRUE(app.app().recentFiles.entries().empty());
    }
}

// Two files opening (the first decoding, the second waiting for its turn) and a finished
// picture between them. The panes speak of the window in front; Escape stops its open alone,
// and the open still running comes in front, with its own words, rather than hide behind the
// finished picture; "Cancelled" names the last one stopped.
TEST_F(OpenStopsTest, SeveralOpensSayWhichIsWhichAndEscapeStopsTheOneInFront) {
    const fs::path first = picture("first.png");
    const fs::path second = picture("second.png");
    KitDecodeLimits limits;
    // One helper at a time: all the memory for each, and only a stop ends one.
    limits.memoryCapBytes = uint64_t(::sysconf(_SC_PHYS_PAGES)) * uint64_t(::sysconf(_SC_PAGESIZE));
    limits.cpuBaseSeconds = 1000;
    limits.stallSeconds = 1000;
    DecodeLimitsFor scope(limits);
    ASSERT_EQ(pictureDecodesAtOnce(), 1);
    writeStuckHelper(temp_.path() / "stuck-helper", 37);
    kitSetDecodeHelper((temp_.path() / "stuck-helper").string());

    ScriptedDialogs dialogs;
    DemoTestApp app(temp_.path());
    app.app().OpenDocumentFile(QString::fromStdString(first.string()));
    CDemoDoc* decoding = app.findByTitle("first.png");
    ASSERT_NE(decoding, nullptr);
    ASSERT_TRUE(waitUntil([&] { return app.frame().paneText(2) == "37 %"; }, 20000))
        << "the stand-in never said how far it was: " << app.frame().paneText(2).toStdString();
    CDemoDoc* finished = app.adopt(makeTestImage(300, 200));
    app.app().OpenDocumentFile(QString::fromStdString(second.string()));
    CDemoDoc* waiting = app.findByTitle("second.png");
    ASSERT_NE(waiting, nullptr);
    ASSERT_EQ(activeDocument(app), waiting);

    // The window in front waits for its turn: the panes never show the other open's words.
    const QString firstNotice = QString("Opening %1 ...").arg(QString::fromStdString(first.string()));
    const QString secondNotice =
        QString("Opening %1 ...").arg(QString::fromStdString(second.string()));
    // Every text the panes show for a while, looked at far more often than they change.
    QStringList words, progress;
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (words.isEmpty() || words.back() != app.frame().paneText(0))
            words << app.frame().paneText(0);
        if (progress.isEmpty() || progress.back() != app.frame().paneText(2))
            progress << app.frame().paneText(2);
    });
    watch.start();
    pumpEvents(1200);
    watch.stop();
    app.frame().grab().save(shot("demo_several_opens_waiting_in_front.png"));
    EXPECT_FALSE(progress.contains("37 %")) << "another file's percentage beside a waiting open: "
                                            << progress.join(", ").toStdString();
    EXPECT_FALSE(words.contains(firstNotice)) << words.join(", ").toStdString();
    EXPECT_EQ(words.back(), secondNotice);

    // Escape stops the open in front, and only that one.
    QTest::keyClick(viewOf(waiting), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return app.findByTitle("second.png") == nullptr; }, 20000));
    // "Cancelled opening second.png" gives way to the words of the open now in front.
    EXPECT_TRUE(waitUntil([&] { return app.frame().paneText(0) == firstNotice; }, 20000))
        << app.frame().paneText(0).toStdString();
    app.frame().grab().save(shot("demo_several_opens_after_escape.png"));
    ASSERT_EQ(app.findByTitle("first.png"), decoding);
    EXPECT_TRUE(decoding->IsOpening()) << "Escape stopped an open that was not in front";
    EXPECT_EQ(activeDocument(app), decoding)
        << "the open still running is hidden behind the finished picture";
    EXPECT_TRUE(waitUntil([&] { return app.frame().paneText(2) == "37 %"; }, 20000))
        << "its own progress, not " << app.frame().paneText(2).toStdString();
    EXPECT_NE(app.findByTitle(finished->GetTitle()), nullptr);

    // The finished picture in front: no open's words beside it.
    app.frame().mdiArea()->setActiveSubWindow(viewOf(finished)->GetParentFrame());
    EXPECT_TRUE(waitUntil(
        [&] {
            return app.frame().paneText(2) != "37 %" && app.frame().paneText(0) != firstNotice;
        },
        20000))
        << app.frame().paneText(0).toStdString() << " | " << app.frame().paneText(2).toStdString();

    // Back in front, the first open is stopped by Escape too.
    app.frame().mdiArea()->setActiveSubWindow(viewOf(decoding)->GetParentFrame());
    EXPECT_TRUE(waitUntil([&] { return app.frame().paneText(0) == firstNotice; }, 20000))
        << app.frame().paneText(0).toStdString();
    QTest::keyClick(viewOf(decoding), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return app.findByTitle("first.png") == nullptr; }, 20000));
    pumpEvents(50);
    EXPECT_EQ(app.frame().paneText(0).toStdString(), "Cancelled opening first.png");
    EXPECT_EQ(app.documents().size(), 1u);
    EXPECT_TRUE(dialogs.messages().empty()) << dialogs.messageTexts().join("|").toStdString();
}

// Names typed in quotes into File > Open's name field, as the dialog allows: every file opens.
TEST_F(OpenStopsTest, FileOpenOpensEveryFileNamedInQuotes) {
    const fs::path one = picture("one.png", 30, 20);
    const fs::path two = picture("two.png", 50, 40);
    const fs::path three = picture("three.png", 70, 60);
    DemoTestApp app(temp_.path());
    QString typed;
    whenShown<QFileDialog>([&](QFileDialog* files) {
        files->setDirectory(QString::fromStdString(temp_.path().string()));
        auto* field = files->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(field, nullptr);
        // The dialog lists the folder first and may change the field meanwhile.
        pumpEvents(300);
        field->setFocus();
        QTest::keyClicks(field, "\"one.png\" \"two.png\" \"three.png\"");
        typed = field->text();
        files->grab().save(shot("demo_file_open_several_names.png"));
        QTest::keyClick(field, Qt::Key_Return);
        if (files->isVisible())
            files->reject();
    });
    app.frame().runCommand(nullptr, ID_FILE_OPEN);
    ASSERT_TRUE(app.waitForOpens());
    pumpEvents(100);
    EXPECT_EQ(typed.toStdString(), "\"one.png\" \"two.png\" \"three.png\"");
    std::vector<std::string> titles;
    for (CDemoDoc* doc : app.documents())
        titles.push_back(doc->GetTitle().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"one.png", "two.png", "three.png"}));
    if (CDemoDoc* last = app.findByTitle("three.png")) {
        EXPECT_EQ(last->image->GetWidth(), 70u);
        // The last one is in front, and the panes speak of it, whichever open ended last.
        EXPECT_EQ(activeDocument(app), last);
        EXPECT_EQ(app.frame().paneText(4).toStdString(), "(70x60x24)");
    }
    app.frame().grab().save(shot("demo_file_open_several_opened.png"));
}

}  // namespace

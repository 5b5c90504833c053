// What the windows tell the user, driven through the real dialogs: a file that cannot be
// decoded is named in an error box, the status bar names the format the document was last
// saved in, the Save 48-bits Tiff dialog is wide enough for its title, and documents whose
// files have the same name in different folders have titles that tell them apart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <set>

#include "demo/rawscan/NbxBatch.h"
#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/framework/WholeTitle.h"
#include "demo/ui/rawscan/DlgNBXDefaults.h"
#include "demo/ui/rawscan/DlgNBXSaveTiff.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/tests/support/ModalDialogs.h"
#include "platform/kit/KitImage.h"
#include "platform/ui/ScriptedDialogs.h"

namespace fs = std::filesystem;

namespace {

QString shotPath(const char* name) {
    return QString::fromStdString((artefactsFolder() / name).string());
}

class UserMessagesTest : public ::testing::Test {
  protected:
    // The next file dialog gets `path` typed into it and Return, as a user does.
    static void typeIntoFileDialog(const fs::path& path) {
        whenShown<QFileDialog>([path](QFileDialog* files) {
            typeFileName(files, path);
            if (files->isVisible())
                files->reject();
        });
    }
    CDemoDoc* openThroughDialog(const fs::path& path) {
        typeIntoFileDialog(path);
        app_.frame().runCommand(nullptr, ID_FILE_OPEN);
        app_.waitForOpens();
        return app_.findByTitle(QString::fromStdString(path.filename().string()));
    }
    QStringList captions() {
        QStringList list;
        for (QMdiSubWindow* window : app_.frame().mdiArea()->subWindowList())
            list << window->windowTitle();
        list.sort();
        return list;
    }

    DemoTestApp app_;
};

TEST_F(UserMessagesTest, ADecodeErrorNamesTheFileWithTheErrorIcon) {
    const fs::path junk = app_.folder() / "pic.png";
    synthetic::writeFile(junk, "not a picture at all");
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        icon = box->icon();
        box->grab().save(shotPath("decode_error_box.png"));
        QTest::keyClick(box, Qt::Key_Return);
    });
    openThroughDialog(junk);
    EXPECT_TRUE(app_.documents().empty());
    EXPECT_TRUE(text.startsWith(QString("Cannot open %1: ").arg(junk.c_str())))
        << text.toStdString();
    EXPECT_GT(text.size(), QString("Cannot open %1: ").arg(junk.c_str()).size()) << "and why";
    EXPECT_EQ(icon, QMessageBox::Critical);
}

// A descriptor whose scan folder is gone is refused before anything is read, in a box with
// the error icon that says why.
TEST_F(UserMessagesTest, AScanWithoutItsFolderIsRefusedInAnErrorBoxThatSaysSo) {
    synthetic::Picture visible(64, 48, 3, 6000);
    const synthetic::ScanFiles files =
        synthetic::writeScan({app_.folder(), "Roll", 4, 500, false, &visible, nullptr, nullptr});
    fs::remove_all(files.folder);
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        icon = box->icon();
        box->grab().save(shotPath("no_scan_folder_error_box.png"));
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(app_.open(files.descriptor), nullptr);
    EXPECT_TRUE(app_.documents().empty());
    EXPECT_EQ(text.toStdString(), "Could not load " + files.visibleTxt.string() +
                                      "\nNo scan folder: " + files.folder.string() +
                                      " does not exist");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_FALSE(fs::exists(files.folder)) << "nothing written";
}

// A descriptor of 0 bytes without its scan folder, opened directly, is refused with the reason
// the batch gives for the same file; nothing is opened or written.
TEST_F(UserMessagesTest, AnEmptyDescriptorIsRefusedInTheBatchsWords) {
    synthetic::Picture visible(64, 48, 3, 6000);
    const fs::path root = app_.folder() / "gone";
    const synthetic::ScanFiles files =
        synthetic::writeScan({root, "Roll", 4, 500, false, &visible, nullptr, nullptr});
    synthetic::writeFile(files.descriptor, "");
    fs::remove_all(files.folder);
    const auto tree = [&root] {
        std::set<fs::path> paths;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
            paths.insert(entry.path());
        return paths;
    };
    const std::set<fs::path> before = tree();

    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        icon = box->icon();
        box->grab().save(shotPath("empty_descriptor_error_box.png"));
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(app_.open(files.descriptor), nullptr);
    EXPECT_TRUE(app_.documents().empty());
    EXPECT_EQ(text.toStdString(), "Could not load " + files.descriptor.string() +
                                      "\nthe descriptor is empty (0 bytes)");
    EXPECT_EQ(icon, QMessageBox::Critical);

    // The batch names the same file with the same reason.
    int count = 0;
    std::string first;
    std::vector<UnusableScan> unusable;
    CountPendingScans(count, root, first, {}, &unusable);
    ASSERT_EQ(unusable.size(), 1u);
    EXPECT_EQ(unusable[0].descriptor, files.descriptor.string());
    EXPECT_EQ(text.mid(text.indexOf('\n') + 1).toStdString(), unusable[0].reason);

    EXPECT_EQ(tree(), before) << "nothing written";
}

// An empty descriptor beside its scan folder is read as any descriptor that opens: no lines and
// no negative flag, so the scan opens as positive film and the user sees it; only the batch,
// which would convert it unseen, passes it over.
TEST_F(UserMessagesTest, AnEmptyDescriptorBesideItsScanFolderOpensTheScan) {
    synthetic::Picture visible(64, 48, 3, 6000);
    synthetic::Picture infrared(64, 48, 1, 12000);
    const fs::path root = app_.folder() / "kept";
    const synthetic::ScanFiles files =
        synthetic::writeScan({root, "Roll", 4, 500, true, &visible, &infrared, &infrared});
    synthetic::writeFile(files.descriptor, "");

    // A box shown is counted and closed, so that a refusal fails here rather than waits.
    int boxes = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&boxes] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                ++boxes;
                QTest::keyClick(box, Qt::Key_Return);
            }
    });
    closer.start(5);
    CDemoDoc* doc = app_.open(files.descriptor);
    closer.stop();
    EXPECT_EQ(boxes, 0);
    ASSERT_NE(doc, nullptr);
    CDemoDoc* shown =
        app_.findByTitle("IMAGE of " + QString::fromStdString(files.descriptor.string()));
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->image && shown->image->IsValid());
    EXPECT_EQ(shown->image->GetRawScan().isNegative, 0);
    EXPECT_EQ(doc->linkedDoc, shown);

    int count = 0;
    std::string first;
    std::vector<UnusableScan> unusable;
    CountPendingScans(count, root, first, {}, &unusable);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(unusable.size(), 1u);
    EXPECT_EQ(unusable[0].reason, "the descriptor is empty (0 bytes)");
}

// Every box that says something failed or was refused carries the error icon.
TEST_F(UserMessagesTest, ErrorBoxesCarryTheErrorIcon) {
    synthetic::Picture visible(64, 48, 3, 6000);
    synthetic::Picture infrared(64, 48, 1, 12000);
    int number = 0;
    auto scan = [&] {
        return synthetic::writeScan(
            {app_.folder(), "Roll", ++number, 500, false, &visible, &infrared, &infrared});
    };
    CDemoDoc* picture = app_.adopt(makeTestImage(8, 8));
    struct Case {
        const char* name;
        std::function<void(ScriptedDialogs&)> cause;
        std::string start;
    };
    const Case cases[] = {
        {"a half that cannot be loaded",
         [&](ScriptedDialogs&) {
             const auto files = scan();
             fs::remove(files.visibleTxt);
             app_.open(files.descriptor);
         },
         "Could not load "},
        {"a damaged half",
         [&](ScriptedDialogs&) {
             const auto files = scan();
             fs::resize_file(files.folder / "ir.raw", 7);
             app_.open(files.descriptor);
         },
         "Could not load "},
        {"a settings file that cannot be written",
         [&](ScriptedDialogs&) {
             fs::create_directories(app_.folder() / "mine" / "nbxmydef.txt");
             DlgNBXDefaults defaults(app_.folder() / "mine");
             defaults.show();
             defaults.findChild<QPushButton*>("1050")->click();
         },
         "cannot write " + (app_.folder() / "mine" / "nbxmydef.txt").string()},
        {"a file without extension that holds no picture",
         [&](ScriptedDialogs&) {
             synthetic::writeFile(app_.folder() / "noextension", "no picture in here");
             app_.open(app_.folder() / "noextension");
         },
         "Cannot open " + (app_.folder() / "noextension").string() + ": "},
        {"a format that cannot be written",
         [&](ScriptedDialogs& scripted) {
             scripted.queueFile(QString::fromStdString((app_.folder() / "x.nbx").string()));
             app_.frame().runCommand(viewOf(picture), ID_FILE_SAVE_AS);
         },
         "cannot encode: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs scripted;
        c.cause(scripted);
        pumpEvents(20);
        ASSERT_EQ(scripted.messages().size(), 1u)
            << scripted.messageTexts().join("|").toStdString();
        EXPECT_TRUE(scripted.messages()[0].text.startsWith(QString::fromStdString(c.start)))
            << scripted.messages()[0].text.toStdString();
        EXPECT_EQ(scripted.messages()[0].icon, MessageIcon::Error);
    }
}

TEST_F(UserMessagesTest, TheFormatPaneFollowsSaveAs) {
    const fs::path png = app_.folder() / "pic.png";
    ASSERT_TRUE(makeTestImage(20, 10)->Save(png.c_str(), KIT_FORMAT_PNG));
    CDemoDoc* doc = openThroughDialog(png);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(app_.frame().paneText(3).toStdString(), "PNG");
    const fs::path jpeg = app_.folder() / "pic.jpg";
    typeIntoFileDialog(jpeg);
    app_.frame().runCommand(viewOf(doc), ID_FILE_SAVE_AS);
    pumpEvents();
    ASSERT_TRUE(fs::exists(jpeg));
    EXPECT_EQ(doc->GetTitle().toStdString(), "pic.jpg");
    EXPECT_EQ(app_.frame().paneText(3).toStdString(), "JPG") << "the pane kept the old format";
    app_.frame().grab().save(shotPath("format_pane_after_save_as.png"));
}

TEST_F(UserMessagesTest, TheSave48BitsTiffDialogShowsItsWholeTitle) {
    DlgNBXSaveTiff dialog(&app_.frame());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QString title = dialog.windowTitle();
    ASSERT_EQ(title, "Save 48-bits Tiff");
    // A title bar of the dialog's width with the title centred between its buttons, as window
    // managers draw it, holds the whole title: as much room on the left as the buttons take.
    const int buttons = dialog.width() - titleBarLabelWidth(&dialog, dialog.width());
    const int label = dialog.width() - 2 * buttons;
    const QFontMetrics metrics(titleBarFont());
    EXPECT_EQ(metrics.elidedText(title, Qt::ElideMiddle, label), title)
        << "room for " << label << " px, the title needs " << metrics.horizontalAdvance(title);

    QStyleOptionTitleBar bar;
    bar.initFrom(&dialog);
    bar.text = metrics.elidedText(title, Qt::ElideMiddle, label);
    bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    bar.state |= QStyle::State_Active;
    bar.titleBarState = Qt::WindowActive;
    const int barHeight = dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar);
    bar.rect = QRect(0, 0, dialog.width(), barHeight);
    QImage shot(dialog.width(), barHeight + dialog.height(), QImage::Format_ARGB32);
    shot.fill(Qt::white);
    {
        QPainter painter(&shot);
        painter.setFont(titleBarFont());
        dialog.style()->drawComplexControl(QStyle::CC_TitleBar, &bar, &painter, &dialog);
        painter.drawPixmap(0, barHeight, dialog.grab());
    }
    shot.save(shotPath("save48_dialog_title.png"));
    dialog.reject();
}

TEST_F(UserMessagesTest, SameFileNamesFromTwoFoldersGetTheirFoldersInTheTitles) {
    fs::create_directories(app_.folder() / "a");
    fs::create_directories(app_.folder() / "b");
    const fs::path first = app_.folder() / "a" / "pic.png";
    const fs::path second = app_.folder() / "b" / "pic.png";
    for (const fs::path& path : {first, second})
        ASSERT_TRUE(makeTestImage(20, 10)->Save(path.c_str(), KIT_FORMAT_PNG));
    ASSERT_NE(openThroughDialog(first), nullptr);
    EXPECT_EQ(captions(), QStringList{"pic.png"});

    typeIntoFileDialog(second);
    app_.frame().runCommand(nullptr, ID_FILE_OPEN);
    pumpEvents();
    const QString a = "a/pic.png";
    const QString b = "b/pic.png";
    ASSERT_EQ(app_.documents().size(), 2u);
    EXPECT_EQ(captions(), (QStringList{a, b}));
    ASSERT_NE(app_.findByTitle(a), nullptr);
    ASSERT_NE(app_.findByTitle(b), nullptr);
    app_.frame().fillWindowList();
    app_.frame().grab().save(shotPath("same_file_names_titles.png"));

    // A third from a folder of the same name elsewhere needs the folder above it too.
    fs::create_directories(app_.folder() / "c" / "a");
    const fs::path third = app_.folder() / "c" / "a" / "pic.png";
    ASSERT_TRUE(makeTestImage(20, 10)->Save(third.c_str(), KIT_FORMAT_PNG));
    typeIntoFileDialog(third);
    app_.frame().runCommand(nullptr, ID_FILE_OPEN);
    pumpEvents();
    const QString top = QString::fromStdString(app_.folder().filename().string());
    QStringList three{top + "/a/pic.png", b, "c/a/pic.png"};
    three.sort();
    EXPECT_EQ(captions(), three);
    app_.frame().runCommand(viewOf(app_.findByTitle("c/a/pic.png")), ID_FILE_CLOSE);
    pumpEvents();
    EXPECT_EQ(captions(), (QStringList{a, b}));

    // With one of them closed the other needs no folder.
    app_.frame().runCommand(viewOf(app_.findByTitle(b)), ID_FILE_CLOSE);
    pumpEvents();
    EXPECT_EQ(captions(), QStringList{"pic.png"});
    EXPECT_NE(app_.findByTitle("pic.png"), nullptr);
}

TEST_F(UserMessagesTest, RawScansOfTheSameNameFromTwoFoldersGetCaptionsThatTellThemApart) {
    synthetic::Picture visible(64, 48, 3, 6000);
    synthetic::Picture infrared(64, 48, 1, 12000);
    auto write = [&](const char* folder) {
        fs::create_directories(app_.folder() / folder);
        return synthetic::writeScan(
            {app_.folder() / folder, "Roll", 1, 4000, false, &visible, &infrared, &infrared});
    };
    const synthetic::ScanFiles first = write("A");
    const synthetic::ScanFiles second = write("B");
    ASSERT_NE(app_.open(first.descriptor), nullptr);  // its Defaults dialog is cancelled
    const QStringList alone = captions();
    ASSERT_EQ(alone.size(), 2);
    EXPECT_EQ(alone[0].toStdString(), "IMAGE of Roll1.nbx");

    CDemoDoc* other = app_.open(second.descriptor);
    ASSERT_NE(other, nullptr);
    // The folders above the two scans are the same up to "A" and "B".
    const QString tail = QString::fromStdString(
        (fs::relative(first.descriptor, app_.folder() / "A")).parent_path().string());
    const QStringList apart = captions();
    ASSERT_EQ(apart.size(), 4);
    EXPECT_EQ(apart[0].toStdString(), ("A/" + tail + "/Roll1/ir.txt").toStdString());
    EXPECT_EQ(apart[1].toStdString(), ("B/" + tail + "/Roll1/ir.txt").toStdString());
    EXPECT_EQ(apart[2].toStdString(), ("IMAGE of A/" + tail + "/Roll1.nbx").toStdString());
    EXPECT_EQ(apart[3].toStdString(), ("IMAGE of B/" + tail + "/Roll1.nbx").toStdString());
    app_.frame().grab().save(shotPath("same_scan_names_captions.png"));

    // With the second pair closed the first needs no folders.
    app_.frame().runCommand(viewOf(other), ID_FILE_CLOSE);
    pumpEvents(50);
    EXPECT_EQ(captions(), alone);
}

}  // namespace

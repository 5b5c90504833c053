// File's recent list holds what opened: a raw scan refused as damaged (either half, or its
// calibration copy), a scan whose visible half is missing and a picture that cannot be decoded
// are left out, while a sound scan and a sound picture go in once they are shown.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <fstream>

#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/framework/RecentFileList.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "platform/kit/KitImage.h"
#include "platform/ui/IniProfile.h"
#include "platform/ui/ScriptedDialogs.h"

namespace fs = std::filesystem;

namespace {

class RecentFilesTest : public ::testing::Test {
  public:
    // A scan of its own number, so that each case has its own descriptor.
    synthetic::ScanFiles writeScan(int number) {
        return synthetic::writeScan(
            {app_.folder(), "Roll_", number, 1000, false, &vis_, &ir_, &ir_});
    }
    std::vector<std::string> recent() { return app_.app().recentFiles.entries(); }

    ScriptedDialogs dialogs_;
    DemoTestApp app_;
    synthetic::Picture vis_{40, 30, 3, 5000}, ir_{40, 30, 1, 12000};
};

// Keeps the first half of a sample file and one byte more: the scan is damaged.
void truncateHalf(const fs::path& txt, const fs::path& raw) {
    int lines = 0, bytesPerLine = 0;
    std::ifstream(txt) >> lines >> bytesPerLine;
    fs::resize_file(raw, uintmax_t(bytesPerLine) * uintmax_t(lines / 2) + 1);
}

// Opens the main frame's File menu as the user does; nullptr when it has none.
QMenu* popUpFileMenu(CMainFrame& frame) {
    QMenu* file = nullptr;
    for (QAction* a : frame.menuBar()->actions())
        if (a->text() == "&File")
            file = a->menu();
    if (file != nullptr) {
        file->popup(frame.mapToGlobal(QPoint(10, 30)));
        pumpEvents(50);
    }
    return file;
}

// Saves the main frame with its open menu drawn over it, as the screen shows them, then closes
// the menu.
void saveWithMenu(CMainFrame& frame, QMenu* menu, const char* name) {
    QPixmap shot = frame.grab();
    {
        QPainter painter(&shot);
        painter.drawPixmap(frame.mapFromGlobal(menu->pos()), menu->grab());
    }
    EXPECT_TRUE(shot.save(QString::fromStdString((artefactsFolder() / name).string())));
    menu->hide();
}

TEST_F(RecentFilesTest, RefusedOpensAreLeftOutOfTheList) {
    struct Case {
        const char* name;
        std::function<fs::path(RecentFilesTest&, int)> make;
    };
    const Case refused[] = {
        {"damaged visible half",
         [](RecentFilesTest& t, int n) {
             const auto files = t.writeScan(n);
             truncateHalf(files.visibleTxt, files.folder / "vs.raw");
             return files.descriptor;
         }},
        {"damaged infrared half",
         [](RecentFilesTest& t, int n) {
             const auto files = t.writeScan(n);
             truncateHalf(files.infraredTxt, files.folder / "ir.raw");
             return files.descriptor;
         }},
        {"damaged calibration copy",
         [](RecentFilesTest& t, int n) {
             const auto files = t.writeScan(n);
             truncateHalf(files.infraredTxt, files.folder / "Cal.raw");
             return files.descriptor;
         }},
        {"visible half missing",
         [](RecentFilesTest& t, int n) {
             const auto files = t.writeScan(n);
             fs::remove(files.visibleTxt);
             return files.descriptor;
         }},
        {"picture that cannot be decoded",
         [](RecentFilesTest& t, int n) {
             const fs::path path = t.app_.folder() / ("broken" + std::to_string(n) + ".png");
             synthetic::writeFile(path, "\x89PNG\r\n\x1a\n not a picture");
             return path;
         }},
    };
    int number = 1;
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const fs::path path = c.make(*this, number++);
        dialogs_.clear();
        EXPECT_EQ(app_.open(path), nullptr);
        pumpEvents();
        EXPECT_TRUE(app_.documents().empty());
        EXPECT_EQ(dialogs_.messages().size(), 1u) << "the refusal is said";
        EXPECT_TRUE(recent().empty()) << recent().front();
    }

    // What opens goes in, newest first.
    const fs::path picture = app_.folder() / "sound.bmp";
    ASSERT_TRUE(makeTestImage(20, 10)->Save(picture.string().c_str(), KIT_FORMAT_BMP));
    ASSERT_NE(app_.open(picture), nullptr);
    const auto scan = writeScan(number);
    ASSERT_NE(app_.open(scan.descriptor), nullptr);
    EXPECT_EQ(recent(), (std::vector<std::string>{scan.descriptor.string(), picture.string()}));

    // The File menu as the user sees it: the two files that opened and nothing else.
    QMenu* file = popUpFileMenu(app_.frame());
    ASSERT_NE(file, nullptr);
    QStringList listed;
    for (QAction* a : file->actions())
        if (a->isVisible() && a->text().startsWith('&') && a->text().contains('/'))
            listed << a->text();
    EXPECT_EQ(listed.join('|').toStdString(),
              "&1 " + scan.descriptor.string() + "|&2 " + picture.string());
    saveWithMenu(app_.frame(), file, "demo_recent_files_menu.png");
}

// The recent-file entries of the File menu as the user sees it, "text|enabled" each.
QStringList recentEntries(CMainFrame& frame) {
    QMenu* file = popUpFileMenu(frame);
    if (file == nullptr)
        return {"no File menu"};
    QStringList entries;
    for (int i = 0; i < RecentFileList::kSize; ++i) {
        QAction* a = frame.action(ID_FILE_MRU_FIRST + i);
        if (a != nullptr && file->actions().contains(a) && a->isVisible())
            entries << a->text() + (a->isEnabled() ? "|enabled" : "|greyed");
    }
    file->hide();
    return entries;
}

// A document that comes from no file puts nothing in the list: with an empty list the File menu
// shows the greyed "Recent File" alone, whatever is open, and the recent commands open nothing.
TEST_F(RecentFilesTest, ADocumentWithoutAFileLeavesTheListEmpty) {
    const std::pair<const char*, int> ways[] = {
        {"File > New", ID_FILE_NEW},
        {"Load Bitmap Resource", ID_IMAGE_LOAD_BITMAP_RESOURCE},
        {"Demo CreateFromArray", ID_IMAGE_CREATE_FROM_ARRAY},
    };
    const std::string placeholder = "Recent File|greyed";
    EXPECT_EQ(recentEntries(app_.frame()).join(", ").toStdString(), placeholder) << "nothing open";
    for (const auto& [name, command] : ways) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(app_.frame().runCommand(nullptr, command));
        pumpEvents();
        const size_t open = app_.documents().size();
        ASSERT_GT(open, 0u);
        EXPECT_TRUE(recent().empty()) << "\"" << recent().front() << "\"";
        EXPECT_EQ(recentEntries(app_.frame()).join(", ").toStdString(), placeholder);
        for (int i = 0; i < RecentFileList::kSize; ++i)
            app_.frame().runCommand(nullptr, ID_FILE_MRU_FIRST + i);
        pumpEvents();
        EXPECT_EQ(app_.documents().size(), open) << "a recent command opened a window";
    }
    QMenu* file = popUpFileMenu(app_.frame());
    ASSERT_NE(file, nullptr);
    saveWithMenu(app_.frame(), file, "demo_recent_files_empty.png");
    // Nor does the profile keep an entry once demo closes.
    app_.shutDown();
    IniProfile profile(app_.folder() / "demo.ini");
    ASSERT_TRUE(profile.load());
    RecentFileList kept;
    kept.read(profile);
    EXPECT_TRUE(kept.entries().empty());
}

}  // namespace

// File > Open takes a typed name as it stands when a file has that name: a file whose name has
// no extension is opened as typed, not looked for under the name with the default extension
// added, and read as what its content is; a name that names no file as typed still gets the
// default extension.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/tests/support/ModalDialogs.h"
#include "platform/kit/KitImage.h"

namespace fs = std::filesystem;

namespace {

// Every message box that comes up (the file dialog's own or demo's) is read, saved as a
// screenshot and closed.
class MessageBoxes {
  public:
    MessageBoxes() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    texts_.push_back(box->text().toStdString());
                    box->grab().save(QString::fromStdString(
                        (artefactsFolder() / "demo_open_typed_name_box.png").string()));
                    box->done(QMessageBox::Ok);
                }
        });
        timer_.start();
    }
    std::vector<std::string> take() { return std::exchange(texts_, {}); }

  private:
    QTimer timer_;
    std::vector<std::string> texts_;
};

TEST(OpenDialogNames, ATypedNameIsTakenAsItStandsWhenAFileHasIt) {
    DemoTestApp app;
    const fs::path whole = app.folder() / "photo_noext";
    ASSERT_TRUE(makeTestImage(36, 24)->Save(whole.string().c_str(), KIT_FORMAT_PNG));
    const std::string bytes = synthetic::readFile(whole);
    const fs::path cut = app.folder() / "cut_png_noext";
    synthetic::writeFile(cut, bytes.substr(0, bytes.size() / 2));
    // What the PNG reader says of the cut bytes, named as what they are.
    const fs::path cutPng = app.folder() / "cut.png";
    synthetic::writeFile(cutPng, bytes.substr(0, bytes.size() / 2));
    KitImage png;
    ASSERT_FALSE(png.Load(cutPng.string().c_str(), KIT_FORMAT_PNG));

    // A scan descriptor, typed without its extension: the Open dialog's default extension finds
    // it (its scan folder is missing, so it opens no picture).
    const fs::path roll = app.folder() / "roll";
    synthetic::writeFile(app.folder() / "roll.nbx", "a descriptor without its scan folder\n");

    MessageBoxes boxes;
    struct Case {
        fs::path typed;
        bool opens;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {whole, true, {}},
        {cut, false, {"Cannot open " + cut.string() + ": " + png.GetLastError()}},
        {roll,
         false,
         {"Could not load " + (roll / "vs.txt").string() + "\nNo scan folder: " + roll.string() +
          " does not exist"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.filename().string());
        QString typed;
        whenShown<QFileDialog>([&](QFileDialog* files) {
            typed = typeFileName(files, c.typed);
            if (files->isVisible())
                files->reject();
        });
        app.frame().runCommand(nullptr, ID_FILE_OPEN);
        ASSERT_TRUE(app.waitForOpens());
        pumpEvents(50);
        EXPECT_EQ(typed.toStdString(), c.typed.filename().string());
        EXPECT_EQ(boxes.take(), c.said);
        CDemoDoc* doc = app.findByTitle(QString::fromStdString(c.typed.filename().string()));
        EXPECT_EQ(doc != nullptr, c.opens);
        if (doc != nullptr) {
            ASSERT_NE(doc->image, nullptr);
            EXPECT_EQ(doc->image->GetWidth(), 36u);
            EXPECT_EQ(doc->image->GetType(), uint32_t(KIT_FORMAT_PNG));
            app.frame().grab().save(QString::fromStdString(
                (artefactsFolder() / "demo_open_typed_name_without_extension.png").string()));
        }
    }
}

}  // namespace

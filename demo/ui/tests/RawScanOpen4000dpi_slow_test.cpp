// Opening a full 4000-dpi frame (5670 x 3780 pixels, 14-bit samples) keeps the window alive:
// the open returns before the halves are decoded, the decode runs on a thread of its own, and
// while it runs the event loop turns, the status pane repaints and shows the progress. The test
// holds the decode where it writes the visible half's reload copy, with the infrared half
// decoded, and looks at the window meanwhile; then it lets the decode go on and the pair opens.
#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "platform/files/ReplacingFile.h"
#include "platform/ui/ScriptedDialogs.h"

namespace {

// Notes the thread that writes each half's reload copy, a step of that half's decode, and holds
// the one that writes the visible half's copy until the test lets it go on. A copy written on
// the window's thread is noted and not held: the test then fails rather than waits.
class DecodeGate {
  public:
    DecodeGate() : window_(std::this_thread::get_id()) {
        setReplacingFileNames([this](const std::string& target, int attempt) {
            const bool visible = endsWith(target, "/vs.tmp");
            if (visible || endsWith(target, "/ir.tmp")) {
                {
                    std::lock_guard lock(mutex_);
                    writers_.push_back(std::this_thread::get_id());
                }
                if (visible && std::this_thread::get_id() != window_) {
                    reached_ = true;
                    for (int i = 0; i < 60000 && !released_; ++i)  // a hang guard: ten minutes
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
            return target + ".part-gate" + std::to_string(attempt);
        });
    }
    ~DecodeGate() {
        release();
        setReplacingFileNames({});
    }
    bool reached() const { return reached_; }
    void release() { released_ = true; }
    // How many copies were written, and how many of them on the window's thread.
    std::pair<size_t, size_t> copies() const {
        std::lock_guard lock(mutex_);
        size_t onWindow = 0;
        for (std::thread::id id : writers_)
            onWindow += id == window_ ? 1 : 0;
        return {writers_.size(), onWindow};
    }

  private:
    static bool endsWith(const std::string& text, const std::string& end) {
        return text.size() >= end.size() &&
               text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    const std::thread::id window_;
    mutable std::mutex mutex_;
    std::vector<std::thread::id> writers_;
    std::atomic<bool> reached_{false};
    std::atomic<bool> released_{false};
};

// The texts a label showed when it was painted.
class PaintedTexts : public QObject {
  public:
    explicit PaintedTexts(QLabel* label) : label_(label) { label->installEventFilter(this); }
    QStringList texts;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && (texts.isEmpty() || texts.back() != label_->text()))
            texts << label_->text();
        return false;
    }

  private:
    QLabel* label_;
};

TEST(RawScanOpen4000dpi, TheWindowKeepsPaintingWhileTheScanOpens) {
    ScriptedDialogs dialogs;
    DemoTestApp app;
    app.app().startFolder = app.folder().string();
    synthetic::Picture visible(5670, 3780, 3, 6000);
    synthetic::Picture infrared(5670, 3780, 1, 12000);
    for (int32_t y = 0; y < visible.height; ++y)
        for (int32_t x = 0; x < visible.width; ++x)
            visible.at(x, y, 1) = uint16_t((x + y) % 16000);
    const auto files = synthetic::writeScan(
        {app.folder(), "Roll", 1, 4000, false, &visible, &infrared, &infrared});
    visible = {};
    infrared = {};

    QLabel* pane = app.frame().findChild<QLabel*>("pane2");
    ASSERT_NE(pane, nullptr);
    PaintedTexts painted(pane);
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start();

    DecodeGate gate;
    auto* doc = static_cast<CDemoDoc*>(
        app.app().OpenDocumentFile(QString::fromStdString(files.descriptor.string())));
    ASSERT_NE(doc, nullptr);
    // The visible half cannot have been decoded: its decode is held, or was never reached.
    EXPECT_TRUE(doc->IsOpening()) << "the open returned only once the halves were decoded";
    EXPECT_FALSE(doc->HasImage());
    // A decode on the window's thread has written both copies by now, and is not held.
    waitUntil([&] { return gate.reached() || gate.copies().first == 2; }, 600000);
    ASSERT_TRUE(gate.reached())
        << "the decode never reached the visible half's copy off the window's thread";

    // The decode is held: the window goes on, and shows how far the open is.
    const int turnsBefore = turns;
    EXPECT_TRUE(waitUntil([&] { return painted.texts.contains("50 %"); }, 60000))
        << "the status pane showed " << painted.texts.join(", ").toStdString();
    EXPECT_TRUE(waitUntil([&] { return turns >= turnsBefore + 3; }, 60000))
        << "the loop turned while the scan was being decoded";
    EXPECT_TRUE(doc->IsOpening());

    gate.release();
    ASSERT_TRUE(waitUntil([&] { return !doc->IsOpening(); }, 600000)) << "the open never ended";
    ticker.stop();
    const auto [copies, onWindow] = gate.copies();
    EXPECT_EQ(copies, 2u) << "each half's decode writes its reload copy";
    EXPECT_EQ(onWindow, 0u) << "a half was decoded on the window's thread";
    pumpEvents(50);
    ASSERT_EQ(app.documents().size(), 2u) << dialogs.messageTexts().join("; ").toStdString();
    ASSERT_NE(doc->linkedDoc, nullptr);
    EXPECT_EQ(doc->linkedDoc->image->GetWidth(), 5670u);
    EXPECT_EQ(doc->linkedDoc->image->GetHeight(), 3780u);
}

}  // namespace

/*
 * Runs a worker thread that posts through a WidgetMessageTarget, then delivers the queued events
 * by hand on the test's thread and checks their order, values and thread. A second test drives a
 * ScriptedDialogs through dialogs() and showMessage, checking queued and default answers, file
 * results and what was recorded.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <thread>
#include <vector>

#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/WidgetMessageTarget.h"

namespace {

struct Received {
    unsigned message;
    MessageWParam wParam;
    MessageLParam lParam;
    bool onMainThread;
};

class Receiver : public QObject {
  public:
    std::vector<Received> received;

  protected:
    // Records only events of the registered posted type, along with whether each is handled on the
    // receiver's own thread.
    void customEvent(QEvent* event) override {
        if (event->type() != PostedMessageEvent::eventType()) return;
        auto* posted = static_cast<PostedMessageEvent*>(event);
        received.push_back({posted->message(), posted->wParam(), posted->lParam(),
                            QThread::currentThread() == thread()});
    }
};

TEST(WidgetMessageTarget, WorkerMessagesArriveInOrderOnTheReceiversThread) {
    Receiver receiver;
    WidgetMessageTarget target(&receiver);
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) target.post(0x400, static_cast<MessageWParam>(i), -i);
        target.post(0x401, 99, 0);
    });
    // After join every post has been made; with no event loop running, none may have been
    // delivered yet.
    worker.join();
    EXPECT_TRUE(receiver.received.empty()) << "posting must never deliver at once";
    // Delivers the receiver's queued events here, on the main thread, in posting order.
    QCoreApplication::sendPostedEvents(&receiver);
    // The loop's 100 messages plus the closing 0x401.
    ASSERT_EQ(receiver.received.size(), 101u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(receiver.received[i].message, 0x400u);
        EXPECT_EQ(receiver.received[i].wParam, static_cast<MessageWParam>(i));
        EXPECT_EQ(receiver.received[i].lParam, -i);
        EXPECT_TRUE(receiver.received[i].onMainThread);
    }
    EXPECT_EQ(receiver.received.back().message, 0x401u);
}

TEST(ScriptedDialogs, RecordsTextsAndAnswersFromItsQueues) {
    ScriptedDialogs scripted;
    scripted.queueAnswer(DialogAnswer::No);
    scripted.queueFile("/tmp/x.nbxss", 1);

    EXPECT_EQ(dialogs().message(nullptr, {"first?", "Caption", MessageButtons::YesNo,
                                          MessageIcon::Question}),
              DialogAnswer::No);
    // Nothing queued: the first button's answer.
    EXPECT_EQ(dialogs().message(nullptr, {"second", "", MessageButtons::YesNo}),
              DialogAnswer::Yes);
    // showMessage goes through the same seam, so its text is recorded too.
    showMessage(nullptr, "ERROR: Cannot init scanner.");
    EXPECT_EQ(scripted.messageTexts(),
              (QStringList{"first?", "second", "ERROR: Cannot init scanner."}));

    FileDialogRequest request;
    request.mode = FileDialogMode::Save;
    request.filters = {"NBX Scan Setting (*.nbxss)"};
    const FileDialogResult chosen = dialogs().file(nullptr, request);
    EXPECT_TRUE(chosen.accepted);
    EXPECT_EQ(chosen.path, "/tmp/x.nbxss");
    // The filter index comes back as queued, even though the request lists only one filter.
    EXPECT_EQ(chosen.selectedFilter, 1);
    // The queue is empty: the next dialog is cancelled.
    EXPECT_FALSE(dialogs().file(nullptr, request).accepted);
    // The cancelled dialog is recorded as well.
    ASSERT_EQ(scripted.fileRequests().size(), 2u);
    EXPECT_EQ(scripted.fileRequests()[0].mode, FileDialogMode::Save);
}

}  // namespace

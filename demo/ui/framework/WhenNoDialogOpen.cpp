#include "demo/ui/framework/WhenNoDialogOpen.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <atomic>

namespace {

// How often a waiting action looks again: a dialog that closes has no signal common to all
// kinds (message boxes, file dialogs, the program's own), so the wait looks at the state.
constexpr int kRetryMs = 50;
// How long a dialog that came unasked must have been on screen before a key answers it: a key
// sooner than a person can react to the dialog was meant for what was there before. Without a
// paint (which every shown dialog gets), the guard ends a while after the showing.
constexpr std::chrono::milliseconds kSeenMs{300};
constexpr std::chrono::milliseconds kUnpaintedMs{2000};

std::atomic<UnaskedDialog::Clock> unaskedDialogClock{nullptr};

}  // namespace

bool dialogOpen() {
    return QApplication::activeModalWidget() != nullptr ||
           QApplication::activePopupWidget() != nullptr;
}

void runWhenNoDialogOpen(QObject* owner, std::function<void()> action) {
    if (!dialogOpen()) {
        action();
        return;
    }
    auto* timer = new QTimer(owner);
    timer->setInterval(kRetryMs);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, action = std::move(action)] {
        if (dialogOpen())
            return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

void UnaskedDialog::SetClock(Clock clock) {
    unaskedDialogClock.store(clock);
}

UnaskedDialog::Moment UnaskedDialog::now() {
    const Clock clock = unaskedDialogClock.load();
    return clock != nullptr ? clock() : std::chrono::steady_clock::now();
}

UnaskedDialog::UnaskedDialog() {
    qApp->installEventFilter(this);
}

UnaskedDialog::~UnaskedDialog() {
    qApp->removeEventFilter(this);
}

bool UnaskedDialog::settled() const {
    if (painted_)
        return now() - *painted_ >= kSeenMs;
    return !painting_ && shown_ && now() - *shown_ >= kUnpaintedMs;
}

bool UnaskedDialog::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr)
        return false;
    if (dialog_.isNull()) {
        // The first dialog shown while this lives is the unasked one.
        if (event->type() == QEvent::Show && !shown_ &&
            qobject_cast<QDialog*>(widget) && widget->isWindow()) {
            dialog_ = widget;
            shown_ = now();
        }
        return false;
    }
    if (widget->window() != dialog_)
        return false;
    switch (event->type()) {
        case QEvent::Paint:
            // The dialog is on screen once its first paint has been done and shown, which may
            // take long on a busy or slow machine: its time to be seen starts at the next turn
            // of the event loop, not when the paint begins.
            if (!painting_) {
                painting_ = true;
                QMetaObject::invokeMethod(
                    this, [this] { painted_ = now(); }, Qt::QueuedConnection);
            }
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
            return !settled();
        default:
            return false;
    }
}

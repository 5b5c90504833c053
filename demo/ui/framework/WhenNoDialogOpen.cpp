#include "demo/ui/framework/WhenNoDialogOpen.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

// How often a waiting action looks again: a dialog that closes has no signal common to all
// kinds (message boxes, file dialogs, the program's own), so the wait looks at the state.
constexpr int kRetryMs = 50;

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

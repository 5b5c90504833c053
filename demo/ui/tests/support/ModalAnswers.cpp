/*
 * Polls every 5 ms for the active modal widget. A visible dialog whose class name starts with
 * DlgNBX is added to seen_ and given the oldest queued answer, or is rejected when the queue is
 * empty. Answers run in the order they were queued, one per poll.
 */
#include "demo/ui/tests/support/ModalAnswers.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>

ModalAnswers::ModalAnswers() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &ModalAnswers::poll);
    timer_.start();
}

ModalAnswers::Answer ModalAnswers::click(const QString& buttonName) {
    return [buttonName](QDialog& dialog) {
        if (auto* button = dialog.findChild<QPushButton*>(buttonName))
            button->click();
        else
            dialog.reject();
    };
}

void ModalAnswers::poll() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // Only the raw-scan dialogs: other tests answer their own dialogs.
    if (dialog == nullptr || !dialog->isVisible() ||
        !QString(dialog->metaObject()->className()).startsWith("DlgNBX"))
        return;
    seen_ << dialog->metaObject()->className();
    if (answers_.empty()) {
        dialog->reject();
        return;
    }
    // The answer is taken off the queue before it runs, so a poll reached while it runs (say, a
    // click that opens a nested modal) gets the next answer and not this one again.
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    answer(*dialog);
}

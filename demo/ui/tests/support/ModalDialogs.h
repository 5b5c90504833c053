// Driving the program's own modal dialogs in tests: the action runs once the dialog of the
// given class is shown.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

template <class Dialog>
void whenShown(std::function<void(Dialog*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<Dialog*>(w); dialog && dialog->isVisible()) {
                timer->stop();
                timer->deleteLater();
                action(dialog);
                return;
            }
    });
    timer->start();
}

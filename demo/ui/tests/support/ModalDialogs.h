// Driving the program's own modal dialogs in tests: the action runs once the dialog of the
// given class is shown.
#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <filesystem>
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

// Chooses `path` in an open file dialog as a user does: goes to its folder, types its name
// into the widget that has the keyboard focus and presses Return there. Returns the text the
// dialog's name field held when Return was pressed.
inline QString typeFileName(QFileDialog* dialog, const std::filesystem::path& path) {
    dialog->setDirectory(QString::fromStdString(path.parent_path().string()));
    const QString name = QString::fromStdString(path.filename().string());
    auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
    // A dialog just shown gives its name field the focus once it is active.
    QElapsedTimer waited;
    waited.start();
    while (QApplication::focusWidget() != field && waited.elapsed() < 2000)
        QTest::qWait(10);
    // The keys go where the keyboard is; with no focus anywhere, to the dialog itself.
    auto keyTarget = [dialog] {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus : static_cast<QWidget*>(dialog);
    };
    QTest::keyClicks(keyTarget(), name);
    // The dialog lists the folder in the background and may complete the name meanwhile.
    waited.restart();
    while (field && field->text() != name && waited.elapsed() < 2000)
        QTest::qWait(10);
    const QString typed = field ? field->text() : QString();
    QTest::keyClick(keyTarget(), Qt::Key_Return);
    return typed;
}

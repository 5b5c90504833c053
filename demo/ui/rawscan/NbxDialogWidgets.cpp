/*
 * Builds the controls the raw-scan dialogs share and reads numbers from their line edits. Each
 * control gets its dialog id as its object name, so it can be found by that id. The parsers return
 * nothing rather than a default, so callers can refuse bad input.
 */
#include "demo/ui/rawscan/NbxDialogWidgets.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "demo/ui/framework/DemoResources.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/IconButton.h"

QString nbxControlName(int id) {
    return QString::number(id);
}

QLineEdit* makeNbxEdit(QWidget* parent, int id, int width) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(nbxControlName(id));
    edit->setFixedWidth(width);
    return edit;
}

QPushButton* makeNbxButton(QWidget* parent, int id, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(nbxControlName(id));
    button->setAutoDefault(false);
    return button;
}

std::optional<int32_t> nbxEditInt(const QLineEdit* edit) {
    bool ok = false;
    // Surrounding spaces are trimmed first: " 42 " gives 42, while "4 2", an empty edit or a value
    // outside int give nothing.
    const int value = edit->text().trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return int32_t(value);
}

std::optional<double> nbxEditDouble(const QLineEdit* edit) {
    bool ok = false;
    const double value = edit->text().trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

void addNbxOkCancel(QDialog* dialog, QBoxLayout* layout, const std::function<void()>& onOk) {
    auto* ok = new IconButton(programIcon(155), "OK", dialog);
    ok->setObjectName("ok");
    ok->setDefault(true);
    auto* cancel = new IconButton(programIcon(154), "Cancel", dialog);
    cancel->setObjectName("cancel");
    cancel->setAutoDefault(false);
    // The dialog is the context object, so this connection ends with the dialog.
    QObject::connect(ok, &QPushButton::clicked, dialog, onOk);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
}

void showNbxProblem(QWidget* parent, const QString& text) {
    showMessage(parent, text, QString(), MessageIcon::Warning);
}

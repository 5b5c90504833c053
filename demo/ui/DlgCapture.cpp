/*
 * A capture dialog that lists "Desktop" followed by the visible, titled top-level windows, up to
 * kMaxWindows of them. accept records whether the desktop or which window was chosen, along with
 * the chosen entry's text.
 */
#include "DlgCapture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

DlgCapture::DlgCapture(QWidget* parent) : QDialog(parent), list_(new QListWidget(this)) {
    setWindowTitle("Capture");
    new QListWidgetItem("Desktop", list_);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (int(windows_.size()) >= kMaxWindows)
            break;
        // Skips this dialog and any window that is hidden, minimized, 4 pixels or smaller in
        // either side, or untitled.
        if (w == this || !w->isVisible() || w->isMinimized() || w->width() <= 4 ||
            w->height() <= 4 || w->windowTitle().isEmpty())
            continue;
        windows_.emplace_back(w);
        new QListWidgetItem(w->windowTitle().left(kMaxTitle), list_);
    }
    list_->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
}

void DlgCapture::accept() {
    const int row = list_->currentRow();
    // With no current row the dialog stays open.
    if (row < 0)
        return;
    desktop_ = row == 0;
    // Row 0 is "Desktop", so list row n maps to windows_[n - 1].
    chosen_ = row == 0 ? nullptr : windows_[size_t(row - 1)].data();
    chosenText_ = list_->item(row)->text();
    QDialog::accept();
}

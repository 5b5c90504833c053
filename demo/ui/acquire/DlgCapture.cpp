/*
 * Lists "Desktop" and then the qualifying top-level windows, keeping each window in windows_ one
 * index below its list row. accept turns the current row into the chosen window, the desktop flag
 * and the row's text before closing as accepted.
 */
#include "demo/ui/acquire/DlgCapture.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

#include "demo/ui/framework/DemoResources.h"
#include "platform/ui/IconButton.h"

DlgCapture::DlgCapture(QWidget* parent) : QDialog(parent), list_(new QListWidget(this)) {
    setWindowTitle("Capture");
    new QListWidgetItem("Desktop", list_);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // At most kMaxWindows windows are listed, and each title is cut to kMaxTitle characters.
        if (int(windows_.size()) >= kMaxWindows)
            break;
        if (w == this || !w->isVisible() || w->isMinimized() || w->width() <= 4 ||
            w->height() <= 4 || w->windowTitle().isEmpty())
            continue;
        windows_.emplace_back(w);
        new QListWidgetItem(w->windowTitle().left(kMaxTitle), list_);
    }
    list_->setCurrentRow(0);
    // OK and Cancel are the program's icon buttons, as in every other dialog.
    auto* ok = new IconButton(programIcon(155), "OK", this);
    ok->setObjectName("ok");
    ok->setDefault(true);
    auto* cancel = new IconButton(programIcon(154), "Cancel", this);
    cancel->setObjectName("cancel");
    connect(ok, &QPushButton::clicked, this, &DlgCapture::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(row);
}

void DlgCapture::accept() {
    const int row = list_->currentRow();
    if (row < 0)
        return;
    desktop_ = row == 0;
    // Row 0 is Desktop, so row n maps to windows_[n - 1]; a window destroyed since the listing
    // yields null through its QPointer.
    chosen_ = row == 0 ? nullptr : windows_[size_t(row - 1)].data();
    chosenText_ = list_->item(row)->text();
    QDialog::accept();
}

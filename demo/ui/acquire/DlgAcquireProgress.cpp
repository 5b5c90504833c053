/*
 * Builds the scanner window's labels, bar and Cancel button, and switches them between the
 * listing, acquiring, per-page progress and stopping states. Cancel and Escape go through reject,
 * which only emits cancelRequested while Cancel is enabled. showStopping disables Cancel, so later
 * progress updates and repeated cancels are ignored until showListing or showAcquiring enables it
 * again. The text getters and percent read back what the widgets show.
 */
#include "demo/ui/acquire/DlgAcquireProgress.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

DlgAcquireProgress::DlgAcquireProgress(QWidget* parent)
    : QDialog(parent),
      device_(new QLabel(this)),
      page_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      taken_(new QLabel(this)),
      cancel_(new QPushButton("Cancel", this)) {
    setWindowTitle("Scanner");
    setModal(false);
    bar_->setTextVisible(false);
    bar_->setMinimumWidth(280);
    connect(cancel_, &QPushButton::clicked, this, &DlgAcquireProgress::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(device_);
    layout->addWidget(page_);
    layout->addWidget(bar_);
    layout->addWidget(taken_);
    layout->addLayout(buttons);
}

void DlgAcquireProgress::showListing() {
    device_->setText("Looking for scanners...");
    page_->clear();
    page_->hide();
    taken_->hide();
    // A range of 0 to 0 puts the bar into its busy mode, with no end shown.
    bar_->setRange(0, 0);
    cancel_->setEnabled(true);
    adjustSize();
}

void DlgAcquireProgress::showAcquiring(const QString& device) {
    device_->setText(QString("Acquiring from %1").arg(device));
    page_->show();
    taken_->show();
    page_->setText("Page 1: waiting for the scanner");
    bar_->setRange(0, 0);
    showTaken(0);
    cancel_->setEnabled(true);
    adjustSize();
}

void DlgAcquireProgress::showProgress(int page, uint64_t read, uint64_t total) {
    if (!cancel_->isEnabled())
        return;  // stopping: the last word stays
    if (total > 0) {
        // read is capped at total, so the percent never passes 100; for example, 300 KB of 1200 KB
        // gives 25.
        const int percent = int(std::min<uint64_t>(read, total) * 100 / total);
        page_->setText(QString("Page %1: %2%").arg(page).arg(percent));
        bar_->setRange(0, 100);
        bar_->setValue(percent);
    } else {
        // With no total known, only the whole kilobytes read are shown, and the bar stays busy.
        page_->setText(QString("Page %1: %2 KB").arg(page).arg(read / 1024));
        bar_->setRange(0, 0);
    }
}

void DlgAcquireProgress::showTaken(int pages) {
    taken_->setText(pages == 1 ? QString("1 page taken") : QString("%1 pages taken").arg(pages));
}

void DlgAcquireProgress::showStopping() {
    page_->setText("Stopping...");
    bar_->setRange(0, 0);
    cancel_->setEnabled(false);
}

QString DlgAcquireProgress::deviceText() const {
    return device_->text();
}

QString DlgAcquireProgress::pageText() const {
    return page_->text();
}

QString DlgAcquireProgress::takenText() const {
    return taken_->text();
}

// Gives -1 while the bar is in busy mode (maximum 0), else the last percent set.
int DlgAcquireProgress::percent() const {
    return bar_->maximum() == 0 ? -1 : bar_->value();
}

// QDialog::reject is not called, so the window stays open; once stopping, Cancel is disabled and
// further requests are dropped.
void DlgAcquireProgress::reject() {
    if (cancel_->isEnabled())
        emit cancelRequested();
}

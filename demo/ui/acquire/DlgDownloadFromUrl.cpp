/*
 * Runs an HTTP download inside the dialog. accept resets the result fields and starts the
 * transfer, progress signals update the status line, and onFinished closes the dialog: accepted
 * with the bytes, or rejected after an abort or an error. m_finished is true while no transfer
 * runs; while it is false, Download is ignored, and Cancel or closing turn into an abort whose end
 * arrives through onFinished.
 */
#include "demo/ui/acquire/DlgDownloadFromUrl.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/ui/DialogSeam.h"
#include "platform/net/HttpDownload.h"

DlgDownloadFromUrl::DlgDownloadFromUrl(QWidget* parent)
    : QDialog(parent),
      urlEdit_(new QLineEdit(kSampleUrl, this)),
      status_(new QLabel(this)),
      transfer_(new HttpDownload(this)) {
    setWindowTitle("Download from URL");
    auto* buttons = new QDialogButtonBox(this);
    download_ = buttons->addButton("Download", QDialogButtonBox::AcceptRole);
    download_->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgDownloadFromUrl::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgDownloadFromUrl::reject);
    connect(transfer_, &HttpDownload::progress, this, &DlgDownloadFromUrl::onProgress);
    connect(transfer_, &HttpDownload::finished, this, &DlgDownloadFromUrl::onFinished);
    urlEdit_->setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(urlEdit_);
    layout->addWidget(status_);
    layout->addWidget(buttons);
}

DlgDownloadFromUrl::~DlgDownloadFromUrl() = default;

void DlgDownloadFromUrl::accept() {
    // A second Download while a transfer runs is ignored.
    if (!m_finished)
        return;
    m_url = urlEdit_->text();
    if (m_url.isEmpty())
        return;
    download_->setEnabled(false);
    m_finished = false;
    m_abort = false;
    m_error.clear();
    m_data.clear();
    m_size = 0;
    status_->setText("Connecting to site...");
    transfer_->start(QUrl(m_url));
}

void DlgDownloadFromUrl::reject() {
    if (m_finished) {
        QDialog::reject();
        return;
    }
    m_abort = true;
    download_->setEnabled(false);
    status_->setText("Aborting transfer...");
    transfer_->abort();
}

void DlgDownloadFromUrl::closeEvent(QCloseEvent* event) {
    if (!m_finished) {
        // The close is refused until the abort has ended; onFinished then closes the dialog.
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

void DlgDownloadFromUrl::onProgress(qint64 received, qint64 total) {
    if (!m_abort)
        status_->setText(QString::asprintf("%d/%d", int(received), int(total)));
}

void DlgDownloadFromUrl::onFinished() {
    m_finished = true;
    // Either flag counts as an abort: m_abort after Cancel or a close, the transfer's own flag
    // otherwise.
    if (m_abort || transfer_->aborted()) {
        QDialog::reject();
        return;
    }
    if (!transfer_->error().isEmpty()) {
        m_error = transfer_->error();
        showError(this, m_error);
        QDialog::reject();
        return;
    }
    // The bytes are moved out of the transfer, so callers read m_data and m_size after exec
    // returns Accepted.
    m_data = transfer_->takeData();
    m_size = int(m_data.size());
    QDialog::accept();
}

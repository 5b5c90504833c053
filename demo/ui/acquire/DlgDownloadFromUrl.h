// "Download from URL": the address, the transfer's state and progress; "Download" fetches
// the bytes while the dialog's event loop goes on, so that closing it really aborts.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <vector>

class HttpDownload;
class QLabel;
class QLineEdit;
class QPushButton;

class DlgDownloadFromUrl : public QDialog {
    Q_OBJECT
  public:
    static constexpr const char* kSampleUrl = "http://localhost/sample.jp2";

    explicit DlgDownloadFromUrl(QWidget* parent = nullptr);
    ~DlgDownloadFromUrl() override;

    // "Download" (OK): starts the transfer; an empty address does nothing.
    void accept() override;
    // Cancel and closing: while a transfer runs they abort it instead of closing.
    void reject() override;

    QString m_url;
    std::vector<uint8_t> m_data;  // the bytes received
    int m_size = 0;               // their number, 0 until a download succeeds
    QString m_error;
    bool m_abort = false;
    bool m_finished = true;

    QLineEdit* urlEdit() const { return urlEdit_; }
    QLabel* statusText() const { return status_; }
    QPushButton* downloadButton() const { return download_; }
    HttpDownload& transfer() { return *transfer_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void onProgress(qint64 received, qint64 total);
    void onFinished();

    QLineEdit* urlEdit_;
    QLabel* status_;
    QPushButton* download_;
    HttpDownload* transfer_;
};

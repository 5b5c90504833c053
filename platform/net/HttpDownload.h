// One HTTP(S) download into a byte buffer, run by the event loop: only http and https, also
// after redirects (at most kMaxRedirects), with a connect time-out, an idle time-out (no byte
// for that long), a time-out for the whole transfer and a size cap; an answer that is not 2xx,
// shorter than its Content-Length or over the cap is a failure. The cap bounds memory: every
// byte received, the bodies of redirects included, counts against it, and the one buffer is
// reserved once (the announced length, or the cap) so that it never grows past the cap nor is
// copied while it grows; where the address space cannot take the cap, it grows by copying, its
// old and new blocks together within the cap. Qt's own buffer is held to a small size. The
// texts of failures are those the download dialog shows.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <cstdint>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

class HttpDownload : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxRedirects = 10;
    static constexpr int64_t kDefaultSizeCap = int64_t(512) << 20;  // bytes
    static constexpr int kDefaultConnectTimeoutMs = 30000;
    // The whole download: long enough for the size cap over a slow line (512 MB at about
    // 5 Mbit/s), short enough that a server dripping a byte now and then ends.
    static constexpr int kDefaultTransferTimeoutMs = 15 * 60 * 1000;
    static constexpr int kDefaultIdleTimeoutMs = 30000;      // no byte for that long
    // The most that Qt buffers for a reply before it stops reading from the network.
    static constexpr int64_t kReadBufferBytes = int64_t(1) << 20;

    static const char* const kConnectError;   // "cannot connect to remote server"
    static const char* const kRequestError;   // "Failed in call to HttpOpenRequest"
    static const char* const kDownloadError;  // "An error occurred while downloading the file"

    explicit HttpDownload(QObject* parent = nullptr);
    ~HttpDownload() override;

    void setSizeCap(int64_t bytes) { sizeCap_ = bytes; }
    void setTimeouts(int connectMs, int transferMs) {
        connectTimeoutMs_ = connectMs;
        transferTimeoutMs_ = transferMs;
    }
    void setIdleTimeout(int idleMs) { idleTimeoutMs_ = idleMs; }

    // Starts the download of `url`; the result comes with finished().
    void start(const QUrl& url);
    // Stops a running download; finished() follows with aborted() true.
    void abort();

    bool running() const { return running_; }
    bool aborted() const { return aborted_; }
    // The text of the failure, "" after success or abort.
    const QString& error() const { return error_; }
    const std::vector<uint8_t>& data() const { return data_; }
    std::vector<uint8_t> takeData() { return std::move(data_); }

  signals:
    // Bytes received so far and the announced length (0 when the server gave none).
    void progress(qint64 received, qint64 total);
    void finished();

  private:
    void request(const QUrl& url);
    void onHeaders();
    void onReadyRead();
    void onFinished();
    // Takes the bytes the reply holds into the buffer (or drops those of a redirect); false,
    // after failing, when they would pass the cap.
    bool take();
    // Makes room in the buffer for `needed` bytes; false when the cap or the memory does not
    // allow it.
    bool grow(size_t needed);
    void fail(const char* text);
    void end();
    void dropReply();

    QNetworkAccessManager* manager_;
    QPointer<QNetworkReply> reply_;
    QTimer connectTimer_;
    QTimer idleTimer_;
    QTimer transferTimer_;
    int64_t sizeCap_ = kDefaultSizeCap;
    int connectTimeoutMs_ = kDefaultConnectTimeoutMs;
    int transferTimeoutMs_ = kDefaultTransferTimeoutMs;
    int idleTimeoutMs_ = kDefaultIdleTimeoutMs;
    int redirects_ = 0;
    int64_t redirectBytes_ = 0;  // bodies of the redirects followed so far
    bool running_ = false;
    bool aborted_ = false;
    bool headersSeen_ = false;
    int64_t contentLength_ = -1;
    QString error_;
    std::vector<uint8_t> data_;
};

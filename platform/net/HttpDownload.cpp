/*
 * Runs one HTTP(S) GET into a byte buffer, driven by the event loop. start() resets the state,
 * arms the whole-transfer timer and calls request(), which issues each hop with manual redirects
 * and arms the connect and idle timers. Signals from the reply go to onHeaders(), onReadyRead()
 * and onFinished(). onHeaders() checks the status and reserves the buffer, take() copies bytes
 * within the size cap, and onFinished() either follows a redirect through request() or checks the
 * body. Every path ends in end(), through fail() or abort(), which stops the timers, drops the
 * reply and emits finished() once per run.
 */
#include "platform/net/HttpDownload.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>
#include <new>

const char* const HttpDownload::kConnectError = "cannot connect to remote server";
const char* const HttpDownload::kRequestError = "Failed in call to HttpOpenRequest";
const char* const HttpDownload::kDownloadError = "An error occurred while downloading the file";

namespace {

bool webScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

}  // namespace

HttpDownload::HttpDownload(QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)) {
    connectTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this, [this] { fail(kConnectError); });
    idleTimer_.setSingleShot(true);
    // The idle timer is restarted by metadata and by each readyRead; a silence before any status
    // line counts as a connect failure.
    connect(&idleTimer_, &QTimer::timeout, this,
            [this] { fail(headersSeen_ ? kDownloadError : kConnectError); });
    transferTimer_.setSingleShot(true);
    connect(&transferTimer_, &QTimer::timeout, this, [this] { fail(kDownloadError); });
}

HttpDownload::~HttpDownload() {
    dropReply();
}

// A start during a running download is ignored and resets nothing.
void HttpDownload::start(const QUrl& url) {
    if (running_)
        return;
    running_ = true;
    aborted_ = false;
    error_.clear();
    data_ = {};
    redirects_ = 0;
    redirectBytes_ = 0;
    // Armed once per start, so it spans all redirect hops; request() does not restart it.
    transferTimer_.start(transferTimeoutMs_);
    request(url);
}

void HttpDownload::request(const QUrl& url) {
    if (!url.isValid() || !webScheme(url)) {
        // An unusable first URL is a request error; an unusable redirect target is a download
        // error.
        fail(redirects_ == 0 ? kRequestError : kDownloadError);
        return;
    }
    headersSeen_ = false;
    contentLength_ = -1;
    // Each hop starts an empty buffer, so only the final body is kept.
    data_ = {};
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setRawHeader("Accept", "*/*");
    reply_ = manager_->get(req);
    // Each lambda keeps its own reply and compares it with reply_, so late signals from a replaced
    // reply are ignored.
    QNetworkReply* reply = reply_;
    reply->setReadBufferSize(kReadBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply == reply_) {
            idleTimer_.start(idleTimeoutMs_);
            onHeaders();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply == reply_)
            onReadyRead();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply == reply_)
            onFinished();
    });
    connectTimer_.start(connectTimeoutMs_);
    idleTimer_.start(idleTimeoutMs_);
}

void HttpDownload::onHeaders() {
    if (headersSeen_ || !reply_)
        return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // With no status yet, headersSeen_ stays false and a later signal calls this again.
    if (!status.isValid())
        return;
    headersSeen_ = true;
    connectTimer_.stop();
    const int code = status.toInt();
    if (code >= 300 && code < 400)
        return;  // followed when the answer ends
    if (code < 200 || code >= 300) {
        fail(kDownloadError);
        return;
    }
    bool ok = false;
    const qint64 length = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    contentLength_ = ok ? length : -1;
    // The cap less the redirect bodies already counted: with a cap of 4000 and a Content-Length of
    // 5000 this fails before any body byte is read.
    if (contentLength_ > sizeCap_ - redirectBytes_) {
        fail(kDownloadError);
        return;
    }
    // The buffer never moves: a vector that grew by copying would hold its old and its new
    // block at once, half as much again as the cap. Without a length the whole cap is
    // reserved; the system gives pages only as the body fills them.
    try {
        data_.reserve(size_t(contentLength_ >= 0 ? contentLength_ : sizeCap_ - redirectBytes_));
    } catch (const std::bad_alloc&) {
        // The announced body cannot be held. A cap that cannot be reserved (a limit on the
        // address space) leaves the buffer to grow as the body comes (see take()).
        if (contentLength_ >= 0)
            fail(kDownloadError);
    }
}

bool HttpDownload::take() {
    const int code = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool redirect = code >= 300 && code < 400;
    for (qint64 available = reply_->bytesAvailable(); available > 0;
         available = reply_->bytesAvailable()) {
        const int64_t held = redirectBytes_ + int64_t(data_.size());
        // With a cap of 4000 and 3000 bytes held, 1001 available fails and 1000 passes, so a body
        // of exactly the cap is accepted.
        if (available > sizeCap_ - held) {
            fail(kDownloadError);
            return false;
        }
        if (redirect) {
            // The body of a redirect is not kept, but it counts against the cap.
            char skipped[16384];
            const qint64 got = reply_->read(skipped, sizeof skipped);
            if (got <= 0)
                break;
            redirectBytes_ += got;
            continue;
        }
        const size_t old = data_.size();
        const size_t needed = old + size_t(available);
        if (needed > data_.capacity() && !grow(needed)) {
            fail(kDownloadError);
            return false;
        }
        // The buffer is sized up for the read, then cut back to the bytes actually read, so a
        // short read leaves no unread bytes at the end.
        data_.resize(needed);
        const qint64 got = reply_->read(reinterpret_cast<char*>(data_.data() + old), available);
        data_.resize(old + size_t(std::max<qint64>(got, 0)));
        // A read that gives nothing ends the loop instead of spinning on it.
        if (got <= 0)
            break;
    }
    return true;
}

bool HttpDownload::grow(size_t needed) {
    // Only when the buffer could not be reserved up front. While the body is copied, the old
    // block and the new one are held at once: together they stay within what the cap leaves.
    const size_t room = size_t(sizeCap_ - redirectBytes_);
    const size_t held = data_.capacity();
    // With room 3000001, 1000000 reserved and 1500000 needed: 2500000 fits, and the new reserve is
    // min(2000000, 2000001) = 2000000.
    if (held + needed > room)
        return false;
    try {
        data_.reserve(std::min(std::max(needed, 2 * held), room - held));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void HttpDownload::onReadyRead() {
    // Called first, as the status can become readable only when the first bytes are.
    onHeaders();
    if (!reply_ || !running_)
        return;
    idleTimer_.start(idleTimeoutMs_);
    const size_t before = data_.size();
    if (!take())
        return;
    if (data_.size() != before)
        emit progress(qint64(data_.size()), contentLength_ > 0 ? contentLength_ : 0);
}

void HttpDownload::onFinished() {
    if (!reply_ || !running_)
        return;
    onHeaders();
    connectTimer_.stop();
    const QNetworkReply::NetworkError code = reply_->error();
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (code == QNetworkReply::NoError && status >= 300 && status < 400) {
        const QUrl target = reply_->url().resolved(
            reply_->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
        dropReply();
        // With kMaxRedirects at 10, the tenth redirect makes 10 and is followed; the eleventh
        // makes 11 and fails.
        if (++redirects_ > kMaxRedirects) {
            fail(kDownloadError);
            return;
        }
        request(target);
        return;
    }
    // Remaining bytes are taken before the checks below. That can fail and end the run, hence the
    // running_ test that follows.
    if (reply_->bytesAvailable() > 0)
        onReadyRead();
    if (!running_)
        return;
    if (code != QNetworkReply::NoError) {
        fail(headersSeen_ ? kDownloadError : kConnectError);
        return;
    }
    if (status < 200 || status >= 300 ||
        (contentLength_ >= 0 && int64_t(data_.size()) != contentLength_)) {
        fail(kDownloadError);
        return;
    }
    end();
}

void HttpDownload::abort() {
    if (!running_)
        return;
    aborted_ = true;
    data_ = {};
    end();
}

// Once a run has ended this does nothing, so a late timer or signal cannot overwrite the error or
// emit finished() a second time.
void HttpDownload::fail(const char* text) {
    if (!running_)
        return;
    error_ = QString::fromLatin1(text);
    data_ = {};
    end();
}

void HttpDownload::end() {
    connectTimer_.stop();
    idleTimer_.stop();
    transferTimer_.stop();
    dropReply();
    // Cleared before the signal, so a slot connected to finished() can call start() again.
    running_ = false;
    emit finished();
}

void HttpDownload::dropReply() {
    if (QNetworkReply* reply = reply_) {
        reply_ = nullptr;
        // Disconnected before the abort, so no signal the abort raises reaches this object's
        // slots.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

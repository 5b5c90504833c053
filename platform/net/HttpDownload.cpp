#include "HttpDownload.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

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
}

HttpDownload::~HttpDownload() {
    dropReply();
}

void HttpDownload::start(const QUrl& url) {
    if (running_)
        return;
    running_ = true;
    aborted_ = false;
    error_.clear();
    data_.clear();
    redirects_ = 0;
    request(url);
}

void HttpDownload::request(const QUrl& url) {
    if (!url.isValid() || !webScheme(url)) {
        fail(redirects_ == 0 ? kRequestError : kDownloadError);
        return;
    }
    headersSeen_ = false;
    contentLength_ = -1;
    data_.clear();
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setRawHeader("Accept", "*/*");
    req.setTransferTimeout(transferTimeoutMs_);
    reply_ = manager_->get(req);
    QNetworkReply* reply = reply_;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply == reply_)
            onHeaders();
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
}

void HttpDownload::onHeaders() {
    if (headersSeen_ || !reply_)
        return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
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
    if (contentLength_ > sizeCap_) {
        fail(kDownloadError);
        return;
    }
    if (contentLength_ > 0)
        data_.reserve(size_t(contentLength_));
}

void HttpDownload::onReadyRead() {
    onHeaders();
    if (!reply_ || !running_)
        return;
    const int code = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (code >= 300 && code < 400) {
        reply_->readAll();  // the body of a redirect is not kept
        return;
    }
    const QByteArray chunk = reply_->readAll();
    if (int64_t(data_.size()) + chunk.size() > sizeCap_) {
        fail(kDownloadError);
        return;
    }
    data_.insert(data_.end(), chunk.begin(), chunk.end());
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
        if (++redirects_ > kMaxRedirects) {
            fail(kDownloadError);
            return;
        }
        request(target);
        return;
    }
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
    data_.clear();
    end();
}

void HttpDownload::fail(const char* text) {
    if (!running_)
        return;
    error_ = QString::fromLatin1(text);
    data_.clear();
    end();
}

void HttpDownload::end() {
    connectTimer_.stop();
    dropReply();
    running_ = false;
    emit finished();
}

void HttpDownload::dropReply() {
    if (QNetworkReply* reply = reply_) {
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

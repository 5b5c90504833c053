// Downloads from a local Python server: successes, failures and their texts, the size cap,
// redirects and aborting.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>
#include <memory>
#include <string>

#include <sys/resource.h>

#include "platform/net/HttpDownload.h"
#include "platform/net/testing/TestHttpServer.h"

namespace {

class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

  private:
    int argc_ = 1;
    char name_[8] = "nettest";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class HttpDownloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream(folder_.filePath("data.bin").toStdString(), std::ios::binary)
            << std::string(5000, 'd');
        server_ = std::make_unique<TestHttpServer>(folder_.path());
        ASSERT_GT(server_->port(), 0);
    }
    // Runs a download to its end; records the progress.
    void run(HttpDownload& download, const QString& url, int abortAfterMs = -1) {
        QEventLoop loop;
        QObject::connect(&download, &HttpDownload::finished, &loop, &QEventLoop::quit);
        QObject::connect(&download, &HttpDownload::progress, [this](qint64 got, qint64 total) {
            lastProgress_ = {got, total};
        });
        if (abortAfterMs >= 0)
            QTimer::singleShot(abortAfterMs, &download, [&download] { download.abort(); });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        download.start(QUrl(url));
        if (download.running())
            loop.exec();
    }
    QTemporaryDir folder_;
    std::unique_ptr<TestHttpServer> server_;
    std::pair<qint64, qint64> lastProgress_{-1, -1};
};

}  // namespace

TEST_F(HttpDownloadTest, AFileWithAndWithoutLength) {
    HttpDownload download;
    run(download, server_->url("/file/data.bin"));
    EXPECT_TRUE(download.error().isEmpty()) << download.error().toStdString();
    EXPECT_EQ(download.data(), std::vector<uint8_t>(5000, 'd'));
    EXPECT_EQ(lastProgress_, (std::pair<qint64, qint64>{5000, 5000}));

    run(download, server_->url("/nolength/data.bin"));
    EXPECT_TRUE(download.error().isEmpty()) << download.error().toStdString();
    EXPECT_EQ(download.data().size(), 5000u);
    EXPECT_EQ(lastProgress_, (std::pair<qint64, qint64>{5000, 0})) << "\"n/0\"";
}

TEST_F(HttpDownloadTest, FailuresAndTheirTexts) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    struct Case {
        QString url;
        const char* error;
    };
    const Case cases[] = {
        {server_->url("/missing"), HttpDownload::kDownloadError},
        {server_->url("/truncated"), HttpDownload::kDownloadError},
        {server_->url("/redirect-file"), HttpDownload::kDownloadError},
        {server_->url("/redirect-loop"), HttpDownload::kDownloadError},
        {QString("http://127.0.0.1:%1/x.jp2").arg(closedPort), HttpDownload::kConnectError},
        {"ftp://127.0.0.1/x.jp2", HttpDownload::kRequestError},
        {"file:///etc/hostname", HttpDownload::kRequestError},
        {"not a url", HttpDownload::kRequestError},
    };
    for (const Case& c : cases) {
        HttpDownload download;
        run(download, c.url);
        EXPECT_FALSE(download.running()) << c.url.toStdString();
        EXPECT_EQ(download.error(), c.error) << c.url.toStdString();
        EXPECT_TRUE(download.data().empty()) << c.url.toStdString();
    }
}

TEST_F(HttpDownloadTest, RedirectsAreFollowed) {
    HttpDownload download;
    run(download, server_->url("/redirect/file/data.bin"));
    EXPECT_TRUE(download.error().isEmpty()) << download.error().toStdString();
    EXPECT_EQ(download.data().size(), 5000u);
}

TEST_F(HttpDownloadTest, TenRedirectsAreFollowedNotEleven) {
    struct Case {
        int redirects;
        const char* error;
    };
    for (const Case c : {Case{HttpDownload::kMaxRedirects, ""},
                         Case{HttpDownload::kMaxRedirects + 1, HttpDownload::kDownloadError}}) {
        HttpDownload download;
        run(download, server_->url(QString("/chain/%1").arg(c.redirects)));
        EXPECT_EQ(download.error(), c.error) << c.redirects;
        EXPECT_EQ(download.data().size(), *c.error ? 0u : 100u) << c.redirects;
    }
}

TEST_F(HttpDownloadTest, ARedirectWithoutTargetFails) {
    HttpDownload download;
    run(download, server_->url("/redirect-nowhere"));
    EXPECT_EQ(download.error(), HttpDownload::kDownloadError);
}

TEST_F(HttpDownloadTest, AServerThatNeverAnswersTimesOut) {
    QTcpServer silent;  // connections wait in its backlog; no answer ever comes
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    HttpDownload download;
    download.setTimeouts(300, 20000);
    run(download, QString("http://127.0.0.1:%1/x.jp2").arg(silent.serverPort()));
    EXPECT_FALSE(download.running());
    EXPECT_EQ(download.error(), HttpDownload::kConnectError);
}

TEST_F(HttpDownloadTest, TheSizeCapHoldsWithAndWithoutLength) {
    for (const QString path : {"/file/data.bin", "/nolength/data.bin", "/bytes/4001"}) {
        HttpDownload download;
        download.setSizeCap(4000);
        run(download, server_->url(path));
        EXPECT_EQ(download.error(), HttpDownload::kDownloadError) << path.toStdString();
        EXPECT_TRUE(download.data().empty());
    }
    HttpDownload exact;
    exact.setSizeCap(4000);
    run(exact, server_->url("/bytes/4000"));
    EXPECT_EQ(exact.error(), "");
}

TEST_F(HttpDownloadTest, AnAnnouncedLengthOverTheCapFailsBeforeTheBody) {
    HttpDownload download;
    download.setSizeCap(1000);
    run(download, server_->url("/slow"));  // announces 100000 bytes, sends 10 every 50 ms
    EXPECT_EQ(download.error(), HttpDownload::kDownloadError);
    EXPECT_EQ(lastProgress_.first, -1) << "no byte of the body is taken";
}

TEST_F(HttpDownloadTest, AbortEndsASlowTransfer) {
    HttpDownload download;
    run(download, server_->url("/slow"), 200);
    EXPECT_TRUE(download.aborted());
    EXPECT_TRUE(download.error().isEmpty()) << download.error().toStdString();
    EXPECT_TRUE(download.data().empty());
}

TEST_F(HttpDownloadTest, AStalledTransferTimesOut) {
    HttpDownload download;
    download.setTimeouts(2000, 20);
    run(download, server_->url("/slow"));
    EXPECT_EQ(download.error(), HttpDownload::kDownloadError);
}

TEST_F(HttpDownloadTest, TheBufferNeverGrowsPastTheCap) {
    // Without a length the buffer grows as the body comes; it may not outgrow the cap.
    const int64_t cap = 3000001;
    HttpDownload download;
    download.setSizeCap(cap);
    run(download, server_->url("/nolength-bytes/3000000"));
    EXPECT_TRUE(download.error().isEmpty()) << download.error().toStdString();
    EXPECT_EQ(download.data().size(), 3000000u);
    EXPECT_LE(int64_t(download.data().capacity()), cap);
}

TEST_F(HttpDownloadTest, EndlessBodiesEndAtTheCap) {
    // The body of a redirect counts too, though it is not kept.
    for (const QString path : {"/endless", "/redirect-endless"}) {
        HttpDownload download;
        download.setSizeCap(4 << 20);
        run(download, server_->url(path));
        EXPECT_FALSE(download.running()) << path.toStdString();
        EXPECT_EQ(download.error(), HttpDownload::kDownloadError) << path.toStdString();
        EXPECT_TRUE(download.data().empty());
    }
}

// A size of the process's memory ("VmRSS" resident, "VmHWM" its peak, "VmSize" the address
// space) in bytes, from /proc/self/status; -1 when not found.
int64_t memoryBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size())) * 1024;
    return -1;
}

TEST_F(HttpDownloadTest, APeakOfMemoryNearTheCapForEndlessBodies) {
    // The body held, Qt's buffer and any copy made while the buffer grows all count: an endless
    // body, ended by the close or chunked, raises the process's peak of resident memory by
    // hardly more than the cap (a buffer that grew by copying once reached one and a half to
    // two times the cap).
    const int64_t cap = int64_t(128) << 20;
    const int64_t slack = int64_t(24) << 20;
    for (const QString path : {"/endless", "/chunked-endless"}) {
        // Writing 5 to clear_refs starts the peak again from the present.
        if (!(std::ofstream("/proc/self/clear_refs") << "5" << std::flush))
            GTEST_SKIP() << "the peak of resident memory cannot be reset here";
        const int64_t before = memoryBytes("VmRSS");
        HttpDownload download;
        download.setSizeCap(cap);
        run(download, server_->url(path));
        const int64_t peak = memoryBytes("VmHWM");
        EXPECT_EQ(download.error(), HttpDownload::kDownloadError) << path.toStdString();
        EXPECT_TRUE(download.data().empty());
#ifndef __SANITIZE_ADDRESS__
        // (The address sanitizer keeps freed blocks in quarantine, Qt's buffers among them.)
        EXPECT_LT(peak - before, cap + slack)
            << path.toStdString() << ": peak " << (peak - before) / (1 << 20) << " MiB above "
            << before / (1 << 20) << " MiB";
#else
        (void)peak;
        (void)before;
        (void)slack;
#endif
    }
}

TEST_F(HttpDownloadTest, ABodyWithoutLengthArrivesWhereTheCapCannotBeReserved) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer does not run under a limit of the address space";
#else
    // An address space with room for the body but not for the whole cap (as under ulimit -v):
    // the buffer grows as the body comes instead of the download failing.
    const int64_t used = memoryBytes("VmSize");
    ASSERT_GT(used, 0);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = rlim_t(used + (int64_t(256) << 20));
    if (saved.rlim_max != RLIM_INFINITY && limited.rlim_cur > saved.rlim_max)
        GTEST_SKIP() << "the address space is limited already";
    HttpDownload download;
    static_assert(HttpDownload::kDefaultSizeCap > (int64_t(256) << 20));
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    run(download, server_->url("/nolength-bytes/3000000"));
    setrlimit(RLIMIT_AS, &saved);
    EXPECT_TRUE(download.error().isEmpty()) << download.error().toStdString();
    EXPECT_EQ(download.data().size(), 3000000u);
#endif
}

TEST_F(HttpDownloadTest, AServerThatGoesQuietHitsTheIdleTimeOut) {
    HttpDownload download;
    download.setIdleTimeout(300);
    run(download, server_->url("/stall"));
    EXPECT_FALSE(download.running());
    EXPECT_EQ(download.error(), HttpDownload::kDownloadError);
}

TEST_F(HttpDownloadTest, AServerThatDripsHitsTheTransferTimeOut) {
    // A byte every 200 ms is never idle for the 1 s allowed, but the whole transfer has 2 s.
    HttpDownload download;
    download.setTimeouts(10000, 2000);
    download.setIdleTimeout(1000);
    run(download, server_->url("/drip"));
    EXPECT_FALSE(download.running());
    EXPECT_EQ(download.error(), HttpDownload::kDownloadError);
    EXPECT_GT(lastProgress_.first, 0) << "bytes came before the time ran out";
}

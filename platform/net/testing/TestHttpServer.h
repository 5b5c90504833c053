// Starts the download tests' HTTP server (Python's http.server on 127.0.0.1 at a free port)
// for the life of the object and stops it by its process id.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QUrl>
#include <csignal>
#include <cstdlib>

class TestHttpServer {
  public:
    // Serves the files of `folder` (see http_test_server.py for the paths).
    explicit TestHttpServer(const QString& folder) {
        const char* python = std::getenv("SUITE_PYTHON");
        process_.start(python ? python : "/usr/bin/python3",
                       {QStringLiteral(HTTP_TEST_SERVER_SCRIPT), folder});
        if (process_.waitForStarted(5000) && process_.waitForReadyRead(10000))
            port_ = process_.readLine().trimmed().toInt();
    }
    ~TestHttpServer() {
        if (process_.processId() > 0)
            ::kill(pid_t(process_.processId()), SIGTERM);
        process_.waitForFinished(5000);
    }
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return port_; }
    QString url(const QString& path) const {
        return QString("http://127.0.0.1:%1%2").arg(port_).arg(path);
    }

  private:
    QProcess process_;
    int port_ = 0;
};

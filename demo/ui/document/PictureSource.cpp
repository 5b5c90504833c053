#include "demo/ui/document/PictureSource.h"

#include <QDir>
#include <QTemporaryFile>

std::shared_ptr<const PictureCopy> PictureCopy::write(const void* data, size_t size,
                                                      std::string& error) {
    // Qt names no folder when TMPDIR names one that does not exist: the file would otherwise go
    // to the root folder.
    const QString folder = QDir::tempPath();
    if (folder.isEmpty()) {
        error = "cannot make a temporary file in " + qEnvironmentVariable("TMPDIR").toStdString() +
                ": no such folder";
        return nullptr;
    }
    std::shared_ptr<PictureCopy> copy(new PictureCopy);
    copy->file_ = std::make_unique<QTemporaryFile>(folder + "/demo-picture-XXXXXX");
    QTemporaryFile& file = *copy->file_;
    if (!file.open()) {
        error = "cannot make a temporary file in " + QDir::tempPath().toStdString() + ": " +
                file.errorString().toStdString();
        return nullptr;
    }
    const qint64 length = qint64(size);
    if (file.write(static_cast<const char*>(data), length) != length || !file.flush()) {
        error = "cannot write " + file.fileName().toStdString() + ": " +
                file.errorString().toStdString();
        return nullptr;
    }
    copy->path_ = file.fileName().toStdString();
    file.close();  // the name stays until the copy goes
    return copy;
}

PictureCopy::~PictureCopy() = default;

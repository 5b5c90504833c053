// A picture from outside as demo opens it: the file its bytes are read from and the name the
// user knows it by. A picture that came from no file (a download, the clipboard) is first
// written to a private temporary file, which the kit's decode helper reads like any other file
// and which goes when the last document reading from it is done with it.
#pragma once

#include <QString>
#include <cstddef>
#include <memory>
#include <string>

class QTemporaryFile;

class PictureCopy {
  public:
    // `size` bytes at `data` in a new temporary file that only this user may read; null with
    // `error` set when it cannot be written.
    static std::shared_ptr<const PictureCopy> write(const void* data, size_t size,
                                                    std::string& error);
    ~PictureCopy();
    PictureCopy(const PictureCopy&) = delete;
    PictureCopy& operator=(const PictureCopy&) = delete;

    const std::string& path() const { return path_; }

  private:
    PictureCopy() = default;
    std::unique_ptr<QTemporaryFile> file_;
    std::string path_;
};

struct PictureSource {
    std::string path;    // the file decoded
    QString name;        // what messages call the picture: the file's path, or its address
    QString framesName;  // the further frames' documents are titled "<framesName> (<number>)"
    // The temporary file of a picture that came from no file; null for a file.
    std::shared_ptr<const PictureCopy> copy;
};

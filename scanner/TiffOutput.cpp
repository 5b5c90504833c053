#include "scanner/TiffOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace {

// Keeps libtiff's last complaint about the file being written.
int captureMessage(TIFF*, void* user, const char* module, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    *static_cast<std::string*>(user) = std::string(module ? module : "libtiff") + ": " + text;
    return 1;
}

}  // namespace

TiffOutput::TiffOutput(const std::string& path) : path_(path), file_(path) {
    if (!file_.ok()) {
        return;
    }
    // libtiff closes the descriptor it is given; the file keeps its own for fsync and rename.
    const int fd = ::dup(file_.descriptor());
    if (fd < 0) {
        file_.fail(errno);
        return;
    }
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, &captureMessage, &libtiffError_);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &captureMessage, &libtiffWarning_);
    tif_ = TIFFFdOpenExt(fd, path.c_str(), "w", options);
    TIFFOpenOptionsFree(options);
    if (tif_ == nullptr) {
        ::close(fd);
    }
}

TiffOutput::~TiffOutput() {
    if (tif_ != nullptr) {
        TIFFClose(tif_);
    }
}

bool TiffOutput::commit() {
    if (tif_ == nullptr) {
        return false;
    }
    const bool flushed = TIFFFlush(tif_) == 1;
    TIFFClose(tif_);
    tif_ = nullptr;
    return flushed && file_.commit();
}

std::string TiffOutput::failure(const std::string& what) const {
    const std::string base = file_.error() != 0 ? file_.message() : "cannot write " + path_ + ": " + what;
    return base + (libtiffError_.empty() ? "" : " (" + libtiffError_ + ")");
}

int TiffOutput::errorCode() const {
    return file_.error() != 0 ? file_.error() : EIO;
}

#include "scanner/TiffOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "scanner/ScanFileWrites.h"

namespace {

// Keeps libtiff's last complaint about the file being written.
int captureMessage(TIFF*, void* user, const char* module, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    *static_cast<std::string*>(user) = std::string(module ? module : "libtiff") + ": " + text;
    return 1;
}

// libtiff reaches the temporary file through these, so every block it writes goes through
// scanFileWrite and a failed write leaves its errno in the ReplacingFile.
ReplacingFile& fileOf(thandle_t handle) {
    return *static_cast<ReplacingFile*>(handle);
}

tmsize_t readBlock(thandle_t handle, void* buffer, tmsize_t size) {
    return ::read(fileOf(handle).descriptor(), buffer, static_cast<size_t>(size));
}

tmsize_t writeBlock(thandle_t handle, void* buffer, tmsize_t size) {
    return scanFileWrite(fileOf(handle), buffer, static_cast<size_t>(size)) ? size : -1;
}

toff_t seekTo(thandle_t handle, toff_t offset, int whence) {
    return static_cast<toff_t>(
        ::lseek(fileOf(handle).descriptor(), static_cast<off_t>(offset), whence));
}

// The ReplacingFile closes its descriptor on commit or when it goes.
int keepOpen(thandle_t) {
    return 0;
}

toff_t sizeOf(thandle_t handle) {
    struct stat info {};
    return ::fstat(fileOf(handle).descriptor(), &info) == 0 ? static_cast<toff_t>(info.st_size) : 0;
}

int noMapping(thandle_t, void**, toff_t*) {
    return 0;
}

void noUnmapping(thandle_t, void*, toff_t) {}

}  // namespace

TiffOutput::TiffOutput(const std::string& path) : path_(path), file_(path) {
    if (!file_.ok()) {
        return;
    }
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, &captureMessage, &libtiffError_);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &captureMessage, &libtiffWarning_);
    tif_ = TIFFClientOpenExt(path.c_str(), "w", &file_, &readBlock, &writeBlock, &seekTo, &keepOpen,
                             &sizeOf, &noMapping, &noUnmapping, options);
    TIFFOpenOptionsFree(options);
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
    // The file's own failure says the cause in plain words; libtiff's complaint about it (a
    // tag it could not write) would only hide that.
    if (file_.error() != 0)
        return file_.message();
    return "cannot write " + path_ + ": " + what +
           (libtiffError_.empty() ? "" : " (" + libtiffError_ + ")");
}

int TiffOutput::errorCode() const {
    return file_.error() != 0 ? file_.error() : EIO;
}

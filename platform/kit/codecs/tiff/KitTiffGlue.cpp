// libtiff's client procedures and handlers over a KitFile.
#include <cstdarg>
#include <cstdio>

#include "KitTiffPrivate.h"

namespace {

KitTiffStream& streamOf(thandle_t handle) { return *static_cast<KitTiffStream*>(handle); }

tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t size) {
    if (size <= 0) {
        return 0;
    }
    return static_cast<tmsize_t>(streamOf(handle).file->Read(buffer, 1, static_cast<size_t>(size)));
}

tmsize_t writeProc(thandle_t handle, void* buffer, tmsize_t size) {
    if (size <= 0) {
        return 0;
    }
    return static_cast<tmsize_t>(
        streamOf(handle).file->Write(buffer, 1, static_cast<size_t>(size)));
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    KitTiffStream& s = streamOf(handle);
    int64_t target = static_cast<int64_t>(offset);
    if (whence == SEEK_SET) {
        target += s.base;
    }
    if (!s.file->Seek(target, whence)) {
        return static_cast<toff_t>(-1);
    }
    return static_cast<toff_t>(s.file->Tell() - s.base);
}

int closeProc(thandle_t) { return 0; }  // the KitFile stays the caller's

toff_t sizeProc(thandle_t handle) {
    KitTiffStream& s = streamOf(handle);
    int64_t size = s.file->Size() - s.base;
    return static_cast<toff_t>(size < 0 ? 0 : size);
}

int mapProc(thandle_t, void**, toff_t*) { return 0; }
void unmapProc(thandle_t, void*, toff_t) {}

int errorHandler(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto& s = *static_cast<KitTiffStream*>(user);
    if (s.error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        s.error = module && *module ? std::string(module) + ": " + text : std::string(text);
    }
    return 1;  // handled: libtiff's global handler prints nothing
}

int warningHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

KitTiffPtr kitTiffOpen(KitTiffStream& stream, const char* mode) {
    stream.base = stream.file->Tell();
    std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(
        TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options) {
        stream.error = "cannot allocate the open options";
        return nullptr;
    }
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kTiffMaxSingleAlloc);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), errorHandler, &stream);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), warningHandler, &stream);
    return KitTiffPtr(TIFFClientOpenExt("KitFile", mode, &stream, readProc, writeProc, seekProc,
                                        closeProc, sizeProc, mapProc, unmapProc, options.get()));
}

std::string kitTiffErrorText(const KitTiffStream& stream, const char* what) {
    std::string text = std::string("TIFF: ") + what;
    if (!stream.error.empty()) {
        text += " (" + stream.error + ")";
    }
    return text;
}

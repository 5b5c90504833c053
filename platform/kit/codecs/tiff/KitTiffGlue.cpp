// libtiff's client procedures and handlers: reading from a memory copy, writing to a KitFile.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/kit/codecs/tiff/KitTiffPrivate.h"
#include "platform/kit/codecs/tiff/KitTiffTagBytes.h"

namespace {

KitTiffStream& streamOf(thandle_t handle) {
    return *static_cast<KitTiffStream*>(handle);
}

tmsize_t memRead(thandle_t handle, void* buffer, tmsize_t size) {
    KitTiffStream& s = streamOf(handle);
    if (size <= 0 || s.position >= s.bytes.size()) {
        return 0;
    }
    const size_t count = std::min(static_cast<size_t>(size), s.bytes.size() - s.position);
    std::memcpy(buffer, s.bytes.data() + s.position, count);
    s.position += count;
    return static_cast<tmsize_t>(count);
}

// Writing grows the block; a seek past the end followed by a write leaves zeros in the gap.
tmsize_t memWrite(thandle_t handle, void* buffer, tmsize_t size) {
    KitTiffStream& s = streamOf(handle);
    if (size <= 0 || s.position + static_cast<uint64_t>(size) > uint64_t(kTiffMaxFileBytes)) {
        return 0;
    }
    const size_t end = s.position + static_cast<size_t>(size);
    if (end > s.bytes.size()) {
        try {
            s.bytes.resize(end);
        } catch (const std::bad_alloc&) {
            return 0;  // libtiff reports the short write; no exception may cross it
        }
    }
    std::memcpy(s.bytes.data() + s.position, buffer, static_cast<size_t>(size));
    s.position = end;
    return size;
}

toff_t memSeek(thandle_t handle, toff_t offset, int whence) {
    KitTiffStream& s = streamOf(handle);
    const uint64_t base = whence == SEEK_CUR ? s.position : whence == SEEK_END ? s.bytes.size() : 0;
    const uint64_t target = base + offset;  // offsets are unsigned; wrap-around means "before 0"
    if (target > uint64_t(kTiffMaxFileBytes)) {
        return static_cast<toff_t>(-1);
    }
    s.position = static_cast<size_t>(target);
    return target;
}

toff_t memSize(thandle_t handle) {
    return streamOf(handle).bytes.size();
}

int memMap(thandle_t handle, void** base, toff_t* size) {
    KitTiffStream& s = streamOf(handle);
    *base = s.bytes.data();
    *size = s.bytes.size();
    return 1;
}

int closeProc(thandle_t) {
    return 0;
}
int noMap(thandle_t, void**, toff_t*) {
    return 0;
}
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

// libjpeg's warnings that its data are damaged, as libtiff passes them on (module "JPEGLib").
bool isCorruptJpegData(const char* module, const char* text) {
    const auto startsWith = [text](const char* words) {
        return std::strncmp(text, words, std::strlen(words)) == 0;
    };
    return module != nullptr && std::strcmp(module, "JPEGLib") == 0 &&
           (startsWith("Corrupt JPEG data") || startsWith("Premature end of JPEG file"));
}

// Warnings print nothing; one of damaged JPEG data marks the stream (KitTiffStream::corruptData).
int warningHandler(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto& s = *static_cast<KitTiffStream*>(user);
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    if (isCorruptJpegData(module, text)) {
        s.corruptData = true;
        if (s.error.empty()) {
            s.error = std::string(module) + ": " + text;
        }
    }
    return 1;
}

// Copies the rest of the file into stream.bytes, a few megabytes at a time, showing the share
// copied; false when it is too large or unreadable.
bool loadBytes(KitTiffStream& stream) {
    constexpr size_t kPiece = size_t{8} << 20;
    const int64_t size = stream.file->Size() - stream.base;
    if (size < 0 || size > kTiffMaxFileBytes) {
        stream.error = "the file is too large";
        return false;
    }
    if (stream.progress != nullptr) {
        stream.progress->SetProgress(0);
    }
    stream.bytes.resize(static_cast<size_t>(size));
    for (size_t done = 0; done < stream.bytes.size();) {
        const size_t piece = std::min(kPiece, stream.bytes.size() - done);
        if (!stream.file->ReadExact(stream.bytes.data() + done, piece)) {
            stream.error = "cannot read the file";
            return false;
        }
        done += piece;
        if (stream.progress != nullptr) {
            stream.progress->SetProgress(int(uint64_t{kTiffLoadShare} * done / stream.bytes.size()));
        }
    }
    return true;
}

}  // namespace

void kitTiffRowsProgress(KitImage& image, uint64_t done, uint64_t total) {
    image.SetProgress(int(kTiffLoadShare + (100 - kTiffLoadShare) * done / total));
}

KitTiffPtr kitTiffOpen(KitTiffStream& stream, const char* mode) {
    stream.base = stream.file->Tell();
    const bool reading = mode[0] == 'r';
    if (reading && !loadBytes(stream)) {
        return nullptr;
    }
    if (reading) {
        const std::string tags = kitTiffTagBytesRefusal(stream.bytes, 0);
        if (!tags.empty()) {
            stream.error = tags;
            return nullptr;
        }
    }
    std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                             TIFFOpenOptionsFree);
    if (!options) {
        stream.error = "cannot allocate the open options";
        return nullptr;
    }
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kTiffMaxSingleAlloc);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), errorHandler, &stream);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), warningHandler, &stream);
    return KitTiffPtr(TIFFClientOpenExt("KitFile", mode, &stream, memRead, memWrite, memSeek,
                                        closeProc, memSize, reading ? memMap : noMap, unmapProc,
                                        options.get()));
}

bool kitTiffStore(KitTiffStream& stream) {
    if (!stream.file->WriteExact(stream.bytes.data(), stream.bytes.size())) {
        stream.error = "cannot write the file";
        return false;
    }
    return true;
}

namespace {

// True when `text` holds a number above the largest signed 64-bit one: a negative count that
// libtiff printed unsigned, which says nothing true about the file.
bool holdsNonsenseNumber(const std::string& text) {
    constexpr uint64_t kLargestSigned = uint64_t(INT64_MAX);
    uint64_t value = 0;
    bool over = false;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            value = 0;
            continue;
        }
        const uint64_t digit = uint64_t(c - '0');
        over = over || value > (kLargestSigned - digit) / 10;
        value = over ? 0 : value * 10 + digit;
    }
    return over;
}

}  // namespace

std::string kitTiffErrorText(const KitTiffStream& stream, const char* what) {
    std::string text = std::string("TIFF: ") + what;
    if (!stream.error.empty() && !holdsNonsenseNumber(stream.error)) {
        text += " (" + stream.error + ")";
    }
    return text;
}

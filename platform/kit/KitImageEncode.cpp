// Encoder dispatch of KitImage and the safe save: encode to a temporary file beside the target,
// then rename it over the target, so that a failed save never damages an existing file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include "KitCodecs.h"
#include "KitImage.h"

namespace {

using KitFormatEncoder = bool (*)(KitImage& image, KitFile& file);

KitFormatEncoder encoderFor(uint32_t imageType) {
    switch (imageType) {
        case KIT_FORMAT_BMP:
            return kitEncodeBMP;
        case KIT_FORMAT_GIF:
            return kitEncodeGIF;
        case KIT_FORMAT_JPG:
            return kitEncodeJPG;
        case KIT_FORMAT_PNG:
            return kitEncodePNG;
        case KIT_FORMAT_TIF:
            return kitEncodeTIF;
        case KIT_FORMAT_PNM:
            return kitEncodePNM;
        case KIT_FORMAT_TGA:
            return kitEncodeTGA;
        case KIT_FORMAT_PCX:
            return kitEncodePCX;
        case KIT_FORMAT_WBMP:
            return kitEncodeWBMP;
        case KIT_FORMAT_RAS:
            return kitEncodeRAS;
        case KIT_FORMAT_ICO:
            return kitEncodeICO;
        case KIT_FORMAT_PGX:
            return kitEncodePGX;
        case KIT_FORMAT_JP2:
            return kitEncodeJP2;
        case KIT_FORMAT_JPC:
            return kitEncodeJPC;
        case KIT_FORMAT_WMF:
            return kitEncodeWMF;
        default:
            return nullptr;
    }
}

// The process's file-creation mask, read without changing it.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "Umask:") {
            unsigned value = 022;
            status >> std::oct >> value;
            return static_cast<mode_t>(value);
        }
    }
    return 022;
}

// The mode the saved file gets: the target's when it exists, else what fopen would give.
mode_t targetMode(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        return info.st_mode & 07777;
    }
    return 0666 & ~currentUmask();
}

// The file a save replaces: the one a symbolic link names, so that the link stays a link and
// the file it points to gets the new picture. A path that does not exist yet is used as given.
std::string resolvedTarget(const char* path) {
    char* real = realpath(path, nullptr);
    if (real == nullptr) {
        return path;
    }
    std::string target(real);
    std::free(real);
    return target;
}

std::string errnoText(int error) {
    return std::strerror(error);
}

// Creates a new file beside `target` with the mode the target has or would get; its name goes
// to `temporary`. Null with `error` set when it cannot be created.
FILE* openTemporaryBeside(const std::string& target, std::string& temporary, int& error) {
    temporary = target + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    fchmod(fd, targetMode(target));
    FILE* stream = fdopen(fd, "wb");
    if (stream == nullptr) {
        error = errno;
        close(fd);
        unlink(temporary.c_str());
    }
    return stream;
}

// Flushes the stream to the disk and closes it; the first error number, or 0.
int closeDurably(FILE* stream) {
    int error = 0;
    if (std::fflush(stream) != 0 || std::ferror(stream) != 0 || fsync(fileno(stream)) != 0) {
        error = errno != 0 ? errno : EIO;
    }
    if (std::fclose(stream) != 0 && error == 0) {
        error = errno != 0 ? errno : EIO;
    }
    return error;
}

}  // namespace

bool KitImage::Encode(KitFile* file, uint32_t imageType) {
    if (file == nullptr) {
        SetLastError("cannot encode: no file");
        return false;
    }
    if (!IsValid()) {
        SetLastError("cannot encode: the image is empty");
        return false;
    }
    KitFormatEncoder encoder = encoderFor(imageType);
    if (encoder == nullptr) {
        SetLastError("cannot encode: image format " + std::to_string(imageType) +
                     " cannot be written");
        return false;
    }
    try {
        return encoder(*this, *file);
    } catch (const std::bad_alloc&) {
        SetLastError("cannot encode: not enough memory");
        return false;
    }
}

bool KitImage::Encode(FILE* stream, uint32_t imageType) {
    KitIOFile file(stream);
    return Encode(&file, imageType);
}

bool KitImage::Encode(std::vector<uint8_t>& buffer, uint32_t imageType) {
    KitMemFile file;
    if (!Encode(&file, imageType)) {
        return false;
    }
    buffer = file.TakeData();
    return true;
}

bool KitImage::Encode(KitFile* file, KitImage* const* pages, int32_t pageCount,
                      uint32_t imageType) {
    if (file == nullptr || pages == nullptr || pageCount <= 0) {
        SetLastError("cannot encode: no pages");
        return false;
    }
    for (int32_t i = 0; i < pageCount; ++i) {
        if (pages[i] == nullptr || !pages[i]->IsValid()) {
            SetLastError("cannot encode: page " + std::to_string(i) + " is empty");
            return false;
        }
    }
    try {
        if (imageType == KIT_FORMAT_TIF) {
            return kitEncodeTIFPages(*this, *file, pages, pageCount);
        }
        if (imageType == KIT_FORMAT_GIF) {
            return kitEncodeGIFFrames(*this, *file, pages, pageCount, false);
        }
    } catch (const std::bad_alloc&) {
        SetLastError("cannot encode: not enough memory");
        return false;
    }
    SetLastError("cannot encode: image format " + std::to_string(imageType) +
                 " holds one image only");
    return false;
}

bool KitImage::Save(const char* path, uint32_t imageType) {
    KitImage* self = this;
    return Save(path, &self, 1, imageType);
}

bool KitImage::Save(const char* path, KitImage* const* pages, int32_t pageCount,
                    uint32_t imageType) {
    if (path == nullptr || *path == '\0') {
        SetLastError("cannot save: no file name");
        return false;
    }
    if (pages == nullptr || pageCount <= 0) {
        SetLastError("cannot save: no pages");
        return false;
    }
    std::string target = resolvedTarget(path);
    // A file this process may not write stays as it is: writing it in place would be refused, and
    // renaming a new file over it must not get round that.
    if (access(target.c_str(), F_OK) == 0 && access(target.c_str(), W_OK) != 0) {
        const int denied = errno;
        SetLastError("cannot write " + target + ": " + errnoText(denied));
        return false;
    }
    std::string temporary;
    int error = 0;
    FILE* stream = openTemporaryBeside(target, temporary, error);
    if (stream == nullptr) {
        SetLastError("cannot write " + target + ": " + errnoText(error));
        return false;
    }
    bool ok;
    {
        KitIOFile file(stream);
        ok = pageCount == 1 && pages[0] == this ? Encode(&file, imageType)
                                                : Encode(&file, pages, pageCount, imageType);
    }
    error = closeDurably(stream);
    if (ok && error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (!ok || error != 0) {
        unlink(temporary.c_str());
        if (ok) {
            SetLastError("cannot write " + target + ": " + errnoText(error));
        }
        return false;
    }
    return true;
}

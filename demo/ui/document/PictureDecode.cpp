#include "demo/ui/document/PictureDecode.h"

#include <mutex>

#include "demo/rawscan/ScanFolder.h"
#include "platform/files/ForkSafeMutex.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeNamed.h"
#include "platform/kit/decode/KitDecodeOutside.h"

namespace {

ForkSafeMutex observerLock;
std::function<void(const KitImage&)> decodedObserver;  // guarded by observerLock

bool decodeOnce(KitImage& image, const std::string& path, uint32_t type) {
    // The probe of a scan folder's file tries the raw-scan decoder, which lives in this
    // program and reads only the scan's own description and samples.
    if (type == KIT_FORMAT_UNKNOWN && inScanFolder(path)) {
        image.GetRawScan().fileName = path;
        if (image.Load(path.c_str(), KIT_FORMAT_NBX))
            return true;
        if (image.GetEscape() > 0)
            return false;
    }
    return kitDecodeOutside(image, path, type);
}

}  // namespace

int pictureDecodesAtOnce() {
    return kitDecodesAtOnce();
}

int decodePictureFile(KitImage& image, const std::string& path, int type) {
    return int(kitDecodeNamedFile(image, path, uint32_t(type), decodeOnce));
}

void setPictureDecodedObserver(std::function<void(const KitImage&)> observer) {
    std::lock_guard<ForkSafeMutex> guard(observerLock);
    decodedObserver = std::move(observer);
}

void notePictureDecoded(const KitImage& image) {
    std::function<void(const KitImage&)> observer;
    {
        std::lock_guard<ForkSafeMutex> guard(observerLock);
        observer = decodedObserver;
    }
    if (observer)
        observer(image);
}

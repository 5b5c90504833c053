#include "demo/ui/document/PictureDecode.h"

#include <mutex>

#include "demo/rawscan/ScanFolder.h"
#include "platform/files/ForkSafeMutex.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitSignature.h"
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
    if (decodeOnce(image, path, uint32_t(type)))
        return int(image.GetType());
    // A file whose content is the format its name says has had its one decode: its reader's
    // refusal stands, and no other reader is started on it.
    if (type == KIT_FORMAT_UNKNOWN || image.GetEscape() > 0 ||
        kitDecodeEndedAtLimit(image.GetLastError()) || kitFileStartsAsFormat(path, uint32_t(type)))
        return 0;
    const std::string refusal = image.GetLastError();
    if (decodeOnce(image, path, KIT_FORMAT_UNKNOWN))
        return int(image.GetType());
    // The content is no other format either: the named format's reason is the one to give;
    // but a picture of another format that met a limit is refused for that limit.
    if (image.GetEscape() <= 0 && !kitDecodeEndedAtLimit(image.GetLastError()))
        image.SetLastError(refusal);
    return 0;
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

#include "demo/ui/document/PictureDecode.h"

#include <cstdint>

#include "demo/rawscan/ScanFolder.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeOutside.h"

namespace {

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

// The helper ended the decode at one of its limits (memory, time) or its decoder crashed: the
// texts kitDecodeOutside gives for those ends. The same file would meet the same end in the
// other formats.
bool decodeEndedAtLimit(const std::string& error) {
    for (const char* start :
         {"decoding needs more than ", "decoding took longer than ", "the decoder failed"})
        if (error.rfind(start, 0) == 0)
            return true;
    return false;
}

}  // namespace

int decodePictureFile(KitImage& image, const std::string& path, int type) {
    if (decodeOnce(image, path, uint32_t(type)))
        return int(image.GetType());
    if (type == KIT_FORMAT_UNKNOWN || image.GetEscape() > 0 ||
        decodeEndedAtLimit(image.GetLastError()))
        return 0;
    const std::string refusal = image.GetLastError();
    if (decodeOnce(image, path, KIT_FORMAT_UNKNOWN))
        return int(image.GetType());
    // The content is no other format either: the named format's reason is the one to give.
    if (image.GetEscape() <= 0)
        image.SetLastError(refusal);
    return 0;
}

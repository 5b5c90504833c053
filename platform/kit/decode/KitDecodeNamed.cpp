#include "platform/kit/decode/KitDecodeNamed.h"

#include "platform/kit/KitSignature.h"
#include "platform/kit/decode/KitDecodeOutside.h"

uint32_t kitDecodeNamedFile(KitImage& image, const std::string& path, uint32_t type,
                            const KitFileDecode& decode) {
    if (decode(image, path, type))
        return image.GetType();
    // A file whose content is the format its name says has had its one decode: its reader's
    // refusal stands, and no other reader is started on it.
    if (type == KIT_FORMAT_UNKNOWN || image.GetEscape() > 0 ||
        kitDecodeEndedAtLimit(image.GetLastError()) || kitFileStartsAsFormat(path, type))
        return KIT_FORMAT_UNKNOWN;
    const std::string refusal = image.GetLastError();
    if (decode(image, path, KIT_FORMAT_UNKNOWN))
        return image.GetType();
    // The probe gives the reason of the reader that the content's signature names (a PNG cut
    // short and named ".tif" is a PNG that ends too early). Content that names no format is
    // what its name says it is, to the user: the named reader's reason is the one to give.
    // A picture of another format that met a limit is refused for that limit.
    if (image.GetEscape() <= 0 && !kitDecodeEndedAtLimit(image.GetLastError()) &&
        kitFileSignatureFormat(path) == KIT_FORMAT_UNKNOWN)
        image.SetLastError(refusal);
    return KIT_FORMAT_UNKNOWN;
}

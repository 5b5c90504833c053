// libFuzzer target: JPEG files and their camera (EXIF) record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/kit/KitImage.h"
#include "platform/kit/codecs/jpeg/KitExif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KitImage image;
    image.Decode(data, size, KIT_FORMAT_JPG);
    KitMemFile file(data, size);
    KitExifInfo info;
    std::string error;
    kitReadExif(file, info, error);
    return 0;
}

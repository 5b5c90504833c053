#include "inpaint/api/FileCall.h"

#include "inpaint/api/CallFailure.h"
#include "inpaint/model/files/AnImageReader.h"

namespace mendlib {

std::unique_ptr<AnImage> readInput(const char* path) {
    AnImageReader reader;
    std::unique_ptr<AnImage> image(reader.readImage(path));
    if (!image) {
        throw CallFailure("cannot read", path);
    }
    return image;
}

}  // namespace mendlib

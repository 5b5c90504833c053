#include "inpaint/api/FileCall.h"

#include "inpaint/api/CallFailure.h"
#include "inpaint/model/files/AnImageReader.h"
#include "inpaint/model/files/AnImageWriter.h"
#include "platform/files/ReplacingFile.h"

namespace mendlib {

namespace {

const char* const kCannotWrite = "cannot write";

}  // namespace

std::unique_ptr<AnImage> readInput(const char* path) {
    AnImageReader reader;
    std::unique_ptr<AnImage> image(reader.readImage(path));
    if (!image) {
        throw CallFailure("cannot read", path);
    }
    return image;
}

OutputFile::OutputFile(const char* path, const AnImage& image) : path_(path) {
    if (!AnImageWriter().writesFile(path, &image)) {
        throw CallFailure(kCannotWrite, path,
                          image.channels == 1
                              ? "a grey picture is written only to a .jpg or .bmp name"
                              : "the writer takes grey and colour pictures only");
    }
    {
        // The writer's own temporary beside the target, made and removed again: whatever
        // keeps the writer from writing there keeps this from being made.
        ReplacingFile probe(path);
        if (!probe.ok()) {
            throw CallFailure(kCannotWrite, path, probe.reason());
        }
    }
    existed_ = ::stat(path, &before_) == 0;
}

void OutputFile::checkWritten() const {
    // The writer renames a new file over the target: a file that is there and is not the one
    // that was there before was written.
    struct stat after {};
    const bool written =
        ::stat(path_, &after) == 0 &&
        (!existed_ || after.st_dev != before_.st_dev || after.st_ino != before_.st_ino);
    if (!written) {
        throw CallFailure(kCannotWrite, path_);
    }
}

}  // namespace mendlib

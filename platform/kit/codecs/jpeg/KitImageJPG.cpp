/*
 * The two DecodeExif overloads read a JPEG's camera record into exif_ and pass the reason for any
 * failure to SetLastError; the FILE* overload wraps the stream in a KitIOFile and calls the
 * KitFile one.
 */
#include "platform/kit/codecs/jpeg/KitImageJPG.h"

#include <string>

bool KitImageJPG::DecodeExif(KitFile* file) {
    if (!file) {
        SetLastError("EXIF: no file");
        return false;
    }
    std::string error;
    // On failure exif_ still holds the fields read before the damage, so HasExif may report true.
    if (!kitReadExif(*file, exif_, error)) {
        SetLastError(error);
        return false;
    }
    return true;
}

bool KitImageJPG::DecodeExif(FILE* stream) {
    if (!stream) {
        SetLastError("EXIF: no file");
        return false;
    }
    KitIOFile file(stream);
    return DecodeExif(&file);
}

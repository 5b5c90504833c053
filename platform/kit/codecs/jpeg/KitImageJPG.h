// A kit image that also keeps the camera record (EXIF, coding process, comment) of the JPEG
// file it was read from, for the viewer's EXIF display.
#pragma once

#include <cstdio>

#include "platform/kit/KitImage.h"
#include "platform/kit/codecs/jpeg/KitExif.h"

class KitImageJPG : public KitImage {
  public:
    KitImageJPG() : KitImage(KIT_FORMAT_JPG) {}

    // Reads the camera record of the JPEG at the file's current position (the pixels are not
    // decoded). False with the last-error text set when the bytes are not a JPEG file.
    bool DecodeExif(KitFile* file);
    bool DecodeExif(FILE* stream);

    // True when the last DecodeExif found an EXIF block.
    bool HasExif() const { return exif_.isExif; }
    const KitExifInfo& GetExifInfo() const { return exif_; }

  private:
    KitExifInfo exif_;
};

// libexif side of the EXIF reader.
#pragma once

#include <libexif/exif-data.h>

#include "platform/kit/codecs/jpeg/KitExif.h"

// Copies the fields of `data` that the camera record holds into `info`.
void kitFillExifInfo(ExifData* data, KitExifInfo& info);

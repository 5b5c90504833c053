// The text of the "EXIF" message box of the Options dialog, built from the camera record.
#pragma once

#include <string>

#include "platform/kit/codecs/jpeg/KitExif.h"

std::string exifText(const KitExifInfo& info);

// A kit image that writes several images as one animated GIF with its own comment, loop count
// and (optionally) one disposal method for every frame; set them with the inherited
// SetComment, SetLoops and SetDisposalMethod.
#pragma once

#include <cstdio>

#include "platform/kit/KitImage.h"

class KitImageGIF : public KitImage {
  public:
    KitImageGIF() : KitImage(KIT_FORMAT_GIF) {}

    using KitImage::Encode;
    // Writes `frames` (8 bits per pixel or fewer) as one GIF with this image's comment and loop
    // count. `localColorMap` gives every frame its own colour table (else frames sharing the
    // first frame's palette use the global one); `localDispMeth` keeps each frame's disposal
    // method (else every frame gets this image's). Errors go to this image's last-error text.
    bool Encode(KitFile* file, KitImage* const* frames, int32_t count, bool localColorMap = false,
                bool localDispMeth = false);
    bool Encode(FILE* stream, KitImage* const* frames, int32_t count, bool localColorMap = false,
                bool localDispMeth = false);
};

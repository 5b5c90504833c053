// Cropping the 16-bit picture of a raw scan to a box of the kit's bottom-up selection.
#pragma once

#include "platform/kit/KitImage.h"
#include "platform/kit/RawScanState.h"

// Normalises `box` (either corner order) and clamps it to the picture; throws for a box that
// is then empty. Columns left..right-1 and buffer rows bottom..top-1 move in place to the
// start of `samples` with the new row length; the film box becomes 0 and width and height the
// box's size. bufferBytes keeps the loaded size, so a later restart reloads the whole picture.
void cropRawScan(RawScanState& state, KitRect box);

// Reverses the order of the n three-sample pixels of a row.
void ReverseRgb16Row(uint16_t* row, int32_t n);

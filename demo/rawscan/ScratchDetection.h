// Scratch and dust detection in the infrared picture. Dust and scratches block infrared light,
// so they show as small areas darker than the film around them. The detector works on the
// 8-bit reduction of the infrared picture, finds pixels with a directional contrast, groups
// them into 8-connected regions, drops regions that are too large, and clears the accepted
// defect pixels of the plane to 0.
#pragma once

#include <cstdint>

#include "demo/rawscan/RawScanError.h"
#include "platform/kit/RawScanState.h"

// Largest region (in pixels of one growth) that still counts as a defect.
inline constexpr int32_t kMaxDefectRegion = 4990;
// Depth at which the region growth stops; the rest of a long scratch seeds new regions.
inline constexpr int32_t kMaxGrowthDepth = 300;

// Finds the defects of `plane` (W x H bytes, buffer rows) inside the box and sets them to 0.
// The detector addresses row v as plane row H-1-v, and the box's top and bottom are taken as
// detector rows. r is the search half-length (r <= 0 finds nothing), c the contrast threshold.
// Progress goes from 0 to 98 through `hooks`.
void DetectIRDefects(uint8_t* plane, int32_t W, int32_t H, int32_t r, int32_t c,
                     const RawScanHooks& hooks, int32_t left, int32_t right, int32_t top,
                     int32_t bottom);

// Detection on an infrared record with its visible partner: film box, DetectIRDefects with the
// record's detectRadius and detectThreshold, then for every zero of the plane inside the box
// (defects and samples whose high byte was already 0) the 3 x 3 block around it becomes 0 in
// the infrared samples and pure red (65535, 0, 0) in the visible samples. Refuses, before
// writing anything, a pair that is not a decoded infrared and visible picture of one size.
void scratchDetectIR(RawScanState& infrared, RawScanState& visible, const RawScanHooks& hooks);

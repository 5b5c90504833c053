// The synthetic film frame of the raw-scan road tests: a smooth negative scene whose channels
// the scanner displaced by the inverse of the built-in 4000 dpi shifts, with four dust discs
// and two thin scratches that darken the visible passes and show in the infrared pass.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/KitImage.h"
#include "demo/tests/support/SyntheticScan.h"

namespace synthetic {

inline constexpr int32_t kSceneWidth = 200;
inline constexpr int32_t kSceneHeight = 150;
// Red x, red y, green x, green y, blue x, blue y, ir x, ir y: the built-in 4000 dpi row.
inline constexpr std::array<int32_t, 8> kSceneShifts = {-18, 0, -10, 0, -2, 0, -8, 8};
// The crop box of the tests, in the kit's bottom-up selection order.
inline const KitRect kSceneCrop{12, kSceneHeight - 12, kSceneWidth - 20, 10};

// One byte per pixel of the aligned picture, 1 on a defect.
std::vector<uint8_t> sceneDefects();
// The passes as the scanner delivers them, with or without the defects.
void drawScene(bool withDefects, Picture& vis, Picture& ir, Picture& cal);
// The defects inside kSceneCrop, top row first, as the cropped TIFF holds them.
std::string croppedSceneDefects();

}  // namespace synthetic

// Palette files of the Palette dialog: the text palette format ("JASC") and the binary one
// ("RIFF"), read into and written from a palette of up to 256 entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/KitImage.h"

struct PaletteLoad {
    bool loaded = false;                // the palette changed (a load went through)
    std::vector<std::string> messages;  // texts to show, in order
};

// Loads `bytes` into the first `count` entries of `palette` (alphas stay, except a RIFF
// entry's flags byte, which becomes the alpha). Messages: "Too much colors!",
// "Warning: numcolors doesn't match" (loading goes on), "Unknown contents!".
PaletteLoad loadPaletteFile(const std::vector<uint8_t>& bytes, KitRGBQuad* palette, uint32_t count);

// The binary palette file of the entries.
std::vector<uint8_t> savePaletteFile(const KitRGBQuad* palette, uint32_t count);

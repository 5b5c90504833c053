// The program's text-tool settings: the kit's text record that the Text tool draws with,
// kept in the profile.
#pragma once

#include <cstdint>

#include "platform/kit/KitTextInfo.h"

class IniProfile;

// A Windows-style colour word: red in the low byte, then green, then blue.
constexpr uint32_t rgbWord(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

// Fills the record with the kit's defaults, then from the "TextTool" section; absent keys
// take the profile's defaults.
void readTextToolSettings(const IniProfile& profile, tagKitTextInfo& settings);
// Writes every "TextTool" key but "opaque"; the opacity as a rounded percentage.
void writeTextToolSettings(IniProfile& profile, const tagKitTextInfo& settings);

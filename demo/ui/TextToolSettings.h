// The program's text-tool settings: what the Text tool draws with, kept in the profile.
#pragma once

#include <cstdint>
#include <string>

class IniProfile;

// A Windows-style colour word: red in the low byte, then green, then blue.
constexpr uint32_t rgbWord(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

struct TextToolSettings {
    std::string text = "text";
    std::string faceName = "Arial";  // at most 31 characters
    int height = -24;                // font height in pixels, negative: character height
    int charSet = 238;
    int weight = 0;
    int italic = 0;
    int underline = 0;
    uint32_t textColor = rgbWord(255, 255, 160);
    int alignment = 0;
    int opaque = 1;  // draw the background rectangle
    uint32_t backColor = rgbWord(32, 96, 0);
    float opacity = 0.0f;  // of the background, 0.0 to 1.0
    int outlineWidth = 0;
    uint8_t roundRadius = 25;
    int textHeightPercent = 100;
};

// Fills the settings from the "TextTool" section; absent keys keep the defaults above.
void readTextToolSettings(const IniProfile& profile, TextToolSettings& settings);
// Writes every "TextTool" key but "opaque"; the opacity as a rounded percentage.
void writeTextToolSettings(IniProfile& profile, const TextToolSettings& settings);

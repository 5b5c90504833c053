/*
 * Reads and writes the text-tool settings in the "TextTool" section of a profile. Opacity is
 * stored as a whole percent, and the face name is cut to 31 characters both ways.
 */
#include "TextToolSettings.h"

#include <cmath>

#include "IniProfile.h"

namespace {
const char* const kSection = "TextTool";
}

void readTextToolSettings(const IniProfile& profile, TextToolSettings& s) {
    // Missing keys take defaults: Arial, character set 238, weight 0, no italic or underline,
    // opaque background, opacity 0 and round radius 25.
    s.faceName = profile.getString(kSection, "lfFaceName", "Arial").substr(0, 31);
    s.charSet = profile.getInt(kSection, "lfCharSet", 238);
    s.weight = profile.getInt(kSection, "lfWeight", 0);
    s.italic = profile.getInt(kSection, "lfItalic", 0);
    s.underline = profile.getInt(kSection, "lfUnderline", 0);
    s.textColor = uint32_t(profile.getInt(kSection, "fcolor", int(rgbWord(255, 255, 160))));
    s.backColor = uint32_t(profile.getInt(kSection, "bcolor", int(rgbWord(32, 96, 0))));
    s.opaque = profile.getInt(kSection, "opaque", 1);
    // A stored percent of 50 reads back as an opacity of 0.5.
    s.opacity = float(profile.getInt(kSection, "opacity", 0)) * 0.01f;
    s.roundRadius = uint8_t(profile.getInt(kSection, "roundradius", 25));
}

void writeTextToolSettings(IniProfile& profile, const TextToolSettings& s) {
    // The same 31-character cut as on reading.
    profile.writeString(kSection, "lfFaceName", s.faceName.substr(0, 31));
    profile.writeInt(kSection, "lfCharSet", s.charSet);
    profile.writeInt(kSection, "lfWeight", s.weight);
    profile.writeInt(kSection, "lfItalic", s.italic);
    profile.writeInt(kSection, "lfUnderline", s.underline);
    profile.writeInt(kSection, "fcolor", int(s.textColor));
    profile.writeInt(kSection, "bcolor", int(s.backColor));
    // Rounded, so that a percentage read back as a float is written back unchanged.
    profile.writeInt(kSection, "opacity", int(std::lround(double(s.opacity) * 100.0)));
    profile.writeInt(kSection, "roundradius", s.roundRadius);
}

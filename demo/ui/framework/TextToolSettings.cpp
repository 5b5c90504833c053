/*
 * Reads and writes the Text tool's record in the profile's "TextTool" section. Reading starts from
 * the kit's InitTextInfo, then overwrites each field from its key or that key's default. Writing
 * stores the same keys except "opaque". Opacity is kept as a whole percentage and read back as a
 * fraction.
 */
#include "demo/ui/framework/TextToolSettings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ui/IniProfile.h"
#include "platform/kit/KitImage.h"

namespace {
const char* const kSection = "TextTool";
}

void readTextToolSettings(const IniProfile& profile, tagKitTextInfo& s) {
    KitImage::InitTextInfo(&s);
    const std::string face = profile.getString(kSection, "lfFaceName", "Arial");
    // Copies at most one character less than the array, then terminates it, so a longer face name
    // is cut.
    const size_t length = std::min(face.size(), sizeof(s.lfont.lfFaceName) - 1);
    face.copy(s.lfont.lfFaceName, length);
    s.lfont.lfFaceName[length] = '\0';
    // Stored as a plain int and cast to 8 bits, so a value above 255 keeps only its low byte.
    s.lfont.lfCharSet = uint8_t(profile.getInt(kSection, "lfCharSet", 238));
    s.lfont.lfWeight = profile.getInt(kSection, "lfWeight", 0);
    s.lfont.lfItalic = uint8_t(profile.getInt(kSection, "lfItalic", 0));
    s.lfont.lfUnderline = uint8_t(profile.getInt(kSection, "lfUnderline", 0));
    // Colours are the int form of an rgbWord, red in the low byte.
    s.fcolor = uint32_t(profile.getInt(kSection, "fcolor", int(rgbWord(255, 255, 160))));
    s.bcolor = uint32_t(profile.getInt(kSection, "bcolor", int(rgbWord(32, 96, 0))));
    s.opaque = uint8_t(profile.getInt(kSection, "opaque", 1));
    // The percentage becomes a fraction: 40 gives 0.4.
    s.b_opacity = float(profile.getInt(kSection, "opacity", 0)) * 0.01f;
    s.b_round = uint8_t(profile.getInt(kSection, "roundradius", 25));
}

void writeTextToolSettings(IniProfile& profile, const tagKitTextInfo& s) {
    // Written up to its terminator, which reading keeps inside the array.
    profile.writeString(kSection, "lfFaceName", std::string(s.lfont.lfFaceName));
    profile.writeInt(kSection, "lfCharSet", s.lfont.lfCharSet);
    profile.writeInt(kSection, "lfWeight", s.lfont.lfWeight);
    profile.writeInt(kSection, "lfItalic", s.lfont.lfItalic);
    profile.writeInt(kSection, "lfUnderline", s.lfont.lfUnderline);
    profile.writeInt(kSection, "fcolor", int(s.fcolor));
    profile.writeInt(kSection, "bcolor", int(s.bcolor));
    // Rounded, so that a percentage read back as a float is written back unchanged.
    profile.writeInt(kSection, "opacity", int(std::lround(double(s.b_opacity) * 100.0)));
    profile.writeInt(kSection, "roundradius", s.b_round);
}

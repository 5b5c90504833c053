/*
 * Finds a font file through fontconfig and opens it with FreeType at a pixel height. fontFileFor
 * asks for the named family with the default family behind it, plus weight, slant and scalability,
 * and returns the matched file and face index, with every fontconfig call under one fork-safe
 * mutex. FontFace owns a FreeType library and face: a failed step sets error_ and leaves the
 * failed handle null, which the destructor skips.
 */
#include "platform/kit/ops/KitFontFace.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

#include "platform/files/ForkSafeMutex.h"

namespace kitops {

namespace {

constexpr const char* kDefaultFace = "DejaVu Sans";

ForkSafeMutex& fontconfigMutex() {
    static ForkSafeMutex m;
    return m;
}

// Weights up to 0 mean regular; others are on the OpenType scale (400, 700) and converted to
// fontconfig's.
int fontconfigWeight(int weight) {
    if (weight <= 0) {
        return FC_WEIGHT_REGULAR;
    }
    return FcWeightFromOpenType(weight);
}

}  // namespace

std::string fontFileFor(const std::string& faceName, int weight, bool italic, int* index) {
    std::lock_guard<ForkSafeMutex> lock(fontconfigMutex());
    const std::string family = faceName.empty() ? kDefaultFace : faceName;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // When the named face is missing, the default face comes next.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kDefaultFace));
    FcPatternAddInteger(pattern, FC_WEIGHT, fontconfigWeight(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Configuration rules and then defaults fill in the pattern before matching.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    if (match != nullptr) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
            file = reinterpret_cast<const char*>(path);
        }
        // Face index within the file, 0 when the match names none; *index is written only when
        // there is a match.
        int i = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &i) != FcResultMatch) {
            i = 0;
        }
        *index = i;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

FontFace::FontFace(const std::string& faceName, int weight, bool italic, int pixelHeight) {
    if (FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        error_ = "the font engine could not start";
        return;
    }
    int index = 0;
    const std::string file = fontFileFor(faceName, weight, italic, &index);
    if (file.empty() || FT_New_Face(library_, file.c_str(), index, &face_) != 0) {
        face_ = nullptr;
        error_ = "no font found for \"" + faceName + "\"";
        return;
    }
    if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
        error_ = "the font cannot be sized to " + std::to_string(pixelHeight) + " pixels";
        // Only the face is freed here; the library stays for the destructor.
        FT_Done_Face(face_);
        face_ = nullptr;
        return;
    }
    // Marked for synthesis when asked for but absent from the face, e.g. weight 700 on a face
    // without the bold flag.
    syntheticBold_ = weight >= 600 && (face_->style_flags & FT_STYLE_FLAG_BOLD) == 0;
    syntheticItalic_ = italic && (face_->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
}

FontFace::~FontFace() {
    if (face_ != nullptr) {
        // The face is released before the library it was opened from.
        FT_Done_Face(face_);
    }
    if (library_ != nullptr) {
        FT_Done_FreeType(library_);
    }
}

}  // namespace kitops

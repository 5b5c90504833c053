// Font faces for the kit's text drawing: fontconfig finds the file of a face name, weight and
// slant (DejaVu Sans when no face is named); FreeType opens it at a pixel height.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace kitops {

// A FreeType library and one face, both owned; empty (face null) when nothing could be opened.
class FontFace {
  public:
    FontFace(const std::string& faceName, int weight, bool italic, int pixelHeight);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    FT_Face face() const { return face_; }
    // What the file lacks and must be synthesised.
    bool syntheticBold() const { return syntheticBold_; }
    bool syntheticItalic() const { return syntheticItalic_; }
    const std::string& error() const { return error_; }

  private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    bool syntheticBold_ = false;
    bool syntheticItalic_ = false;
    std::string error_;
};

// The font file fontconfig picks for the face name, weight (0-1000) and slant.
std::string fontFileFor(const std::string& faceName, int weight, bool italic, int* index);

}  // namespace kitops

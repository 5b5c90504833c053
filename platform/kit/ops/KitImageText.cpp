// Text drawing of KitImage: InitTextInfo and DrawStringEx. FreeType renders the glyphs, which
// are blended by their coverage; an optional rounded background with a frame lies beneath.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kit/ops/KitFontFace.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitOps.h"

namespace {

constexpr int32_t kLargestTextHeight = 4096;

// Code points of UTF-8 text; a malformed byte becomes U+FFFD.
std::vector<char32_t> decodeUtf8(const std::string& text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // extra is the number of continuation bytes the lead byte announces, and -1 for a stray
        // continuation byte or an invalid lead.
        const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        // A sequence cut off by the end of the text is replaced by U+FFFD, and decoding resumes at
        // the next byte.
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits: 0x1F for two-byte, 0x0F for three-byte and
        // 0x07 for four-byte sequences. Example: C3 A9 gives 0x03, then (3 << 6) | 0x29 = U+00E9.
        char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            ok = ok && (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        out.push_back(ok ? cp : char32_t{0xFFFD});
        // On a bad continuation only the lead byte is consumed, so the following bytes are decoded
        // afresh.
        i += ok ? static_cast<size_t>(extra) + 1 : 1;
    }
    return out;
}

std::vector<std::string> linesOf(const char* text) {
    // There is always at least one line, and a trailing newline yields an empty last line.
    // Carriage returns are dropped, so CR LF acts as LF.
    std::vector<std::string> lines(1);
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\n') {
            lines.emplace_back();
        } else if (*p != '\r') {
            lines.back().push_back(*p);
        }
    }
    return lines;
}

struct Colour {
    uint8_t v[3];  // blue, green, red (or the grey level first for one channel)
};

Colour colourOf(uint32_t rgb, uint32_t channels) {
    // Red is the low byte, then green, then blue: 0x00A0FFFF gives red 255, green 255, blue 160.
    const auto r = static_cast<uint8_t>(rgb & 0xFF), g = static_cast<uint8_t>((rgb >> 8) & 0xFF),
               b = static_cast<uint8_t>((rgb >> 16) & 0xFF);
    if (channels == 1) {
        const uint8_t grey = kitops::greyLevel(r, g, b);
        return Colour{{grey, grey, grey}};
    }
    return Colour{{b, g, r}};
}

// The canvas: the image's planes copied into a fresh bitmap, drawn in display coordinates.
class Canvas {
  public:
    // touched, when given, must hold width times height bytes; each pixel drawn is marked 1 at its
    // storage-row index.
    Canvas(KitImage& fresh, uint32_t channels, std::vector<uint8_t>* touched)
        : image_(fresh), ch_(channels), w_(fresh.GetWidth()), h_(fresh.GetHeight()), touched_(touched) {}

    // Blends `colour` over pixel (x, y) with weight `amount` (0-1).
    void blend(int64_t x, int64_t y, const Colour& colour, double amount) {
        // Pixels outside the canvas, and zero or negative weights, are ignored, so callers may
        // draw shapes that run off the edges.
        if (x < 0 || y < 0 || x >= w_ || y >= h_ || amount <= 0.0) {
            return;
        }
        const auto row = static_cast<uint32_t>(h_ - 1 - y);
        uint8_t* p = image_.GetBits(row) + static_cast<size_t>(x) * ch_;
        for (uint32_t c = 0; c < ch_; ++c) {
            p[c] = kitops::clampByte(amount * colour.v[c] + (1.0 - amount) * p[c]);
        }
        if (touched_ != nullptr) {
            (*touched_)[static_cast<size_t>(row) * w_ + static_cast<size_t>(x)] = 1;
        }
    }
    // Coverage 0-255, blended exactly: (c a + p (255 - a)) / 255.
    void cover(int64_t x, int64_t y, const Colour& colour, uint32_t a) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_ || a == 0) {
            return;
        }
        const auto row = static_cast<uint32_t>(h_ - 1 - y);
        uint8_t* p = image_.GetBits(row) + static_cast<size_t>(x) * ch_;
        for (uint32_t c = 0; c < ch_; ++c) {
            // Integer arithmetic with +127 rounds to nearest: coverage 255 gives the ink exactly
            // and coverage 0 is skipped above.
            p[c] = static_cast<uint8_t>((colour.v[c] * a + p[c] * (255 - a) + 127) / 255);
        }
        if (touched_ != nullptr) {
            (*touched_)[static_cast<size_t>(row) * w_ + static_cast<size_t>(x)] = 1;
        }
    }
    int64_t width() const { return w_; }
    int64_t height() const { return h_; }

  private:
    KitImage& image_;
    uint32_t ch_;
    int64_t w_;
    int64_t h_;
    std::vector<uint8_t>* touched_;
};

struct Box {
    int64_t left, top, right, bottom;  // display coordinates, half-open
};

// Inside a rectangle with corners rounded by `radius`, at the pixel centre.
bool insideRounded(const Box& b, double radius, int64_t x, int64_t y) {
    if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) {
        return false;
    }
    // The radius is limited to half the shorter side, so the corner arcs of a small box meet and
    // never overlap.
    radius = std::min({radius, (b.right - b.left) / 2.0, (b.bottom - b.top) / 2.0});
    if (radius <= 0) {
        return true;
    }
    const double px = x + 0.5, py = y + 0.5;
    const double cx = std::clamp(px, b.left + radius, b.right - radius);
    const double cy = std::clamp(py, b.top + radius, b.bottom - radius);
    // Tests the distance from the pixel centre to the nearest point of the box shrunk by radius.
    // Example: box 0..10, radius 3, pixel (0, 0) has distance squared 12.5 > 9, so it is outside.
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
}

struct PlacedGlyph {
    FT_UInt index;
    FT_Pos x;  // pen position, 26.6
};

struct Line {
    std::vector<PlacedGlyph> glyphs;
    int64_t width = 0;  // pixels
    int64_t left = 0;   // display column of the pen start
};

FT_Error loadGlyph(const kitops::FontFace& font, FT_UInt index) {
    FT_Error e = FT_Load_Glyph(font.face(), index, FT_LOAD_DEFAULT);
    if (e != 0) {
        return e;
    }
    // The slot holds the last glyph loaded, so the synthetic slant and weight must be applied
    // after every load, including the reload before rendering.
    if (font.syntheticItalic()) {
        FT_GlyphSlot_Oblique(font.face()->glyph);
    }
    if (font.syntheticBold()) {
        FT_GlyphSlot_Embolden(font.face()->glyph);
    }
    return 0;
}

Line layOut(const kitops::FontFace& font, const std::string& text) {
    Line line;
    FT_Face face = font.face();
    FT_Pos pen = 0;
    FT_UInt previous = 0;
    for (char32_t cp : decodeUtf8(text)) {
        const FT_UInt index = FT_Get_Char_Index(face, cp);
        // Kerning is added before placing the glyph, and only between two glyphs the font maps;
        // FT_KERNING_UNFITTED gives the value in 26.6 units.
        if (previous != 0 && index != 0 && FT_HAS_KERNING(face)) {
            FT_Vector kern{0, 0};
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &kern) == 0) {
                pen += kern.x;
            }
        }
        // A glyph that fails to load is left out and previous stays unchanged, so the next glyph
        // kerns against the last one placed.
        if (loadGlyph(font, index) != 0) {
            continue;
        }
        line.glyphs.push_back(PlacedGlyph{index, pen});
        // Unhinted advances keep the spacing the font was designed with.
        pen += (face->glyph->linearHoriAdvance + 512) >> 10;
        previous = index;
    }
    // The 26.6 pen is rounded to whole pixels: pen 640 gives width 10.
    line.width = (pen + 32) >> 6;
    return line;
}

}  // namespace

void KitImage::InitTextInfo(tagKitTextInfo* info) {
    if (info == nullptr) {
        return;
    }
    *info = tagKitTextInfo{};
    std::strcpy(info->text, "Text");
    info->lfont.lfHeight = 36;
    info->lfont.lfWeight = 0;
    info->lfont.lfItalic = 0;
    info->lfont.lfUnderline = 0;
    info->lfont.lfCharSet = 238;
    std::strcpy(info->lfont.lfFaceName, "Arial");
    // Colours are red in the low byte, as colourOf reads them.
    info->fcolor = 0x00A0FFFF;  // red 255, green 255, blue 160
    info->bcolor = 0x00006020;  // red 32, green 96, blue 0
    info->align = 0;
    info->opaque = 1;
    info->b_opacity = 0.0f;
    info->b_outline = 0;
    info->b_round = 25;
}

bool KitImage::DrawStringEx(void* /*dc: the kit draws into its own pixels*/, int32_t x, int32_t y,
                            const tagKitTextInfo* info, bool setAlpha) {
    if (!kitops::requirePixels(*this, "DrawStringEx")) {
        return false;
    }
    if (info == nullptr) {
        return kitops::fail(*this, "DrawStringEx: no text information");
    }
    // A negative height is taken as its magnitude.
    const int32_t height = info->lfont.lfHeight < 0 ? -info->lfont.lfHeight : info->lfont.lfHeight;
    if (height <= 0 || height > kLargestTextHeight) {
        return kitops::fail(*this, "DrawStringEx: text height " + std::to_string(height) +
                                       " is out of range");
    }
    // strnlen stops one byte short of each buffer, so an unterminated text or face name is still
    // read within bounds.
    const std::string text(info->text, strnlen(info->text, sizeof info->text - 1));
    const std::string faceName(info->lfont.lfFaceName,
                               strnlen(info->lfont.lfFaceName, sizeof info->lfont.lfFaceName - 1));
    const kitops::FontFace font(faceName, info->lfont.lfWeight, info->lfont.lfItalic != 0, height);
    if (font.face() == nullptr) {
        return kitops::fail(*this, "DrawStringEx: " + font.error());
    }
    FT_Face face = font.face();
    // The ascender is rounded up to whole pixels and the line height to nearest; both come from
    // the face at the requested size.
    const int64_t ascender = (face->size->metrics.ascender + 63) >> 6;
    const int64_t lineHeight = (face->size->metrics.height + 32) >> 6;

    std::vector<Line> lines;
    for (const std::string& lineText : linesOf(text.c_str())) {
        lines.push_back(layOut(font, lineText));
    }
    int64_t blockLeft = INT64_MAX, blockRight = INT64_MIN;
    // align 1 centres each line on x, align 2 ends it at x, and any other value starts it at x.
    // Lines always has an entry, so blockLeft and blockRight get set.
    for (Line& line : lines) {
        line.left = info->align == 1   ? x - line.width / 2
                    : info->align == 2 ? x - line.width
                                       : x;
        blockLeft = std::min(blockLeft, line.left);
        blockRight = std::max(blockRight, line.left + line.width);
    }

    const kitops::Planes p = kitops::planesOf(*this);
    KitImage fresh;
    // Drawing goes into a copy; returning false on cancel or failure leaves this image unchanged.
    if (!kitops::createFor(*this, fresh, p.width, p.height, p.channels)) {
        return false;
    }
    for (uint32_t row = 0; row < p.height; ++row) {
        std::memcpy(fresh.GetBits(row), p.row(row), static_cast<size_t>(p.width) * p.channels);
    }
    std::vector<uint8_t> touched;
    // Pixels are tracked only when the caller asks for alpha and the image has an alpha channel.
    if (setAlpha && AlphaIsValid()) {
        touched.assign(static_cast<size_t>(p.width) * p.height, 0);
    }
    Canvas canvas(fresh, p.channels, touched.empty() ? nullptr : &touched);
    const Colour ink = colourOf(info->fcolor, p.channels);

    if (info->opaque != 0) {
        // Example: height 36 gives margin 6 and, with b_round 25, a corner radius of 9.
        const int64_t margin = (height + 3) / 6;
        const Box box{blockLeft - margin, int64_t{y} - margin, blockRight + margin,
                      int64_t{y} + lineHeight * static_cast<int64_t>(lines.size()) + margin};
        const double radius = info->b_round * height / 100.0;
        const double outline = info->b_outline;
        const Box inner{box.left + static_cast<int64_t>(outline), box.top + static_cast<int64_t>(outline),
                        box.right - static_cast<int64_t>(outline), box.bottom - static_cast<int64_t>(outline)};
        const double opacity = std::clamp(static_cast<double>(info->b_opacity), 0.0, 1.0);
        const Colour paper = colourOf(info->bcolor, p.channels);
        const int64_t top = std::max<int64_t>(box.top, 0), bottom = std::min(box.bottom, canvas.height());
        const int64_t left = std::max<int64_t>(box.left, 0), right = std::min(box.right, canvas.width());
        for (int64_t py = top; py < bottom; ++py) {
            for (int64_t px = left; px < right; ++px) {
                if (!insideRounded(box, radius, px, py)) {
                    continue;
                }
                // Pixels inside the box but outside the inset box form the frame and take the ink
                // colour at full weight. Interior pixels take the background colour at b_opacity.
                if (outline > 0 && !insideRounded(inner, std::max(0.0, radius - outline), px, py)) {
                    canvas.blend(px, py, ink, 1.0);
                } else {
                    canvas.blend(px, py, paper, opacity);
                }
            }
        }
    }

    kitops::RowProgress progress(*this, lines.size());
    for (size_t n = 0; n < lines.size(); ++n) {
        if (!progress.step(n)) {
            return false;
        }
        const Line& line = lines[n];
        // y is the top of the text block; each baseline sits one ascender below its line's top.
        const int64_t baseline = int64_t{y} + ascender + lineHeight * static_cast<int64_t>(n);
        for (const PlacedGlyph& g : line.glyphs) {
            if (loadGlyph(font, g.index) != 0 ||
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
                continue;
            }
            const FT_Bitmap& bm = face->glyph->bitmap;
            // The rounded pen position plus bitmap_left gives the glyph's left column; bitmap_top
            // counts upward from the baseline, hence the subtraction.
            const int64_t gx = line.left + ((g.x + 32) >> 6) + face->glyph->bitmap_left;
            const int64_t gy = baseline - face->glyph->bitmap_top;
            for (unsigned r = 0; r < bm.rows; ++r) {
                const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
                for (unsigned c = 0; c < bm.width; ++c) {
                    // Each byte of the bitmap is coverage 0 to 255 and is blended by cover.
                    canvas.cover(gx + c, gy + r, ink, src[c]);
                }
            }
        }
        if (info->lfont.lfUnderline != 0 && line.width > 0) {
            // y_scale is 16.16 and maps font units to 26.6, so dividing by 65536 and by 64 gives
            // pixels.
            const double scale = face->size->metrics.y_scale / 65536.0 / 64.0;
            const int64_t thick = std::max<int64_t>(1, std::lround(face->underline_thickness * scale));
            // underline_position is in font units and usually negative below the baseline, so
            // subtracting it moves down the display. The thickness is at least one pixel.
            const int64_t under = baseline - std::lround(face->underline_position * scale);
            for (int64_t py = under; py < under + thick; ++py) {
                for (int64_t px = line.left; px < line.left + line.width; ++px) {
                    canvas.cover(px, py, ink, 255);
                }
            }
        }
    }
    // Every pixel touched by the background, frame, glyphs or underline becomes fully opaque;
    // other alpha values stay as they were.
    if (!touched.empty()) {
        uint8_t* a = AlphaGetPointer(0, 0);
        for (size_t i = 0; i < touched.size(); ++i) {
            if (touched[i] != 0) {
                a[i] = 255;
            }
        }
    }
    adoptBitmap(fresh, true, true);
    return true;
}

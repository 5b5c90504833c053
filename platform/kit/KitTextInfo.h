// The text-drawing record of the imaging kit: text, font, colours and background of a text block.
#pragma once

#include <cstdint>

// Font description: pixel height, weight (0 normal, 700 bold), flags and face name.
struct KitLogFont {
    int32_t lfHeight = 36;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfCharSet = 0;
    char lfFaceName[32] = {};  // at most 31 characters
};

// Colours are 0x00BBGGRR.
struct tagKitTextInfo {
    char text[4096] = {};  // UTF-8, at most 4095 bytes
    KitLogFont lfont;
    uint32_t fcolor = 0;   // text colour
    uint8_t align = 0;     // 0 left, 1 centre, 2 right
    uint8_t opaque = 0;    // draw the background
    uint32_t bcolor = 0;   // background colour
    float b_opacity = 0;   // background opacity, 0-1
    uint8_t b_outline = 0; // frame width of the background, in the text colour
    uint8_t b_round = 0;   // corner radius, percent of the text height
};

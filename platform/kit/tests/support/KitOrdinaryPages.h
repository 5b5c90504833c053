// Ordinary pages as other programs write them, made by code: a letter of lines of text in a
// 12-point font, a scanned page a print driver wrote into a metafile, the "must be read" set of
// files that the decode helper reads alone and many at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kittest {

// A placeable A4 WMF letter: `lines` lines of 80 characters of 12-point Arial, then a filled
// box, as a word processor writes a page.
std::vector<uint8_t> wmfA4Letter(int lines);

// An EMF whose `frameWidth` x `frameHeight` frame holds one uncompressed 24-bit photo of
// `width` x `height` pixels (STRETCHDIBITS), as a print driver writes a scanned page.
std::vector<uint8_t> emfPhotoPage(int frameWidth, int frameHeight, int width, int height);

// A GIF of one `side` x `side` image on a logical screen of `screen` x `screen`.
std::vector<uint8_t> gifSmallImageOnLargeScreen(uint16_t side, uint16_t screen);

// Sound files that must be read whatever the machine: metafile gradients and a letter of
// about a second of work, flat JPEG-2000 pictures of tens of millions of pixels, a small GIF
// image on a huge screen.
struct OrdinaryFile {
    std::string name;
    uint32_t format;  // KIT_FORMAT_*
    std::vector<uint8_t> bytes;
};
std::vector<OrdinaryFile> mustBeReadFiles();

}  // namespace kittest

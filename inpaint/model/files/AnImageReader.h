#pragma once

class AnImage;

// Reads the library's image files into discrete images, choosing the format from the name:
// JPEG when the path contains ".jpg" or ".JPG", else BMP when it contains ".bmp" or ".BMP"
// (case-sensitive substring tests, JPEG first). Every image returned is new and owned by the
// caller; every failure (unreadable file, bad or truncated header or data, refused size)
// returns NULL and releases what was built.
class AnImageReader {
  public:
    // ByteImage for one channel, RGBImage for three; NULL otherwise.
    AnImage* readImage(const char* path);
    AnImage* readImage(const char* path, int unused);
    // JPEG: the luminance of the file as a ByteImage; BMP: readBitmapPalette8.
    AnImage* readByteImage(const char* path);
    AnImage* readByteImage(const char* path, int unused);
    // JPEG of three components only; NULL for every other file.
    AnImage* readRGBImage(const char* path);
    AnImage* readRGBImage(const char* path, int unused);
    // Header only: 1 when read, 0 otherwise. BMP: height as stored (negative for top-down
    // files), channels 1 for 8 bits per pixel else 3. JPEG: resolutions always 2176 and 1632.
    int readParams(const char* path, int* width, int* height);
    int readParams(const char* path, int* width, int* height, int* channels);
    int readParams(const char* path, int* width, int* height, int* channels, int* xResolution,
                   int* yResolution);
    // Uncompressed 8-bit BMP: ByteImage for a grey palette, RGBImage for a colour palette.
    AnImage* readBitmapPalette8(const char* path);
    // RLE8 BMP (compression 1), same image kinds; pixels no item reaches stay 0.
    AnImage* readBitmapPaletteRLE8(const char* path);
    bool isJpeg(const char* path);
    bool isBmp(const char* path);
    void output();
};

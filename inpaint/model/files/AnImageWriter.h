#pragma once

class AnImage;

// Writes discrete images to the library's image files, choosing the format from the name as
// AnImageReader does (JPEG at quality 75, or BMP). Nothing is returned or reported; a file is
// written whole or not at all: it goes to a temporary name beside the target, and a failed
// write removes it and leaves any earlier file of that name as it was. New files get mode
// 0666 filtered by the umask; a replaced file keeps its mode, a link is written through to
// the file it names, and a read-only file is left as it is (ReplacingFile). The writer never
// takes ownership of the image.
class AnImageWriter {
  public:
    // One channel of one byte: writeByteImage; three channels: writeRGBImage; else nothing.
    void writeImage(const char* path, AnImage* image);
    // Whether writeImage writes a file of `image` under `path`: a colour image under any name,
    // a grey one under a JPEG or BMP name, any other kind never (whether the file can be
    // created there is not asked).
    bool writesFile(const char* path, const AnImage* image);
    // JPEG name: grey JPEG; BMP name: writeBitmap8; any other name: nothing.
    void writeByteImage(const char* path, AnImage* image);
    // JPEG name: colour JPEG; any other name: writeBitmap24.
    void writeRGBImage(const char* path, AnImage* image);
    void writeShortImage(const char* path, AnImage* image);
    void writeUShortImage(const char* path, AnImage* image);
    void writeIntegerImage(const char* path, AnImage* image);
    // Uncompressed 8-bit BMP with the grey ramp palette; pixel = low 8 bits of getGrey.
    void writeBitmap8(const char* path, AnImage* image);
    // Uncompressed 24-bit BMP; bytes blue, green, red per pixel.
    void writeBitmap24(const char* path, AnImage* image);
    // 8-bit BMP with a palette of the image's own colours (ColorPaletteEvaluator); no file
    // when the image has more colours than the palette holds.
    void writeBitmap8Color(const char* path, AnImage* image);
    // RLE8 forms of writeBitmap8 and writeBitmap8Color; they write the uncompressed file
    // instead when the encoding would be larger than the uncompressed pixel data.
    void writeBitmapGreyRLE8(const char* path, AnImage* image);
    void writeBitmap8ColorRLE8(const char* path, AnImage* image);

    // RLE8 items written at buffer[position] when they fit in capacity bytes; each returns
    // the bytes it wrote, or capacity + 1 when the item does not fit (nothing written).
    int rle8Type1(unsigned char* buffer, int capacity, int position, int count,
                  unsigned char index);
    // Absolute run of n indices from source + sourcePosition; the pad byte of an odd run is
    // counted but not written (the buffers are zero-filled).
    int rle8Type2(unsigned char* buffer, int capacity, int position, int n, unsigned char* source,
                  int sourcePosition);
    int rle8Type2EOL(unsigned char* buffer, int capacity, int position);
    int rle8Type2EOBmp(unsigned char* buffer, int capacity, int position);

    // Encodes one row of `width` indices, then end of line, at position; returns the new
    // position, past capacity when an item did not fit. Every pixel is written once, in
    // order; no pair or absolute run holds more than 255 pixels.
    int encodeRle8Row(unsigned char* buffer, int capacity, int position, unsigned char* row,
                      int width);

    bool isJpeg(const char* path);
    bool isBmp(const char* path);
    void output();
};

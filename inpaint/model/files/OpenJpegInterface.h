// JPEG files through libjpeg (6b interface): header, decode and encode of interleaved
// sample buffers (rows top first; component c of pixel (x, y) at (y * width + x) * comps + c).
#pragma once

#include <cstdio>

#include <jpeglib.h>

// Error exit of every libjpeg object made here: jumps back to the caller's jump point
// instead of ending the process; the message is not shown.
void ima_jpeg_error_exit(j_common_ptr cinfo);

// Copies width bytes (grey) or 3 x width bytes (RGB) of one decoded row into row `row` of buffer.
void writeGreyLine(unsigned char* line, int width, unsigned char* buffer, int row);
void writeRGBLine(unsigned char* line, int width, unsigned char* buffer, int row);

class OpenJpegInterface {
  public:
    // Reads the header: 1 when read (zero gets 0, hundred gets 100), 0 otherwise.
    static int readImageParams(const char* path, int* width, int* zero, int* height,
                               int* components, J_COLOR_SPACE* colorSpace, int* hundred);
    // Decodes the file with libjpeg's default output colour space. Returns a new[] buffer of
    // width x height x components bytes owned by the caller, or NULL. A file libjpeg warns about
    // (corrupt data, data that end early) or one of more than kMaxJpegScans scans is a failure;
    // libjpeg's line for it goes to the standard error stream.
    static unsigned char* read(const char* path, int* width, int* height, int* components,
                               J_COLOR_SPACE* colorSpace);
    // As read, but asks libjpeg for greyscale output (a colour file decodes to its luminance);
    // components is then 1.
    static unsigned char* readGrey(const char* path, int* width, int* height, int* components,
                                   J_COLOR_SPACE* colorSpace);
    // Encodes width x height x components samples (1: grey, else RGB) at the given quality.
    // 1 when the file was written whole; 0 otherwise, and then no file is left behind.
    static int save(const char* path, unsigned char* samples, int width, int height, int unused,
                    int components, int quality);
};

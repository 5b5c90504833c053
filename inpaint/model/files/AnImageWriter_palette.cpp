// Palette-colour and RLE8 writing of AnImageWriter.
#include <climits>
#include <cstring>
#include <vector>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/model/files/AnImageWriter.h"
#include "inpaint/model/files/BmpFormat.h"
#include "inpaint/model/files/BmpOutput.h"
#include "inpaint/model/files/ColorPaletteEvaluator.h"

// The evaluator holds up to 256 colours; evaluate fails when the image has more, and then no file
// is written.
void AnImageWriter::writeBitmap8Color(const char* path, AnImage* image) {
    if (image == nullptr) {
        return;
    }
    ColorPaletteEvaluator evaluator(256);
    if (!evaluator.evaluate(image)) {
        return;
    }
    // Each pixel is mapped to its palette index through its red, green and blue values.
    writeBmp8(path, image, evaluatorPalette(evaluator), [&evaluator, image](int x, int y) {
        return static_cast<unsigned char>(evaluator.getPaletteIndex(
            image->getRed(x, y), image->getGreen(x, y), image->getBlue(x, y)));
    });
}

int AnImageWriter::rle8Type1(unsigned char* buffer, int capacity, int position, int count,
                             unsigned char index) {
    // A failed item returns capacity + 1. Because position is never negative, adding this always
    // pushes position past capacity, which is how every caller detects an overflow without a
    // separate flag.
    if (position + 2 > capacity) {
        return capacity + 1;
    }
    // The pair is a count followed by the palette index it repeats; callers keep the count between
    // 1 and 255.
    buffer[position] = static_cast<unsigned char>(count);
    buffer[position + 1] = index;
    return 2;
}

int AnImageWriter::rle8Type2(unsigned char* buffer, int capacity, int position, int n,
                             unsigned char* source, int sourcePosition) {
    // The item is 0 and n, then n indices padded to an even length, so n = 5 takes 8 bytes. n must
    // be at least 3, because 0 followed by 0, 1 or 2 would be read as end of line, end of bitmap
    // or a delta.
    const int size = n + 2 + (n & 1);
    if (position + size > capacity) {
        return capacity + 1;
    }
    buffer[position] = 0;
    buffer[position + 1] = static_cast<unsigned char>(n);
    std::memcpy(buffer + position + 2, source + sourcePosition, static_cast<std::size_t>(n));
    return size;
}

// The bytes 0, 0 end the line.
int AnImageWriter::rle8Type2EOL(unsigned char* buffer, int capacity, int position) {
    if (position + 2 > capacity) {
        return capacity + 1;
    }
    buffer[position] = 0;
    buffer[position + 1] = 0;
    return 2;
}

// The bytes 0, 1 end the bitmap; the decoder stops there.
int AnImageWriter::rle8Type2EOBmp(unsigned char* buffer, int capacity, int position) {
    if (position + 2 > capacity) {
        return capacity + 1;
    }
    buffer[position] = 0;
    buffer[position + 1] = 1;
    return 2;
}

// Walks the row as a state machine. Start holds one pending pixel, Run a stretch of equal pixels,
// Literal a stretch destined for an absolute run, and Done follows an item closed at the last
// pixel. The width must be at least 1, since row[0] is read first. For example, the row 7 7 7 3 4
// gives 3 7, then 1 3 1 4 (two pixels are too few for an absolute run), then 0 0.
int AnImageWriter::encodeRle8Row(unsigned char* buffer, int capacity, int position,
                                 unsigned char* row, int width) {
    enum Mode { Start, Run, Literal, Done };
    Mode mode = Start;  // one pixel pending, nothing compared yet
    int s = 0;          // first pending pixel
    int c = 1;          // pending pixels
    int v = row[0];
    int i = 1;
    // The loop stops once an item has failed; position then exceeds capacity and stays past it.
    while (i < width && position <= capacity) {
        const int u = row[i];
        bool closed = false;
        if (mode == Start) {
            s = i - 1;
            c = 2;
            mode = u == v ? Run : Literal;
        } else if (mode == Run && u == v) {
            // A run closes at 255 pixels, the largest count a byte can hold, or at the last pixel
            // of the row.
            closed = ++c == 255 || i == width - 1;
            if (closed) {
                position += rle8Type1(buffer, capacity, position, c, row[s]);
            }
        } else if (mode == Run) {
            // A differing pixel ends the run: the pair covers pixels s to i - 1, and pixel i
            // becomes the pending pixel, with v set to it below.
            position += rle8Type1(buffer, capacity, position, c, row[s]);
            mode = Start;
        } else if (u != v) {
            closed = ++c == 255 || i == width - 1;
            if (closed) {
                position += rle8Type2(buffer, capacity, position, c, row, s);
            }
        } else if (c <= 2) {
            ++c;
        } else {
            // The run ends with pixel i - 1, which equals pixel i; pixel i is pending alone.
            position += rle8Type2(buffer, capacity, position, c, row, s);
            mode = Start;
        }
        v = u;
        // After an item closes, the next pixel becomes pending without being compared to pixel i,
        // since pixel i is already inside that item.
        if (closed && i < width - 1) {
            mode = Start;  // pixel i + 1 pending alone, compared from pixel i + 2 on
            v = row[i + 1];
            i += 2;
            continue;
        }
        if (closed) {
            mode = Done;
        }
        ++i;
    }
    if (position > capacity) {
        return position;
    }
    // Start at this point means the last pixel is pending alone, so it is written as a run of one.
    if (mode == Start) {
        position += rle8Type1(buffer, capacity, position, 1, row[width - 1]);
    } else if (mode == Run) {
        position += rle8Type1(buffer, capacity, position, c, row[s]);
    } else if (mode == Literal && c >= 3) {
        position += rle8Type2(buffer, capacity, position, c, row, s);
    } else if (mode == Literal) {
        position += rle8Type1(buffer, capacity, position, 1, row[s]);
        if (position <= capacity) {
            position += rle8Type1(buffer, capacity, position, 1, row[s + 1]);
        }
    }
    if (position <= capacity) {
        position += rle8Type2EOL(buffer, capacity, position);
    }
    return position;
}

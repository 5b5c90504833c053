/*
 * Supplies the size fields and default behaviour of the image base class. The constructor checks
 * that width x height x bytesPerPixel fits an int. The pixel helpers here go through getRed,
 * getGreen, getBlue, getGrey and their setters, so they work with whatever storage those provide.
 * scaleUp, smallImage, available8BitsColors, setChannel and setValues(unsigned char) return NULL
 * or -1, or do nothing, at this level.
 */
#include "inpaint/model/images/AnImage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace {

// Refuses sizes below 1 and byte counts that an int cannot hold, so that every pixel and byte
// count of the image (and of the code that walks its block with int indices) is exact.
int checkedWidth(int width, int height, int bytesPerPixel) {
    if (width < 1 || height < 1 || bytesPerPixel < 1)
        throw std::length_error("image size below 1");
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                              static_cast<std::size_t>(bytesPerPixel);
    // The division reverses the multiplication, so a product that wrapped in size_t no longer
    // divides back to width. For example, 50000 x 50000 x 1 = 2,500,000,000 does not wrap but
    // exceeds INT_MAX.
    if (bytes / static_cast<std::size_t>(height) / static_cast<std::size_t>(bytesPerPixel) !=
            static_cast<std::size_t>(width) ||
        bytes > static_cast<std::size_t>(INT_MAX))
        throw std::length_error("image size too large");
    return width;
}

}  // namespace

AnImage::AnImage(int width, int height) : AnImage(width, height, 1, 1) {}

AnImage::AnImage(int width, int height, int channels) : AnImage(width, height, channels, 1) {}

// width passes through checkedWidth first, which throws before any later member is set; channels
// is not checked, and rowLength starts equal to width.
AnImage::AnImage(int width, int height, int channels, int bytesPerPixel)
    : width(checkedWidth(width, height, bytesPerPixel)),
      height(height),
      channels(channels),
      bytesPerPixel(bytesPerPixel),
      rowLength(width),
      pi(4 * std::atan(1.0)) {}

AnImage::~AnImage() = default;

std::size_t AnImage::blockSize() const {
    // The constructor has bounded this product by INT_MAX.
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
           static_cast<std::size_t>(bytesPerPixel);
}

int AnImage::scaledSize(int size, int factor) {
    // Multiplying in long long keeps the product exact before the range test; 100000 x 30000 =
    // 3,000,000,000 throws.
    const long long product = static_cast<long long>(size) * factor;
    if (product > INT_MAX || product < INT_MIN)
        throw std::length_error("image size too large");
    return static_cast<int>(product);
}

int AnImage::scaledSize(int size, double factor) {
    const double product = size * factor;
    // The negated form also throws for NaN, where both comparisons are false. A kept value is
    // truncated toward zero, so 3 x 1.5 gives 4 and -3 x 1.5 gives -4.
    if (!(product < 2147483648.0 && product > -2147483649.0))
        throw std::length_error("image size too large");
    return static_cast<int>(product);
}

AnImage* AnImage::scaleUp(int, int, int, int) const {
    return nullptr;
}

int AnImage::available8BitsColors() const {
    return -1;
}

void AnImage::setChannel(const AnImage*, int) {}

void AnImage::setValues(unsigned char) {}

void AnImage::setValues(int r, int g, int b) {
    // Runs the three setters for every pixel, so each pixel gets r, g and b.
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++) {
            setRed(x, y, r);
            setGreen(x, y, g);
            setBlue(x, y, b);
        }
}

int AnImage::getMaskValue() const {
    return maskValue;
}

void AnImage::setMaskValue(int value) {
    maskValue = value;
}

AnImage* AnImage::smallImage(int) const {
    return nullptr;
}

void AnImage::setOrigin(int x, int y) {
    x0 = x;
    y0 = y;
}

int AnImage::getX0() const {
    return x0;
}

int AnImage::getY0() const {
    return y0;
}

// Walks this image's size and reads the source at the same coordinates, so the source must be at
// least as large.
void AnImage::set(const AnImage* source) {
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
            set(x, y, source->getGrey(x, y));
}

void AnImage::setData(const AnImage* source, const AnImage* mask) {
    // Only the overlap of the sizes is copied; a 100 x 50 target and an 80 x 60 source give 80 x
    // 50. With a mask, only pixels whose mask grey equals maskValue change.
    int w = std::min(width, source->width);
    int h = std::min(height, source->height);
    if (mask != nullptr) {
        w = std::min(w, mask->width);
        h = std::min(h, mask->height);
    }
    for (int x = 0; x < w; x++)
        for (int y = 0; y < h; y++)
            if (mask == nullptr || mask->getGrey(x, y) == maskValue)
                setGrey(x, y, source->getGrey(x, y));
}

// The channel values are ORed in without masking; the top byte is 0xFF.
int AnImage::getRGB(int x, int y) const {
    return static_cast<int>(0xFF000000u | static_cast<unsigned>(getRed(x, y)) << 16 |
                            static_cast<unsigned>(getGreen(x, y)) << 8 |
                            static_cast<unsigned>(getBlue(x, y)));
}

int AnImage::get(int x, int y) const {
    // The qualified call uses this class's getRGB even where a subclass overrides it.
    return AnImage::getRGB(x, y);
}

int AnImage::getGrey(int x, int y, int sx, int sy) const {
    // Reads at scaled coordinates; sx = sy = 2 maps (3, 1) to (6, 2).
    return getGrey(x * sx, y * sy);
}
int AnImage::getRed(int x, int y, int sx, int sy) const {
    return getRed(x * sx, y * sy);
}
int AnImage::getGreen(int x, int y, int sx, int sy) const {
    return getGreen(x * sx, y * sy);
}
int AnImage::getBlue(int x, int y, int sx, int sy) const {
    return getBlue(x * sx, y * sy);
}

void AnImage::setGrey(int x, int y, int sx, int sy, int value) {
    setGrey(x * sx, y * sy, value);
}
void AnImage::setRed(int x, int y, int sx, int sy, int value) {
    setRed(x * sx, y * sy, value);
}
void AnImage::setGreen(int x, int y, int sx, int sy, int value) {
    setGreen(x * sx, y * sy, value);
}
void AnImage::setBlue(int x, int y, int sx, int sy, int value) {
    setBlue(x * sx, y * sy, value);
}

void AnImage::reportLine(FILE* stream) const {
    std::fprintf(stream, "DiscreteImage(%d,%d) c=%d\n", width, height, channels);
}

void AnImage::report(FILE* stream) const {
    // report flushes after the line, whereas output writes the same line to stdout without
    // flushing.
    reportLine(stream);
    std::fflush(stream);
}

void AnImage::output() const {
    reportLine(stdout);
}

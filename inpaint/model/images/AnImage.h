#pragma once

#include <cstddef>
#include <cstdio>

class RImage;
class FImage;
class Real3CImage;
class Float3CImage;

// Abstract root of the discrete images: integer samples addressed by (x, y), x the column and
// y the row. Every accessor takes x first. Packed colours are ints laid out as 0xRRGGBB.
// Concrete kinds are told apart by (channels, bytesPerPixel): (1, 1) ByteImage, (3, 3)
// RGBImage, (1, 4) IntegerImage, (1, 2) ShortImage and UShortImage.
//
// Every transform returns a new image owned by the caller and leaves this one unchanged.
// Coordinates are not checked: callers keep 0 <= x < width and 0 <= y < height.
//
// Derived classes that override one overload of a name (set, getGrey, ...) bring the others
// back with `using AnImage::name;`.
class AnImage {
  public:
    // The constructors refuse a width or height below 1, and a size whose byte count
    // (width * height * bytesPerPixel) does not fit in an int, with std::length_error.
    AnImage(int width, int height);
    AnImage(int width, int height, int channels);
    AnImage(int width, int height, int channels, int bytesPerPixel);
    virtual ~AnImage();

    AnImage(const AnImage&) = delete;
    AnImage& operator=(const AnImage&) = delete;

    virtual AnImage* copy() const = 0;
    virtual AnImage* scaleDown(int factor) const = 0;
    virtual AnImage* scaleUp(int factor) const = 0;
    // Enlargement that shows each pixel as the top-left of a factor x factor cell of colour
    // (r, g, b); NULL in the base form.
    virtual AnImage* scaleUp(int factor, int r, int g, int b) const;
    virtual AnImage* flipHorizontal() const;
    virtual AnImage* flipVertical() const;
    virtual AnImage* rotate90Left() const = 0;
    virtual AnImage* rotate90Right() const = 0;
    virtual AnImage* rotate180() const;
    // Number of distinct values (at most 256), or -1 when there are more; -1 in the base form.
    virtual int available8BitsColors() const;

    // --- Planes into images (bodies with the concrete images, *_planes.cpp) ---
    // Stores a double or float plane (at least as large as the image); each sample is
    // truncated toward zero and the byte images keep its low 8 bits. Nothing is clamped.
    virtual void set(RImage& plane, int channel) = 0;
    // Channel plane k goes to set(plane, k + 1): a colour image receives red, green and blue,
    // a grey image ends with the third plane.
    virtual void set(Real3CImage& planes);
    virtual void set(FImage& plane, int channel) = 0;
    virtual void set(Float3CImage& planes);
    // --- end of the plane conversions ---

    // One channel of this image from a channel of source (c <= 1 red, 2 green, 3 blue).
    virtual void setChannel(const AnImage* source, int channel);
    // Masked copy over the overlap of the images: a pixel is written when mask is NULL or the
    // mask's grey there equals this image's maskValue.
    virtual void setData(const AnImage* source, const AnImage* mask);
    virtual void setValues(unsigned char value);
    virtual void setValues(int r, int g, int b);
    virtual int getMaskValue() const;
    virtual void setMaskValue(int value);
    // Rectangle between two inclusive corners; its origin is (xa, ya).
    virtual AnImage* subImage(int xa, int ya, int xb, int yb) const = 0;
    virtual AnImage* smallImage(double sx, double sy) const = 0;
    virtual AnImage* smallImage(int n) const;
    virtual void setOrigin(int x, int y);
    virtual int getX0() const;
    virtual int getY0() const;
    // Grey copy of source through the value writer set(x, y, v).
    virtual void set(const AnImage* source);
    // First byte of the contiguous, 32-byte aligned pixel block (row-major, no row padding).
    virtual unsigned char* getData() = 0;

    virtual void setRed(int x, int y, int value) = 0;
    virtual void setGreen(int x, int y, int value) = 0;
    virtual void setBlue(int x, int y, int value) = 0;
    virtual void setGrey(int x, int y, int value) = 0;
    virtual void setRGB(int x, int y, int packed) = 0;
    virtual void set(int x, int y, int value) = 0;
    virtual int getRed(int x, int y) const = 0;
    virtual int getGreen(int x, int y) const = 0;
    virtual int getBlue(int x, int y) const = 0;
    virtual int getGrey(int x, int y) const = 0;
    virtual int getRGB(int x, int y) const;
    virtual int get(int x, int y) const;

    // Scaled accessors: read or write at (x * sx, y * sy).
    virtual int getGrey(int x, int y, int sx, int sy) const;
    virtual int getRed(int x, int y, int sx, int sy) const;
    virtual int getGreen(int x, int y, int sx, int sy) const;
    virtual int getBlue(int x, int y, int sx, int sy) const;
    virtual void setGrey(int x, int y, int sx, int sy, int value);
    virtual void setRed(int x, int y, int sx, int sy, int value);
    virtual void setGreen(int x, int y, int sx, int sy, int value);
    virtual void setBlue(int x, int y, int sx, int sy, int value);

    // Value and colour replacement; images with other than 1 or 3 channels stay unchanged.
    virtual void replace(int from, int to);
    virtual void replace(int r, int g, int b, int to);
    virtual void replace(int r, int g, int b, int r2, int g2, int b2);
    // Luminance l (0..255), hue h (radians), saturation s (0..1) to RGB at (x, y).
    virtual void setRgbFromLhs(int x, int y, double l, double h, double s);
    virtual void setRgbFromYiq(int x, int y, double yv, double i, double q);

    // "DiscreteImage(w,h) c=n" line; report flushes the stream, output() does not.
    virtual void report(FILE* stream) const;
    virtual void output() const;

    // --- Explicit restorations (bodies in *_restaure.cpp) ---
    // Per-channel restoration in a colour space: restaure(space, 1, model, n, coeff, 0.5).
    virtual void restaure(int space, int model, int n, double coeff);
    // Base form: restaure(model, n, coeff); space, coupling and spare are not used.
    virtual void restaure(int space, int coupling, int model, int n, double coeff, double spare);
    // n explicit steps of the restoration chosen by model, of weight coeff, on the image itself.
    virtual void restaure(int model, int n, double coeff) = 0;
    // Base forms: restaure(model, n, coeff).
    virtual void restaureLHS(int model, int n, double coeff, double spare);
    virtual void restaureYIQ(int model, int n, double coeff);
    // --- end of the restorations ---

    // Geometry and labels. The size fields never change after construction.
    int x0 = 0;
    int y0 = 0;
    const int width;
    const int height;
    const int channels;
    const int bytesPerPixel;
    int auxValue = 0;
    const int rowLength;
    const double pi;
    int maskValue = 1;

  protected:
    // Bytes of the pixel block: width * height * bytesPerPixel, checked at construction.
    std::size_t blockSize() const;
    // Result sizes of the scalings, refused with std::length_error when out of int range.
    static int scaledSize(int size, int factor);
    static int scaledSize(int size, double factor);

  private:
    void reportLine(FILE* stream) const;
};

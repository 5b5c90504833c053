#pragma once

#include <memory>
#include <vector>

#include "inpaint/model/images/AnImage.h"
#include "platform/files/LargeBlock.h"

// Colour image: three interleaved bytes R, G, B per pixel in one contiguous, 32-byte aligned
// block with stride 3 * width; pixel (x, y) is rows[y][3x .. 3x+2]. Its grey value is
// (3 R + 5 G + 2 B) / 10 in integer arithmetic; get() returns that grey value, while the
// packed pair setRGB/getRGB round-trips a colour 0xRRGGBB.
class RGBImage : public AnImage {
  public:
    RGBImage(int width, int height);  // all 0
    RGBImage(int width, int height, unsigned char fill);
    RGBImage(int width, int height, unsigned char r, unsigned char g, unsigned char b);
    // Copy of width * height * 3 interleaved bytes (R, G, B per pixel, row-major).
    RGBImage(int width, int height, const unsigned char* buffer);
    // From three planes of width * height bytes each, row-major.
    RGBImage(int width, int height, const unsigned char* red, const unsigned char* green,
             const unsigned char* blue);
    ~RGBImage() override;

    // --- Planes into images (RGBImage_planes.cpp) ---
    // Colour image of the first plane's size from three planes.
    RGBImage(RImage& red, RImage& green, RImage& blue);
    // Stores the plane into red (channel <= 1), green (2) or blue (3); nothing otherwise.
    void set(RImage& plane, int channel) override;
    void set(FImage& plane, int channel) override;
    // --- end of the plane conversions ---

    using AnImage::get;
    using AnImage::getBlue;
    using AnImage::getGreen;
    using AnImage::getGrey;
    using AnImage::getRed;
    using AnImage::scaleUp;
    using AnImage::set;
    using AnImage::setBlue;
    using AnImage::setGreen;
    using AnImage::setGrey;
    using AnImage::setRed;
    using AnImage::setValues;
    using AnImage::smallImage;

    AnImage* copy() const override;
    AnImage* scaleDown(int factor) const override;
    AnImage* scaleUp(int factor) const override;
    AnImage* scaleUp(int factor, int r, int g, int b) const override;
    AnImage* flipHorizontal() const override;
    AnImage* flipVertical() const override;
    AnImage* rotate90Left() const override;
    AnImage* rotate90Right() const override;
    AnImage* rotate180() const override;
    int available8BitsColors() const override;
    void setChannel(const AnImage* source, int channel) override;
    void setData(const AnImage* source, const AnImage* mask) override;
    void setValues(unsigned char value) override;
    AnImage* subImage(int xa, int ya, int xb, int yb) const override;
    AnImage* smallImage(double sx, double sy) const override;
    AnImage* smallImage(int n) const override;
    // Colour copy over the overlap of the two images.
    void set(const AnImage* source) override;
    unsigned char* getData() override;

    void setRed(int x, int y, int value) override;
    void setGreen(int x, int y, int value) override;
    void setBlue(int x, int y, int value) override;
    // The low 8 bits of the value into all three channels.
    void setGrey(int x, int y, int value) override;
    void setRGB(int x, int y, int packed) override;
    // Splits a packed 0xRRGGBB like setRGB.
    void set(int x, int y, int value) override;
    int getRed(int x, int y) const override;
    int getGreen(int x, int y) const override;
    int getBlue(int x, int y) const override;
    int getGrey(int x, int y) const override;
    int getRGB(int x, int y) const override;
    int get(int x, int y) const override;

    void report(FILE* stream) const override;
    void output() const override;

    // --- Explicit restorations (RGBImage_restaure.cpp, RGBImage_colourFlows.cpp) ---
    // Model 0 the coupled colour Beltrami flow; 1 .. 6 a restoration of each channel apart
    // (mean curvature, its geodesic form, Beltrami, geodesic Beltrami, Perona-Malik, its
    // geodesic form); other values Beltrami.
    using AnImage::restaure;
    void restaure(int model, int n, double coeff) override;
    // Colour space (0 root RGB, 1 RGB, 2 LHS, 3 YIQ), coupling (1 channels apart, 2 coupled
    // Beltrami, other none) and model; the planes are converted into the space before the
    // restoration and back after it. The last argument is not read.
    void restaure(int space, int coupling, int model, int n, double coeff, double spare) override;
    // Coupled colour restorations of three planes of at least this image's size, in place,
    // under the common colour metric; the image supplies only its size.
    void beltrami3Restoration(int n, double coeff, RImage* red, RImage* green, RImage* blue);
    void meanCurvature3Restoration(int n, double coeff, RImage* red, RImage* green, RImage* blue);
    void peronaMalik3Restoration(int n, double coeff, RImage* red, RImage* green, RImage* blue);
    void geodesicBeltrami3Restoration(int n, double coeff, RImage* red, RImage* green,
                                      RImage* blue);
    void geodesicMeanCurvature3Restoration(int n, double coeff, RImage* red, RImage* green,
                                           RImage* blue);
    void geodesicPeronaMalik3Restoration(int n, double coeff, RImage* red, RImage* green,
                                         RImage* blue);

  protected:
    unsigned char* pixel(int x, int y) { return rows[y] + 3 * static_cast<std::size_t>(x); }
    const unsigned char* pixel(int x, int y) const {
        return rows[y] + 3 * static_cast<std::size_t>(x);
    }
    // Carries the three channels of source pixel (sx, sy) to pixel (dx, dy) of res.
    void copyPixelTo(AnImage* res, int dx, int dy, int sx, int sy) const;

    LargeArray<unsigned char> raw;     // owned block, 64-byte aligned, 32 spare bytes
    unsigned char* data = nullptr;     // first pixel byte: the start of raw
    std::vector<unsigned char*> rows;  // rows[y] = data + 3 * width * y

  private:
    void allocate();
};

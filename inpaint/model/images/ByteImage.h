#pragma once

#include <memory>
#include <vector>

#include "inpaint/model/images/AnImage.h"
#include "platform/files/LargeBlock.h"

// Grey image: one byte per pixel in one contiguous, 32-byte aligned block, row after row with
// stride width; pixel (x, y) is rows[y][x]. Writers store the low 8 bits of the value.
class ByteImage : public AnImage {
  public:
    ByteImage(int width, int height);                               // all 0
    ByteImage(int width, int height, unsigned char fill);           // all fill
    ByteImage(int width, int height, const unsigned char* buffer);  // copy of width*height bytes
    ~ByteImage() override;

    // --- Planes into images (ByteImage_planes.cpp) ---
    // Grey image of the plane's size; the channel argument of set is not used.
    explicit ByteImage(RImage& plane);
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
    AnImage* rotate90Left() const override;
    AnImage* rotate90Right() const override;
    int available8BitsColors() const override;
    void setChannel(const AnImage* source, int channel) override;
    void setValues(unsigned char value) override;
    AnImage* subImage(int xa, int ya, int xb, int yb) const override;
    AnImage* smallImage(double sx, double sy) const override;
    AnImage* smallImage(int n) const override;
    unsigned char* getData() override;

    void setRed(int x, int y, int value) override;
    void setGreen(int x, int y, int value) override;
    void setBlue(int x, int y, int value) override;
    void setGrey(int x, int y, int value) override;
    // Stores the low (blue) byte of the packed colour.
    void setRGB(int x, int y, int packed) override;
    void set(int x, int y, int value) override;
    int getRed(int x, int y) const override;
    int getGreen(int x, int y) const override;
    int getBlue(int x, int y) const override;
    int getGrey(int x, int y) const override;
    // The grey byte replicated into the three colour bytes, 0xFF on top.
    int getRGB(int x, int y) const override;
    int get(int x, int y) const override;

    void report(FILE* stream) const override;
    void output() const override;

    // --- Explicit restorations (ByteImage_restaure.cpp) ---
    // The grey values as a plane, restored, written back (low 8 bits of the truncated sample).
    // model 0: beltramiGRestoration; 2: geodesic Beltrami (cgrad 0.2 coeff); others Beltrami.
    using AnImage::restaure;
    void restaure(int model, int n, double coeff) override;
    // Beltrami restoration.
    virtual void restaure(int n, double coeff);
    // Beltrami flow in divergence form on the given plane (at least as large as the image);
    // each step adds coeff times the flow and clamps the sample into [0, 255].
    void beltramiGRestoration(int n, double coeff, RImage* plane);

  protected:
    unsigned char& at(int x, int y) { return rows[y][x]; }
    unsigned char at(int x, int y) const { return rows[y][x]; }

    LargeArray<unsigned char> raw;     // owned block, 64-byte aligned, 32 spare bytes
    unsigned char* data = nullptr;     // first pixel byte: the start of raw
    std::vector<unsigned char*> rows;  // rows[y] = data + y * width

  private:
    void allocate();
};

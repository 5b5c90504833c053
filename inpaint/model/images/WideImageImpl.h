// Shared body of the one-channel images with pixels wider than a byte (IntegerImage,
// ShortImage, UShortImage): one flat array of width x height elements, pixel (x, y) at
// data[y * width + x]. Readers widen the element to int (sign- or zero-extended); writers
// store the int as the element (the low 16 bits for the 16-bit classes). Every transform
// returns a new image of the same class; the rotations return NULL.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/model/images/PlaneSample.h"
#include "inpaint/model/images/RImage.h"

template <class E, class Self>
class WideImageImpl : public AnImage {
  public:
    WideImageImpl(int w, int h) : WideImageImpl(w, h, 0) {}
    WideImageImpl(int w, int h, int value) : AnImage(w, h, 1, sizeof(E)), data(allocate()) {
        const E v = static_cast<E>(value);
        std::fill(data.get(), data.get() + count(), v);
    }
    // The first width * height elements of the buffer in storage order: for the 16-bit
    // classes the int buffer is read as packed 16-bit elements.
    WideImageImpl(int w, int h, int* buffer) : AnImage(w, h, 1, sizeof(E)), data(allocate()) {
        std::memcpy(data.get(), buffer, count() * sizeof(E));
    }
    // The plane's samples truncated toward zero.
    explicit WideImageImpl(RImage& plane)
        : AnImage(plane.width, plane.height, 1, sizeof(E)), data(allocate()) {
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) {
                set(x, y, planeSampleToInt(plane.columns[x][y]));
            }
        }
    }

    using AnImage::get;
    using AnImage::getBlue;
    using AnImage::getGreen;
    using AnImage::getGrey;
    using AnImage::getRed;
    using AnImage::restaure;
    using AnImage::set;
    using AnImage::setBlue;
    using AnImage::setGreen;
    using AnImage::setGrey;
    using AnImage::setRed;
    using AnImage::smallImage;

    AnImage* copy() const override {
        Self* res = new Self(width, height);
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) {
                res->set(x, y, getGrey(x, y));
            }
        }
        return res;
    }
    // The top-left pixel of each factor x factor block.
    AnImage* scaleDown(int f) const override {
        Self* res = new Self(width / f, height / f);
        for (int x = 0; x < width / f; ++x) {
            for (int y = 0; y < height / f; ++y) {
                res->setGrey(x, y, getGrey(x * f, y * f));
            }
        }
        return res;
    }
    // Pixel replication.
    AnImage* scaleUp(int f) const override {
        Self* res = new Self(scaledSize(width, f), scaledSize(height, f));
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) {
                for (int i = 0; i < f; ++i) {
                    for (int j = 0; j < f; ++j) {
                        res->set(x * f + i, y * f + j, getGrey(x, y));
                    }
                }
            }
        }
        return res;
    }
    AnImage* rotate90Left() const override { return nullptr; }
    AnImage* rotate90Right() const override { return nullptr; }
    void set(RImage&, int) override {}
    void set(FImage&, int) override {}
    // The rectangle between two inclusive corners, origin (xa, ya); not clipped.
    AnImage* subImage(int xa, int ya, int xb, int yb) const override {
        Self* res = new Self(xb - xa + 1, yb - ya + 1);
        res->setOrigin(xa, ya);
        for (int i = 0; i < res->width; ++i) {
            for (int j = 0; j < res->height; ++j) {
                res->set(i, j, getGrey(xa + i, ya + j));
            }
        }
        return res;
    }
    // The column index divides by sx, the row index multiplies by 1 / sy.
    AnImage* smallImage(double sx, double sy) const override {
        Self* res = new Self(scaledSize(width, sx), scaledSize(height, sy));
        for (int i = 0; i < res->width; ++i) {
            for (int j = 0; j < res->height; ++j) {
                res->set(i, j, getGrey(static_cast<int>(i / sx), static_cast<int>(j * (1 / sy))));
            }
        }
        return res;
    }
    unsigned char* getData() override { return reinterpret_cast<unsigned char*>(data.get()); }

    void setRed(int x, int y, int v) override { at(x, y) = static_cast<E>(v); }
    void setGreen(int x, int y, int v) override { at(x, y) = static_cast<E>(v); }
    void setBlue(int x, int y, int v) override { at(x, y) = static_cast<E>(v); }
    void setGrey(int x, int y, int v) override { at(x, y) = static_cast<E>(v); }
    void setRGB(int x, int y, int v) override { at(x, y) = static_cast<E>(v); }
    void set(int x, int y, int v) override { at(x, y) = static_cast<E>(v); }
    int getRed(int x, int y) const override { return at(x, y); }
    int getGreen(int x, int y) const override { return at(x, y); }
    int getBlue(int x, int y) const override { return at(x, y); }
    int getGrey(int x, int y) const override { return at(x, y); }
    int getRGB(int, int) const override { return 0; }
    int get(int x, int y) const override { return at(x, y); }

    void report(FILE* stream) const override {
        std::fprintf(stream, "%s", Self::kPrefix);
        AnImage::report(stream);
    }
    void output() const override {
        std::printf("%s", Self::kPrefix);
        AnImage::output();
    }
    // No restoration for these images.
    void restaure(int, int, double) override {}
    virtual void restaure(int, double) {}

  protected:
    E& at(int x, int y) { return data[static_cast<std::size_t>(y) * width + x]; }
    E at(int x, int y) const { return data[static_cast<std::size_t>(y) * width + x]; }

    std::unique_ptr<E[]> data;

  private:
    std::size_t count() const { return static_cast<std::size_t>(width) * height; }
    std::unique_ptr<E[]> allocate() const { return std::make_unique<E[]>(count()); }
};

// A discrete image with a channel count no concrete class has (2 or 4): every pixel stores one
// int, every channel reads it. For the code paths that must leave such images alone.
#pragma once

#include <vector>

#include "inpaint/model/images/AnImage.h"

// Stands in for an image with 2 or 4 channels. Every channel getter and setter reads or writes the
// same one int per pixel, and the transforms return null or do nothing.
class OddChannelImage : public AnImage {
  public:
    // Passes 4 to AnImage as the last argument after channels, and sizes px at one int per pixel,
    // w * h.
    OddChannelImage(int w, int h, int channels) : AnImage(w, h, channels, 4), px(size_t(w) * h) {}
    using AnImage::set;
    // Copies the pixels but makes a fresh image, so the origin and mask value are not copied.
    AnImage* copy() const override {
        auto* c = new OddChannelImage(width, height, channels);
        c->px = px;
        return c;
    }
    AnImage* scaleDown(int) const override { return nullptr; }
    AnImage* scaleUp(int) const override { return nullptr; }
    AnImage* rotate90Left() const override { return nullptr; }
    AnImage* rotate90Right() const override { return nullptr; }
    void set(RImage&, int) override {}
    void set(FImage&, int) override {}
    AnImage* subImage(int, int, int, int) const override { return nullptr; }
    AnImage* smallImage(double, double) const override { return nullptr; }
    // Exposes the int array as raw bytes: four bytes per pixel, row-major.
    unsigned char* getData() override { return reinterpret_cast<unsigned char*>(px.data()); }
    void restaure(int, int, double) override {}
    void setRed(int x, int y, int v) override { at(x, y) = v; }
    void setGreen(int x, int y, int v) override { at(x, y) = v; }
    void setBlue(int x, int y, int v) override { at(x, y) = v; }
    void setGrey(int x, int y, int v) override { at(x, y) = v; }
    void setRGB(int x, int y, int v) override { at(x, y) = v; }
    void set(int x, int y, int v) override { at(x, y) = v; }
    int getRed(int x, int y) const override { return at(x, y); }
    int getGreen(int x, int y) const override { return at(x, y); }
    int getBlue(int x, int y) const override { return at(x, y); }
    int getGrey(int x, int y) const override { return at(x, y); }

  private:
    // Row-major index, y * width + x, with no bounds check.
    int& at(int x, int y) { return px[size_t(y) * width + x]; }
    int at(int x, int y) const { return px[size_t(y) * width + x]; }
    std::vector<int> px;
};

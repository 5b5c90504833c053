// Speed source of the similar-pixel marches: the speed at each pixel, where 1e10 or more
// means the pixel must not be entered. Told the start (and end) pixel of each march.
#pragma once

class ImagePotential {
  public:
    virtual ~ImagePotential() = default;
    virtual void setInitiator(int x, int y) = 0;
    virtual void setTerminator(int x, int y) = 0;
    virtual double getPotential(int x, int y) = 0;
};

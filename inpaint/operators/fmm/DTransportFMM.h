// Transport inpainting by fast marching: fills the pixels of a mask with colours carried in
// from outside it, from the mask's edge inward in march order. Each pixel takes the weighted
// mean colour of its alive neighbours (weight 1 / (T + 1), rounded to the nearest integer)
// or, in nearest mode, the colour of its alive neighbour of smallest T; filled pixels then
// serve as alive neighbours of the pixels filled after them.
//
// Every mask pixel (grey > 0) is filled, those on the image's outer rows and columns
// included; only pixels outside the mask and pixels already filled ever give colour.
#pragma once

#include "inpaint/operators/fmm/DistanceFMM.h"

class DTransportFMM : public DistanceFMM {
  public:
    // edgesOnly: only the four edge-adjacent neighbours are read (else the diagonals too);
    // weighted: weighted mean colour (else the nearest neighbour's colour).
    DTransportFMM(bool edgesOnly, bool weighted);
    ~DTransportFMM() override;

    using DistanceFMM::selectedFilter;
    // Fills the mask's pixels in dst, or in a copy of src when dst is NULL (owned by the
    // caller), and returns it. Colours are read from dst itself; src is not read when dst is
    // given.
    AnImage* selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) override;
    // The candidate to take next; computes its colour from its alive neighbours.
    Psi2DValue* select() override;
    virtual void getAliveNeighbour(int x, int y);

  protected:
    void fillSelected(AnImage* dst, int x, int y);

    bool edgesOnly;
    bool weighted;
    int nearestX = 0;
    int nearestY = 0;
    int colourR = 0;
    int colourG = 0;
    int colourB = 0;
    AnImage* colourSource = nullptr;  // dst during selectedFilter; not owned

  private:
    const unsigned char* colourAt(int x, int y) const {
        return colourBytes + 3 * (static_cast<size_t>(y) * static_cast<size_t>(colourWidth) + x);
    }
    const unsigned char* colourBytes = nullptr;  // colourSource's bytes when it is plain RGB
    int colourWidth = 0;
};

/*
 * Implements region morphology on labelled maps through regionPasses: each pass tests interior
 * pixels against a snapshot of the previous result and writes the hits into dst, so a region grows
 * or shrinks by exactly one pixel per pass. Dilation paints pixels that touch the region with its
 * value or colour. Erosion blanks region pixels that touch the outside, writing 0 or, with the
 * restore flag and an attached source, the source's own values. Opening and closing chain the two
 * through twoSteps; closing first points its erosion at the unfiltered source.
 */
#include "inpaint/operators/morphology/ISimpleMorphologicalOp.h"

#include <memory>

#include "inpaint/operators/core/OperatorChain.h"

namespace {

// The four edge neighbours in the order they are examined.
constexpr int kEdge[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

// All three channels must match exactly; a pixel that differs in any one lies outside the region.
bool sameColour(AnImage* image, int x, int y, int r, int g, int b) {
    return image->getRed(x, y) == r && image->getGreen(x, y) == g && image->getBlue(x, y) == b;
}

template <class Inside>
bool anyEdgeNeighbour(int x, int y, Inside inside) {
    // Neighbours are checked in kEdge order, and the first one that matches ends the search.
    for (const auto& d : kEdge) {
        if (inside(x + d[0], y + d[1])) {
            return true;
        }
    }
    return false;
}

}  // namespace

void ISimpleMorphologicalOp::setSource(AnImage*) {}

template <class Test, class Write>
AnImage* ISimpleMorphologicalOp::regionPasses(AnImage* src, AnImage* dst, int iterations, Test test,
                                              Write write) {
    // A given dst is overwritten with src, so pixels never hit by a pass, including the border
    // ring, keep src's values.
    if (dst == nullptr) {
        dst = src->copy();
    } else {
        dst->set(src);
    }
    if (src->channels != 1 && src->channels != 3) {
        return dst;
    }
    // Tests read work, which takes dst's pixels only after a full pass. A pixel written in this
    // pass therefore cannot trigger its neighbours until the next one. Example: a region at x = 5
    // on one row becomes 4 .. 6 after one pass and 3 .. 7 after two.
    std::unique_ptr<AnImage> work(src->copy());
    const bool grey = src->channels == 1;
    for (int k = 0; k < iterations; ++k) {
        // Only 1 .. width-2 and 1 .. height-2 are visited, so every edge-neighbour read stays
        // inside the image and the border is never written; images narrower or shorter than 3 get
        // no writes.
        for (int x = 1; x <= src->width - 2; ++x) {
            for (int y = 1; y <= src->height - 2; ++y) {
                if (test(work.get(), grey, x, y)) {
                    write(dst, grey, x, y);
                }
            }
        }
        // The snapshot is refreshed here, between passes, never within one.
        work->set(dst);
    }
    return dst;
}

// --- dilation ---

ISimpleDilatationOp::ISimpleDilatationOp(int n, int v, int r, int g, int b)
    : iterations(n), value(v), red(r), green(g), blue(b) {}

void ISimpleDilatationOp::setColour(int r, int g, int b) {
    red = r;
    green = g;
    blue = b;
}

void ISimpleDilatationOp::setIterations(int count) {
    iterations = count;
}

// Pixels already at the value are skipped, so region pixels are never repainted.
bool ISimpleDilatationOp::greyNeigbour(AnImage* image, int x, int y) {
    return image->getGrey(x, y) != value &&
           anyEdgeNeighbour(x, y, [&](int i, int j) { return image->getGrey(i, j) == value; });
}

bool ISimpleDilatationOp::colorNeigbour(AnImage* image, int x, int y) {
    return !sameColour(image, x, y, red, green, blue) && anyEdgeNeighbour(x, y, [&](int i, int j) {
        return sameColour(image, i, j, red, green, blue);
    });
}

AnImage* ISimpleDilatationOp::filter(AnImage* src, AnImage* dst) {
    return regionPasses(
        src, dst, iterations,
        [this](AnImage* w, bool grey, int x, int y) {
            return grey ? greyNeigbour(w, x, y) : colorNeigbour(w, x, y);
        },
        [this](AnImage* d, bool grey, int x, int y) {
            if (grey) {
                // Grey dilation writes through set, colour through the three channel setters.
                d->set(x, y, value);
            } else {
                d->setRed(x, y, red);
                d->setGreen(x, y, green);
                d->setBlue(x, y, blue);
            }
        });
}

void ISimpleDilatationOp::report(FILE*) {}

// --- erosion ---

ISimpleErosionOp::ISimpleErosionOp(bool restore, int n, int v, int r, int g, int b)
    : ISimpleMorphologicalOp(restore), iterations(n), value(v), red(r), green(g), blue(b) {}

void ISimpleErosionOp::setColour(int r, int g, int b) {
    red = r;
    green = g;
    blue = b;
}

void ISimpleErosionOp::setIterations(int count) {
    iterations = count;
}

// Not owned: the source image must stay alive through every filter call that restores from it.
void ISimpleErosionOp::setSource(AnImage* image) {
    source = image;
}

// Only region pixels that touch a non-region pixel qualify, so the region's inside survives a
// pass.
bool ISimpleErosionOp::greyNeigbour(AnImage* image, int x, int y) {
    return image->getGrey(x, y) == value &&
           anyEdgeNeighbour(x, y, [&](int i, int j) { return image->getGrey(i, j) != value; });
}

bool ISimpleErosionOp::colorNeigbour(AnImage* image, int x, int y) {
    return sameColour(image, x, y, red, green, blue) && anyEdgeNeighbour(x, y, [&](int i, int j) {
               return !sameColour(image, i, j, red, green, blue);
           });
}

AnImage* ISimpleErosionOp::filter(AnImage* src, AnImage* dst) {
    return regionPasses(
        src, dst, iterations,
        [this](AnImage* w, bool grey, int x, int y) {
            return grey ? greyNeigbour(w, x, y) : colorNeigbour(w, x, y);
        },
        [this](AnImage* d, bool grey, int x, int y) {
            // Restoring needs both the flag and an attached source; with either missing, the pixel
            // becomes 0 in each channel.
            AnImage* from = restoreFromSource ? source : nullptr;
            if (grey) {
                d->set(x, y, from != nullptr ? from->getGrey(x, y) : 0);
            } else {
                d->setRed(x, y, from != nullptr ? from->getRed(x, y) : 0);
                d->setGreen(x, y, from != nullptr ? from->getGreen(x, y) : 0);
                d->setBlue(x, y, from != nullptr ? from->getBlue(x, y) : 0);
            }
        });
}

void ISimpleErosionOp::report(FILE*) {}

// --- compounds ---

ISimpleOpeningOp::ISimpleOpeningOp(bool restore, int n, int v, int r, int g, int b)
    : erosionOp(restore, n, v, r, g, b), dilatationOp(n, v, r, g, b) {}

AnImage* ISimpleOpeningOp::filter(AnImage* src, AnImage* dst) {
    return twoSteps(erosionOp, dilatationOp, src, dst);
}

// Both members get the same count, so the erosion and the dilation each run that many passes.
void ISimpleOpeningOp::setIterations(int count) {
    erosionOp.setIterations(count);
    dilatationOp.setIterations(count);
}

void ISimpleOpeningOp::report(FILE*) {}

ISimpleClosingOp::ISimpleClosingOp(bool restore, int n, int v, int r, int g, int b)
    : dilatationOp(n, v, r, g, b), erosionOp(restore, n, v, r, g, b) {}

AnImage* ISimpleClosingOp::filter(AnImage* src, AnImage* dst) {
    // The unfiltered src is attached before the dilation runs, so restored pixels take the
    // original values, not the dilated ones; this replaces any source attached earlier.
    setSource(src);
    return twoSteps(dilatationOp, erosionOp, src, dst);
}

// Both members receive the count, as in the opening.
void ISimpleClosingOp::setIterations(int count) {
    erosionOp.setIterations(count);
    dilatationOp.setIterations(count);
}

void ISimpleClosingOp::setSource(AnImage* image) {
    erosionOp.setSource(image);
}

void ISimpleClosingOp::report(FILE*) {}

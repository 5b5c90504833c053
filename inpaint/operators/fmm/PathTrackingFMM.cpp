/*
 * Stops the similar-pixel march at the terminator and forwards a new terminator to any potential
 * already held.
 */
#include "inpaint/operators/fmm/PathTrackingFMM.h"

PathTrackingFMM::PathTrackingFMM(int x, int y) : terminatorX(x), terminatorY(y) {}

PathTrackingFMM::~PathTrackingFMM() = default;

void PathTrackingFMM::setTerminator(int x, int y) {
    terminatorX = x;
    terminatorY = y;
    if (potential) {
        potential->setTerminator(x, y);
    }
}

bool PathTrackingFMM::iterate() {
    const bool ok = SimilarPixelFMM::iterate();
    // The base step runs first, so the terminator's own step is completed before false ends the
    // march; any other cell keeps the base result.
    if (selX == terminatorX && selY == terminatorY) {
        return false;
    }
    return ok;
}

bool PathTrackingFMM::iterate(int* x, int* y) {
    return SimilarPixelFMM::iterate(x, y);
}

bool PathTrackingFMM::iterate(int* x, int* y, double* t) {
    return SimilarPixelFMM::iterate(x, y, t);
}

void PathTrackingFMM::report() {}

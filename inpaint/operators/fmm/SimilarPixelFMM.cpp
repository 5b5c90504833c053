/*
 * Joins an owned ImagePotential and a start pixel to the distance march: setData builds a domain
 * seeded at the initiator, filter runs the march and writes its distance map, and compute gives
 * arrival times only when a march can start. The potential should be set before the initiator,
 * since setInitiator tells only a potential already held.
 */
#include "inpaint/operators/fmm/SimilarPixelFMM.h"

#include "inpaint/model/images/AnImage.h"
#include "inpaint/model/images/RImage.h"

SimilarPixelFMM::SimilarPixelFMM() = default;

SimilarPixelFMM::~SimilarPixelFMM() = default;

void SimilarPixelFMM::setPotential(ImagePotential* p) {
    // Resetting a unique_ptr to the pointer it already holds would delete the object still in use;
    // the check makes a repeated call do nothing.
    if (p != potential.get()) {
        potential.reset(p);
    }
}

ImagePotential* SimilarPixelFMM::getPotential() {
    return potential.get();
}

void SimilarPixelFMM::setInitiator(int x, int y) {
    initiatorX = x;
    initiatorY = y;
    if (potential) {
        potential->setInitiator(x, y);
    }
}

double SimilarPixelFMM::getPotential(int x, int y) {
    return potential ? potential->getPotential(x, y) : FMM_NO_VALUE;
}

bool SimilarPixelFMM::canMarch(int w, int h) const {
    // Example: on a 10 by 8 image the initiator must lie in x 2 .. 7 and y 2 .. 5; the default (1,
    // 1) never passes, so setInitiator is needed before any march.
    return potential != nullptr && initiatorX >= 2 && initiatorX <= w - 3 && initiatorY >= 2 &&
           initiatorY <= h - 3;
}

void SimilarPixelFMM::setData(AnImage* image) {
    const int w = image->width;
    const int h = image->height;
    // The budget exceeds the interior cells: the march ends when the candidates run out.
    startMarch(std::make_unique<DomainOfAction>(w, h, initiatorX, initiatorY),
               (w - 1) * (h - 1) - 1, false);
}

AnImage* SimilarPixelFMM::filter(AnImage* src, AnImage* dst) {
    if (dst == nullptr) {
        dst = src->copy();
    }
    // Without a potential or a valid initiator, dst comes back as the copy of src or as the caller
    // gave it.
    if (!canMarch(src->width, src->height)) {
        return dst;
    }
    setData(src);
    runMarch();
    writeDistanceMap(dst);
    return dst;
}

AnImage* SimilarPixelFMM::selectedFilter(AnImage*, AnImage* src, AnImage* dst) {
    return filter(src, dst);
}

RImage* SimilarPixelFMM::compute(RImage* out) {
    // Both a built domain and a runnable setup are needed; otherwise no march is run.
    if (domain != nullptr && canMarch(width, height)) {
        return DistanceFMM::compute(out);
    }
    // With no out and a zero width or height, NULL is returned.
    if (out == nullptr && width > 0 && height > 0) {
        out = new RImage(width, height, -1.0);
    }
    return out;
}

void SimilarPixelFMM::report() {}

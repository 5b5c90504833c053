/*
 * Runs the single-precision AOS filters on byte images. Three-channel images go through colour,
 * which reads the planes into a float image, filters each channel apart and writes them back.
 * Other channel counts go to the base filter. The grey and colour forms ask makeFilter for a new
 * filter and free it when they return.
 */
#include "inpaint/pde/adapters/IFAosAdapter.h"

#include "inpaint/pde/bases/F3SepCImageFilter.h"
#include "inpaint/pde/bases/PlaneBytes.h"

AnImage* IFAosAdapter::filter(AnImage* src, AnImage* dst) {
    // Three channels always take the separate-colour path, whatever colour mode is set.
    if (src->channels == 3) {
        return colour(src, dst);
    }
    return IFMultiImageOp::filter(src, dst);
}

AnImage* IFAosAdapter::selectedFilter(AnImage*, AnImage* src, AnImage* dst) {
    return filter(src, dst);
}

AnImage* IFAosAdapter::colour(AnImage* src, AnImage* dst) {
    // With no dst, the result goes into a copy of src. That copy is released to the caller only
    // after the planes are written, so a throw on the way frees it.
    std::unique_ptr<AnImage> made(dst == nullptr ? copyImage(*src) : nullptr);
    AnImage* target = dst != nullptr ? dst : made.get();
    Float3CImage in(src->width, src->height, 0.0f);
    readPlanes(*src, in);
    std::unique_ptr<Float3CImage> out(scolorFilter(&in, nullptr));
    writePlanes(*target, *out, *src);
    made.release();
    return target;
}

AnImage* IFAosAdapter::greyFilter(AnImage* src, AnImage* dst) {
    std::unique_ptr<AnImage> made(dst == nullptr ? copyImage(*src) : nullptr);
    AnImage* target = dst != nullptr ? dst : made.get();
    std::unique_ptr<AbsFImageFilter> f(makeFilter());
    FImage plane(src->width, src->height);
    readPlane(*src, 0, plane);
    f->setI0(&plane);  // the fidelity reference of the TV model; no effect on the others
    std::unique_ptr<FImage> result(f->filter(&plane, nullptr));
    writePlane(*target, *result, 0, *src);
    made.release();
    return target;
}

AnImage* IFAosAdapter::greySelectedFilter(AnImage*, AnImage* src, AnImage* dst) {
    return greyFilter(src, dst);
}

Float3CImage* IFAosAdapter::scolorFilter(Float3CImage* src, Float3CImage* dst) {
    std::unique_ptr<AbsFImageFilter> f(makeFilter());
    F3SepCImageFilter channels(f.get());
    return channels.filter(src, dst);
}

Float3CImage* IFAosAdapter::scolorSelectedFilter(AnImage*, Float3CImage* src, Float3CImage* dst) {
    return scolorFilter(src, dst);
}

Float3CImage* IFAosAdapter::fcolorFilter(Float3CImage* src, Float3CImage* dst) {
    return scolorFilter(src, dst);
}

// The mask is ignored. Every selected form and every fcolor form runs the same unmasked
// separate-colour filter.
Float3CImage* IFAosAdapter::fcolorSelectedFilter(AnImage*, Float3CImage* src, Float3CImage* dst) {
    return scolorFilter(src, dst);
}

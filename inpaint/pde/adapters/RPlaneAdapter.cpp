/*
 * Routes each operator entry to the plane or colour filter named by the adapter's marks. filter
 * and selectedFilter pick the grey or colour entry by channel count. Three-channel images are read
 * into a double image, optionally converted to another colour space, filtered, and written over a
 * copy of src or over dst. The grey and colour helpers build the filter with makePlaneFilter or
 * makeColourFilter and run it once. They free every intermediate object that is not the result
 * handed on.
 */
#include "inpaint/pde/adapters/RPlaneAdapter.h"

#include <memory>

#include "inpaint/model/images/MaskFit.h"
#include "inpaint/pde/bases/PlaneBytes.h"
#include "inpaint/pde/bases/R3SepCImageFilter.h"

namespace {

// The switch covers every Entry. A value outside them gives Null, which grey and colour turn into
// a null result.
EntryMark markOf(const AdapterMarks& m, Entry entry) {
    switch (entry) {
        case Entry::Grey:
            return m.grey;
        case Entry::GreySelected:
            return m.greySelected;
        case Entry::Scolor:
            return m.scolor;
        case Entry::ScolorSelected:
            return m.scolorSelected;
        case Entry::Fcolor:
            return m.fcolor;
        case Entry::FcolorSelected:
            return m.fcolorSelected;
    }
    return EntryMark::Null;
}

// The selected entries hand the mask to the filter; the other three ignore it.
bool masked(Entry entry) {
    return entry == Entry::GreySelected || entry == Entry::ScolorSelected ||
           entry == Entry::FcolorSelected;
}

// Owns a result unless it is the object it came from.
template <class P>
std::unique_ptr<P> ownResult(P* result, P* given) {
    // A filter that worked in place returns its input, which must not be freed here. Any other
    // result is freed when the returned pointer goes.
    return std::unique_ptr<P>(result == given ? nullptr : result);
}

}  // namespace

AnImage* RPlaneAdapter::filter(AnImage* src, AnImage* dst) {
    return runImage(nullptr, src, dst);
}

AnImage* RPlaneAdapter::selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) {
    // A mask that fails the check leaves the image untouched and returns dst as given, or null
    // when none was passed.
    if (!maskFits(mask, *src)) {
        return dst;  // its pixel list would reach outside the image
    }
    return runImage(mask, src, dst);
}

AnImage* RPlaneAdapter::runImage(AnImage* mask, AnImage* src, AnImage* dst) {
    const bool selected = mask != nullptr;
    if (src->channels == 1) {
        // The copy is kept only if the grey entry returns it. If that entry returns some other
        // object, the copy is freed on leaving.
        std::unique_ptr<AnImage> made(dst == nullptr ? copyImage(*src) : nullptr);
        AnImage* target = dst != nullptr ? dst : made.get();
        AnImage* result =
            selected ? greySelectedFilter(mask, src, target) : greyFilter(src, target);
        if (result == made.get()) {
            made.release();
        }
        return result;
    }
    // Images with neither one nor three channels pass through: dst comes back untouched, or a new
    // copy of src.
    if (src->channels != 3) {
        return dst != nullptr ? dst : copyImage(*src);
    }
    Real3CImage in(src);
    // No destination is passed, so the colour entry either works in place on in or returns another
    // planes object, which ownResult then frees.
    Real3CImage* out = colourEntry(mask, &in, nullptr);
    if (out == nullptr) {
        return nullptr;
    }
    auto owned = ownResult(out, &in);
    // The byte target is made only after the colour filter succeeds, so a null result allocates
    // nothing.
    std::unique_ptr<AnImage> made(dst == nullptr ? copyImage(*src) : nullptr);
    AnImage* target = dst != nullptr ? dst : made.get();
    writePlanes(*target, *out, *src);
    made.release();
    return target;
}

Real3CImage* RPlaneAdapter::colourEntry(AnImage* mask, Real3CImage* src, Real3CImage* dst) {
    if (colourMode) {
        return mask != nullptr ? fcolorSelectedFilter(mask, src, dst) : fcolorFilter(src, dst);
    }
    return mask != nullptr ? scolorSelectedFilter(mask, src, dst) : scolorFilter(src, dst);
}

AnImage* RPlaneAdapter::filter(AR3ChannelConverter* converter, AnImage* src, AnImage* dst) {
    return runConverted(converter, nullptr, src, dst);
}

AnImage* RPlaneAdapter::selectedFilter(AR3ChannelConverter* converter, AnImage* mask, AnImage* src,
                                       AnImage* dst) {
    if (!maskFits(mask, *src)) {
        return dst;  // its pixel list would reach outside the image
    }
    return runConverted(converter, mask, src, dst);
}

AnImage* RPlaneAdapter::runConverted(AR3ChannelConverter* converter, AnImage* mask, AnImage* src,
                                     AnImage* dst) {
    if (src->channels != 3 || converter == nullptr) {
        return runImage(mask, src, dst);
    }
    Real3CImage rgb(src);
    std::unique_ptr<Real3CImage> space(converter->toSpace(&rgb, nullptr));
    // The RGB buffer serves as the colour entry's destination, and fromSpace then writes into the
    // space buffer. out and back are freed only when they are none of these buffers and not each
    // other.
    Real3CImage* out = colourEntry(mask, space.get(), &rgb);
    if (out == nullptr) {
        return nullptr;
    }
    std::unique_ptr<Real3CImage> ownedOut(out == &rgb || out == space.get() ? nullptr : out);
    Real3CImage* back = converter->fromSpace(out, space.get());
    std::unique_ptr<Real3CImage> ownedBack(
        back == &rgb || back == space.get() || back == out ? nullptr : back);
    std::unique_ptr<AnImage> made(dst == nullptr ? copyImage(*src) : nullptr);
    AnImage* target = dst != nullptr ? dst : made.get();
    writePlanes(*target, *back, *src);
    made.release();
    return target;
}

AnImage* RPlaneAdapter::grey(Entry entry, AnImage* mask, AnImage* src, AnImage* dst) {
    // ToGrey re-enters through the unmasked grey entry, so a selected entry marked that way drops
    // its mask. Base hands back dst untouched, or a copy of src.
    switch (markOf(marks(), entry)) {
        case EntryMark::Plane:
        case EntryMark::PlaneNew:
            break;
        case EntryMark::ToGrey:
            return greyFilter(src, dst);
        case EntryMark::Base:
            return dst != nullptr ? dst : copyImage(*src);
        default:
            return nullptr;
    }
    std::unique_ptr<AbsRImageFilter> f(makePlaneFilter(entry));
    if (!f) {
        return nullptr;
    }
    std::unique_ptr<AnImage> made(dst == nullptr ? copyImage(*src) : nullptr);
    AnImage* target = dst != nullptr ? dst : made.get();
    RImage plane(src);
    if (usesReference()) {
        f->setI0(&plane);
    }
    // The filter always gets no destination. Its result is either the plane itself or another
    // image, which owned frees after the write.
    RImage* result =
        masked(entry) ? f->selectedFilter(mask, &plane, nullptr) : f->filter(&plane, nullptr);
    auto owned = ownResult(result, &plane);
    // Only channel 0 of the target is written.
    writePlane(*target, *result, 0, *src);
    made.release();
    return target;
}

Real3CImage* RPlaneAdapter::colour(Entry entry, AnImage* mask, Real3CImage* src, Real3CImage* dst) {
    switch (markOf(marks(), entry)) {
        case EntryMark::Plane:
        case EntryMark::PlaneNew: {
            std::unique_ptr<AbsRImageFilter> f(makePlaneFilter(entry));
            if (!f) {
                return nullptr;
            }
            // The result planes are made here, so that a filter that throws leaks nothing.
            std::unique_ptr<Real3CImage> made;
            // PlaneNew always filters into a fresh copy of src, even when a dst is given. The
            // caller's planes are left as they were and the result is new.
            if (dst == nullptr || markOf(marks(), entry) == EntryMark::PlaneNew) {
                made.reset(src->copy());
                dst = made.get();
            }
            R3SepCImageFilter channels(f.get());
            Real3CImage* out =
                masked(entry) ? channels.selectedFilter(mask, src, dst) : channels.filter(src, dst);
            // The copy is released only when it is the result; otherwise it is freed here.
            if (out == made.get()) {
                made.release();
            }
            return out;
        }
        case EntryMark::Coupled: {
            std::unique_ptr<ARColorImageFilter> f(makeColourFilter(entry));
            if (!f) {
                return nullptr;
            }
            std::unique_ptr<Real3CImage> made(dst == nullptr ? src->copy() : nullptr);
            Real3CImage* target = dst != nullptr ? dst : made.get();
            Real3CImage* out =
                masked(entry) ? f->selectedFilter(mask, src, target) : f->filter(src, target);
            if (out == made.get()) {
                made.release();
            }
            return out;
        }
        // The To marks rerun the planes through the named public entry of this adapter, with or
        // without the mask as the mark says.
        case EntryMark::ToScolor:
            return scolorFilter(src, dst);
        case EntryMark::ToScolorSelected:
            return scolorSelectedFilter(mask, src, dst);
        case EntryMark::ToFcolor:
            return fcolorFilter(src, dst);
        case EntryMark::ToFcolorSelected:
            return fcolorSelectedFilter(mask, src, dst);
        case EntryMark::Base:
            return copyPlanes(src, dst);
        default:
            return nullptr;
    }
}

AnImage* RPlaneAdapter::greyFilter(AnImage* src, AnImage* dst) {
    return grey(Entry::Grey, nullptr, src, dst);
}

AnImage* RPlaneAdapter::greySelectedFilter(AnImage* mask, AnImage* src, AnImage* dst) {
    return grey(Entry::GreySelected, mask, src, dst);
}

Real3CImage* RPlaneAdapter::scolorFilter(Real3CImage* src, Real3CImage* dst) {
    return colour(Entry::Scolor, nullptr, src, dst);
}

Real3CImage* RPlaneAdapter::scolorSelectedFilter(AnImage* mask, Real3CImage* src,
                                                 Real3CImage* dst) {
    return colour(Entry::ScolorSelected, mask, src, dst);
}

Real3CImage* RPlaneAdapter::fcolorFilter(Real3CImage* src, Real3CImage* dst) {
    return colour(Entry::Fcolor, nullptr, src, dst);
}

Real3CImage* RPlaneAdapter::fcolorSelectedFilter(AnImage* mask, Real3CImage* src,
                                                 Real3CImage* dst) {
    return colour(Entry::FcolorSelected, mask, src, dst);
}

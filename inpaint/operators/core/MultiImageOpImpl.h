// Shared body of the adapter bases IMultiImageOp (double planes) and IFMultiImageOp (float
// planes): a derived operator supplies a grey step and the colour steps; the base picks the
// step from the source's channel count and the colour mode, turns a colour image into three
// planes and writes the result back into the destination.
//
// What the bases ask of a derived step: a colour step called with dst NULL returns new planes
// of the source's size (the base deletes them and the planes it made); called with dst it
// writes into dst and returns it. greyFilter returns the image holding the result.
#pragma once

#include <initializer_list>
#include <memory>

#include "inpaint/operators/core/AnImageOp.h"
#include "inpaint/model/images/ListParameters.h"
#include "inpaint/model/images/MaskFit.h"

template <class Planes>
class MultiImageOpImpl : public AnImageOp {
  public:
    using AnImageOp::filter;
    using AnImageOp::selectedFilter;

    MultiImageOpImpl() = default;
    // Takes the iterations from the first primary parameter and the colour mode from the
    // first secondary parameter; a NULL list keeps the defaults (1 iteration, channels apart).
    explicit MultiImageOpImpl(ListParameters* p) : AnImageOp(p) {
        if (p != nullptr) {
            iterations = p->primaryParameter(0).asInt();
            colourMode = p->secondaryParameter(0).asBool();
        }
    }
    ~MultiImageOpImpl() override = default;

    AnImage* filter(AnImage* src, AnImage* dst) override {
        return run(
            src, dst, [&](AnImage* d) { return greyFilter(src, d); },
            [&](Planes* in) {
                return colourMode ? fcolorFilter(in, nullptr) : scolorFilter(in, nullptr);
            });
    }
    AnImage* selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) override {
        if (!maskFits(mask, *src)) {
            return dst;  // its pixel list would reach outside the image
        }
        return run(
            src, dst, [&](AnImage* d) { return greySelectedFilter(mask, src, d); },
            [&](Planes* in) {
                return colourMode ? fcolorSelectedFilter(mask, in, nullptr)
                                  : scolorSelectedFilter(mask, in, nullptr);
            });
    }
    // Writes nothing.
    void report(FILE*) override {}

    // dst NULL: a copy of src; otherwise dst unchanged.
    virtual AnImage* greyFilter(AnImage* src, AnImage* dst) {
        return dst == nullptr ? src->copy() : dst;
    }
    virtual AnImage* greySelectedFilter(AnImage*, AnImage* src, AnImage* dst) {
        return greyFilter(src, dst);
    }
    // dst NULL: a copy of src; otherwise src copied into dst.
    virtual Planes* scolorFilter(Planes* src, Planes* dst) { return copyPlanes(src, dst); }
    virtual Planes* scolorSelectedFilter(AnImage*, Planes* src, Planes* dst) {
        return scolorFilter(src, dst);
    }
    virtual Planes* fcolorFilter(Planes* src, Planes* dst) { return copyPlanes(src, dst); }
    virtual Planes* fcolorSelectedFilter(AnImage*, Planes* src, Planes* dst) {
        return fcolorFilter(src, dst);
    }
    virtual void setIterations(int n) { iterations = n; }

  protected:
    static Planes* copyPlanes(Planes* src, Planes* dst) {
        if (dst == nullptr) {
            return src->copy();
        }
        dst->set(*src);
        return dst;
    }

    // Deletes each distinct non-null plane object once, so a step that hands back one of the
    // objects it was given is not deleted twice.
    static void release(std::initializer_list<Planes*> planes) {
        Planes* done[4] = {nullptr, nullptr, nullptr, nullptr};
        int count = 0;
        for (Planes* p : planes) {
            bool seen = p == nullptr;
            for (int i = 0; i < count; ++i) {
                seen = seen || done[i] == p;
            }
            if (!seen && count < 4) {
                done[count++] = p;
                delete p;
            }
        }
    }

    // dst NULL becomes src's copy; one channel runs grey, three run colour on planes written
    // back into dst; any other count returns dst untouched.
    template <class Grey, class Colour>
    AnImage* run(AnImage* src, AnImage* dst, Grey grey, Colour colour) {
        if (dst == nullptr) {
            dst = src->copy();
        }
        if (src->channels == 1) {
            return grey(dst);
        }
        if (src->channels != 3) {
            return dst;
        }
        Planes* in = new Planes(src);
        Planes* out = colour(in);
        dst->set(*out);
        release({in, out});
        return dst;
    }

    bool colourMode = false;
    int iterations = 1;
};

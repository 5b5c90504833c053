// Runs a grey plane filter on each channel of a three-channel image, channel c with its own
// plane as the reference I0. The grey filter is borrowed, never released by the wrapper.
#pragma once

#include <cstdio>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/pde/bases/RepeatFilter.h"

template <class Colour, class PlaneFilter>
class SeparateChannelFilter {
  public:
    explicit SeparateChannelFilter(PlaneFilter* grey) : channelFilter(grey) {}
    SeparateChannelFilter(const SeparateChannelFilter&) = delete;
    SeparateChannelFilter& operator=(const SeparateChannelFilter&) = delete;
    virtual ~SeparateChannelFilter() = default;

    // out null: a new copy of in, which the caller owns.
    virtual Colour* filter(Colour* in, Colour* out) {
        return eachChannel(in, out,
                           [this](auto* i, auto* o) { return channelFilter->filter(i, o); });
    }
    virtual Colour* selectedFilter(AnImage* mask, Colour* in, Colour* out) {
        return eachChannel(in, out, [this, mask](auto* i, auto* o) {
            return channelFilter->selectedFilter(mask, i, o);
        });
    }
    virtual Colour* mfilter(int n, Colour* in, Colour* out) {
        return repeatFilter(n, in, out, [this](Colour* w, Colour* o) { return filter(w, o); });
    }
    virtual Colour* mSelectedFilter(int n, AnImage* mask, Colour* in, Colour* out) {
        return repeatFilter(
            n, in, out, [this, mask](Colour* w, Colour* o) { return selectedFilter(mask, w, o); });
    }
    virtual void report(FILE*) {}

  private:
    template <class Step>
    Colour* eachChannel(Colour* in, Colour* out, Step step) {
        if (out == nullptr) {
            out = in->copy();
        }
        for (int c = 0; c < 3; ++c) {
            channelFilter->setI0(in->channels[c]);
            auto* result = step(in->channels[c], out->channels[c]);
            // A filter hands back the plane it was given; anything else is copied in.
            if (result != nullptr && result != out->channels[c]) {
                out->channels[c]->set(*result);
                delete result;
            }
        }
        return out;
    }

    PlaneFilter* channelFilter;
};

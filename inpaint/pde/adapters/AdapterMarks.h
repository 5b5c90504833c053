// How each entry of a double-precision operator adapter runs, one row per adapter family.
// Plane: the adapter's plane filter (the grey entries on the grey plane, the separate-colour
// entries on each channel apart); PlaneNew: per channel into a new image, a given destination
// left untouched; Coupled: the adapter's coupled-colour filter; the To* marks hand the call
// to another entry (a mask, where the entry has one, goes with it only to a masked entry);
// Base: a copy of the source without filtering; Null: no form for that kind of image.
#pragma once

enum class EntryMark {
    Plane,
    PlaneNew,
    Coupled,
    ToGrey,
    ToScolor,
    ToScolorSelected,
    ToFcolor,
    ToFcolorSelected,
    Base,
    Null,
};

// The six entries of an adapter, in slot order.
enum class Entry { Grey, GreySelected, Scolor, ScolorSelected, Fcolor, FcolorSelected };

struct AdapterMarks {
    EntryMark grey;
    EntryMark greySelected;
    EntryMark scolor;
    EntryMark scolorSelected;
    EntryMark fcolor;
    EntryMark fcolorSelected;
};

namespace marks {
using M = EntryMark;
// Grey filter, per channel, and a coupled-colour filter of its own.
inline constexpr AdapterMarks kCoupled = {M::Plane, M::Plane,   M::Plane,
                                          M::Plane, M::Coupled, M::Coupled};
// Coupled colour: "-> scolor, masked".
inline constexpr AdapterMarks kScolorMasked = {M::Plane, M::Plane,    M::Plane,
                                               M::Plane, M::ToScolor, M::ToScolorSelected};
// Lysaker and ROF: the separate-colour entries return a new image.
inline constexpr AdapterMarks kScolorMaskedNew = {M::Plane,    M::Plane,    M::PlaneNew,
                                                  M::PlaneNew, M::ToScolor, M::ToScolorSelected};
// Coupled colour: "base".
inline constexpr AdapterMarks kColourBase = {M::Plane, M::Plane, M::Plane,
                                             M::Plane, M::Base,  M::Base};
// Colour only, separate colour "-> fcolor".
inline constexpr AdapterMarks kToFcolor = {M::Null,    M::Null,   M::ToFcolor, M::ToFcolorSelected,
                                           M::Coupled, M::Coupled};
// Colour only, a coupled filter in both colour pairs.
inline constexpr AdapterMarks kColourOnly = {M::Null,    M::Null,    M::Coupled,
                                             M::Coupled, M::Coupled, M::Coupled};
// Schemes: "-> grey", per channel "-> scolor", coupled "-> scolor".
inline constexpr AdapterMarks kScheme = {M::Plane,    M::ToGrey,   M::Plane,
                                         M::ToScolor, M::ToScolor, M::ToScolor};
// The wavelet: as the schemes, scolorFilter into a new image.
inline constexpr AdapterMarks kSchemeNew = {M::Plane,    M::ToGrey,   M::PlaneNew,
                                            M::ToScolor, M::ToScolor, M::ToScolor};
}  // namespace marks

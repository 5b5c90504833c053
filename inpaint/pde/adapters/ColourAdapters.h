// Operator adapters of the coupled colour filters: they have no form for a grey image (null).
// The iteration count is the base's (setIterations).
#pragma once

#include "inpaint/pde/adapters/ExplicitAdapters.h"

// TangColorIsotropicFilter(n, 0.06, 0.1, 1.0) in every colour entry.
class ITangIsotropicOp : public RFixedAdapter<marks::kToFcolor> {
  public:
    using RFixedAdapter::RFixedAdapter;
    ARColorImageFilter* makeColourFilter(Entry) const override;
};

// TangColorAnisotropicFilter(n, 0.1, 0.1, 1.5) in every colour entry.
class ITangAnisotropicOp : public RFixedAdapter<marks::kToFcolor> {
  public:
    using RFixedAdapter::RFixedAdapter;
    ARColorImageFilter* makeColourFilter(Entry) const override;
};

// TangChromaticFilter(n, 0.1, 0.1, 1.5) in every colour entry.
class ITangChromaticOp : public RFixedAdapter<marks::kToFcolor> {
  public:
    using RFixedAdapter::RFixedAdapter;
    ARColorImageFilter* makeColourFilter(Entry) const override;
};

// ColorShockFilter(n, 0.03, 30.0) in every colour entry.
class IColorShockOp : public RFixedAdapter<marks::kColourOnly> {
  public:
    using RFixedAdapter::RFixedAdapter;
    ARColorImageFilter* makeColourFilter(Entry) const override;
};

// ColorShapiroFilter(n, 0.05, 30.0) in every colour entry.
class IColorShapiroOp : public RFixedAdapter<marks::kColourOnly> {
  public:
    using RFixedAdapter::RFixedAdapter;
    ARColorImageFilter* makeColourFilter(Entry) const override;
};

// SelectiveDericheFilter: (n, 0.1, 10.0) separate colour, (n, 0.05, 30.0) coupled colour.
class ISelectiveDericheOp : public RFixedAdapter<marks::kColourOnly> {
  public:
    using RFixedAdapter::RFixedAdapter;
    ARColorImageFilter* makeColourFilter(Entry) const override;
};

// CombinedDericheFilter: scolorFilter (n, 0.1, 15.0, 0.15, 50.0), fcolorFilter
// (n, 0.1, 5.0, 0.15, 30.0), both masked entries (n, 0.1, 10.0, 0.05, 30.0).
class ICombinedDericheOp : public RFixedAdapter<marks::kColourOnly> {
  public:
    using RFixedAdapter::RFixedAdapter;
    ARColorImageFilter* makeColourFilter(Entry) const override;
};

// Operator adapters of the explicit restoration filters. The iteration count is the base's
// (setIterations); the constants of each model are fixed in its filters.
#pragma once

#include "inpaint/pde/adapters/RPlaneAdapter.h"

// Adapters whose only field is the base iteration count, with one row of marks.
template <const AdapterMarks& Row>
class RFixedAdapter : public RPlaneAdapter {
  public:
    explicit RFixedAdapter(int iterations) : RPlaneAdapter(iterations) {}
    const AdapterMarks& marks() const override { return Row; }
};

// BeltramiFilter(n, 0.2); coupled colour ColorBeltramiFilter(n, 0.1).
class IBeltramiOp : public RFixedAdapter<marks::kCoupled> {
  public:
    using RFixedAdapter::RFixedAdapter;
    AbsRImageFilter* makePlaneFilter(Entry) const override;
    ARColorImageFilter* makeColourFilter(Entry) const override;
};

// GeodesicBeltramiFilter(n, 0.2, 0.04).
class IGeodesicBeltramiOp : public RFixedAdapter<marks::kScolorMasked> {
  public:
    using RFixedAdapter::RFixedAdapter;
    AbsRImageFilter* makePlaneFilter(Entry) const override;
};

// TVBeltramiFilter(n, 0.2); coupled colour TVColorBeltramiFilter(n, 0.15).
class ITVBeltramiOp : public RFixedAdapter<marks::kCoupled> {
  public:
    using RFixedAdapter::RFixedAdapter;
    AbsRImageFilter* makePlaneFilter(Entry) const override;
    ARColorImageFilter* makeColourFilter(Entry) const override;
};

// RMeanCurvatureFilter(n, 0.2, 0.0, false).
class IMeanCurvatureOp : public RFixedAdapter<marks::kScolorMasked> {
  public:
    using RFixedAdapter::RFixedAdapter;
    AbsRImageFilter* makePlaneFilter(Entry) const override;
};

// KPeronaMalikFilter(n, 0.2, 0.0).
class IPeronaMalikOp : public RFixedAdapter<marks::kScolorMasked> {
  public:
    using RFixedAdapter::RFixedAdapter;
    AbsRImageFilter* makePlaneFilter(Entry) const override;
};

// Perona1990Filter(n, 0.1, 5.0); coupled colour: the image unchanged.
class IPerona1990Op : public RFixedAdapter<marks::kColourBase> {
  public:
    using RFixedAdapter::RFixedAdapter;
    AbsRImageFilter* makePlaneFilter(Entry) const override;
};

// RegularisedPeronaFilter(n, 0.1, 5.0); coupled colour: the image unchanged.
class IRegularisedPeronaOp : public RFixedAdapter<marks::kColourBase> {
  public:
    using RFixedAdapter::RFixedAdapter;
    AbsRImageFilter* makePlaneFilter(Entry) const override;
};

// WeickertFilter(n, 0.1, 5.0, 3.31488); coupled colour: the image unchanged.
class IWeickertOp : public RFixedAdapter<marks::kColourBase> {
  public:
    using RFixedAdapter::RFixedAdapter;
    AbsRImageFilter* makePlaneFilter(Entry) const override;
};

// ShockFilter(n, 0.03).
class ISimpleShockOp : public RFixedAdapter<marks::kScolorMasked> {
  public:
    using RFixedAdapter::RFixedAdapter;
    AbsRImageFilter* makePlaneFilter(Entry) const override;
};

// SelectiveShockFilter(n, 0.03, 30.0).
class ISelectiveShockOp : public RFixedAdapter<marks::kScolorMasked> {
  public:
    using RFixedAdapter::RFixedAdapter;
    AbsRImageFilter* makePlaneFilter(Entry) const override;
};

// RMarquinaTVFilter(n, 0.2, 0.1, 7.0); scolorSelectedFilter per channel with (n, 0.2, 0.07, 15.0).
class IMarquinaTVOp : public RFixedAdapter<marks::kScolorMasked> {
  public:
    using RFixedAdapter::RFixedAdapter;
    AbsRImageFilter* makePlaneFilter(Entry) const override;
};

// CoherenceEnhancementDiff55(100, 0.25, 0.5, 10.0, 0.001, 1.0): always 100 iterations.
class ICoherenceEnhancementDiff55Op : public RFixedAdapter<marks::kColourBase> {
  public:
    static constexpr int kIterations = 100;
    using RFixedAdapter::RFixedAdapter;
    AbsRImageFilter* makePlaneFilter(Entry) const override;
};

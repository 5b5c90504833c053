// Every member of the explicit filter family, made by one table for the tests that check
// properties all of them share.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "inpaint/pde/explicit/BeltramiFilters.h"
#include "inpaint/pde/explicit/FlowFilters.h"
#include "inpaint/pde/explicit/LysakerFilters.h"
#include "inpaint/pde/explicit/MinMaxFlows.h"
#include "inpaint/pde/explicit/PeronaFilters.h"
#include "inpaint/pde/explicit/RMarquinaTVFilter.h"
#include "inpaint/pde/explicit/TVFilters.h"

// One row of the table: a name for failure messages, a factory, and three properties that decide
// which checks apply. Rows are aggregate-initialised, so trailing values set these fields by
// position; for example, {..., 0, true, false} keeps clamping but drops symmetry.
struct Member {
    const char* name;
    // Returns a new filter made with the given iteration count. The caller owns it, and the tests
    // wrap it in unique_ptr.
    std::function<AbsRImageFilter*(int iterations)> make;
    double dropPerStep = 0.0;    // how far a constant plane sinks per step
    // Only BorderKeptAndInteriorInRange reads this; masked runs check the range for every member.
    bool clampsUnmasked = true;  // interior kept in [0, 255] by the unmasked run
    // Members with false are skipped by MirrorSymmetry.
    bool symmetric = true;       // commutes with x and y mirrors
};

// The Shock row's step 0.03 times the square root of 1e-8 rounded to float.
// AConstantPlaneStaysConstant requires a flat interior to sink by exactly this much, within 1e-12,
// in one step.
inline const double kShockDrop = 0.03 * std::sqrt(static_cast<double>(1e-8f));

// Builds a fresh vector of factories on each call. Only the iteration count varies per use; every
// other constructor argument is fixed here. Only Shock sinks. The MinMax flows are exempt from the
// unmasked range check, and Lysaker2 and the three grey MinMax flows are exempt from the mirror
// check.
inline std::vector<Member> members() {
    return {
        {"Beltrami", [](int it) { return new BeltramiFilter(it, 0.2); }},
        {"GeodesicBeltrami", [](int it) { return new GeodesicBeltramiFilter(it, 0.2, 0.04); }},
        {"TVBeltrami", [](int it) { return new TVBeltramiFilter(it, 0.2); }},
        {"MeanCurvature", [](int it) { return new RMeanCurvatureFilter(it, 0.2, 0.0, false); }},
        {"KimmelCurvature", [](int it) { return new RMeanCurvatureFilter(it, 0.2, 0.05, true); }},
        {"BetaCurvature", [](int it) { return new RMeanCurvatureFilter(it, 0.2, 0.0, 2.0); }},
        {"KPeronaMalik", [](int it) { return new KPeronaMalikFilter(it, 0.2, 0.0); }},
        {"GPeronaMalik", [](int it) { return new KPeronaMalikFilter(it, 0.2, 0.0, 3.0); }},
        {"Shock", [](int it) { return new ShockFilter(it, 0.03); }, kShockDrop},
        {"SelectiveShock", [](int it) { return new SelectiveShockFilter(it, 0.03, 30.0); }},
        {"Perona1990", [](int it) { return new Perona1990Filter(it, 0.1, 5.0); }},
        {"RegularisedPerona", [](int it) { return new RegularisedPeronaFilter(it, 0.1, 5.0); }},
        {"Weickert", [](int it) { return new WeickertFilter(it, 0.1, 5.0, 3.31488); }},
        {"TV", [](int it) { return new TVFilter(it, 0.1, false); }},
        {"TVConstrained", [](int it) { return new TVFilter(it, 0.1, true); }},
        {"DivergentROF", [](int it) { return new RdivergentROF(it, 0.2, 0.1); }},
        {"DivergentROFConstrained", [](int it) { return new RdivergentROF(it, 0.1); }},
        {"GaussJacobiROF", [](int it) { return new RgaussJacobiROF(it, 0.1); }},
        {"Lysaker2", [](int it) { return new RLysaker2thOrderFilter(it, 0.1); }, 0, true, false},
        {"Lysaker4", [](int it) { return new RLysaker4thOrderFilter(it, 0.1); }},
        {"Lysaker6", [](int it) { return new RLysaker6thOrderFilter(it, 0.1); }},
        {"MarquinaTV", [](int it) { return new RMarquinaTVFilter(it, 0.2, 0.1, 7.0); }},
        {"MinMaxBinary", [](int it) { return new RMinMaxBinaryFlow(it, 0.2, 128.0, 1); }, 0, false},
        {"MinMaxGrey0",
         [](int it) { return new RMinMaxGreyFlow(ClassicMinMaxFlow, it, 0.2, 20.0, 2); }, 0, false,
         false},
        {"MinMaxGrey1", [](int it) { return new RMinMaxGreyFlow(RofMinMaxFlow, it, 0.2, 20.0, 2); },
         0, false, false},
        {"MinMaxGrey2",
         [](int it) { return new RMinMaxGreyFlow(BeltramiMinMaxFlow, it, 0.25, 4.0, 1); }, 0, false,
         false},
    };
}

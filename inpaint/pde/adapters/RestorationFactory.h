// Builds the explicit restoration models by number as image operators, and describes them in
// three constant tables (for printing only). Every operator is new and owned by the caller.
#pragma once

#include "inpaint/operators/core/AnImageOp.h"

class RestorationFactory {
  public:
    static constexpr int kModels = 33;
    static constexpr int kContexts = 7;
    // Rows of 64 bytes: the text, then NUL bytes.
    static const char model[kModels][64];
    // The row of context that names each model's family.
    static const int modelContext[kModels];
    static const char context[kContexts][64];

    // Models 0 to 32 (30 gives null); any other index the Beltrami flow of model 9.
    AnImageOp* createModel(int index, int iterations);

    AnImageOp* createBinaryMinMaxFlow(int iterations);
    // Variant 0, 1 or 2; null for any other.
    AnImageOp* createGreyMinMaxFlow(int variant, int iterations);
    AnImageOp* createPerona1990Flow(int iterations);
    AnImageOp* createRegularizedPeronaFlow(int iterations);
    AnImageOp* createWeickertFlow(int iterations);
    // The flag has no effect.
    AnImageOp* createMeanCurvatureFlow(int iterations, bool);
    // The flag has no effect.
    AnImageOp* createPeronaMalikFlow(int iterations, bool);
    AnImageOp* createBeltramiFlow(int iterations);
    AnImageOp* createGeodesicBeltramiFlow(int iterations);
    // The Perona/Malik flow of model 8.
    AnImageOp* createTVFlow(int iterations);
    AnImageOp* createTVMarquinaFlow(int iterations);
    AnImageOp* createTVvariantFlow(int iterations, int variant);
    AnImageOp* createLysakerFlow(int iterations, int order);
    AnImageOp* createTVBeltramiFlow(int iterations);
    AnImageOp* createSingleShockFilter(int iterations);
    AnImageOp* createSelectiveShockFilter(int iterations);
    AnImageOp* createColorShockFilter(int iterations);
    AnImageOp* createColorShapiroFilter(int iterations);
    AnImageOp* createDericheSelectiveAnisotropicF(int iterations);
    AnImageOp* createDericheCombinedAnisotropicF(int iterations);
    AnImageOp* createCoherenceEnhancementDiffusion(int iterations, bool nonNegative);
    AnImageOp* createCoherenceEnhancementDiffusion55(int iterations);
    AnImageOp* createTangAnisotropicFilter(int iterations);
    AnImageOp* createTangChromaticFilter(int iterations);
    // Null.
    AnImageOp* createTangIsotropicFilter(int iterations);
};

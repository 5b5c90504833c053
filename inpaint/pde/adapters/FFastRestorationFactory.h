// Builds the single-precision AOS restorations by model number as image operators, and
// describes its models in three constant tables (for printing only).
#pragma once

#include <cstdio>

#include "inpaint/operators/core/AnImageOp.h"
#include "inpaint/model/images/ListParameters.h"

class FFastRestorationFactory {
  public:
    static constexpr int kModels = 11;
    static constexpr int kContexts = 5;
    // Rows of 64 bytes: the text, then NUL bytes.
    static const char model[kModels][64];
    // The row of context that names each model's family.
    static const int modelContext[kModels];
    static const char context[kContexts][64];

    virtual ~FFastRestorationFactory() = default;
    // Writes nothing.
    virtual void report(FILE*) {}

    // A new adapter for models 3 to 8, null for any other index. p1 time step, p2 sigma, p3
    // contrast (the TV model's fidelity weight; the ROF model does not use it).
    AnImageOp* createModel(int index, int iterations, float p1, float p2, float p3);

    AnImageOp* createLodPeronaFlow(int iterations, float p1, float p2, float p3);
    AnImageOp* createStrangPeronaFlow(int iterations, float p1, float p2, float p3);
    AnImageOp* createAfiPeronaFlow(int iterations, float p1, float p2, float p3);
    AnImageOp* createAosPeronaFlow(int iterations, float p1, float p2, float p3);
    AnImageOp* createSse1AosPerona1Flow(int iterations, float p1, float p2, float p3);
    AnImageOp* createAosPerona1Flow(int iterations, float p1, float p2, float p3);
    AnImageOp* createAosPerona2Flow(int iterations, float p1, float p2, float p3);
    AnImageOp* createAosRofFlow(int iterations, float p1, float p2);
    AnImageOp* createAosTvFlow(int iterations, float p1, float p2, float p3);
    AnImageOp* createPyramidalAosPerona(int iterations, float p1, float p2, float p3);
    AnImageOp* createImplicitAmosPeronaFlow(int iterations, float p1, float p2, float p3);
    ListParameters* infoParameters(int index);
};

// Builds the double-precision semi-implicit restorations (LOD, Strang, AFI, AOS, pyramidal
// AOS) by model number as image operators, and describes them in three constant tables (for
// printing only). Every operator is new and owned by the caller.
#pragma once

#include <cstdio>

#include "inpaint/operators/core/AnImageOp.h"
#include "inpaint/model/images/ListParameters.h"

class FastRestorationFactory {
  public:
    static constexpr int kModels = 10;
    static constexpr int kContexts = 5;
    // Rows of 64 bytes: the text, then NUL bytes.
    static const char model[kModels][64];
    // The row of context that names each model's family.
    static const int modelContext[kModels];
    // The family texts of the single-precision factory.
    static const char (&context)[kContexts][64];

    virtual ~FastRestorationFactory() = default;
    // Writes nothing.
    virtual void report(FILE*) {}

    // p1 time step, p2 sigma, p3 contrast (the TV model's fidelity weight; the ROF model does
    // not use it, the LOD, Strang and AFI models do not use the sigma). Model 9 gives null; any
    // index outside 0 .. 9 builds model 0.
    AnImageOp* createModel(int index, int iterations, double p1, double p2, double p3);

    AnImageOp* createLodPeronaFlow(int iterations, double p1, double p2, double p3);
    AnImageOp* createStrangPeronaFlow(int iterations, double p1, double p2, double p3);
    AnImageOp* createAfiPeronaFlow(int iterations, double p1, double p2, double p3);
    AnImageOp* createAosPeronaFlow(int iterations, double p1, double p2, double p3);
    AnImageOp* createAosPerona1Flow(int iterations, double p1, double p2, double p3);
    AnImageOp* createAosPerona2Flow(int iterations, double p1, double p2, double p3);
    AnImageOp* createAosRofFlow(int iterations, double p1, double p2);
    AnImageOp* createAosTvFlow(int iterations, double p1, double p2, double p3);
    AnImageOp* createPyramidalAosPerona(int iterations, double p1, double p2, double p3);
    // Null.
    AnImageOp* createImplicitAmosPeronaFlow(int iterations, double p1, double p2, double p3);
    // Null.
    ListParameters* infoParameters(int index);
};

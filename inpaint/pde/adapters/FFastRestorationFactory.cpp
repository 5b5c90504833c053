/*
 * Maps the single-precision model numbers onto the float AOS adapters and holds their descriptive
 * tables. createModel sends each index to one creator. The creators for models 3 to 8 allocate an
 * adapter, reordering the caller's (time step, sigma, contrast) into the adapter's (time step,
 * contrast, sigma). The LOD, Strang, AFI, pyramidal and implicit creators return null. The tables
 * are only text: model[i] describes index i, and modelContext[i] picks its scheme family in
 * context.
 */
#include "inpaint/pde/adapters/FFastRestorationFactory.h"

#include "inpaint/pde/adapters/IFAosOps.h"

// Each row holds at most 63 characters plus the NUL; a longer literal does not compile, so new
// text must stay within the 64-byte width.
const char FFastRestorationFactory::model[kModels][64] = {
    "LOD simple Perona/Malik Flow: used for important noise(none)",
    "Strang Alternate LOD on Perona/Malik : NONE",
    "AFI or Semi-implicit AMOS on Perona/Malik Flow: NONE",
    "AOS Perona/Malik Flow: strong edge sensitive (strong denoiser)",
    "SSE1 optimised AOS Perona/Malik Flow: medium edge sensitive ",
    "AOS Perona/Malik Flow: medium edge sensitive (strong denoiser)",
    "AOS Perona/Malik Flow: lower edge sensitive (strong denoiser)",
    "AOS Simple Rudin/Osher/Fatemi Flow: (strong denoiser)",
    "AOS TV Flow: with fixed lambda(denoiser/deconvolver)",
    "Pyramidal AOS Perona/Malik Flow: strong edge (not yet running)",
    "Implicit AMOS/Crank Nicolson on Perona/Malik Flow: NONE",
};

// The last two rows point at each other's family text; the table is used as stored.
const int FFastRestorationFactory::modelContext[kModels] = {0, 0, 2, 1, 1, 1, 1, 1, 1, 4, 3};

// Model 3, for instance, has modelContext 1 and so reads as the parallel AOS scheme.
const char FFastRestorationFactory::context[kContexts][64] = {
    "semi-implicit sequential LOD scheme",
    "semi-implicit parallel AOS scheme",
    "semi-implicit combined LOD/AOS scheme",
    "multi-resolution, semi-implicit parallel Pyramidal AOS scheme",
    "implicit AOS/Crank Nicolson scheme",
};

AnImageOp* FFastRestorationFactory::createModel(int index, int iterations, float p1, float p2,
                                                float p3) {
    // Indices 0, 1, 2, 9 and 10 reach creators that return null, as does any index outside 0 to
    // 10, so callers have to test the result.
    switch (index) {
        case 0:
            return createLodPeronaFlow(iterations, p1, p2, p3);
        case 1:
            return createStrangPeronaFlow(iterations, p1, p2, p3);
        case 2:
            return createAfiPeronaFlow(iterations, p1, p2, p3);
        case 3:
            return createAosPeronaFlow(iterations, p1, p2, p3);
        case 4:
            return createSse1AosPerona1Flow(iterations, p1, p2, p3);
        case 5:
            return createAosPerona1Flow(iterations, p1, p2, p3);
        case 6:
            return createAosPerona2Flow(iterations, p1, p2, p3);
        case 7:
            // ROF gets only p1 and p2; p3 is dropped.
            return createAosRofFlow(iterations, p1, p2);
        case 8:
            return createAosTvFlow(iterations, p1, p2, p3);
        case 9:
            return createPyramidalAosPerona(iterations, p1, p2, p3);
        case 10:
            return createImplicitAmosPeronaFlow(iterations, p1, p2, p3);
        default:
            return nullptr;
    }
}

AnImageOp* FFastRestorationFactory::createLodPeronaFlow(int, float, float, float) {
    return nullptr;
}

AnImageOp* FFastRestorationFactory::createStrangPeronaFlow(int, float, float, float) {
    return nullptr;
}

AnImageOp* FFastRestorationFactory::createAfiPeronaFlow(int, float, float, float) {
    return nullptr;
}

// The adapters take time step, contrast, sigma: the order of the schemes' constructors.
AnImageOp* FFastRestorationFactory::createAosPeronaFlow(int iterations, float p1, float p2,
                                                        float p3) {
    // With p1 0.25, p2 1.0 and p3 5.0, this builds IFAosPeronaOp(0, n, 0.25, 5.0, 1.0, false).
    return new IFAosPeronaOp(0, iterations, p1, p3, p2, false);
}

AnImageOp* FFastRestorationFactory::createSse1AosPerona1Flow(int iterations, float p1, float p2,
                                                             float p3) {
    return new IFAosPeronaOp(1, iterations, p1, p3, p2, false);
}

AnImageOp* FFastRestorationFactory::createAosPerona1Flow(int iterations, float p1, float p2,
                                                         float p3) {
    // Model 5 passes variant 3 and model 6 passes variant 2, so model numbers and adapter variant
    // numbers do not run in step.
    return new IFAosPeronaOp(3, iterations, p1, p3, p2, false);
}

AnImageOp* FFastRestorationFactory::createAosPerona2Flow(int iterations, float p1, float p2,
                                                         float p3) {
    return new IFAosPeronaOp(2, iterations, p1, p3, p2, false);
}

AnImageOp* FFastRestorationFactory::createAosRofFlow(int iterations, float p1, float p2) {
    return new IFAosRofOp(iterations, p1, p2, false);
}

AnImageOp* FFastRestorationFactory::createAosTvFlow(int iterations, float p1, float p2, float p3) {
    return new IFAosTvOp(iterations, p1, p3, p2, false);
}

AnImageOp* FFastRestorationFactory::createPyramidalAosPerona(int, float, float, float) {
    return nullptr;
}

AnImageOp* FFastRestorationFactory::createImplicitAmosPeronaFlow(int, float, float, float) {
    return nullptr;
}

// No model has a parameter list; every index gives null.
ListParameters* FFastRestorationFactory::infoParameters(int) {
    return nullptr;
}

/*
 * Maps the double-precision model numbers onto the scheme adapters. This table has ten models and
 * no SSE1 row, so from index 4 on, a number here describes what the index one higher describes in
 * FFastRestorationFactory. createModel returns null only for the implicit AMOS model, because
 * index 0 and every out-of-range index fall to the LOD adapter. The AOS creators reorder (time
 * step, sigma, contrast) into the adapters' (time step, contrast, sigma); the LOD, Strang and AFI
 * creators ignore sigma.
 */
#include "inpaint/pde/adapters/FastRestorationFactory.h"

#include "inpaint/pde/adapters/FFastRestorationFactory.h"
#include "inpaint/pde/adapters/SchemeAdapters.h"

// Rows are 64 bytes, so a description may hold at most 63 characters.
const char FastRestorationFactory::model[kModels][64] = {
    "LOD simple Perona/Malik Flow: used for important noise",
    "Strang Alternate LOD on Perona/Malik ",
    "AFI or Semi-implicit AMOS on Perona/Malik Flow",
    "AOS Perona/Malik Flow: strong edge sensitive (strong denoiser)",
    "AOS Perona/Malik Flow: medium edge sensitive (strong denoiser)",
    "AOS Perona/Malik Flow: lower edge sensitive (strong denoiser)",
    "AOS Simple Rudin/Osher/Fatemi Flow: (strong denoiser)",
    "AOS TV Flow: with fixed lambda(denoiser/deconvolver)",
    "Pyramidal AOS Perona/Malik Flow: strong edge (not optimal)",
    "Implicit AMOS/Crank Nicolson on Perona/Malik Flow: testing",
};

// The last two rows point at each other's family text; the table is used as stored.
const int FastRestorationFactory::modelContext[kModels] = {0, 0, 2, 1, 1, 1, 1, 1, 4, 3};

// The context rows are the float factory's own array seen through a reference, so both factories
// print the same five families, and kContexts must keep the same size for the binding to compile.
const char (&FastRestorationFactory::context)[kContexts][64] = FFastRestorationFactory::context;

AnImageOp* FastRestorationFactory::createModel(int index, int iterations, double p1, double p2,
                                               double p3) {
    switch (index) {
        case 1:
            return createStrangPeronaFlow(iterations, p1, p2, p3);
        case 2:
            return createAfiPeronaFlow(iterations, p1, p2, p3);
        case 3:
            return createAosPeronaFlow(iterations, p1, p2, p3);
        case 4:
            return createAosPerona1Flow(iterations, p1, p2, p3);
        case 5:
            return createAosPerona2Flow(iterations, p1, p2, p3);
        case 6:
            return createAosRofFlow(iterations, p1, p2);
        case 7:
            return createAosTvFlow(iterations, p1, p2, p3);
        case 8:
            return createPyramidalAosPerona(iterations, p1, p2, p3);
        case 9:
            return createImplicitAmosPeronaFlow(iterations, p1, p2, p3);
        default:  // 0 and any index outside the table
            return createLodPeronaFlow(iterations, p1, p2, p3);
    }
}

AnImageOp* FastRestorationFactory::createLodPeronaFlow(int iterations, double p1, double,
                                                       double p3) {
    // IThomasPeronaOp gets only the time step and contrast, so p1 0.2 with p3 4.0 builds
    // IThomasPeronaOp(n, 0.2, 4.0).
    return new IThomasPeronaOp(iterations, p1, p3);
}

AnImageOp* FastRestorationFactory::createStrangPeronaFlow(int iterations, double p1, double,
                                                          double p3) {
    return new IStrangPeronaOp(iterations, p1, p3);
}

AnImageOp* FastRestorationFactory::createAfiPeronaFlow(int iterations, double p1, double,
                                                       double p3) {
    return new IAfiPeronaOp(iterations, p1, p3);
}

// The adapters take time step, contrast, sigma: the order of the schemes' constructors.
AnImageOp* FastRestorationFactory::createAosPeronaFlow(int iterations, double p1, double p2,
                                                       double p3) {
    // Variants 0, 1, 2 follow models 3, 4, 5 in order here, unlike the float factory's 0, 1, 3, 2.
    return new IAosPeronaOp(0, iterations, p1, p3, p2, false);
}

AnImageOp* FastRestorationFactory::createAosPerona1Flow(int iterations, double p1, double p2,
                                                        double p3) {
    return new IAosPeronaOp(1, iterations, p1, p3, p2, false);
}

AnImageOp* FastRestorationFactory::createAosPerona2Flow(int iterations, double p1, double p2,
                                                        double p3) {
    return new IAosPeronaOp(2, iterations, p1, p3, p2, false);
}

AnImageOp* FastRestorationFactory::createAosRofFlow(int iterations, double p1, double p2) {
    return new IAosRofOp(iterations, p1, p2, false);
}

AnImageOp* FastRestorationFactory::createAosTvFlow(int iterations, double p1, double p2,
                                                   double p3) {
    return new IAosTvOp(iterations, p1, p3, p2, false);
}

AnImageOp* FastRestorationFactory::createPyramidalAosPerona(int iterations, double p1, double p2,
                                                            double p3) {
    // The pyramid adapter takes the same argument order as the AOS Perona adapters.
    return new IAosPyramidOp(iterations, p1, p3, p2, false);
}

AnImageOp* FastRestorationFactory::createImplicitAmosPeronaFlow(int, double, double, double) {
    // Model 9 has no adapter: index 9 is the only one for which createModel returns null.
    return nullptr;
}

ListParameters* FastRestorationFactory::infoParameters(int) {
    // Every index gives null: no model describes its parameters.
    return nullptr;
}

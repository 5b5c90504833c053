/*
 * Maps a model number to a new inpainting operator. It also holds three text tables: the model
 * names, the context row naming each model's family, and the family names.
 */
#include "inpaint/pde/adapters/InpaintingFactory.h"

#include "inpaint/operators/fmm/DTransportFMM.h"
#include "inpaint/pde/inpainting/InpaintingOps.h"

const char InpaintingFactory::model[7][64] = {
    "Superfast Fast Marching inpainting, OK",
    "Fast Digital Oliveira inpainting, OK",
    "Bertalmio Inpainting with Laplacian (Problems)",
    "TV Rudin/Osher/Fatemi Inpainting (Some instabilities)",
    "Curvature Drive Diffusion Inpainting(Marquina's), Weaker",
    "Euler Elastica Inpainting (Marquina's seems better), OK",
    "Axiomatic Morph./Rotation Invar.Inpainting(Marquina),Best",
};

// Indexed by model row: model 2 (Bertalmio) gives 1, the transport family, and models 3 and 4 give
// 2, the diffusive family.
const int InpaintingFactory::modelContext[7] = {0, 0, 1, 2, 2, 3, 3};

const char InpaintingFactory::context[4][64] = {
    "Simple discrete inpainting",
    "Transport inpainting",
    "Diffusive inpainting",
    "Transport & Diffusive inpainting",
};

// Index 1, and any index outside 0 .. 6 including negatives, fall to the default, the Oliveira
// model.
AnImageOp* InpaintingFactory::createModel(int index, int iterations) {
    switch (index) {
        case 0:
            return createFMMInpainting();
        case 2:
            return createBertalmioInpainting(iterations);
        case 3:
            return createTVInpainting(iterations);
        case 4:
            return createCDDInpainting(iterations);
        case 5:
            return createEulerElasticaInpainting(iterations);
        case 6:
            return createMRinvariantInpainting(iterations);
        default:
            return createOliveiraInpainting(iterations);
    }
}

// The fast-marching model takes no iteration count, so createModel drops it for index 0.
AnImageOp* InpaintingFactory::createFMMInpainting() {
    return new DTransportFMM(true, true);
}

AnImageOp* InpaintingFactory::createOliveiraInpainting(int iterations) {
    return new OliveiraInpainting(iterations, 1);
}

AnImageOp* InpaintingFactory::createBertalmioInpainting(int iterations) {
    // Integer division: 100 iterations give 6 cycles (90 steps), and anything below 15 gives 0 as
    // the first argument.
    return new BertalmioInpainting(iterations / 15, 15, 2);
}

AnImageOp* InpaintingFactory::createTVInpainting(int iterations) {
    return new TVInpainting(iterations, true);
}

AnImageOp* InpaintingFactory::createCDDInpainting(int iterations) {
    return new CDDInpainting(iterations, true);
}

AnImageOp* InpaintingFactory::createEulerElasticaInpainting(int iterations) {
    return new EulerElasticaInpainting(iterations, true);
}

AnImageOp* InpaintingFactory::createMRinvariantInpainting(int iterations) {
    return new AxiomaticMRInpainting(iterations, 1);
}

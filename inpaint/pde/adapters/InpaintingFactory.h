// Builds the library's seven inpainting models by number. Every operator returned is new and
// owned by the caller. The three tables describe the models in words, for callers to print.
#pragma once

#include "inpaint/operators/core/AnImageOp.h"

class InpaintingFactory {
  public:
    static const char model[7][64];
    static const int modelContext[7];
    static const char context[4][64];

    // Rows 0..6 of the table; any other index builds row 1.
    AnImageOp* createModel(int index, int iterations);
    AnImageOp* createFMMInpainting();
    AnImageOp* createOliveiraInpainting(int iterations);
    // iterations / 15 cycles of 15 steps and 2 diffusion steps.
    AnImageOp* createBertalmioInpainting(int iterations);
    AnImageOp* createTVInpainting(int iterations);
    AnImageOp* createCDDInpainting(int iterations);
    AnImageOp* createEulerElasticaInpainting(int iterations);
    AnImageOp* createMRinvariantInpainting(int iterations);
};

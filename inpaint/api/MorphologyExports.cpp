// The byte morphology exports and the library's own top-hat entry.
#include "inpaint/api/BufferCall.h"
#include "inpaint/api/mendlib.h"
#include "inpaint/operators/morphology/MmxClosingOp.h"
#include "inpaint/operators/morphology/MmxDilatationOp.h"
#include "inpaint/operators/morphology/MmxErosionOp.h"
#include "inpaint/operators/morphology/MmxMContrastOp.h"
#include "inpaint/operators/morphology/MmxMGradientOp.h"
#include "inpaint/operators/morphology/MmxOpeningOp.h"
#include "inpaint/operators/morphology/MmxTopHatOp.h"

namespace {

// Runs morphology operator Op(type, iterations, MMX on) under its trace name for export `call`.
template <class Op>
void morphology(const char* call, const char* name, unsigned char** data, int width, int height,
                int channels, int iterations, int type) {
    // The trace runs before makeOp, so the parameter line is printed even when making the operator
    // throws. type is cast to OrientationType as given, with no range check here.
    mendlib::runBufferCall(
        call, data, width, height, channels, name,
        [&] { mendlib::trace("%s: iter=%d, type=%d\n", name, iterations, type); },
        [&] { return new Op(static_cast<OrientationType>(type), iterations, 1); });
}

}  // namespace

// Each export passes __func__ as the call name, so a failure line names the export itself, while
// the trace and End lines use the operator's class name.
void doDilate(unsigned char** data, int width, int height, int channels, int iterations, int type) {
    morphology<MmxDilatationOp>(__func__, "MmxDilatationOp", data, width, height, channels,
                                iterations, type);
}

void doErode(unsigned char** data, int width, int height, int channels, int iterations, int type) {
    morphology<MmxErosionOp>(__func__, "MmxErosionOp", data, width, height, channels, iterations,
                             type);
}

void doOpening(unsigned char** data, int width, int height, int channels, int iterations,
               int type) {
    // The wrappers differ only in the operator class and its trace name; the arguments go through
    // unchanged.
    morphology<MmxOpeningOp>(__func__, "MmxOpeningOp", data, width, height, channels, iterations,
                             type);
}

void doClosing(unsigned char** data, int width, int height, int channels, int iterations,
               int type) {
    morphology<MmxClosingOp>(__func__, "MmxClosingOp", data, width, height, channels, iterations,
                             type);
}

void doMorphologicalGradient(unsigned char** data, int width, int height, int channels,
                             int iterations, int type) {
    morphology<MmxMGradientOp>(__func__, "MmxMGradientOp", data, width, height, channels,
                               iterations, type);
}

void doMorphologicalContrast(unsigned char** data, int width, int height, int channels,
                             int iterations, int type) {
    morphology<MmxMContrastOp>(__func__, "MmxMContrastOp", data, width, height, channels,
                               iterations, type);
}

void doTopHat(unsigned char** data, int width, int height, int channels, int iterations, int type,
              int white, int low, int high) {
    // The trace line shows iterations, type and white but not low and high.
    mendlib::runBufferCall(
        __func__, data, width, height, channels, "MmxTopHatOp",
        [&] {
            mendlib::trace("MmxTopHatOp: iter=%d, type=%d, white=%d\n", iterations, type, white);
        },
        [&] {
            // Any nonzero white selects true; for example, white = 2 behaves like 1.
            auto* op = new MmxTopHatOp(static_cast<OrientationType>(type), iterations, white != 0);
            // makeOp runs inside runBufferCall after the trace and before timedFilter, so the band
            // is set before the filter runs. The operator is returned as a raw pointer, which
            // runBufferCall then owns.
            op->setThreshold(low, high);
            return op;
        });
}

// Binarization and cross-fade exports.
#include <memory>

#include "inpaint/api/BufferCall.h"
#include "inpaint/api/mendlib.h"
#include "inpaint/operators/point/BinarizationOp.h"
#include "inpaint/operators/point/FadeInOp.h"

using mendlib::trace;

void doBinarization(unsigned char** data, int width, int height, int channels,
                    unsigned char threshold) {
    // runBufferCall prints the threshold line only after the buffer wraps, so a null or undersized
    // buffer prints nothing and stays as it was.
    mendlib::runBufferCall(
        __func__, data, width, height, channels, "BinarizationOp",
        [&] { trace("BinarizationOp: threshold=%d\n", threshold); },
        [&] { return new BinarizationOp(1, threshold); });
}

// The fade writes into B (the second buffer) and returns it; dataA is never written.
void doFadeInOut(unsigned char** dataA, unsigned char** dataB, int width, int height, int channels,
                 unsigned char fade) {
    // buffersLeft makes a failure line say that both buffers are left as they were.
    mendlib::guardedCall(__func__, mendlib::buffersLeft(), [&] {
        std::unique_ptr<AnImage> a = mendlib::wrapBuffer(dataA, width, height, channels);
        std::unique_ptr<AnImage> b = mendlib::wrapBuffer(dataB, width, height, channels);
        // Both buffers must wrap; if either fails, the call returns before the trace, and neither
        // buffer is touched.
        if (!a || !b) {
            return;
        }
        trace("FadeInOut: fade=%d\n", fade);
        FadeInOp op(1, fade);
        // b is passed as the destination, and its size caps the bytes that copyBack writes over
        // dataB.
        AnImage* result = mendlib::timedFilter(&op, a.get(), b.get(), "FadeInOut");
        if (result != nullptr) {
            mendlib::copyBack(result, b.get(), *dataB);
        }
    });
}

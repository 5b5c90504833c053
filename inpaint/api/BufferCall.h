// The steps every buffer export shares: copy the caller's pixels into an image, print the
// parameter line, run the operator's filter once (timed), print the End line, copy the result
// back, release everything. A failure is reported on standard error under the export's name
// (CallFailure.h); nothing is thrown out of these functions.
#pragma once

#include <memory>

#include "inpaint/api/CallFailure.h"
#include "inpaint/model/images/AnImage.h"
#include "inpaint/operators/core/AnImageOp.h"

namespace mendlib {

// The caller's image: ByteImage for one channel, RGBImage otherwise; NULL for a null buffer,
// a size below 1 or one that does not fit the image classes.
std::unique_ptr<AnImage> wrapBuffer(unsigned char** data, int width, int height, int channels);

// Prints one trace line and flushes standard output.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Runs op->filter(src, dst), prints "End <name>, time= %f s" and returns the result.
AnImage* timedFilter(AnImageOp* op, AnImage* src, AnImage* dst, const char* name);

// Copies the result's width x height x channels bytes (never more than the input held) over
// the caller's buffer.
void copyBack(AnImage* result, const AnImage* input, unsigned char* buffer);

// Wraps the buffer, prints the parameter line, makes the operator, runs it on a NULL
// destination and copies the result back. Bad arguments leave the buffer as it was and print
// nothing; a failure inside leaves it as it was and is reported under `call`.
template <class PrintParams, class MakeOp>
void runBufferCall(const char* call, unsigned char** data, int width, int height, int channels,
                   const char* name, PrintParams printParams, MakeOp makeOp) noexcept {
    guardedCall(call, bufferLeft(), [&] {
        std::unique_ptr<AnImage> input = wrapBuffer(data, width, height, channels);
        if (!input) {
            return;
        }
        printParams();
        std::unique_ptr<AnImageOp> op(makeOp());
        std::unique_ptr<AnImage> result(timedFilter(op.get(), input.get(), nullptr, name));
        if (result) {
            copyBack(result.get(), input.get(), *data);
        }
    });
}

}  // namespace mendlib

// The AOS restoration exports: the single-precision factory's operator run once on a buffer
// or from one image file to another.
#include <cmath>
#include <memory>

#include "inpaint/api/BufferCall.h"
#include "inpaint/api/CallFailure.h"
#include "inpaint/api/FileCall.h"
#include "inpaint/api/mendlib.h"
#include "inpaint/model/files/AnImageWriter.h"
#include "inpaint/model/images/AnImage.h"
#include "inpaint/pde/adapters/FFastRestorationFactory.h"

namespace {

// Whether the operator of `model` can run on these parameters: each finite as a float, a
// step of 0 or more, and the quantities the schemes derive from them finite too (the line
// coupling c = 4 step, and with a fidelity weight c / (1 + weight step); the heat step
// sigma^2 / 2; the squared contrast of the Perona-Malik models). The lower-edge-sensitive
// model 6 takes its contrast as a factor of its diffusivity, which a negative contrast turns
// negative (backward diffusion): it needs a contrast of 0 or more.
bool usableParameters(int model, float step, float sigma, float contrast) {
    if (!std::isfinite(step) || !std::isfinite(sigma) || !std::isfinite(contrast) ||
        step < 0.0f) {
        return false;
    }
    const float m = 2.0f;
    const float c = m * (m * step);
    if (!std::isfinite(c) || !std::isfinite(sigma * sigma * 0.5f)) {
        return false;
    }
    switch (model) {
        case 3:
        case 4:
        case 5:
            return std::isfinite(contrast * contrast);
        case 6:
            return std::isfinite(contrast * contrast) && contrast >= 0.0f;
        case 8: {
            if (!(contrast > 0.0f)) {
                return true;  // no fidelity term
            }
            const float invF = 1.0f / contrast;
            return std::isfinite(m * step * m * invF * (1.0f / (invF + step)));
        }
        default:
            return true;
    }
}

// The factory's operator, or null when the model has none or the parameters are unusable:
// then the call does nothing at all.
std::unique_ptr<AnImageOp> aosOperator(FFastRestorationFactory& factory, int model, int iterations,
                                       double step, double sigma, double contrast) {
    const float s = static_cast<float>(step);
    const float g = static_cast<float>(sigma);
    const float c = static_cast<float>(contrast);
    if (!usableParameters(model, s, g, c)) {
        return nullptr;
    }
    return std::unique_ptr<AnImageOp>(factory.createModel(model, iterations, s, g, c));
}

const char* const kEnd = "SFast Restoration";

}  // namespace

void doAOSDataRestoration(unsigned char** data, int width, int height, int channels, int model,
                          int iterations, double step, double sigma, double contrast) {
    mendlib::guardedCall(__func__, mendlib::bufferLeft(), [&] {
        std::unique_ptr<AnImage> input = mendlib::wrapBuffer(data, width, height, channels);
        if (!input) {
            return;
        }
        FFastRestorationFactory factory;
        std::unique_ptr<AnImageOp> op =
            aosOperator(factory, model, iterations, step, sigma, contrast);
        if (!op) {
            return;
        }
        mendlib::trace("restoration(%d): %dx%d, c=%d, iter=%d, step=%f, sigma=%f, contrast=%f\n",
                       model, width, height, channels, iterations, step, sigma, contrast);
        mendlib::trace("model[%d]:\t %s\n", model, FFastRestorationFactory::model[model]);
        std::unique_ptr<AnImage> result(mendlib::timedFilter(op.get(), input.get(), nullptr, kEnd));
        if (result) {
            mendlib::copyBack(result.get(), input.get(), *data);
        }
    });
}

void doAOSRestoration(const char* inFile, const char* outFile, int model, int iterations,
                      double step, double sigma, double contrast) {
    if (inFile == nullptr || outFile == nullptr) {
        return;
    }
    mendlib::guardedCall(__func__, mendlib::noFileWritten(outFile), [&] {
        FFastRestorationFactory factory;
        std::unique_ptr<AnImageOp> op =
            aosOperator(factory, model, iterations, step, sigma, contrast);
        if (!op) {
            return;
        }
        std::unique_ptr<AnImage> image = mendlib::readInput(inFile);
        // An output that cannot be written is said before the trace: no line of a success.
        const mendlib::OutputFile output(outFile, *image);
        mendlib::trace("restoration(%d): %s->%s iter=%d, step=%f, sigma=%f, contrast=%f\n", model,
                       inFile, outFile, iterations, step, sigma, contrast);
        mendlib::trace("model[%d]:\t %s\n", model, FFastRestorationFactory::model[model]);
        std::unique_ptr<AnImage> result(mendlib::timedFilter(op.get(), image.get(), nullptr, kEnd));
        if (result) {
            AnImageWriter writer;
            writer.writeImage(outFile, result.get());
            output.checkWritten();
        }
    });
}

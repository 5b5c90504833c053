// The AOS restoration exports: the single-precision factory's operator run once on a buffer
// or from one image file to another.
#include <cmath>
#include <memory>

#include "AnImage.h"
#include "AnImageReader.h"
#include "AnImageWriter.h"
#include "BufferCall.h"
#include "FFastRestorationFactory.h"
#include "mendlib.h"

namespace {

// The factory's operator, or null when the model has none or a parameter is unusable (not
// finite as a float, or a negative step): then the call does nothing at all.
std::unique_ptr<AnImageOp> aosOperator(FFastRestorationFactory& factory, int model, int iterations,
                                       double step, double sigma, double contrast) {
    const float s = static_cast<float>(step);
    const float g = static_cast<float>(sigma);
    const float c = static_cast<float>(contrast);
    if (!std::isfinite(s) || !std::isfinite(g) || !std::isfinite(c) || s < 0.0f) {
        return nullptr;
    }
    return std::unique_ptr<AnImageOp>(factory.createModel(model, iterations, s, g, c));
}

const char* const kEnd = "SFast Restoration";

}  // namespace

void doAOSDataRestoration(unsigned char** data, int width, int height, int channels, int model,
                          int iterations, double step, double sigma, double contrast) {
    try {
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
    } catch (...) {
        // Nothing may leave an exported function.
    }
}

void doAOSRestoration(const char* inFile, const char* outFile, int model, int iterations,
                      double step, double sigma, double contrast) {
    try {
        if (inFile == nullptr || outFile == nullptr) {
            return;
        }
        FFastRestorationFactory factory;
        std::unique_ptr<AnImageOp> op =
            aosOperator(factory, model, iterations, step, sigma, contrast);
        if (!op) {
            return;
        }
        AnImageReader reader;
        std::unique_ptr<AnImage> image(reader.readImage(inFile));
        if (!image) {
            return;
        }
        mendlib::trace("restoration(%d): %s->%s iter=%d, step=%f, sigma=%f, contrast=%f\n", model,
                       inFile, outFile, iterations, step, sigma, contrast);
        mendlib::trace("model[%d]:\t %s\n", model, FFastRestorationFactory::model[model]);
        std::unique_ptr<AnImage> result(mendlib::timedFilter(op.get(), image.get(), nullptr, kEnd));
        if (result) {
            AnImageWriter writer;
            writer.writeImage(outFile, result.get());
        }
    } catch (...) {
        // Nothing may leave an exported function.
    }
}

/*
 * Four classifier operators built on one pixel walk, forEachObject. It builds the grey or colour
 * feature for each pixel, asks the classifier for the object, and passes (x, y, object) to a
 * lambda that decides what to write. The two pass filters default dst to a copy of src and blacken
 * object 0. The two labelling operators default dst to a new ByteImage and write labels.
 */
#include "inpaint/operators/point/ClassifierOps.h"

#include "inpaint/model/images/ByteImage.h"

namespace {

// Visits every pixel, x outer, y inner, with the object its feature names: the grey value
// for one channel (unless colourAlways), the colour vector otherwise. Returns false (and
// visits nothing) for a channel count it does not read.
template <class Visit>
bool forEachObject(IndependentBayesClassifier* c, AnImage* src, bool colourAlways, Visit visit) {
    // colourAlways makes any channel count read as colour. Without it, only one or three channels
    // are read.
    const bool colour = colourAlways || src->channels == 3;
    if (!colour && src->channels != 1) {
        return false;
    }
    // A single three-element vector is reused for every pixel and overwritten before each call.
    RealVector feature(3);
    for (int x = 0; x < src->width; ++x) {
        for (int y = 0; y < src->height; ++y) {
            int object;
            if (colour) {
                feature.data[0] = src->getRed(x, y);
                feature.data[1] = src->getGreen(x, y);
                feature.data[2] = src->getBlue(x, y);
                object = c->objectName(feature);
            } else {
                // In the grey case the scalar overload of objectName gets the grey value as a
                // double.
                object = c->objectName(static_cast<double>(src->getGrey(x, y)));
            }
            visit(x, y, object);
        }
    }
    return true;
}

// A grey destination is cleared with one setGrey; a colour one is cleared per channel.
void blacken(AnImage* dst, int x, int y, bool grey) {
    if (grey) {
        dst->setGrey(x, y, 0);
    } else {
        dst->setRed(x, y, 0);
        dst->setGreen(x, y, 0);
        dst->setBlue(x, y, 0);
    }
}

}  // namespace

IObjectPassFilter::IObjectPassFilter(BiPartitionBayesClassifier* c) : classifier(c) {}

AnImage* IObjectPassFilter::filter(AnImage* src, AnImage* dst) {
    if (dst == nullptr) {
        dst = src->copy();
    }
    // With colourAlways true the walk never refuses an image, so its result is not checked here.
    forEachObject(classifier, src, true, [dst](int x, int y, int object) {
        if (object == 0) {
            blacken(dst, x, y, false);
        }
    });
    return dst;
}

void IObjectPassFilter::report(FILE*) {}

IMultiObjectPassFilter::IMultiObjectPassFilter(IndependentBayesClassifier* c) : classifier(c) {}

AnImage* IMultiObjectPassFilter::filter(AnImage* src, AnImage* dst) {
    if (dst == nullptr) {
        dst = src->copy();
    }
    // The blackening mode follows the source's channel count, which matches dst when dst was
    // copied from src.
    const bool grey = src->channels == 1;
    forEachObject(classifier, src, false, [dst, grey](int x, int y, int object) {
        if (object == 0) {
            blacken(dst, x, y, grey);
        }
    });
    return dst;
}

void IMultiObjectPassFilter::report(FILE*) {}

IPixelLabellingOp::IPixelLabellingOp(IndependentBayesClassifier* c) : classifier(c) {}

AnImage* IPixelLabellingOp::filter(AnImage* src, AnImage* dst) {
    if (dst == nullptr) {
        dst = new ByteImage(src->width, src->height);
    }
    // The object index is written directly, so a classifier with more objects than a byte can hold
    // depends on what set does with large values.
    forEachObject(classifier, src, false,
                  [dst](int x, int y, int object) { dst->set(x, y, object); });
    return dst;
}

void IPixelLabellingOp::report(FILE*) {}

IPixel2ClassLabellingOp::IPixel2ClassLabellingOp(BiPartitionBayesClassifier* c, int index, int l)
    : classifier(c), objectIndex(index), label(l) {}

AnImage* IPixel2ClassLabellingOp::filter(AnImage* src, AnImage* dst) {
    if (dst == nullptr) {
        dst = new ByteImage(src->width, src->height);
    }
    forEachObject(classifier, src, false, [this, dst](int x, int y, int object) {
        // Example: with objectIndex 1 and label 255, object 1 becomes 255, and objects 0 and 2
        // become 0.
        dst->set(x, y, object == objectIndex ? label : 0);
    });
    return dst;
}

void IPixel2ClassLabellingOp::report(FILE*) {}

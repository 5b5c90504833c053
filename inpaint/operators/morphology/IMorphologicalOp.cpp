/*
 * Implements the element operators. Dilation and erosion run elementPass repeatedly through
 * repeatPasses, the opening and closing chain the two through twoSteps, and the contrast operator
 * compares each value with its erosion and dilation. Erosion deletes its element while dilation
 * only points at it, so each compound gives its erosion a copy and its dilation the caller's
 * element.
 */
#include "inpaint/operators/morphology/IMorphologicalOp.h"

#include <memory>

#include "inpaint/operators/morphology/ElementPass.h"
#include "inpaint/operators/core/OperatorChain.h"

// --- dilation and erosion ---

AnImage* IElementPassOp::singleFilter(AnImage* src, AnImage* dst) {
    // maximum is true for dilation, so elementPass reflects the element and takes the maximum;
    // false gives the unreflected minimum.
    return elementPass(src, dst, element, maximum);
}

AnImage* IElementPassOp::filter(AnImage* src, AnImage* dst) {
    // A count of 1 sends the single pass straight into dst; larger counts alternate dst with a
    // working copy.
    return repeatPasses(src, dst, iterations,
                        [this](AnImage* s, AnImage* d) { return singleFilter(s, d); });
}

void IElementPassOp::setIterations(int count) {
    iterations = count;
}

void IElementPassOp::report(FILE*) {}

void IDilatationOp::setStructuredElement(StructuredElement* e) {
    element = e;
}

IErosionOp::~IErosionOp() {
    delete element;
}

void IErosionOp::setStructuredElement(StructuredElement* e) {
    // Returning on the same pointer keeps it from being deleted and then held on to.
    if (e == element) {
        return;
    }
    delete element;
    element = e;
}

// --- compounds ---

IErosionDilationOp::IErosionDilationOp(StructuredElement* element, int iterations) {
    // These calls reach IErosionDilationOp's own versions, so both members receive the element and
    // the count.
    setStructuredElement(element);
    setIterations(iterations);
}

void IErosionDilationOp::setIterations(int count) {
    erosionOp.setIterations(count);
    dilatationOp.setIterations(count);
}

// The erosion's private copy and the dilation's shared element.
void IErosionDilationOp::setStructuredElement(StructuredElement* e) {
    // The erosion deletes what it holds, so it gets a copy; the copy it held before is deleted,
    // while the dilation keeps only the caller's pointer.
    erosionOp.setStructuredElement(e != nullptr ? e->copy() : nullptr);
    dilatationOp.setStructuredElement(e);
}

void IErosionDilationOp::report(FILE*) {}

AnImage* IOpeningOp::filter(AnImage* src, AnImage* dst) {
    return twoSteps(erosionOp, dilatationOp, src, dst);
}

AnImage* IClosingOp::filter(AnImage* src, AnImage* dst) {
    return twoSteps(dilatationOp, erosionOp, src, dst);
}

AnImage* IMContrastOp::filter(AnImage* src, AnImage* dst) {
    if (dst == nullptr) {
        dst = src->copy();
    }
    // Both extremes are computed from src into new images, which the unique_ptrs free on return.
    std::unique_ptr<AnImage> eroded(erosionOp.filter(src, nullptr));
    std::unique_ptr<AnImage> dilated(dilatationOp.filter(src, nullptr));
    // The nearer of erosion and dilation; a tie keeps the value.
    auto pick = [](int s, int e, int d) {
        // Example: s = 10, erosion 4, dilation 12 gives a = 6 and b = 2, so the nearer 12 is
        // taken; s = 8 ties at 4 and stays 8.
        const int a = s - e;
        const int b = d - s;
        return a < b ? e : (a > b ? d : s);
    };
    for (int x = 0; x < src->width; ++x) {
        for (int y = 0; y < src->height; ++y) {
            // Channel counts other than 1 and 3 leave dst as the copy or as given.
            if (src->channels == 1) {
                dst->setGrey(
                    x, y, pick(src->getGrey(x, y), eroded->getGrey(x, y), dilated->getGrey(x, y)));
            } else if (src->channels == 3) {
                dst->setRed(x, y,
                            pick(src->getRed(x, y), eroded->getRed(x, y), dilated->getRed(x, y)));
                dst->setGreen(
                    x, y,
                    pick(src->getGreen(x, y), eroded->getGreen(x, y), dilated->getGreen(x, y)));
                dst->setBlue(
                    x, y, pick(src->getBlue(x, y), eroded->getBlue(x, y), dilated->getBlue(x, y)));
            }
        }
    }
    return dst;
}

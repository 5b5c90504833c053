// Mask form of the fast-marching domain.
#include <cstddef>

#include "AnImage.h"
#include "DomainOfAction.h"

namespace {

constexpr float kNoValue = static_cast<float>(FMM_NO_VALUE);

// Grey values of a mask; a one-byte grey image is read straight from its pixel block
// (row-major, stride width), any other image through getGrey.
class MaskReader {
public:
    explicit MaskReader(AnImage* mask)
        : image(mask),
          bytes(mask->channels == 1 && mask->bytesPerPixel == 1 ? mask->getData() : nullptr),
          width(mask->width) {}
    int grey(int x, int y) const {
        return bytes != nullptr ? bytes[static_cast<size_t>(y) * width + x]
                                : image->getGrey(x, y);
    }

private:
    AnImage* image;
    const unsigned char* bytes;
    int width;
};

}  // namespace

// Cells are created row by row (the mask is read in its storage order); the candidates are
// then put in the column order (x outer, y inner) in which the march inserts them.
void DomainOfAction::buildFromMask(AnImage* mask, bool includeBorder) {
    const MaskReader m(mask);
    const int lo = includeBorder ? 0 : 1;
    const int xHi = includeBorder ? width - 1 : width - 2;
    const int yHi = includeBorder ? height - 1 : height - 2;
    for (int y = lo; y <= yHi; ++y) {
        for (int x = lo; x <= xHi; ++x) {
            if (m.grey(x, y) <= 0) {
                continue;
            }
            // Outside the image there is no neighbour to test (only with includeBorder).
            const bool edge = (x > 0 && m.grey(x - 1, y) == 0) ||
                              (x + 1 < width && m.grey(x + 1, y) == 0) ||
                              (y > 0 && m.grey(x, y - 1) == 0) ||
                              (y + 1 < height && m.grey(x, y + 1) == 0);
            addNode(x, y, edge ? 1.0f : kNoValue, edge ? CELL_TRIAL : CELL_FAR);
        }
    }
    cellCount = nodeCount();
    for (int k = 0; k < cellCount; ++k) {
        if (states[k] == CELL_TRIAL) {
            const int x = pool[k].x;  // copied: adding ring nodes may move the pool
            const int y = pool[k].y;
            addRing(x, y);
        }
    }
    collectTrialsByColumn();
}

void DomainOfAction::collectTrialsByColumn() {
    std::vector<int> next(static_cast<size_t>(width) + 1, 0);
    for (int k = 0; k < cellCount; ++k) {
        if (states[k] == CELL_TRIAL) {
            ++next[pool[k].x + 1];
        }
    }
    for (int x = 0; x < width; ++x) {
        next[x + 1] += next[x];
    }
    trialOrder.assign(static_cast<size_t>(next[width]), nullptr);
    for (int k = 0; k < cellCount; ++k) {
        if (states[k] == CELL_TRIAL) {
            trialOrder[next[pool[k].x]++] = &pool[k];
        }
    }
}

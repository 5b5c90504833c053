// Mask form of the fast-marching domain.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/operators/fmm/DomainOfAction.h"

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
    // First x from `x` to `last` that may hold a non-zero grey: runs of zero bytes are
    // skipped eight at a time (a frame's mask is mostly zero).
    int skipZeros(int x, int y, int last) const {
        if (bytes == nullptr) {
            return x;
        }
        const unsigned char* row = bytes + static_cast<size_t>(y) * width;
        for (uint64_t word = 0; x + 8 <= last + 1; x += 8) {
            std::memcpy(&word, row + x, sizeof word);
            if (word != 0) {
                break;
            }
        }
        return x;
    }
    int grey(int x, int y) const {
        return bytes != nullptr ? bytes[static_cast<size_t>(y) * width + x] : image->getGrey(x, y);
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
    std::vector<Psi2DValue*> edges;  // the TRIAL cells, row by row
    for (int y = lo; y <= yHi; ++y) {
        for (int x = m.skipZeros(lo, y, xHi); x <= xHi; x = m.skipZeros(x + 1, y, xHi)) {
            if (m.grey(x, y) <= 0) {
                continue;
            }
            // Outside the image there is no neighbour to test (only with includeBorder).
            const bool edge =
                (x > 0 && m.grey(x - 1, y) == 0) || (x + 1 < width && m.grey(x + 1, y) == 0) ||
                (y > 0 && m.grey(x, y - 1) == 0) || (y + 1 < height && m.grey(x, y + 1) == 0);
            Psi2DValue* p = addNode(x, y, edge ? 1.0f : kNoValue, edge ? CELL_TRIAL : CELL_FAR);
            if (edge) {
                edges.push_back(p);
            }
        }
    }
    cellCount = nodeCount();
    for (const Psi2DValue* p : edges) {
        addRing(p->x, p->y);
    }
    sortByColumn(edges);
}

// Counting sort by column; the cells come row by row, so each column stays ordered by y.
void DomainOfAction::sortByColumn(const std::vector<Psi2DValue*>& cells) {
    std::vector<size_t> next(static_cast<size_t>(width) + 1, 0);
    for (const Psi2DValue* p : cells) {
        ++next[p->x + 1];
    }
    for (int x = 0; x < width; ++x) {
        next[x + 1] += next[x];
    }
    trialOrder.assign(cells.size(), nullptr);
    for (Psi2DValue* p : cells) {
        trialOrder[next[p->x]++] = p;
    }
}

#include "inpaint/operators/fmm/DTransportFMM.h"

#include <cmath>
#include <typeinfo>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/images/MaskFit.h"
#include "inpaint/model/images/PlainRows.h"
#include "inpaint/model/images/RGBImage.h"

namespace {

// Neighbour offsets: the four edge neighbours first, then the four diagonals.
constexpr int kDx[8] = {-1, 1, 0, 0, -1, 1, 1, -1};
constexpr int kDy[8] = {0, 0, -1, 1, -1, 1, -1, 1};

int roundToInt(double v) {
    return static_cast<int>(std::floor(v + 0.5));
}

// The source's copy(). A plain colour or grey image is copied as one block: the same image
// that its copy() makes pixel by pixel, in a fraction of the time on a whole film frame.
AnImage* copyOf(AnImage* src) {
    if (typeid(*src) == typeid(RGBImage)) {
        return new RGBImage(src->width, src->height, src->getData());
    }
    if (typeid(*src) == typeid(ByteImage)) {
        return new ByteImage(src->width, src->height, src->getData());
    }
    return src->copy();
}

}  // namespace

DTransportFMM::DTransportFMM(bool edges, bool weightedMean)
    : edgesOnly(edges), weighted(weightedMean) {}

DTransportFMM::~DTransportFMM() = default;

Psi2DValue* DTransportFMM::select() {
    Psi2DValue* p = candidates->first();
    if (p == nullptr) {
        return nullptr;
    }
    selX = p->x;
    selY = p->y;
    getAliveNeighbour(selX, selY);
    return p;
}

void DTransportFMM::getAliveNeighbour(int x, int y) {
    double minT = 1e20;
    double weightSum = 0.0;
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    nearestX = x;  // a cell without alive neighbours keeps its own colour
    nearestY = y;
    const int count = edgesOnly ? 4 : 8;
    for (int i = 0; i < count; ++i) {
        const int nx = x + kDx[i];
        const int ny = y + kDy[i];
        if (!domain->inGrid(nx, ny) || domain->state(nx, ny) != CELL_ALIVE) {
            continue;
        }
        const double t = domain->node(nx, ny)->T;
        if (weighted) {
            const double w = 1.0 / (t + 1.0);
            weightSum += w;
            if (colourBytes != nullptr) {
                const unsigned char* c = colourAt(nx, ny);
                red += c[0] * w;
                green += c[1] * w;
                blue += c[2] * w;
            } else if (colourSource != nullptr) {
                red += colourSource->getRed(nx, ny) * w;
                green += colourSource->getGreen(nx, ny) * w;
                blue += colourSource->getBlue(nx, ny) * w;
            }
        } else if (t <= minT) {
            minT = t;
            nearestX = nx;
            nearestY = ny;
        }
    }
    if (!weighted || colourSource == nullptr) {
        return;
    }
    if (weightSum > 0.0) {
        // Rounded to the nearest integer: truncation would darken the fill with depth.
        const double inv = 1.0 / weightSum;
        colourR = roundToInt(red * inv);
        colourG = roundToInt(green * inv);
        colourB = roundToInt(blue * inv);
    } else {
        colourR = colourSource->getRed(x, y);
        colourG = colourSource->getGreen(x, y);
        colourB = colourSource->getBlue(x, y);
    }
}

void DTransportFMM::fillSelected(AnImage* dst, int x, int y) {
    if (colourBytes != nullptr && dst == colourSource) {
        unsigned char* to = const_cast<unsigned char*>(colourAt(x, y));
        const unsigned char* from = weighted ? nullptr : colourAt(nearestX, nearestY);
        to[0] = static_cast<unsigned char>(weighted ? colourR : from[0]);
        to[1] = static_cast<unsigned char>(weighted ? colourG : from[1]);
        to[2] = static_cast<unsigned char>(weighted ? colourB : from[2]);
        return;
    }
    if (weighted) {
        dst->setRed(x, y, colourR);
        dst->setGreen(x, y, colourG);
        dst->setBlue(x, y, colourB);
    } else {
        dst->setRed(x, y, dst->getRed(nearestX, nearestY));
        dst->setGreen(x, y, dst->getGreen(nearestX, nearestY));
        dst->setBlue(x, y, dst->getBlue(nearestX, nearestY));
    }
}

// The march runs over every mask pixel, border pixels included, and its budget allows all n
// of them: the last cell of the march is filled like the others.
AnImage* DTransportFMM::selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) {
    if (!maskFits(mask, *src)) {
        return dst;  // its pixel list would reach outside the image
    }
    if (dst == nullptr) {
        dst = copyOf(src);
    }
    colourSource = dst;
    // A plain colour image is read and written in its bytes, as its accessors do.
    colourBytes = plainColourBytes(dst);
    colourWidth = dst->width;
    // Without a mask image the list installed with setMask (empty unless one was) is marched.
    auto d = mask != nullptr
                 ? std::make_unique<DomainOfAction>(mask, true)
                 : std::make_unique<DomainOfAction>(src->width, src->height, maskCount, maskX.get(),
                                                    maskY.get());
    const int n = d->cellCount;
    startMarch(std::move(d), n + 1, true);
    for (int i = 0; i < n; ++i) {
        int x = 0;
        int y = 0;
        if (!iterate(&x, &y)) {
            break;
        }
        fillSelected(dst, x, y);
    }
    colourSource = nullptr;
    colourBytes = nullptr;
    return dst;
}

#include "inpaint/operators/fmm/DomainOfAction.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <sys/mman.h>

#include "inpaint/model/images/AnImage.h"
#include "platform/files/ForkSafeMutex.h"

namespace {
constexpr float kNoValue = static_cast<float>(FMM_NO_VALUE);

// Grids left by ended domains, every word 0 again; the process keeps a few of them.
constexpr size_t kSpareGrids = 2;
struct SpareGrids {
    ForkSafeMutex lock;
    std::vector<std::pair<uint32_t*, size_t>> grids;  // words, mapped bytes
};
SpareGrids& spareGrids() {
    static SpareGrids* const spares = new SpareGrids;  // lives as long as the process
    return *spares;
}
}  // namespace

void DomainOfAction::CellWords::allocate(size_t count) {
    constexpr size_t kLargePage = size_t{2} << 20;
    // A count whose bytes do not fit in a size would wrap to a small grid.
    if (count > (SIZE_MAX - kLargePage) / sizeof(uint32_t)) {
        throw std::bad_alloc();
    }
    const size_t need = (count * sizeof(uint32_t) + kLargePage - 1) / kLargePage * kLargePage;
    {
        // The smallest spare grid that holds the cells: every word of it is 0.
        SpareGrids& spares = spareGrids();
        std::lock_guard<ForkSafeMutex> guard(spares.lock);
        auto best = spares.grids.end();
        for (auto it = spares.grids.begin(); it != spares.grids.end(); ++it) {
            if (it->second >= need && (best == spares.grids.end() || it->second < best->second)) {
                best = it;
            }
        }
        if (best != spares.grids.end()) {
            words = best->first;
            bytes = best->second;
            spares.grids.erase(best);
            return;
        }
    }
    bytes = need;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        throw std::bad_alloc();
    }
    madvise(p, bytes, MADV_HUGEPAGE);  // a hint: refused on systems without large pages
    words = static_cast<uint32_t*>(p);
}

void DomainOfAction::CellWords::release() {
    if (words == nullptr) {
        return;
    }
    try {
        SpareGrids& spares = spareGrids();
        std::lock_guard<ForkSafeMutex> guard(spares.lock);
        if (spares.grids.size() < kSpareGrids) {
            spares.grids.emplace_back(words, bytes);
            words = nullptr;
            return;
        }
        // Full: keep the larger grids, which serve every smaller frame too.
        auto smallest =
            std::min_element(spares.grids.begin(), spares.grids.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        if (smallest->second < bytes) {
            std::swap(smallest->first, words);
            std::swap(smallest->second, bytes);
        }
    } catch (...) {  // not kept then: unmapped below
    }
    munmap(words, bytes);
    words = nullptr;
}

DomainOfAction::CellWords::~CellWords() {
    if (words != nullptr) {
        munmap(words, bytes);
    }
}

void DomainOfAction::allocateGrid(int w, int h) {
    width = w > 0 ? w : 0;
    height = h > 0 ? h : 0;
    // Every cell starts without a node (CELL_OUTSIDE). The grid covers whole blocks.
    blocksPerRow = (static_cast<size_t>(width) + kBlockMask) >> kBlockShift;
    const size_t blockRows = (static_cast<size_t>(height) + kBlockMask) >> kBlockShift;
    const size_t cells = (blocksPerRow * blockRows) << (2 * kBlockShift);
    cellNode.allocate(cells > 0 ? cells : 1);
}

Psi2DValue* DomainOfAction::addNode(int x, int y, float t, int s) {
    uint32_t& c = cellNode[index(x, y)];
    uint32_t k = c & kNodeMask;
    if (k == 0) {
        if (pool.size() >= kNodeMask) {
            throw std::bad_alloc();  // more nodes than a cell word can number
        }
        pool.add(x, y, t);
        k = static_cast<uint32_t>(pool.size());
    } else {
        pool[k - 1].T = t;
    }
    c = (static_cast<uint32_t>(s) << kStateShift) | k;
    return &pool[k - 1];
}

// An outside neighbour of a candidate joins the ring: ALIVE with T 0.
void DomainOfAction::addRingCell(int x, int y) {
    if (inGrid(x, y) && (cellNode[index(x, y)] & kNodeMask) == 0) {
        addNode(x, y, 0.0f, CELL_ALIVE);
    }
}

void DomainOfAction::addRing(int x, int y) {
    addRingCell(x - 1, y);
    addRingCell(x + 1, y);
    addRingCell(x, y - 1);
    addRingCell(x, y + 1);
}

DomainOfAction::DomainOfAction(int w, int h, int x0, int y0) {
    allocateGrid(w, h);
    cellCount = (w - 1) * (h - 1) - 1;
    for (int x = 1; x <= w - 2; ++x) {
        for (int y = 1; y <= h - 2; ++y) {
            addNode(x, y, kNoValue, CELL_FAR);
        }
    }
    // Only interior cells have nodes; a seed outside the interior changes nothing.
    if (Psi2DValue* seed = inGrid(x0, y0) ? node(x0, y0) : nullptr) {
        seed->T = 0.0f;
        setState(x0, y0, CELL_ALIVE);
    }
    const int nx[4] = {x0 + 1, x0 - 1, x0, x0};
    const int ny[4] = {y0, y0, y0 + 1, y0 - 1};
    for (int i = 0; i < 4; ++i) {
        Psi2DValue* p = inGrid(nx[i], ny[i]) ? node(nx[i], ny[i]) : nullptr;
        if (p != nullptr) {
            p->T = 1.0f;
            setState(nx[i], ny[i], CELL_TRIAL);
            trialOrder.push_back(p);
        }
    }
    std::sort(trialOrder.begin(), trialOrder.end(), [](const Psi2DValue* a, const Psi2DValue* b) {
        return a->x != b->x ? a->x < b->x : a->y < b->y;
    });
}

DomainOfAction::DomainOfAction(int w, int h, int n, const int* xs, const int* ys) {
    allocateGrid(w, h);
    cellCount = n;
    // Only interior cells take part: points on the outer rows and columns or off the grid are
    // left out (a point on the border would be a candidate that the march never inserts).
    for (int k = 0; k < n; ++k) {
        if (interior(xs[k], ys[k])) {
            addNode(xs[k], ys[k], kNoValue, CELL_FAR);
        }
    }
    std::vector<int> listed;
    for (int k = 0; k < n; ++k) {
        const int x = xs[k];
        const int y = ys[k];
        if (!interior(x, y)) {
            continue;
        }
        const bool edge = !inGrid(x - 1, y) || !node(x - 1, y) || !inGrid(x + 1, y) ||
                          !node(x + 1, y) || !inGrid(x, y - 1) || !node(x, y - 1) ||
                          !inGrid(x, y + 1) || !node(x, y + 1);
        setState(x, y, CELL_TRIAL);
        if (edge) {
            node(x, y)->T = 1.0f;
        }
        listed.push_back(static_cast<int>((cellNode[index(x, y)] & kNodeMask) - 1));
    }
    for (int k = 0; k < n; ++k) {
        if (interior(xs[k], ys[k])) {
            addRing(xs[k], ys[k]);
        }
    }
    std::sort(listed.begin(), listed.end(), [this](int a, int b) {
        return pool[a].x != pool[b].x ? pool[a].x < pool[b].x : pool[a].y < pool[b].y;
    });
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    for (int k : listed) {
        trialOrder.push_back(&pool[k]);
    }
}

DomainOfAction::DomainOfAction(AnImage* mask, bool includeBorder) {
    allocateGrid(mask->width, mask->height);
    buildFromMask(mask, includeBorder);
}

DomainOfAction::~DomainOfAction() {
    // Only cells with a node have a word other than 0.
    for (int k = 0; k < nodeCount(); ++k) {
        const Psi2DValue& p = pool[k];
        cellNode[index(p.x, p.y)] = 0;
    }
    cellNode.release();
}

void DomainOfAction::report(FILE*) {}

// The compact grid and the key-caching heap must march exactly as the plain design does:
// a straightforward march (full-size arrays, a heap that swaps nodes and compares their T)
// is written here and compared, cell by cell and colour by colour, on random masks full of
// equal arrival values.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/fmm/DTransportFMM.h"
#include "inpaint/operators/fmm/DistanceFMM.h"
#include "inpaint/model/images/RGBImage.h"

namespace {

// Cell states of the plain march. Every pixel starts as kOutside, cells become kTrial or kFar, and
// the pixels around the first candidates become kAlive with T 0.
constexpr int kAlive = 0, kTrial = 1, kFar = 2, kOutside = 9;

// Reference march over full-size arrays indexed y * w + x. A constructor sets the states and T
// values and pushes the first candidates into a binary heap of cell indices ordered by T. Each
// step() then pops the smallest, freezes it and re-solves its four neighbours.
class PlainMarch {
  public:
    // border: mask pixels on the outer rows and columns are cells too.
    PlainMarch(AnImage& mask, bool border)
        : w(mask.width), h(mask.height), state(w * h, kOutside), t(w * h, 1e12f) {
        // With lo = 1 the outer rows and columns are never visited, so a mask pixel there stays
        // kOutside and can only join the alive ring.
        const int lo = border ? 0 : 1;
        auto grey = [&](int x, int y) { return mask.getGrey(x, y); };
        for (int x = lo; x < w - lo; ++x) {
            for (int y = lo; y < h - lo; ++y) {
                // Grey 0 is background, and any positive grey marks a cell.
                if (grey(x, y) <= 0) {
                    continue;
                }
                ++cells;
                // A cell touching background through an edge neighbour inside the image starts as
                // a candidate with T 1. Neighbours off the image never count as background, so a
                // cell with no zero neighbour stays far with no value.
                const bool edge =
                    (x > 0 && grey(x - 1, y) == 0) || (x + 1 < w && grey(x + 1, y) == 0) ||
                    (y > 0 && grey(x, y - 1) == 0) || (y + 1 < h && grey(x, y + 1) == 0);
                state[at(x, y)] = edge ? kTrial : kFar;
                t[at(x, y)] = edge ? 1.0f : 1e12f;
            }
        }
        // The ring is marked only after every cell has its state, so a pixel turns alive only when
        // it is not itself a cell. A border mask pixel next to a candidate is marked alive here as
        // well.
        for (int x = lo; x < w - lo; ++x) {
            for (int y = lo; y < h - lo; ++y) {
                if (grey(x, y) > 0 && state[at(x, y)] == kTrial) {
                    const int n[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                    for (const auto& q : n) {
                        if (in(q[0], q[1]) && state[at(q[0], q[1])] == kOutside) {
                            state[at(q[0], q[1])] = kAlive;
                            t[at(q[0], q[1])] = 0.0f;
                        }
                    }
                }
            }
        }
        // Candidates enter the heap column by column (x outer, y inner). Since all of them hold T
        // 1, this insertion order is what breaks the first ties.
        heapIndex.assign(w * h, -1);
        for (int x = lo; x < w - lo; ++x) {
            for (int y = lo; y < h - lo; ++y) {
                if (state[at(x, y)] == kTrial) {
                    insert(at(x, y));
                }
            }
        }
    }

    // Point-list form: every listed (interior, distinct) point is a candidate, with T 1 when
    // a neighbour is not listed and no value otherwise; the unlisted neighbours are alive.
    PlainMarch(int width, int height, const std::vector<int>& xs, const std::vector<int>& ys)
        : w(width), h(height), state(w * h, kOutside), t(w * h, 1e12f) {
        // Every listed point counts as a cell. The points must be interior, since their neighbours
        // are indexed without a bounds check.
        cells = static_cast<int>(xs.size());
        for (size_t k = 0; k < xs.size(); ++k) {
            // All points are marked first, so the neighbour test below sees a listed neighbour as
            // a cell even when it comes later in the list.
            state[at(xs[k], ys[k])] = kFar;
        }
        for (size_t k = 0; k < xs.size(); ++k) {
            const int x = xs[k];
            const int y = ys[k];
            // Every listed point is a candidate. It gets T 1 as soon as one neighbour is unlisted
            // and otherwise keeps 1e12, so the heap starts with many equal keys.
            state[at(x, y)] = kTrial;
            const int n[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& q : n) {
                if (state[at(q[0], q[1])] == kOutside) {
                    t[at(x, y)] = 1.0f;
                }
            }
        }
        // Unlisted neighbours become the alive ring with T 0. A pixel shared by several points is
        // marked only once.
        for (size_t k = 0; k < xs.size(); ++k) {
            const int n[4][2] = {
                {xs[k] - 1, ys[k]}, {xs[k] + 1, ys[k]}, {xs[k], ys[k] - 1}, {xs[k], ys[k] + 1}};
            for (const auto& q : n) {
                if (state[at(q[0], q[1])] == kOutside) {
                    state[at(q[0], q[1])] = kAlive;
                    t[at(q[0], q[1])] = 0.0f;
                }
            }
        }
        heapIndex.assign(w * h, -1);
        // Only interior pixels are scanned, column by column, and this fixes the order among equal
        // keys.
        for (int x = 1; x < w - 1; ++x) {
            for (int y = 1; y < h - 1; ++y) {
                if (state[at(x, y)] == kTrial) {
                    insert(at(x, y));
                }
            }
        }
    }

    // cells counts the march's cells and heap holds cell indices. heapIndex maps a cell index to
    // its heap slot and stays -1 for cells never inserted.
    int w, h, cells = 0;
    std::vector<int> state;
    std::vector<float> t;
    std::vector<int> heapIndex;
    std::vector<int> heap;

    int at(int x, int y) const { return y * w + x; }
    bool in(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }

    // Swaps two heap slots and rewrites both back-links, so heapIndex keeps matching heap.
    void swapAt(int i, int k) {
        std::swap(heap[i], heap[k]);
        heapIndex[heap[i]] = i;
        heapIndex[heap[k]] = k;
    }
    // Picks the right child when the two children are equal, and swaps unless the node is strictly
    // smaller. A moved node therefore sinks below every equal key: a key of 1 over children of 1
    // and 1 swaps with the right child.
    void up(int i) {  // toward the leaves
        for (;;) {
            const int l = 2 * i + 1;
            if (l >= static_cast<int>(heap.size())) {
                return;
            }
            int k = l;
            if (l + 1 < static_cast<int>(heap.size()) && t[heap[l]] >= t[heap[l + 1]]) {
                k = l + 1;
            }
            if (t[heap[i]] < t[heap[k]]) {
                return;
            }
            swapAt(i, k);
            i = k;
        }
    }
    // Stops when the node is not strictly smaller than its parent, so an inserted key never passes
    // an equal one. Inserting three cells of T 1 leaves them in insertion order.
    void down(int i) {  // toward the root
        while (i != 0) {
            const int p = (i - 1) / 2;
            if (t[heap[i]] >= t[heap[p]]) {
                return;
            }
            swapAt(i, p);
            i = p;
        }
    }
    // Appends the cell as the last leaf and lifts it while its T is strictly smaller than its
    // parent's.
    void insert(int c) {
        heap.push_back(c);
        heapIndex[c] = static_cast<int>(heap.size()) - 1;
        down(heapIndex[c]);
    }
    // Needs a non-empty heap. The last entry takes the root and sinks, and the removed cell's
    // heapIndex is left as it was.
    void removeFirst() {
        heap[0] = heap.back();
        heap.pop_back();
        if (!heap.empty()) {
            heapIndex[heap[0]] = 0;
            up(0);
        }
    }
    // Reads T of any cell, whether alive, candidate or far, so a far neighbour contributes 1e12.
    // Pixels outside the march or the image also read as 1e12.
    double value(int x, int y) const {
        return in(x, y) && state[at(x, y)] != kOutside ? t[at(x, y)] : 1e12;
    }
    // Solves the update with unit spacing from the smaller horizontal value a and the smaller
    // vertical value b. If they differ by 1 or more only the smaller counts (a 0, b 1e12 gives 1);
    // otherwise both count (a = b = 1 gives (2 + sqrt 2) / 2, about 1.707). The double result is
    // stored as a float.
    void resolve(int x, int y) {
        const double a = std::min(value(x + 1, y), value(x - 1, y));
        const double b = std::min(value(x, y + 1), value(x, y - 1));
        const double r = std::fabs(a - b) >= 1.0
                             ? std::min(a, b) + 1.0
                             : (a + b + std::sqrt(2.0 - (a - b) * (a - b))) * 0.5;
        t[at(x, y)] = static_cast<float>(r);
    }
    // Takes the root and updates its neighbours; returns the cell taken.
    int step() {
        // Needs a non-empty heap. The cell is frozen before its neighbours are solved, so it is
        // never queued again.
        const int c = heap[0];
        removeFirst();
        state[c] = kAlive;
        // Recovers the coordinates from the row-major index.
        const int x = c % w;
        const int y = c / w;
        const int n[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& q : n) {
            if (!in(q[0], q[1])) {
                continue;
            }
            const int s = state[at(q[0], q[1])];
            // Alive and outside neighbours are never changed.
            if (s != kTrial && s != kFar) {
                continue;
            }
            resolve(q[0], q[1]);
            // A far neighbour is solved before insertion, so it enters the heap with its new key.
            if (s == kFar) {
                insert(at(q[0], q[1]));
                state[at(q[0], q[1])] = kTrial;
            } else {
                // A candidate's key may have moved either way, so it is sifted toward the leaves
                // and then, from the same slot, toward the root.
                const int i = heapIndex[at(q[0], q[1])];
                up(i);
                down(i);
            }
        }
        return c;
    }
};

// Weighted or nearest colour of (x, y) from its alive neighbours in img.
void plainFill(PlainMarch& m, AnImage& img, int x, int y, bool edgesOnly, bool weighted) {
    // The first four offsets are edge neighbours and the last four are diagonals; edgesOnly reads
    // only the first four.
    const int d[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, 1}};
    double ws = 0, r = 0, g = 0, b = 0, minT = 1e20;
    int nx = x, ny = y;
    for (int i = 0; i < (edgesOnly ? 4 : 8); ++i) {
        const int qx = x + d[i][0];
        const int qy = y + d[i][1];
        if (!m.in(qx, qy) || m.state[m.at(qx, qy)] != kAlive) {
            continue;
        }
        const double tq = m.t[m.at(qx, qy)];
        // The weight is 1 / (T + 1): a ring pixel at T 0 weighs 1 and a cell taken at T 1 weighs
        // 0.5.
        const double wq = 1.0 / (tq + 1.0);
        ws += wq;
        r += img.getRed(qx, qy) * wq;
        g += img.getGreen(qx, qy) * wq;
        b += img.getBlue(qx, qy) * wq;
        // Because of <=, the last alive neighbour of smallest T in offset order becomes the
        // nearest one: with left and right both at T 0, right wins.
        if (tq <= minT) {
            minT = tq;
            nx = qx;
            ny = qy;
        }
    }
    if (weighted) {
        const double inv = 1.0 / ws;
        // floor(v + 0.5) rounds halves up, so 127.5 becomes 128.
        img.setRed(x, y, static_cast<int>(std::floor(r * inv + 0.5)));
        img.setGreen(x, y, static_cast<int>(std::floor(g * inv + 0.5)));
        img.setBlue(x, y, static_cast<int>(std::floor(b * inv + 0.5)));
    } else {
        img.setRed(x, y, img.getRed(nx, ny));
        img.setGreen(x, y, img.getGreen(nx, ny));
        img.setBlue(x, y, img.getBlue(nx, ny));
    }
}

// Draws ten boxes of 1 to 9 pixels a side at random corners, clipped at the image, each filled
// fully or as a rounded blob. Every painted grey lies in 1..255, so each painted pixel is a cell,
// and overlapping boxes merge.
std::unique_ptr<ByteImage> randomMask(std::mt19937& rng, int w, int h) {
    auto m = std::make_unique<ByteImage>(w, h);
    for (int k = 0; k < 10; ++k) {
        const int x0 = static_cast<int>(rng() % w);
        const int y0 = static_cast<int>(rng() % h);
        const int bw = 1 + static_cast<int>(rng() % 9);
        const int bh = 1 + static_cast<int>(rng() % 9);
        const bool disc = rng() % 2 == 0;
        for (int x = x0; x < std::min(w, x0 + bw); ++x) {
            for (int y = y0; y < std::min(h, y0 + bh); ++y) {
                // u and v are the offset from the box centre in box units, about -0.5 to 0.5. The
                // 0.3 bound keeps pixels near the centre and drops the corners.
                const double u = (x - x0 - bw / 2.0) / bw;
                const double v = (y - y0 - bh / 2.0) / bh;
                if (!disc || u * u + v * v <= 0.3) {
                    m->setGrey(x, y, 1 + static_cast<int>(rng() % 255));
                }
            }
        }
    }
    return m;
}

}  // namespace

TEST(FmmReference, DistanceMarchTakesTheSameCellsWithTheSameTimes) {
    std::mt19937 rng(99);
    for (int round = 0; round < 40; ++round) {
        // Widths cycle from 30 to 36, and the plain march runs with border false.
        auto mask = randomMask(rng, 30 + round % 7, 24);
        PlainMarch plain(*mask, false);
        DistanceFMM fmm;
        int n = 0;
        int* xs = nullptr;
        int* ys = nullptr;
        double* ts = nullptr;
        fmm.sortedArea(mask.get(), &n, &xs, &ys, &ts, true);
        // The distance march lists one cell fewer than the mask holds, and nothing for an empty
        // mask; the plain march is stepped that many times.
        ASSERT_EQ(std::max(plain.cells - 1, 0), n) << round;
        for (int i = 0; i < n; ++i) {
            const int c = plain.step();
            ASSERT_EQ(c % plain.w, xs[i]) << round << " step " << i;
            ASSERT_EQ(c / plain.w, ys[i]) << round << " step " << i;
            // T is compared as a float, since the plain march stores floats.
            ASSERT_EQ(plain.t[c], static_cast<float>(ts[i])) << round << " step " << i;
        }
        // The returned arrays belong to the test and are freed with delete[].
        delete[] xs;
        delete[] ys;
        delete[] ts;
    }
}

TEST(FmmReference, TransportFillsTheSameColours) {
    std::mt19937 rng(3);
    for (int round = 0; round < 40; ++round) {
        const int w = 28 + round % 5;
        const int h = 22;
        auto mask = randomMask(rng, w, h);
        RGBImage image(w, h);
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                image.setRGB(x, y, static_cast<int>(rng() & 0xFFFFFF));
            }
        }
        // round % 4 cycles through four settings: 0 is edges and weighted, 1 edges and nearest, 2
        // all eight and weighted, 3 all eight and nearest.
        const bool edgesOnly = round % 4 < 2;
        const bool weighted = round % 2 == 0;
        std::unique_ptr<AnImage> expected(image.copy());
        // Border mask pixels are cells here.
        PlainMarch plain(*mask, true);
        // Each cell is coloured as it reaches the root, before step() freezes it, so only the ring
        // and cells taken earlier feed its colour.
        for (int i = 0; i < plain.cells && !plain.heap.empty(); ++i) {
            const int c = plain.heap[0];
            plainFill(plain, *expected, c % w, c / w, edgesOnly, weighted);
            plain.step();
        }
        DTransportFMM op(edgesOnly, weighted);
        std::unique_ptr<AnImage> out(op.selectedFilter(mask.get(), &image, nullptr));
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                // Every pixel is compared, so pixels outside the mask must match the untouched
                // copy too.
                ASSERT_EQ(expected->getRGB(x, y), out->getRGB(x, y))
                    << "round " << round << " at " << x << "," << y;
            }
        }
    }
}

// The point-list form starts every listed point as a candidate, most of them without a value
// (1e12): the heap then holds many equal keys, and the march must break every tie as the
// plain heap does.
TEST(FmmReference, PointListMarchTakesTheSameCellsWithTheSameTimes) {
    std::mt19937 rng(17);
    for (int round = 0; round < 30; ++round) {
        const int w = 26 + round % 5;
        const int h = 20;
        auto mask = randomMask(rng, w, h);
        std::vector<int> xs;
        std::vector<int> ys;
        for (int y = 1; y < h - 1; ++y) {  // listed in row order, not in the march's order
            for (int x = 1; x < w - 1; ++x) {
                if (mask->getGrey(x, y) != 0) {
                    xs.push_back(x);
                    ys.push_back(y);
                }
            }
        }
        PlainMarch plain(w, h, xs, ys);
        DistanceFMM fmm;
        fmm.setData(w, h, static_cast<int>(xs.size()), xs.data(), ys.data());
        // The point-list march takes one cell fewer than the listed points, so cells - 1 steps are
        // compared.
        for (int i = 0; i + 1 < plain.cells; ++i) {
            int x = -1;
            int y = -1;
            double t = 0.0;
            ASSERT_TRUE(fmm.iterate(&x, &y, &t)) << round << " step " << i;
            const int c = plain.step();
            ASSERT_EQ(c % w, x) << round << " step " << i;
            ASSERT_EQ(c / w, y) << round << " step " << i;
            ASSERT_EQ(plain.t[c], static_cast<float>(t)) << round << " step " << i;
        }
        int x = 0;
        int y = 0;
        EXPECT_FALSE(fmm.iterate(&x, &y)) << round;  // budget n: n - 1 cells taken
    }
}

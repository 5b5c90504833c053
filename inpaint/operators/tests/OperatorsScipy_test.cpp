// Morphology, Laplacian and the similar-pixel march against scipy.ndimage: grey_dilation and
// grey_erosion with the element's footprint, binary_dilation/binary_erosion with the cross,
// laplace, and distance_transform_edt bounding the arrival times.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "inpaint/model/tests/support/NumericReference.h"
#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/morphology/IMorphologicalOp.h"
#include "inpaint/operators/morphology/ISimpleMorphologicalOp.h"
#include "inpaint/operators/morphology/ITopHatOp.h"
#include "inpaint/operators/point/LaplacianOp.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/model/images/RImage.h"
#include "inpaint/operators/fmm/SimilarPixelFMM.h"
#include "inpaint/model/elements/StructuredElement.h"

namespace {

using filefixtures::ScratchDir;

// Every input file holds "rows cols" then the values row by row (y outer, x inner); the
// script writes name.out for each name.in of the forms below. Element cases are named
// kind_id_iterations_channel, their footprint fp_id.
const char* const script = R"(
import sys, glob, os, numpy as np
from scipy import ndimage as nd
d = sys.argv[1]
def load(f):
    v = np.loadtxt(f)
    return v[2:].reshape(int(v[0]), int(v[1]))
def save(f, a):
    np.savetxt(f[:-3] + '.out', np.asarray(a, dtype=float).ravel(), fmt='%.17g')
for f in sorted(glob.glob(d + '/*.in')):
    name = os.path.basename(f)
    if name.startswith('fp_'):
        continue
    kind = name.split('_')[0]
    a = load(f)
    if kind in ('dil', 'ero', 'open', 'close'):
        parts = name[:-3].split('_')  # kind_id_iterations_channel
        fp = load(d + '/fp_' + parts[1] + '.in') > 0
        n = int(parts[2])
        dil = lambda x: nd.grey_dilation(x, footprint=fp, mode='constant', cval=0)
        ero = lambda x: nd.grey_erosion(x, footprint=fp, mode='constant', cval=255)
        steps = {'dil': [dil] * n, 'ero': [ero] * n, 'open': [ero] * n + [dil] * n,
                 'close': [dil] * n + [ero] * n}[kind]
        for s in steps:
            a = s(a)
        save(f, a)
    elif kind in ('bdil', 'bero'):
        cross = nd.generate_binary_structure(2, 1)
        op = nd.binary_dilation if kind == 'bdil' else nd.binary_erosion
        save(f, op(a == 200, structure=cross))
    elif kind == 'lap':
        save(f, nd.laplace(a.astype(int)))
    elif kind == 'edt':
        save(f, nd.distance_transform_edt(a))
)";

// Writes `name.in` for the script. The header is height then width because the script's load
// reshapes to (v[0] rows, v[1] cols). The values go y outer and x inner, so a result read back for
// pixel (x, y) sits at index y * w + x.
void writeArray(const ScratchDir& dir, const std::string& name, int w, int h,
                const std::function<double(int, int)>& at) {
    std::vector<double> v{double(h), double(w)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            v.push_back(at(x, y));
        }
    }
    numref::writeValues(dir, name + ".in", v);
}

// Reads the `name.out` that the script's save wrote for `name.in`. It is the flattened row-major
// array, so a w-wide image's pixel (x, y) is at y * w + x.
std::vector<double> result(const ScratchDir& dir, const std::string& name) {
    return numref::readValues(dir, name + ".out");
}

// Runs the script once over the whole directory. Every `.in` except the `fp_` footprints gets its
// `.out`, so all inputs must be written before this call and the exit status checked before any
// result is read.
int runScript(const ScratchDir& dir) {
    return filefixtures::runPython(dir, script, dir.path().string());
}

// A random element whose origin is a member; written as a footprint re-centred so that the
// origin sits in the middle of an odd-sized array.
std::unique_ptr<StructuredElement> randomElement(std::mt19937& rng, const ScratchDir& dir,
                                                 const std::string& id) {
    // Each side of the element is 1 to 4 cells.
    std::uniform_int_distribution<int> size(1, 4);
    const int w = size(rng), h = size(rng);
    std::uniform_int_distribution<int> ox(0, w - 1), oy(0, h - 1), bit(0, 1);
    auto e = std::make_unique<StructuredElement>(ox(rng), oy(rng), w, h);
    for (int i = 0; i < w; ++i) {
        for (int j = 0; j < h; ++j) {
            e->mask->set(i, j, bit(rng));
        }
    }
    // The origin is forced into the mask, so the re-centred footprint always has its middle cell
    // set.
    e->mask->set(e->x0, e->y0, 1);
    // With m = 4 the footprint is 9 x 9. Element cell (i, j) lands at (i - x0 + m, j - y0 + m), so
    // the origin sits at (4, 4), the centre that scipy uses for an odd-sized footprint. For
    // example, w = 3 and x0 = 2 put cells i = 0..2 at x = 2..4.
    const int m = 4;
    writeArray(dir, "fp_" + id, 2 * m + 1, 2 * m + 1, [&](int x, int y) {
        const int i = x - m + e->x0, j = y - m + e->y0;
        // Cells outside the element's w x h box are 0, and the script reads the footprint as `>
        // 0`.
        return i >= 0 && i < w && j >= 0 && j < h && e->mask->get(i, j) == 1 ? 1.0 : 0.0;
    });
    return e;
}

// A colour image gets random red, green and blue. A grey image gets only the `setRed` call with a
// random 0..255 value.
std::unique_ptr<AnImage> randomImage(std::mt19937& rng, bool colour, int w, int h) {
    std::uniform_int_distribution<int> v(0, 255);
    std::unique_ptr<AnImage> image(colour ? static_cast<AnImage*>(new RGBImage(w, h))
                                          : new ByteImage(w, h));
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            image->setRed(x, y, v(rng));
            if (colour) {
                image->setGreen(x, y, v(rng));
                image->setBlue(x, y, v(rng));
            }
        }
    }
    return image;
}

using Channel = std::function<int(const AnImage&, int, int)>;
// Index c picks red, green or blue. The `_c0`, `_c1` and `_c2` file suffixes follow this order.
const Channel kChannels[3] = {
    [](const AnImage& a, int x, int y) { return a.getRed(x, y); },
    [](const AnImage& a, int x, int y) { return a.getGreen(x, y); },
    [](const AnImage& a, int x, int y) { return a.getBlue(x, y); },
};

// The name is `id_iterations`. Prefixed by the kind and suffixed by the channel, it forms the
// `kind_id_iterations_channel` file name the script splits. The id also names the case's `fp_id`
// footprint.
struct ElementCase {
    std::string kind;  // dil, ero, open, close
    int iterations;
    bool colour;
    std::unique_ptr<AnImage> src;
    std::unique_ptr<StructuredElement> element;
    std::string name;
};

// Dispatches on the kind. Dilation is given the case's element pointer, erosion a copy of it, and
// opening and closing take the element and iteration count in their constructors. No destination
// is passed, and the returned image is held by the `unique_ptr`.
std::unique_ptr<AnImage> runElementOp(ElementCase& k) {
    if (k.kind == "dil" || k.kind == "ero") {
        std::unique_ptr<IMorphologicalOp> op;
        if (k.kind == "dil") {
            op = std::make_unique<IDilatationOp>();
            op->setStructuredElement(k.element.get());
        } else {
            op = std::make_unique<IErosionOp>();
            op->setStructuredElement(k.element->copy());
        }
        op->setIterations(k.iterations);
        return std::unique_ptr<AnImage>(op->filter(k.src.get(), nullptr));
    }
    if (k.kind == "open") {
        IOpeningOp op(k.element.get(), k.iterations);
        return std::unique_ptr<AnImage>(op.filter(k.src.get(), nullptr));
    }
    IClosingOp op(k.element.get(), k.iterations);
    return std::unique_ptr<AnImage>(op.filter(k.src.get(), nullptr));
}

// There are 4 kinds × 2 iteration counts × grey/colour × 3 repetitions, so 48 cases, each with its
// own random element and footprint. The fixed seed makes every run the same.
TEST(ElementMorphologyWithScipy, MatchesGreyDilationAndErosion) {
    ScratchDir dir;
    std::mt19937 rng(2115);
    std::vector<ElementCase> cases;
    int id = 0;
    for (const char* kind : {"dil", "ero", "open", "close"}) {
        for (int iterations : {1, 2}) {
            for (bool colour : {false, true}) {
                for (int rep = 0; rep < 3; ++rep) {
                    ElementCase k{kind,    iterations, colour, randomImage(rng, colour, 13, 11),
                                  nullptr, ""};
                    const std::string tag = std::to_string(id++);
                    // For example, id 5 with 2 iterations gives `ero_5_2_c0.in`. The script takes
                    // parts[1] = "5" to load `fp_5.in` and parts[2] = "2" as the number of steps.
                    k.name = tag + "_" + std::to_string(iterations);
                    k.element = randomElement(rng, dir, tag);
                    for (int c = 0; c < (colour ? 3 : 1); ++c) {
                        // The footprint is shared by the channels of one case.
                        writeArray(dir, std::string(kind) + "_" + k.name + "_c" + std::to_string(c),
                                   13, 11,
                                   [&](int x, int y) { return kChannels[c](*k.src, x, y); });
                    }
                    cases.push_back(std::move(k));
                }
            }
        }
    }
    ASSERT_EQ(runScript(dir), 0);
    for (ElementCase& k : cases) {
        std::unique_ptr<AnImage> out = runElementOp(k);
        for (int c = 0; c < (k.colour ? 3 : 1); ++c) {
            const auto ref = result(dir, k.kind + "_" + k.name + "_c" + std::to_string(c));
            // Each reference must hold 13 × 11 values before pixels are compared.
            ASSERT_EQ(ref.size(), 13u * 11u) << k.kind << " " << k.name;
            int wrong = 0;
            for (int y = 0; y < 11; ++y) {
                for (int x = 0; x < 13; ++x) {
                    // The whole image is compared, borders included. The script pads with 0 for
                    // dilation and 255 for erosion, so the operators' results at the edges must
                    // match that padding.
                    wrong += kChannels[c](*out, x, y) != int(ref[y * 13 + x]);
                }
            }
            EXPECT_EQ(wrong, 0) << k.kind << " case " << k.name << " channel " << c;
        }
    }
}

// Compares the top-hat only inside a one-pixel border, against |source − opening| or |source −
// closing| with one iteration of the same element.
TEST(TopHatWithScipy, DifferenceFromTheOpeningAndTheClosing) {
    ScratchDir dir;
    std::mt19937 rng(2116);
    auto src = randomImage(rng, false, 15, 12);
    auto element = randomElement(rng, dir, "th");
    // The same grey data goes into both files. The `th_1` in the name makes the script load
    // `fp_th` and run one step.
    for (const char* kind : {"open", "close"}) {
        writeArray(dir, std::string(kind) + "_th_1_c0", 15, 12,
                   [&](int x, int y) { return src->getGrey(x, y); });
    }
    ASSERT_EQ(runScript(dir), 0);
    for (bool closing : {false, true}) {
        // The third argument selects the closing-based form when true and the opening-based form
        // when false.
        ITopHatOp op(element.get(), 1, closing);
        std::unique_ptr<AnImage> t(op.filter(src.get(), nullptr));
        const auto ref = result(dir, closing ? "close_th_1_c0" : "open_th_1_c0");
        ASSERT_EQ(ref.size(), 15u * 12u);
        for (int y = 1; y < 11; ++y) {
            for (int x = 1; x < 14; ++x) {
                EXPECT_EQ(t->getGrey(x, y), std::abs(src->getGrey(x, y) - int(ref[y * 15 + x])))
                    << x << "," << y << (closing ? " closing" : " opening");
            }
        }
    }
}

// Pixels equal to 200 form the region, about 45% of them. Every other pixel is drawn from 0..199,
// so it can never be 200. This matches the script's `a == 200` test under the 4-connected cross.
TEST(RegionMorphologyWithScipy, MatchesBinaryDilationAndErosionInside) {
    ScratchDir dir;
    std::mt19937 rng(2117);
    std::bernoulli_distribution inRegion(0.45);
    std::uniform_int_distribution<int> other(0, 199);
    ByteImage src(16, 12);
    for (int x = 0; x < 16; ++x) {
        for (int y = 0; y < 12; ++y) {
            src.set(x, y, inRegion(rng) ? 200 : other(rng));
        }
    }
    for (const char* kind : {"bdil", "bero"}) {
        writeArray(dir, std::string(kind) + "_r", 16, 12,
                   [&](int x, int y) { return src.getGrey(x, y); });
    }
    ASSERT_EQ(runScript(dir), 0);
    ISimpleDilatationOp dilation(1, 200, 0, 0, 0);
    ISimpleErosionOp erosion(false, 1, 200, 0, 0, 0);
    std::unique_ptr<AnImage> grown(dilation.filter(&src, nullptr));
    std::unique_ptr<AnImage> shrunk(erosion.filter(&src, nullptr));
    const auto dil = result(dir, "bdil_r");
    const auto ero = result(dir, "bero_r");
    ASSERT_EQ(dil.size(), 16u * 12u);
    // The outer ring is skipped, because scipy's binary operators treat pixels outside as false by
    // default.
    for (int y = 1; y < 11; ++y) {
        for (int x = 1; x < 15; ++x) {
            // After either operator, a pixel counts as in the region exactly when it reads 200.
            EXPECT_EQ(grown->getGrey(x, y) == 200, dil[y * 16 + x] != 0) << x << "," << y;
            EXPECT_EQ(shrunk->getGrey(x, y) == 200, ero[y * 16 + x] != 0) << x << "," << y;
        }
    }
}

// scipy's laplace is the sum of the four neighbours minus four times the centre. The values range
// from −1020 to 1020, and getGrey is expected to return them exactly, negatives included, inside a
// one-pixel border.
TEST(LaplacianWithScipy, MatchesLaplaceInside) {
    ScratchDir dir;
    std::mt19937 rng(2114);
    auto src = randomImage(rng, false, 14, 10);
    writeArray(dir, "lap_1", 14, 10, [&](int x, int y) { return src->getGrey(x, y); });
    ASSERT_EQ(runScript(dir), 0);
    LaplacianOp op(false);
    std::unique_ptr<AnImage> l(op.filter(src.get(), nullptr));
    const auto ref = result(dir, "lap_1");
    ASSERT_EQ(ref.size(), 140u);
    for (int y = 1; y < 9; ++y) {
        for (int x = 1; x < 13; ++x) {
            EXPECT_EQ(l->getGrey(x, y), int(ref[y * 14 + x])) << x << "," << y;
        }
    }
}

// A potential of 1 everywhere, so the march's arrival times can be compared with plain Euclidean
// distance. The initiator and terminator calls are ignored.
class Uniform : public ImagePotential {
  public:
    void setInitiator(int, int) override {}
    void setTerminator(int, int) override {}
    double getPotential(int, int) override { return 1.0; }
};

TEST(SimilarPixelFMMWithScipy, ArrivalTimesAreBoundedByTheEuclideanDistance) {
    ScratchDir dir;
    const int w = 30, h = 24, sx = 9, sy = 14;
    // The seed is the only zero, so distance_transform_edt gives every pixel's Euclidean distance
    // to (9, 14).
    writeArray(dir, "edt_seed", w, h, [&](int x, int y) { return x == sx && y == sy ? 0 : 1; });
    ASSERT_EQ(runScript(dir), 0);
    const auto edt = result(dir, "edt_seed");
    ASSERT_EQ(edt.size(), size_t(w * h));
    SimilarPixelFMM op;
    op.setPotential(new Uniform);
    op.setInitiator(sx, sy);
    ByteImage src(w, h);
    op.setData(&src);
    std::unique_ptr<RImage> t(op.compute(nullptr));
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            const double e = edt[y * w + x];
            // The arrival-time image is indexed `columns[x][y]`, while the scipy array is
            // row-major.
            const double v = t->columns[x][y];
            // Times must lie between the distance (less a 0.01 tolerance) and 1.25 times it plus
            // 0.5. At distance 10, for example, the allowed range is 9.99 to 13. The border ring
            // is skipped.
            EXPECT_GE(v, e - 0.01) << x << "," << y;
            EXPECT_LE(v, 1.25 * e + 0.5) << x << "," << y;
        }
    }
}

}  // namespace

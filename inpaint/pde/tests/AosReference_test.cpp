// The AOS members against an outside reference: aos_reference.py assembles every line system
// with scipy.sparse and solves it with spsolve. This test writes the input planes and the
// operators' results (column-major doubles) and a manifest, then runs the script.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "inpaint/pde/aos/FAosMembers.h"
#include "inpaint/pde/aos/RAosMembers.h"
#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

// Builds a repeatable test plane from a generator seeded by w * 7 + h (496 for 64 x 48, 49 for 6 x
// 7). Each sample is 90, plus 60 on the far side of the diagonal x + y / 2 > w / 2, plus a
// sine-cosine ripple of at most ±30, plus uniform noise in [-20, 20). Both precisions draw the
// same numbers, so the float plane holds the double plane's values rounded.
template <class Plane>
std::unique_ptr<Plane> texture(int w, int h) {
    auto p = std::make_unique<Plane>(w, h);
    std::mt19937 rng(static_cast<unsigned>(w * 7 + h));
    std::uniform_real_distribution<double> noise(-20.0, 20.0);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const double edge = (x + y / 2 > w / 2) ? 60.0 : 0.0;
            const double v =
                90.0 + edge + 30.0 * std::sin(0.5 * x) * std::cos(0.3 * y) + noise(rng);
            // The target type is a sample plus an int after the usual promotions, so a float plane
            // gets v rounded to float and a double plane gets v unchanged.
            p->columns[x][y] = static_cast<decltype(p->columns[0][0] + 0)>(v);
        }
    return p;
}

template <class Plane>
void writePlane(const fs::path& file, const Plane& p) {
    // Writes raw native-endian doubles with no header, x outer and y inner, matching the
    // column-major layout. Float samples are widened first, so the script reads one format for
    // both precisions and takes the sizes from the manifest.
    std::ofstream out(file, std::ios::binary);
    for (int x = 0; x < p.width; ++x)
        for (int y = 0; y < p.height; ++y) {
            const double v = p.columns[x][y];
            out.write(reinterpret_cast<const char*>(&v), sizeof v);
        }
}

// Pairs the single- and double-precision factories of one operator under the name written to the
// manifest. Both take (iterations, tau, lambda, sigma, fidelity) in that order.
struct Member {
    const char* name;
    std::function<AbsFImageFilter*(int, float, float, float, float)> f;
    std::function<AbsRImageFilter*(int, double, double, double, double)> r;
};

// Every member receives the same five values, and each lambda drops the ones its constructor
// lacks. The rof factories drop lambda and fidelity. The tv factories drop lambda and pass
// fidelity before sigma.
const Member kMembers[] = {
    {"perona",
     [](int n, float t, float l, float s, float) { return new FAosPeronaOp(n, t, l, s, false); },
     [](int n, double t, double l, double s, double) {
         return new RAosPeronaOp(n, t, l, s, false);
     }},
    {"perona1",
     [](int n, float t, float l, float s, float) { return new FAosPerona1Op(n, t, l, s, false); },
     [](int n, double t, double l, double s, double) {
         return new RAosPerona1Op(n, t, l, s, false);
     }},
    {"perona2",
     [](int n, float t, float l, float s, float) { return new FAosPerona2Op(n, t, l, s, false); },
     [](int n, double t, double l, double s, double) {
         return new RAosPerona2Op(n, t, l, s, false);
     }},
    {"rof", [](int n, float t, float, float s, float) { return new FAosRofOp(n, t, s, false); },
     [](int n, double t, double, double s, double) { return new RAosRofOp(n, t, s, false); }},
    {"tv", [](int n, float t, float, float s, float f) { return new FAosTvOp(n, t, f, s, false); },
     [](int n, double t, double, double s, double f) { return new RAosTvOp(n, t, f, s, false); }},
};

}  // namespace

// The suite's Python interpreter comes from SUITE_PYTHON. Without it the test is skipped rather
// than failed.
TEST(AosReference, MembersSolveTheLineSystemsOfTheScheme) {
    const char* python = std::getenv("SUITE_PYTHON");
    if (python == nullptr) {
        GTEST_SKIP() << "SUITE_PYTHON not set";
    }
    // Keying the directory on the process id keeps concurrent runs of the suite from overwriting
    // each other's files.
    const fs::path dir = fs::temp_directory_path() / ("aos_reference_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream manifest(dir / "manifest.txt");
    // Seventeen significant digits let every double round-trip exactly through the text manifest.
    manifest.precision(17);
    const int iterations = 2;
    const float lambda = 6.0f;
    const float fidelity = 0.3f;
    // k numbers the output files. The loops give 2 sizes x 5 members x 2 sigmas x 2 taus = 40
    // cases with two outputs each, so out0.bin to out79.bin and 80 manifest lines.
    int k = 0;
    // The 6 x 7 plane adds a case where the borders make up most of the lines.
    for (auto [w, h] : {std::pair{64, 48}, std::pair{6, 7}}) {
        auto fin = texture<FImage>(w, h);
        auto rin = texture<RImage>(w, h);
        const std::string in = "in_" + std::to_string(w) + "x" + std::to_string(h);
        writePlane(dir / (in + "_f.bin"), *fin);
        writePlane(dir / (in + "_r.bin"), *rin);
        for (const Member& m : kMembers) {
            for (float sigma : {0.0f, 1.5f}) {
                for (float tau : {0.25f, 4.0f}) {
                    std::unique_ptr<AbsFImageFilter> f(
                        m.f(iterations, tau, lambda, sigma, fidelity));
                    std::unique_ptr<AbsRImageFilter> r(
                        m.r(iterations, tau, lambda, sigma, fidelity));
                    // Ownership of each returned plane passes to the unique_ptr.
                    std::unique_ptr<FImage> fo(f->filter(fin.get(), nullptr));
                    std::unique_ptr<RImage> ro(r->filter(rin.get(), nullptr));
                    // The float result takes the even number and the double result the following
                    // odd one, in this order.
                    const std::string fo_name = "out" + std::to_string(k++) + ".bin";
                    const std::string ro_name = "out" + std::to_string(k++) + ".bin";
                    writePlane(dir / fo_name, *fo);
                    writePlane(dir / ro_name, *ro);
                    // Writes one manifest line per precision: name, precision tag, width, height,
                    // iterations, tau, lambda, sigma, fidelity, input file and output file.
                    for (auto [prec, inFile, outFile] : {std::tuple{"f", in + "_f.bin", fo_name},
                                                         std::tuple{"r", in + "_r.bin", ro_name}}) {
                        // the parameters as the operators hold them (float values widened)
                        manifest << m.name << ' ' << prec << ' ' << w << ' ' << h << ' '
                                 << iterations << ' ' << double(tau) << ' ' << double(lambda) << ' '
                                 << double(sigma) << ' ' << double(fidelity) << ' ' << inFile << ' '
                                 << outFile << '\n';
                    }
                }
            }
        }
    }
    // Closing flushes the manifest before the script reads it.
    manifest.close();
    const int rc =
        runprogram::run({python, SUITE_TEST_SOURCE_DIR "/aos_reference.py", dir.string()});
    // The directory path is printed on failure, and the directory is only removed when the script
    // exits with 0, so failed inputs stay on disk.
    EXPECT_EQ(rc, 0) << dir;
    if (rc == 0) {
        fs::remove_all(dir);
    }
}

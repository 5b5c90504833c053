/*
 * Maps a restoration model number to a new image operator that the caller owns. It also holds
 * three text tables for printing: one name per model, the context row of each model's family, and
 * the family names. createModel folds ranges of numbers onto shared builders by subtracting an
 * offset, so each builder receives a variant or order counted from its own base. Most builders
 * pass only the iteration count. The min/max, TV-variant, Lysaker and coherence builders also fix
 * the choice and constants the adapter keeps.
 */
#include "inpaint/pde/adapters/RestorationFactory.h"

#include "inpaint/pde/adapters/ColourAdapters.h"
#include "inpaint/pde/adapters/ExplicitAdapters.h"
#include "inpaint/pde/adapters/ModelAdapters.h"

const char RestorationFactory::model[kModels][64] = {
    "Sethian binary Min/Max Flow punctual denoiser/posterize",
    "Classic Sethian Grey Min/Max Flow strong punctual denoiser",
    "R/O/F Sethian Grey Min/Max Flow strong punctual denoiser",
    "Beltrami Sethian Grey Min/Max Flow good punctual denoiser",
    "Classic Perona 1990 (smooth images but edges too)",
    "Regularized Perona (more detailed smooth image)",
    "Weickert Diffusion 1998 (good restoration)",
    "Mean Curvature Flow (smart blurring)",
    "Perona/Malik Flow: used for important noise",
    "Beltrami Flow: excellent smooth images",
    "Geodesic Beltrami Flow: the same with better edges",
    "Rudin/Osher/Fatemi TV Flow: regularized denoiser",
    "Explicit Marquina TV Flow (denoising/deblurring)",
    "Rudin/Osher/Fatemi TV: Time Marching (curvature, lambda=0.1)",
    "Rudin/Osher/Fatemi TV: Time Marching (curvature lambda= ~)",
    "Rudin/Osher/Fatemi TV Flow: GaussJacobi implementation",
    "Rudin/Osher/Fatemi TV Flow: Divergent TM implementation",
    "Lysaker order 2 simplified TV: strong denoiser(not tested)",
    "Lysaker order 4 simplified TV: NL denoiser, more details",
    "Lysaker order 6 simplified TV: denoiser(not tested)",
    "TV Beltrami Flow: should accelerate convergence(reorg.)",
    "Simple Shock Enhancer: gradient based, sharp edges",
    "Selective Simple Shock Enhancer: sharp edges",
    "Selective Color Shock Enhancer: sharp color edges",
    "Color Shapiro Anisotropic Flow: smoother for color edges",
    "Deriche Selective Anisotropic Flow: another color smoother",
    "Deriche Combined Anisotropic Flow: smoothing/enhancement",
    "Coherence Enhancement Diffusion, 3x3 standart stencil (testing)",
    "Coherence Enhancement Diffusion, 3x3 non negative stencil",
    "Coherence Enhancement Diffusion 5x5 Rotation Invariant (slow)",
    "Color Tang Isotropic Direction Diffusion(in testing)",
    "Color Tang Anisotropic Direction Diffusion(to verify,unstable?)",
    "Color Tang Chromatic Direction Diffusion (in testing,unstable?)",
};

// One entry per model row, giving its row in context. Model 27 (3x3 coherence) gives 1, the
// anisotropic family, and models 24 and 25 give 4, selective anisotropy.
const int RestorationFactory::modelContext[kModels] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1,
                                                       2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3,
                                                       3, 3, 4, 4, 5, 1, 1, 1, 6, 6, 6};

const char RestorationFactory::context[kContexts][64] = {
    "binary denoising",          "anisotropic general filter", "Total Variation constrained Flow",
    "Shock Enhancement",         "Selective Anisotropy",       "Combined Anisotropy",
    "Color Direction Diffusion",
};

// n is passed unchanged as the iteration count of whichever operator is built.
AnImageOp* RestorationFactory::createModel(int index, int n) {
    switch (index) {
        case 0:
            return createBinaryMinMaxFlow(n);
        case 1:
        case 2:
        case 3:
            // Indices 1, 2 and 3 become grey variants 0, 1 and 2.
            return createGreyMinMaxFlow(index - 1, n);
        case 4:
            return createPerona1990Flow(n);
        case 5:
            return createRegularizedPeronaFlow(n);
        case 6:
            return createWeickertFlow(n);
        case 7:
            return createMeanCurvatureFlow(n, false);
        case 8:
            return createPeronaMalikFlow(n, false);
        case 10:
            return createGeodesicBeltramiFlow(n);
        case 11:
            return createTVFlow(n);
        case 12:
            return createTVMarquinaFlow(n);
        case 13:
        case 14:
        case 15:
        case 16:
            // Indices 13 .. 16 become ROF variants 0 .. 3. 13 and 14 are the TV filter without and
            // with its flag, 15 is Gauss-Jacobi and 16 is divergent.
            return createTVvariantFlow(n, index - 13);
        case 17:
        case 18:
        case 19:
            // Subtracting 16 gives Lysaker orders 1 .. 3 for indices 17 .. 19, matching the order
            // 2, 4 and 6 rows.
            return createLysakerFlow(n, index - 16);
        case 20:
            return createTVBeltramiFlow(n);
        case 21:
            return createSingleShockFilter(n);
        case 22:
            return createSelectiveShockFilter(n);
        case 23:
            return createColorShockFilter(n);
        case 24:
            return createColorShapiroFilter(n);
        case 25:
            return createDericheSelectiveAnisotropicF(n);
        case 26:
            return createDericheCombinedAnisotropicF(n);
        case 27:
            // Indices 27 and 28 share one builder; only the stencil flag differs.
            return createCoherenceEnhancementDiffusion(n, false);
        case 28:
            return createCoherenceEnhancementDiffusion(n, true);
        case 29:
            return createCoherenceEnhancementDiffusion55(n);
        case 30:
            return createTangIsotropicFilter(n);
        case 31:
            return createTangAnisotropicFilter(n);
        case 32:
            return createTangChromaticFilter(n);
        default:  // 9 and any index outside the table
            return createBeltramiFlow(n);
    }
}

AnImageOp* RestorationFactory::createBinaryMinMaxFlow(int n) {
    // Mode 0 selects the binary flow, so the variant is not read; 164 is that flow's threshold.
    return new IMinMaxFlowOp(n, 0, 0, 164.0);
}

// Called from createModel with index - 1, so model 2 arrives here as variant 1 and gets threshold
// 20.
AnImageOp* RestorationFactory::createGreyMinMaxFlow(int variant, int n) {
    // Gradient thresholds by variant: 0 takes 4, 1 takes 20, 2 takes 35.
    static constexpr double kThresholds[3] = {4.0, 20.0, 35.0};
    // Variants outside 0 .. 2 give null, since the threshold table has only three entries;
    // createModel only passes 0 .. 2.
    if (variant < 0 || variant > 2) {
        return nullptr;
    }
    return new IMinMaxFlowOp(n, 1, variant, kThresholds[variant]);
}

AnImageOp* RestorationFactory::createPerona1990Flow(int n) {
    // The single-argument builders from here on hand the iteration count to an adapter that holds
    // its own constants. Each call returns a new operator.
    return new IPerona1990Op(n);
}

AnImageOp* RestorationFactory::createRegularizedPeronaFlow(int n) {
    return new IRegularisedPeronaOp(n);
}

AnImageOp* RestorationFactory::createWeickertFlow(int n) {
    return new IWeickertOp(n);
}

AnImageOp* RestorationFactory::createMeanCurvatureFlow(int n, bool) {
    return new IMeanCurvatureOp(n);
}

AnImageOp* RestorationFactory::createPeronaMalikFlow(int n, bool) {
    return new IPeronaMalikOp(n);
}

AnImageOp* RestorationFactory::createBeltramiFlow(int n) {
    return new IBeltramiOp(n);
}

AnImageOp* RestorationFactory::createGeodesicBeltramiFlow(int n) {
    return new IGeodesicBeltramiOp(n);
}

AnImageOp* RestorationFactory::createTVFlow(int n) {
    return new IPeronaMalikOp(n);
}

AnImageOp* RestorationFactory::createTVMarquinaFlow(int n) {
    return new IMarquinaTVOp(n);
}

AnImageOp* RestorationFactory::createTVvariantFlow(int n, int variant) {
    // The time step 0.2 is read only by variants 0 and 1; variants 2 and 3 keep their own
    // constants.
    return new IRudinOsherFatemiOp(n, variant, 0.2);
}

AnImageOp* RestorationFactory::createLysakerFlow(int n, int order) {
    // Every Lysaker order runs with time step 0.1.
    return new ILysakerNthOrderOp(n, order, 0.1);
}

AnImageOp* RestorationFactory::createTVBeltramiFlow(int n) {
    return new ITVBeltramiOp(n);
}

AnImageOp* RestorationFactory::createSingleShockFilter(int n) {
    return new ISimpleShockOp(n);
}

AnImageOp* RestorationFactory::createSelectiveShockFilter(int n) {
    return new ISelectiveShockOp(n);
}

AnImageOp* RestorationFactory::createColorShockFilter(int n) {
    return new IColorShockOp(n);
}

AnImageOp* RestorationFactory::createColorShapiroFilter(int n) {
    return new IColorShapiroOp(n);
}

AnImageOp* RestorationFactory::createDericheSelectiveAnisotropicF(int n) {
    return new ISelectiveDericheOp(n);
}

AnImageOp* RestorationFactory::createDericheCombinedAnisotropicF(int n) {
    return new ICombinedDericheOp(n);
}

AnImageOp* RestorationFactory::createCoherenceEnhancementDiffusion(int n, bool nonNegative) {
    // Both coherence variants keep their constants inside the adapter; only nonNegative reaches it
    // from here.
    return new ICoherenceEnhancementDiffusionOp(n, nonNegative);
}

AnImageOp* RestorationFactory::createCoherenceEnhancementDiffusion55(int n) {
    return new ICoherenceEnhancementDiff55Op(n);
}

AnImageOp* RestorationFactory::createTangAnisotropicFilter(int n) {
    return new ITangAnisotropicOp(n);
}

AnImageOp* RestorationFactory::createTangChromaticFilter(int n) {
    return new ITangChromaticOp(n);
}

AnImageOp* RestorationFactory::createTangIsotropicFilter(int) {
    return nullptr;
}

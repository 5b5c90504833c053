/*
 * Defines the worker-thread image commands: the dialogs that collect their parameters, the kit
 * calls that use them, and one static table joining the two by command id. On the user-interface
 * thread a command's ask function shows its dialog and packs the answers into five integers, with
 * real values scaled by 1000 through packReal. The registered worker function later passes the
 * document's image and its stored commandParams to the command's run function. That function
 * unpacks the values, calls the kit and throws through kitCheck on failure. Registration happens
 * once per process; the filter kernels sit in a second table looked up by id.
 */
#include "demo/ui/commands/ImageWorkerCommands.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "platform/kit/ops/CColorQuantizer.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/dialogs/DlgDepth.h"
#include "demo/ui/dialogs/DlgGeometry.h"
#include "demo/ui/dialogs/DlgLevels.h"
#include "demo/ui/framework/ImageCommandIds.h"
#include "demo/ui/commands/ImageCommandSupport.h"
#include "platform/kit/KitImage.h"
#include "demo/ui/framework/WorkerCommands.h"

namespace {

using P = CommandParams;
using Ask = std::optional<P>;

// ---- dialogs

Ask askRotate(CDemoDoc&) {
    DlgRotate dlg(commandParent());
    if (!dlg.run())
        return std::nullopt;
    // The angle is stored in thousandths, for example 12.5 as 12500, followed by the interpolation
    // index, the overflow index and the keep-size flag.
    return P{packReal(dlg.angle->value), dlg.interpolation->currentIndex(),
             dlg.overflow->currentIndex(), dlg.keepSize->value ? 1 : 0, 0};
}

Ask askResample(CDemoDoc& doc) {
    DlgResample dlg(commandParent());
    dlg.imageWidth = doc.image->GetWidth();
    dlg.imageHeight = doc.image->GetHeight();
    // A zero height is replaced by 1 in the aspect. The default height is 100 divided by the
    // aspect, truncated; an 800x600 image gives 75.
    dlg.aspect = float(dlg.imageWidth) / float(dlg.imageHeight ? dlg.imageHeight : 1);
    dlg.width->value = 100;
    dlg.height->value = uint32_t(std::trunc(100.0 / double(dlg.aspect)));
    if (!dlg.run())
        return std::nullopt;
    // Dialog values above 2^31-1 are capped before the int conversion, so 0x80000000 becomes
    // 2147483647.
    int w = int(dlg.width->value > 0x7fffffffu ? 0x7fffffffu : dlg.width->value);
    int h = int(dlg.height->value > 0x7fffffffu ? 0x7fffffffu : dlg.height->value);
    // Size mode 1 scales by the factor's absolute value; 1.5 on 640x480 gives 960x720, truncated
    // by clampSize.
    if (dlg.sizeMode() == 1) {
        const double f = std::fabs(double(dlg.factor->value));
        w = clampSize(f * dlg.imageWidth);
        h = clampSize(f * dlg.imageHeight);
    }
    return P{w, h, dlg.interpolation->currentIndex(), 0, 0};
}

Ask askDecreaseBpp(CDemoDoc&) {
    DlgDecreaseBpp dlg(commandParent(), 4);
    if (!dlg.run())
        return std::nullopt;
    // The order is bits, method, diffusion flag, colour count, as runDecreaseBpp reads them.
    return P{dlg.bitsPerPixel, dlg.method, dlg.diffusion ? 1 : 0, dlg.colors, 0};
}

Ask askIncreaseBpp(CDemoDoc&) {
    DlgIncreaseBpp dlg(commandParent(), 24);
    if (!dlg.run())
        return std::nullopt;
    return P{dlg.bitsPerPixel(), 0, 0, 0, 0};
}

Ask askDither(CDemoDoc&) {
    DlgDither dlg(commandParent());
    if (!dlg.run())
        return std::nullopt;
    return P{dlg.method(), 0, 0, 0, 0};
}

Ask askThreshold(CDemoDoc& doc) {
    DlgThreshold dlg(commandParent());
    // The default level is the mean grey, truncated and capped at 255 before narrowing; 131.7
    // gives 131.
    dlg.level->value = uint8_t(std::fmin(255.0, std::trunc(doc.image->MeanGrey())));
    if (!dlg.run())
        return std::nullopt;
    return P{dlg.level->value, 0, 0, 0, 0};
}

Ask askColorize(CDemoDoc&) {
    DlgColorize dlg(commandParent());
    if (!dlg.run())
        return std::nullopt;
    // The first parameter selects the mode runColorize reads: 1 for hue, saturation and blend, 0
    // for red, green and blue shifts.
    if (dlg.hslMode())
        return P{1, dlg.hue->value, dlg.saturation->value, dlg.blend->value, 0};
    return P{0, dlg.red->value, dlg.green->value, dlg.blue->value, 0};
}

Ask askGamma(CDemoDoc&) {
    DlgGamma dlg(commandParent());
    if (!dlg.run())
        return std::nullopt;
    return P{packReal(dlg.gamma->value), 0, 0, 0, 0};
}

Ask askSkew(CDemoDoc& doc) {
    DlgSkew dlg(commandParent());
    dlg.imageWidth = doc.image->GetWidth();
    dlg.imageHeight = doc.image->GetHeight();
    if (!dlg.run())
        return std::nullopt;
    return P{packReal(dlg.slopeX->value), packReal(dlg.slopeY->value), dlg.pivotX->value,
             dlg.pivotY->value, dlg.interpolate->value ? 1 : 0};
}

// ---- kit calls

void runRotate(KitImage& img, const P& p) {
    // Maps the dialog's interpolation index 0..6 to kit method numbers. An out-of-range index uses
    // entry 1, so index 2 gives 4 and index 9 gives 2.
    static const int methods[7] = {1, 2, 4, 5, 3, 6, 8};
    const int method = methods[p[1] >= 0 && p[1] <= 6 ? p[1] : 1];
    // Overflow index 3 becomes 4, 4 becomes 5, 5 becomes 6, 6 becomes 3, and any other index
    // becomes 2.
    const int overflow = p[2] == 3 ? 4 : p[2] == 4 ? 5 : p[2] == 5 ? 6 : p[2] == 6 ? 3 : 2;
    KitRGBQuad fill;  // black
    const KitRGBQuad* fillColor = nullptr;
    // Index 0 fills with the colour of pixel (0,0), index 1 with the default-constructed colour,
    // and any other index passes no colour.
    if (p[2] == 0) {
        fill = img.GetPixelColor(0, 0, false);
        fillColor = &fill;
    } else if (p[2] == 1) {
        fillColor = &fill;
    }
    kitCheck(img,
             img.Rotate2(unpackReal(p[0]), nullptr, method, overflow, fillColor, true, p[3] != 0));
}

void runResample(KitImage& img, const P& p) {
    // Indexes 0 and 1 use Resample with modes 1 and 0. Indexes 2..7 map through the table to
    // Resample2, and an out-of-range index uses entry 2; index 5 gives method 3.
    if (p[2] == 0) {
        kitCheck(img, img.Resample(p[0], p[1], 1));
    } else if (p[2] == 1) {
        kitCheck(img, img.Resample(p[0], p[1], 0));
    } else {
        static const int methods[8] = {0, 0, 2, 4, 5, 3, 6, 8};
        const int method = methods[p[2] >= 2 && p[2] <= 7 ? p[2] : 2];
        kitCheck(img, img.Resample2(p[0], p[1], method, 5, nullptr, false));
    }
}

void runDecreaseBpp(KitImage& img, const P& p) {
    const uint32_t bits = uint32_t(p[0]);
    // The quantizer is used only for method 1 at 4 or 8 bits. It works with 7 colour bits when 8
    // bits are asked for with more than 16 colours; 200 colours gives 7.
    if (p[1] == 1 && (bits == 4 || bits == 8)) {
        const uint32_t colorBits = (bits == 8 && p[3] > 16) ? 7 : 8;
        CColorQuantizer quantizer(uint32_t(p[3]), colorBits);
        // When ProcessImage fails, the comma expression sets the error text and yields false, so
        // kitCheck throws "no colours".
        kitCheck(img, quantizer.ProcessImage(img) || (img.SetLastError("no colours"), false));
        // The palette holds 256 or 16 entries: the quantizer's colours first, value-initialized
        // entries after them.
        std::vector<KitRGBQuad> palette(bits == 8 ? 256 : 16);
        std::vector<KitRGBQuad> built = quantizer.GetPalette();
        for (size_t i = 0; i < built.size() && i < palette.size(); ++i)
            palette[i] = built[i];
        kitCheck(img, img.DecreaseBpp(bits, p[2] != 0, palette.data(), uint32_t(p[3])));
    } else {
        kitCheck(img, img.DecreaseBpp(bits, p[2] != 0, nullptr, 0));
    }
    // After the reduction the alpha palette is switched off when it is no longer valid.
    if (!img.AlphaPaletteIsValid())
        img.AlphaPaletteEnable(false);
}

void runColorize(KitImage& img, const P& p) {
    if (p[0] == 1)
        kitCheck(img, img.Colorize(uint8_t(p[1]), uint8_t(p[2]), p[3] / 100.0));
    else
        kitCheck(img, img.ShiftRGB(p[1], p[2], p[3]));
}

void runSkew(KitImage& img, const P& p) {
    // Both slopes are unpacked from thousandths, the pivot is in pixels, and p[4] is the
    // interpolation flag.
    kitCheck(img, img.Skew(unpackReal(p[0]), unpackReal(p[1]), p[2], p[3], p[4] != 0));
}

template <int Id>
void runKernel(KitImage& img, const P&) {
    // Id must have an entry in filterKernel; every instantiation in the table uses a listed id.
    const FilterKernel* k = filterKernel(Id);
    kitCheck(img, img.Filter(k->weights.data(), k->size, k->divisor, k->offset));
}

// Wraps a parameterless kit call into a run function that checks its result.
#define KIT(expr) [](KitImage& img, const P&) { kitCheck(img, img.expr); }

const std::vector<ImageWorkerCommand>& table() {
    // The language initializes this static exactly once, even when several threads reach it first.
    static const std::vector<ImageWorkerCommand> commands = {
        {ID_IMAGE_MIRROR, "Mirror", nullptr, KIT(Mirror())},
        {ID_IMAGE_FLIP, "Flip", nullptr, KIT(Flip())},
        {ID_IMAGE_NEGATIVE, "Negative", nullptr, KIT(Negative())},
        {ID_IMAGE_GRAYSCALE, "Gray Scale", nullptr, KIT(GrayScale())},
        {ID_IMAGE_ROTATE_LEFT, "Rotate Left", nullptr, KIT(RotateLeft())},
        {ID_IMAGE_ROTATE_RIGHT, "Rotate Right", nullptr, KIT(RotateRight())},
        {ID_IMAGE_ROTATE, "Rotate...", askRotate, runRotate},
        {ID_IMAGE_RESAMPLE, "Resample...", askResample, runResample},
        {ID_IMAGE_DECREASEBPP, "Decrease Bpp...", askDecreaseBpp, runDecreaseBpp},
        {ID_IMAGE_INCREASEBPP, "Increase Bpp...", askIncreaseBpp,
         [](KitImage& img, const P& p) { kitCheck(img, img.IncreaseBpp(uint32_t(p[0]))); }},
        {ID_IMAGE_DITHER, "Dither...", askDither,
         [](KitImage& img, const P& p) { kitCheck(img, img.Dither(p[0])); }},
        {ID_IMAGE_THRESHOLD, "Threshold...", askThreshold,
         [](KitImage& img, const P& p) { kitCheck(img, img.Threshold(uint8_t(p[0]))); }},
        {ID_IMAGE_COLORIZE, "Colorize...", askColorize, runColorize},
        {ID_IMAGE_LIGHTEN, "Lighten", nullptr, KIT(Light(20, 0))},
        {ID_IMAGE_DARKEN, "Darken", nullptr, KIT(Light(-20, 0))},
        {ID_IMAGE_CONTRAST, "More Contrast", nullptr, KIT(Light(0, 25))},
        {ID_IMAGE_LESSCONTRAST, "Less Contrast", nullptr, KIT(Light(0, -25))},
        {ID_FILTERS_EMBOSS, "Emboss", nullptr, runKernel<ID_FILTERS_EMBOSS>},
        {ID_FILTERS_BLUR, "Blur", nullptr, runKernel<ID_FILTERS_BLUR>},
        {ID_FILTERS_SOFTEN, "Soften", nullptr, runKernel<ID_FILTERS_SOFTEN>},
        {ID_FILTERS_SHARPEN, "Sharpen", nullptr, runKernel<ID_FILTERS_SHARPEN>},
        {ID_FILTERS_EDGE, "Edge", nullptr, runKernel<ID_FILTERS_EDGE>},
        {ID_FILTERS_GAUSSIAN3, "Gaussian 3x3", nullptr, runKernel<ID_FILTERS_GAUSSIAN3>},
        {ID_FILTERS_GAUSSIAN5, "Gaussian 5x5", nullptr, runKernel<ID_FILTERS_GAUSSIAN5>},
        {ID_FILTERS_ERODE, "Erode", nullptr, KIT(Erode(2))},
        {ID_FILTERS_DILATE, "Dilate", nullptr, KIT(Dilate(2))},
        {ID_IMAGE_GAMMA, "Gamma...", askGamma,
         [](KitImage& img, const P& p) { kitCheck(img, img.Gamma(unpackReal(p[0]))); }},
        {ID_FILTERS_MEDIAN, "Median", nullptr, KIT(Median(3))},
        {ID_FILTERS_ADDNOISE, "Add Noise", nullptr, KIT(Noise(50))},
        {ID_FILTERS_CONTOUR, "Contour", nullptr, KIT(Contour())},
        {ID_FILTERS_JITTER, "Jitter", nullptr, KIT(Jitter(2))},
        {ID_FILTERS_EDGE_NONLINEAR, "Edge", nullptr, KIT(Edge(2))},
        {ID_COLORS_STRETCH, "Stretch", nullptr, KIT(HistogramStretch(0))},
        {ID_COLORS_STRETCH1, "Stretch1", nullptr, KIT(HistogramStretch(1))},
        {ID_COLORS_STRETCH2, "Stretch2", nullptr, KIT(HistogramStretch(2))},
        {ID_COLORS_EQUALIZE, "Equalize", nullptr, KIT(HistogramEqualize())},
        {ID_COLORS_NORMALIZE, "Normalize", nullptr, KIT(HistogramNormalize())},
        {ID_COLORS_LOG, "Log", nullptr, KIT(HistogramLog())},
        {ID_COLORS_ROOT, "Root", nullptr, KIT(HistogramRoot())},
        {ID_FILTERS_PINCH, "Pinch", nullptr, KIT(CircleTransform(1, 0, 100))},
        {ID_FILTERS_PUNCH, "Punch", nullptr, KIT(CircleTransform(0, 0, 100))},
        {ID_FILTERS_TWIRL, "Twirl", nullptr, KIT(CircleTransform(2, 0, 100))},
        {ID_FILTERS_CYLINDER, "Cylinder", nullptr, KIT(CircleTransform(3, 0, 100))},
        {ID_FILTERS_BATHROOM, "Bathroom", nullptr, KIT(CircleTransform(4, 0, 1))},
        {ID_IMAGE_SKEW, "Skew...", askSkew, runSkew},
    };
    return commands;
}

#undef KIT

}  // namespace

const FilterKernel* filterKernel(int id) {
    // Each entry gives size, divisor, offset and weights row by row. Blur sums nine ones and
    // divides by 9, averaging each 3x3 neighbourhood.
    static const std::vector<std::pair<int, FilterKernel>> kernels = {
        {ID_FILTERS_EMBOSS, {3, 0, 127, {0, 0, -1, 0, 0, 0, 1, 0, 0}}},
        {ID_FILTERS_BLUR, {3, 9, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1}}},
        {ID_FILTERS_SOFTEN, {3, 16, 0, {1, 1, 1, 1, 8, 1, 1, 1, 1}}},
        {ID_FILTERS_SHARPEN, {3, 7, 0, {-1, -1, -1, -1, 15, -1, -1, -1, -1}}},
        {ID_FILTERS_EDGE, {3, -1, 255, {-1, -1, -1, -1, 8, -1, -1, -1, -1}}},
        {ID_FILTERS_GAUSSIAN3, {3, 16, 0, {1, 2, 1, 2, 4, 2, 1, 2, 1}}},
        {ID_FILTERS_GAUSSIAN5,
         {5, 52, 0, {0, 1, 2, 1, 0, 1, 3, 4, 3, 1, 2, 4, 8, 4, 2, 1, 3, 4, 3, 1, 0, 1, 2, 1, 0}}},
    };
    // A linear search that returns null for an id without a kernel.
    for (const auto& [kernelId, kernel] : kernels)
        if (kernelId == id)
            return &kernel;
    return nullptr;
}

const std::vector<ImageWorkerCommand>& imageWorkerCommands() {
    return table();
}

const ImageWorkerCommand* findImageWorkerCommand(int id) {
    for (const ImageWorkerCommand& c : table())
        if (c.id == id)
            return &c;
    // Null when the id is not in the table.
    return nullptr;
}

void registerImageWorkerCommands() {
    static std::once_flag once;
    // Only the run pointer is captured. The worker function reads its parameters from
    // doc.commandParams and works on doc.image.
    std::call_once(once, [] {
        for (const ImageWorkerCommand& c : table()) {
            auto run = c.run;
            registerWorkerCommand(
                c.id, {[run](CDemoDoc& doc) { run(*doc.image, doc.commandParams); }, true});
        }
    });
}

#include "platform/kit/tests/support/KitBusyDrawings.h"

#include <cmath>

#include "platform/kit/tests/support/KitMetafileBytes.h"

namespace kittest {

namespace {

constexpr int kTwips = 1440;  // placeable WMF units per inch

void put16(std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A placeable WMF page of `width` x `height` twips with a window of the same size and a null
// pen, so that the shapes are filled only.
WmfBytes wmfPage(int width, int height) {
    WmfBytes wmf(true, int16_t(width), int16_t(height), kTwips, 2);
    wmf.record(0x020B, {0, 0}).record(0x020C, {int16_t(height), int16_t(width)});
    wmf.record(0x02FA, {5, 0, 0, 0, 0}).record(0x012D, {0});  // a null pen, selected
    return wmf;
}

// A solid brush of the step's colour made, selected, used by `draw` and deleted.
template <class Draw>
void withBrush(WmfBytes& wmf, int step, int steps, Draw draw) {
    const int level = 255 * step / std::max(1, steps - 1);
    wmf.record(0x02FC, {0, int16_t(level | (255 - level) << 8), int16_t(128), 0});
    wmf.record(0x012D, {1});
    draw();
    wmf.record(0x01F0, {1});
}

// `gradients` gradients over the whole page, each drawn as `steps` nested rectangles.
std::vector<uint8_t> wmfRectangleGradients(double widthIn, double heightIn, int gradients,
                                           int steps) {
    const int width = int(widthIn * kTwips), height = int(heightIn * kTwips);
    WmfBytes wmf = wmfPage(width, height);
    for (int g = 0; g < gradients; ++g)
        for (int i = 0; i < steps; ++i)
            withBrush(wmf, i, steps, [&] {
                const int dx = width / 2 * i / steps, dy = height / 2 * i / steps;
                wmf.record(0x041B,
                           {int16_t(height - dy), int16_t(width - dx), int16_t(dy), int16_t(dx)});
            });
    return wmf.finish();
}

// A square page `side` twips wide, a gradient of `steps` nested squares each `inset` twips inside
// the last on every side, as a drawing program writes a 21-inch square gradient.
std::vector<uint8_t> wmfSquareGradient(int side, int steps, int inset) {
    WmfBytes wmf = wmfPage(side, side);
    for (int i = 0; i < steps; ++i)
        withBrush(wmf, i, steps, [&] {
            const int16_t low = int16_t(inset * i), high = int16_t(side - 1 - inset * i);
            wmf.record(0x041B, {high, high, low, low});
        });
    return wmf.finish();
}

// `gradients` radial gradients, each of `steps` nested polygons of `corners` corners centred on
// the page, the outermost inside its sides; corner k lies at (k + `phase`) / `corners` of a turn.
std::vector<uint8_t> wmfPolygonGradients(double widthIn, double heightIn, int gradients, int steps,
                                         int corners, double phase) {
    const int width = int(widthIn * kTwips), height = int(heightIn * kTwips);
    WmfBytes wmf = wmfPage(width, height);
    for (int g = 0; g < gradients; ++g)
        for (int i = 0; i < steps; ++i)
            withBrush(wmf, i, steps, [&] {
                const double rx = width / 2.0 * (steps - i) / steps;
                const double ry = height / 2.0 * (steps - i) / steps;
                std::vector<uint8_t> body;
                put16(body, corners);
                for (int k = 0; k < corners; ++k) {
                    const double angle = 3.14159265358979 * 2 * (k + phase) / corners;
                    put16(body, int(std::lround(width / 2.0 + rx * std::cos(angle))));
                    put16(body, int(std::lround(height / 2.0 + ry * std::sin(angle))));
                }
                wmf.raw(0x0324, body);
            });
    return wmf.finish();
}

// An A4 page referenced to a 600-dpi printer, `boxes` filled boxes of a quarter page each.
std::vector<uint8_t> emfPrinterPageOfBoxes(int boxes) {
    const int width = 4961, height = 7016;  // 210 x 297 mm at 600 dpi
    EmfBytes emf(0, 0, width - 1, height - 1, 2);
    for (int i = 0; i < boxes; ++i) {
        const int left = (i % 2) * width / 2, top = (i / 2 % 2) * height / 2;
        emf.record(39, {1, 0, int32_t(0x00102030u * uint32_t(i % 7 + 1)), 0}).record(37, {1});
        emf.record(43, {left, top, left + width / 2, top + height / 2});
        emf.record(40, {1});
    }
    std::vector<uint8_t> bytes = emf.finish();
    // The frame in hundredths of a millimetre and the reference device: 600 dpi.
    std::vector<uint8_t> device;
    for (uint32_t v : {0u, 0u, 21000u, 29700u})
        put32(device, v);
    std::copy(device.begin(), device.end(), bytes.begin() + 24);
    device.clear();
    for (uint32_t v : {4961u, 7016u, 210u, 297u})
        put32(device, v);
    std::copy(device.begin(), device.end(), bytes.begin() + 72);
    return bytes;
}

}  // namespace

std::vector<uint8_t> wmfSheetOfLines(int width, int height, int lines) {
    const int right = width * kTwips, bottom = height * kTwips;
    WmfBytes wmf(true, int16_t(right), int16_t(bottom), kTwips, 1);
    wmf.record(0x020B, {0, 0}).record(0x020C, {int16_t(bottom), int16_t(right)});
    for (int i = 0; i < lines; ++i) {
        // Short lines in rows and columns over the whole sheet.
        const int x = int(int64_t(i) * 97 % right), y = int(int64_t(i) * 89 % bottom);
        std::vector<uint8_t> body;
        put16(body, 2);
        for (int v : {x, y, std::min(right, x + kTwips / 4), y})
            put16(body, v);
        wmf.raw(0x0325, body);
    }
    return wmf.finish();
}

std::vector<BusyDrawing> busyDrawings() {
    return {
        {"wmf_four_rectangle_gradients_8x6_in", wmfRectangleGradients(8, 6, 4, 256), 768, 576},
        {"wmf_rectangle_gradient_21_in_square", wmfRectangleGradients(21, 21, 1, 160), 2016, 2016},
        {"wmf_polygon_gradient_a4", wmfPolygonGradients(8.27, 11.69, 1, 256, 8, 0.5), 793, 1122},
        // libwmf's own wmf2gd draws the next two in about half a second and a second and a half.
        {"wmf_two_radial_gradients_a4", wmfPolygonGradients(8.27, 11.69, 2, 256, 32, 0), 793, 1122},
        {"wmf_rectangle_gradient_21_in_square_in_256_steps", wmfRectangleGradients(21, 21, 1, 256),
         2016, 2016},
        {"emf_a4_at_600_dpi_80_quarter_page_boxes", emfPrinterPageOfBoxes(80), 4961, 7016},
        // The largest canvas a WMF is drawn on, nearly filled 256 times over: about two seconds.
        {"wmf_square_gradient_256_steps_21_in", wmfSquareGradient(30715, 256, 60), 2047, 2047},
    };
}

}  // namespace kittest

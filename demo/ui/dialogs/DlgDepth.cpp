/*
 * Sets up the colour-depth dialogs on ParamDialog's radios and fields, and turns the checked radio
 * ids into the numbers the commands take. Decrease Bpp also derives its colour count and writes it
 * back into the edit, so the dialog shows the count it hands on.
 */
#include "demo/ui/dialogs/DlgDepth.h"

#include <QAbstractButton>
#include <QFormLayout>

// For example 4 bits with the limit on gives 16 for a typed 200 and 10 for a typed 10; with the
// limit off any typed number gives 16.
int decreaseBppColors(int bits, bool limit, int typed) {
    const int full = bits == 8 ? 256 : bits == 4 ? 16 : 2;
    if (!limit)
        return full;
    return typed > full ? full : typed;
}

DlgDecreaseBpp::DlgDecreaseBpp(QWidget* parent, int presetBits)
    : ParamDialog(parent, "Decrease Bpp") {
    bits = radios("Bits per pixel", {"1", "4", "8"}, presetBits == 4 ? 1 : presetBits == 8 ? 2 : 0);
    palette = radios("Palette", {"Standard", "Optimized"}, 1);
    errorDiffusion = field<CheckField>(" Error Diffusion", false);
    form()->addRow(errorDiffusion->widget());
    limitColors = field<CheckField>("Limit max colors:", false);
    maxColors = field<LongField>(256);
    maxColors->setRange(2, 256);
    form()->addRow(limitColors->widget(), maxColors->widget());
    // The count edit is live only while the limit box is checked, and the toggle signal keeps the
    // two in step.
    maxColors->widget()->setEnabled(false);
    connect(limitColors->box(), &QCheckBox::toggled, maxColors->widget(), &QWidget::setEnabled);
}

bool DlgDecreaseBpp::onOK() {
    // Any id other than 1 or 2, including -1 when nothing is checked, falls back to 1 bit.
    bitsPerPixel = bits->checkedId() == 2 ? 8 : bits->checkedId() == 1 ? 4 : 1;
    method = palette->checkedId() == 1 ? 1 : 0;
    diffusion = errorDiffusion->value;
    if (!limitColors->value)
        (void)maxColors->read();  // the edit is disabled; its text does not matter
    colors = decreaseBppColors(bitsPerPixel, limitColors->value, maxColors->value);
    maxColors->value = colors;
    maxColors->show();
    return true;
}

DlgIncreaseBpp::DlgIncreaseBpp(QWidget* parent, int presetBits)
    : ParamDialog(parent, "Increase Bpp") {
    bits = radios("Bits per pixel", {"4", "8", "24"},
                  presetBits == 4   ? 0
                  : presetBits == 8 ? 1
                                    : 2);
}

int DlgIncreaseBpp::bitsPerPixel() const {
    return bits->checkedId() == 0 ? 4 : bits->checkedId() == 1 ? 8 : 24;
}

DlgDither::DlgDither(QWidget* parent) : ParamDialog(parent, "Dither") {
    methods =
        radios("Method",
               {"Floyd-Steinberg", "Ordered dither", "Burkes", "Stucki", "Jarvis-Judice-Ninke",
                "Sierra", "Stevenson-Arce", "Bayer matrix (4x4 ordered dither)"},
               0);
}

int DlgDither::method() const {
    const int id = methods->checkedId();
    // Ids outside 1..7, such as -1 with no radio checked, select Floyd-Steinberg (0).
    return id >= 1 && id <= 7 ? id : 0;
}

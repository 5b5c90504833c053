/*
 * Builds the small parameter dialogs from ParamDialog's fields, combos and radios; most need
 * nothing beyond their ranges. Colorize also opens a colour chooser. It reads the current edits
 * and converts them to a start colour in HSL or RGB mode through the kit's conversions, then
 * writes the chosen colour back into the fields of that mode.
 */
#include "demo/ui/dialogs/DlgLevels.h"

#include <QColorDialog>
#include <QFormLayout>

#include "platform/ui/IconButton.h"
#include "platform/kit/KitImage.h"

// The order fixes the combo index each name stands for.
QStringList colorSpaceNames() {
    return {"RGB", "HSL", "YUV", "YIQ", "XYZ"};
}

DlgThreshold::DlgThreshold(QWidget* parent) : ParamDialog(parent, "Threshold") {
    // No range is set, so the byte type alone limits the level to 0..255.
    level = field<ByteField>(uint8_t(128));
    form()->addRow("Level [0 ... 255]", level->widget());
}

DlgOpacity::DlgOpacity(QWidget* parent) : ParamDialog(parent, "Opacity") {
    level = field<ByteField>(uint8_t(255));
    form()->addRow("Level [0 ... 255]", level->widget());
}

DlgGamma::DlgGamma(QWidget* parent) : ParamDialog(parent, "Gamma") {
    gamma = field<FloatField>(1.23f);
    form()->addRow("Correction [0...5]", gamma->widget());
}

DlgJpegCompression::DlgJpegCompression(QWidget* parent) : ParamDialog(parent, "JPEG compression") {
    level = field<LongField>(50);
    level->setRange(0, 255);
    form()->addRow("Level [0 ... 255]", level->widget());
    format = radios("Format", {"Jpeg standard (JPG)", "Jpeg 2000 (JPC, JP2)"}, 0);
}

DlgRepair::DlgRepair(QWidget* parent) : ParamDialog(parent, "Repair") {
    radius = field<FloatField>(0.25f);
    form()->addRow("Radius", radius->widget());
    iterations = field<IntField>(2);
    iterations->setRange(1, 50);
    form()->addRow("Iterations", iterations->widget());
    colorSpace = combo(colorSpaceNames(), 0);
    form()->addRow("Color Space", colorSpace);
}

DlgColorize::DlgColorize(QWidget* parent) : ParamDialog(parent, "Colorize") {
    mode = radios("", {"HSL", "RGB"}, 0);
    hue = field<ByteField>(uint8_t(12));
    form()->addRow("Hue: [0 : 255]", hue->widget());
    saturation = field<ByteField>(uint8_t(50));
    form()->addRow("Saturation: [0 : 255]", saturation->widget());
    blend = field<ByteField>(uint8_t(50));
    form()->addRow("Blend: [%]", blend->widget());
    red = field<LongField>(50);
    form()->addRow("Red:    [-255 : 255]", red->widget());
    green = field<LongField>(0);
    form()->addRow("Green: [-255 : 255]", green->widget());
    blue = field<LongField>(-50);
    form()->addRow("Blue:    [-255 : 255]", blue->widget());
    IconButton* colors = iconButton("Colors...");
    form()->addRow(colors);
    connect(colors, &QPushButton::clicked, this, &DlgColorize::chooseColor);
}

QColor DlgColorize::startColor() const {
    if (hslMode()) {
        // The kit's quad carries HSL in its colour slots: hue in red, saturation in green and
        // lightness, fixed here at 128, in blue.
        KitRGBQuad hsl;
        hsl.red = hue->value;
        hsl.green = saturation->value;
        hsl.blue = 128;
        const KitRGBQuad rgb = KitImage::HSLtoRGB(hsl);
        return QColor(rgb.red, rgb.green, rgb.blue);
    }
    // Masking keeps each channel in 0..255, so -50 becomes 206.
    return QColor(red->value & 0xff, green->value & 0xff, blue->value & 0xff);
}

void DlgColorize::takeColor(const QColor& color) {
    if (hslMode()) {
        KitRGBQuad rgb;
        rgb.red = uint8_t(color.red());
        rgb.green = uint8_t(color.green());
        rgb.blue = uint8_t(color.blue());
        const KitRGBQuad hsl = KitImage::RGBtoHSL(rgb);
        // Only hue and saturation are taken; the lightness of the chosen colour is dropped.
        hue->value = hsl.red;
        saturation->value = hsl.green;
    } else {
        red->value = color.red();
        green->value = color.green();
        blue->value = color.blue();
    }
    // All five edits are refreshed, including those of the other mode, which still hold their
    // earlier values.
    for (DlgField* f : std::initializer_list<DlgField*>{hue, saturation, red, green, blue})
        f->show();
}

void DlgColorize::chooseColor() {
    // The edits as they stand are the starting point.
    for (DlgField* f : std::initializer_list<DlgField*>{hue, saturation, red, green, blue})
        (void)f->read();
    // A text that did not parse keeps its field's last value; a cancelled chooser returns an
    // invalid colour and changes nothing.
    const QColor chosen = QColorDialog::getColor(startColor(), this, "Colors");
    if (chosen.isValid())
        takeColor(chosen);
}

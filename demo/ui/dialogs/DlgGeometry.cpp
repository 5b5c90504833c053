/*
 * Lays out the Rotate, Resample and Skew dialogs and keeps their linked fields consistent while
 * the user types. Resample's width, height and factor edits each recompute the others from the
 * caller's image size and aspect, then check the radio their edit belongs to. Skew derives slopes
 * and angles from the skew in pixels. The handlers hang off textEdited, which fires only for user
 * typing, so the show() calls inside them set off no further handlers.
 */
#include "demo/ui/dialogs/DlgGeometry.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

DlgRotate::DlgRotate(QWidget* parent) : ParamDialog(parent, "Rotate") {
    angle = field<FloatField>(12.345f);
    form()->addRow("Angle [degrees]", angle->widget());
    interpolation = combo({"Nearest neighbour", "Bilinear", "Bicubic (hard)", "Bicubic 2 (soft)",
                           "BSpline (blur)", "Lanzcos (sharp)", "Hermite"},
                          1);
    form()->addRow("Interpolation method", interpolation);
    overflow = combo({"Background (or [0,0] color)", "Background (or Black)",
                      "Background (or White)", "Wrap", "Repeat", "Mirror", "Transparent"},
                     0);
    form()->addRow("Overflow method", overflow);
    keepSize = field<CheckField>("Keep original size", true);
    form()->addRow(keepSize->widget());
}

DlgResample::DlgResample(QWidget* parent) : ParamDialog(parent, "Resample") {
    mode = radios("", {"Size factor", "Pixel Width x Height"}, 0);
    factor = field<FloatField>(2.0f);
    form()->addRow("Size factor", factor->widget());
    width = field<ULongField>(100u);
    height = field<ULongField>(100u);
    auto* size = new QHBoxLayout;
    size->addWidget(width->widget());
    size->addWidget(new QLabel("x", this));
    size->addWidget(height->widget());
    form()->addRow("Pixels", size);
    keepAspect = field<CheckField>("Maintain original aspect ratio", true);
    form()->addRow(keepAspect->widget());
    interpolation = combo(
        {"Nearest neighbour", "Bilinear (pixel corner)", "Bilinear 2 (pixel center)",
         "Bicubic (hard)", "Bicubic 2 (soft)", "BSpline (blur)", "Lanzcos (sharp)", "Hermite"},
        2);
    form()->addRow("Interpolation:", interpolation);
    connect(width->edit(), &QLineEdit::textEdited, this, &DlgResample::onWidthEdited);
    connect(height->edit(), &QLineEdit::textEdited, this, &DlgResample::onHeightEdited);
    connect(factor->edit(), &QLineEdit::textEdited, this, &DlgResample::onFactorEdited);
}

namespace {

// trunc(v) as an unsigned field value; out-of-range values end at the type's limits.
uint32_t truncToField(double v) {
    // The negated test also maps NaN to 0; for example 150.7 gives 150 and 5e9 gives 4294967295.
    if (!(v > 0))
        return 0;
    return v >= 4294967295.0 ? 4294967295u : uint32_t(v);
}

}  // namespace

void DlgResample::onWidthEdited() {
    // A text that does not parse leaves the height alone until OK reports it.
    if (width->read())
        return;
    // Height is width over aspect: width 300 with aspect 1.5 gives 200. A zero aspect would divide
    // by zero, so the height then stays as it is.
    if (keepAspect->box()->isChecked() && aspect != 0) {
        height->value = truncToField(double(width->value) / double(aspect));
        height->show();
    }
    mode->button(1)->setChecked(true);
}

void DlgResample::onHeightEdited() {
    if (height->read())
        return;
    if (keepAspect->box()->isChecked()) {
        // The inverse, width = aspect × height, needs no zero check.
        width->value = truncToField(double(aspect) * double(height->value));
        width->show();
    }
    mode->button(1)->setChecked(true);
}

void DlgResample::onFactorEdited() {
    const QString text = factor->edit()->text();
    // Leave a number alone while its decimals are being typed.
    if (text.endsWith('.') || (text.contains('.') && text.endsWith('0')))
        return;
    if (factor->read())
        return;
    // A negative factor scales by its magnitude: -2 with a 640 × 480 image gives 1280 × 960.
    const double f = std::fabs(double(factor->value));
    width->value = truncToField(f * imageWidth);
    height->value = truncToField(f * imageHeight);
    width->show();
    height->show();
    mode->button(0)->setChecked(true);
}

DlgSkew::DlgSkew(QWidget* parent) : ParamDialog(parent, "Skew") {
    interpolate = field<CheckField>("Enable interpolation", true);
    form()->addRow(interpolate->widget());
    // Puts two fields side by side under one label of the form.
    auto pair = [this](const QString& label, DlgField* a, DlgField* b) {
        auto* row = new QHBoxLayout;
        row->addWidget(a->widget());
        row->addWidget(b->widget());
        form()->addRow(label, row);
    };
    pivotX = field<LongField>(0);
    pivotY = field<LongField>(0);
    pair("Pivot", pivotX, pivotY);
    skewX = field<FloatField>(5.5f);
    skewY = field<FloatField>(-5.0f);
    pair("Skew [pixels]", skewX, skewY);
    angleX = field<FloatField>(0.0f);
    angleY = field<FloatField>(0.0f);
    pair("Angle", angleX, angleY);
    slopeX = field<FloatField>(0.0f);
    slopeY = field<FloatField>(0.0f);
    pair("Slope", slopeX, slopeY);
    connect(skewX->edit(), &QLineEdit::textEdited, this, &DlgSkew::recompute);
    connect(skewY->edit(), &QLineEdit::textEdited, this, &DlgSkew::recompute);
}

void DlgSkew::recompute() {
    // A text that does not parse keeps the last value until OK reports it.
    (void)skewX->read();
    (void)skewY->read();
    const double degrees = 180.0 / M_PI;
    // A zero image side counts as 1 so the division stays defined.
    slopeX->value = float(double(skewX->value) / (imageWidth ? imageWidth : 1));
    slopeY->value = float(double(skewY->value) / (imageHeight ? imageHeight : 1));
    // Angles are atan of the slope in degrees: skew 5.5 on a width of 100 gives slope 0.055 and
    // about 3.15 degrees. Only the skew edits are connected, so slope and angle texts typed by
    // hand are overwritten on the next recompute.
    angleX->value = float(std::atan(double(slopeX->value)) * degrees);
    angleY->value = float(std::atan(double(slopeY->value)) * degrees);
    for (FloatField* f : {slopeX, slopeY, angleX, angleY})
        f->show();
}

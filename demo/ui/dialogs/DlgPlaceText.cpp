/*
 * Edits a tagKitTextInfo record through a line edit, font and colour pickers, a background check,
 * opacity and radius sliders and an alignment group. onInit copies the record into the controls
 * once, the slots write each change back into the record as it happens, and onOK writes the text
 * last, cut to fit the record's buffer. The line edit previews the record's font, text colour and
 * background colour. fontFromLogFont and logFontFromFont convert between the record's font fields
 * and a QFont.
 */
#include "demo/ui/dialogs/DlgPlaceText.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPalette>
#include <cmath>
#include <cstring>

#include "platform/ui/IconButton.h"
#include "platform/kit/KitImage.h"

namespace {

// The word holds red in its low byte, then green, then blue; 0x0000FF gives pure red, and any top
// byte is ignored.
QColor colorOf(uint32_t word) {
    return QColor(int(word & 0xff), int((word >> 8) & 0xff), int((word >> 16) & 0xff));
}

// Packs the same layout as colorOf, with the top byte zero.
uint32_t wordOf(const QColor& c) {
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

}  // namespace

QFont fontFromLogFont(const KitLogFont& lf) {
    // The face name may fill the whole array without a terminator, so its length is bounded by the
    // array's size.
    const size_t n = strnlen(lf.lfFaceName, sizeof lf.lfFaceName);
    QFont font(QString::fromUtf8(lf.lfFaceName, qsizetype(n)));
    // A negative height counts by its magnitude, taken as pixels and at least 1.
    font.setPixelSize(std::max(1, std::abs(lf.lfHeight)));
    // Any weight of 600 or more reads as bold; everything below is normal.
    font.setWeight(lf.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    return font;
}

void logFontFromFont(const QFont& font, KitLogFont& lf) {
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    // Leaves room for at least one zero byte; the name is cut by bytes, not by characters.
    const QByteArray face = font.family().toUtf8().left(int(sizeof lf.lfFaceName) - 1);
    std::memcpy(lf.lfFaceName, face.constData(), size_t(face.size()));
    int pixels = font.pixelSize();
    // A font sized in points has no pixel size; it is converted at 96 pixels per inch, so 12 pt
    // gives 16 px.
    if (pixels <= 0)
        pixels = int(std::lround(font.pointSizeF() * 96.0 / 72.0));
    lf.lfHeight = -std::max(1, pixels);
    // Only two weights are ever written back: 700 or 400.
    lf.lfWeight = font.bold() ? 700 : 400;
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
}

DlgPlaceText::DlgPlaceText(QWidget* parent) : ParamDialog(parent, "Place text to image", 152, 153) {
    text = new QLineEdit(this);
    text->setMaxLength(4095);
    form()->addRow("Text to place:", text);
    IconButton* font = iconButton("Font", 155);
    IconButton* textColor = iconButton("Color...");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(font);
    buttons->addWidget(textColor);
    form()->addRow(buttons);
    background = new QCheckBox("Text has background", this);
    IconButton* backColor = iconButton("Color...");
    backColorButton = backColor;
    form()->addRow(background, backColor);
    opacity = new QSlider(Qt::Horizontal, this);
    opacity->setRange(0, 100);
    opacity->setTickPosition(QSlider::TicksBothSides);
    opacity->setTickInterval(5);
    opacity->setSingleStep(10);
    opacity->setPageStep(20);
    opacityLabel = new QLabel(this);
    radius = new QSlider(Qt::Horizontal, this);
    radius->setRange(0, 50);
    radius->setTickPosition(QSlider::TicksBothSides);
    radius->setTickInterval(5);
    radius->setSingleStep(5);
    radius->setPageStep(10);
    radiusLabel = new QLabel(this);
    auto* o = new QHBoxLayout;
    o->addWidget(opacity);
    o->addWidget(opacityLabel);
    form()->addRow("Opacity:", o);
    auto* r = new QHBoxLayout;
    r->addWidget(radius);
    r->addWidget(radiusLabel);
    form()->addRow("Round radius:", r);
    alignment = radios("Alignment", {"centered", "to left", "to right"}, 0);
    connect(font, &QPushButton::clicked, this, &DlgPlaceText::chooseFont);
    connect(textColor, &QPushButton::clicked, this, [this] { chooseColor(true); });
    connect(backColor, &QPushButton::clicked, this, [this] { chooseColor(false); });
    connect(background, &QCheckBox::toggled, this, &DlgPlaceText::backgroundToggled);
    connect(opacity, &QSlider::valueChanged, this, &DlgPlaceText::sliderMoved);
    connect(radius, &QSlider::valueChanged, this, &DlgPlaceText::sliderMoved);
    connect(alignment, &QButtonGroup::idClicked, this, [this](int id) {
        // Button ids map to record.align as 1 "to left" to 0, 2 "to right" to 2, and 0 "centered"
        // to 1; onInit applies the inverse.
        record.align = id == 1 ? 0 : id == 2 ? 2 : 1;
    });
}

void DlgPlaceText::onInit() {
    // Terminates the text before it is read, in case the record's buffer arrived full.
    record.text[sizeof record.text - 1] = 0;
    background->setChecked(record.opaque != 0);
    text->setFont(fontFromLogFont(record.lfont));
    text->setText(QString::fromUtf8(record.text));
    text->selectAll();
    alignment->button(record.align == 0 ? 1 : record.align == 2 ? 2 : 0)->setChecked(true);
    // Setting the sliders fires sliderMoved, which rewrites the record from whole percents (0.335
    // would become 0.33), so the saved values are put back afterwards.
    const float savedOpacity = record.b_opacity;
    const int savedRadius = record.b_round;
    opacity->setValue(int(savedOpacity * 100));
    radius->setValue(savedRadius);
    record.b_opacity = savedOpacity;  // the slider's 0.01 steps must not round the stored value
    record.b_round = uint8_t(savedRadius);
    opacityLabel->setText(QString::asprintf("%.0f%%", double(record.b_opacity) * 100));
    radiusLabel->setText(QString::asprintf("%d%%", int(record.b_round)));
    // Called directly because toggled is not emitted when the check keeps its state, and
    // record.opaque and the enabled states must still follow it.
    backgroundToggled();
    repaintEdit();
}

void DlgPlaceText::sliderMoved() {
    record.b_opacity = float(opacity->value() * 0.01);
    record.b_round = uint8_t(radius->value());
    opacityLabel->setText(QString::asprintf("%.0f%%", double(record.b_opacity) * 100));
    radiusLabel->setText(QString::asprintf("%d%%", int(record.b_round)));
}

void DlgPlaceText::backgroundToggled() {
    record.opaque = background->isChecked() ? 1 : 0;
    const bool on = background->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(backColorButton), static_cast<QWidget*>(opacity),
                       static_cast<QWidget*>(radius), static_cast<QWidget*>(opacityLabel),
                       static_cast<QWidget*>(radiusLabel)})
        w->setEnabled(on);
    repaintEdit();
}

void DlgPlaceText::repaintEdit() {
    QPalette palette = text->palette();
    palette.setColor(QPalette::Text, colorOf(record.fcolor));
    palette.setColor(QPalette::Base, colorOf(record.bcolor));
    text->setPalette(palette);
    text->update();
}

void DlgPlaceText::chooseFont() {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, fontFromLogFont(record.lfont), this, "Font");
    if (!ok)
        return;
    logFontFromFont(chosen, record.lfont);  // the colour stays
    text->setFont(fontFromLogFont(record.lfont));
}

void DlgPlaceText::chooseColor(bool textColour) {
    // The reference selects which of the record's two colours the chooser edits.
    uint32_t& word = textColour ? record.fcolor : record.bcolor;
    const QColor chosen = QColorDialog::getColor(colorOf(word), this, "Color");
    // Cancelling returns an invalid colour, which leaves the record unchanged.
    if (!chosen.isValid())
        return;
    word = wordOf(chosen);
    repaintEdit();
}

bool DlgPlaceText::onOK() {
    // At most 4095 bytes, cut at a character boundary.
    QByteArray bytes = text->text().toUtf8();
    // Each pass drops one byte, then any continuation bytes (10xxxxxx), then a lead byte (0xC0 or
    // above), so no partial character remains. Example: 4096 bytes ending in a three-byte
    // character lose it whole, leaving 4093.
    while (bytes.size() > qsizetype(sizeof record.text) - 1) {
        bytes.chop(1);
        while (!bytes.isEmpty() && (uchar(bytes.back()) & 0xC0) == 0x80)
            bytes.chop(1);
        if (!bytes.isEmpty() && uchar(bytes.back()) >= 0xC0)
            bytes.chop(1);
    }
    // Zeroing first keeps the copied text terminated.
    std::memset(record.text, 0, sizeof record.text);
    std::memcpy(record.text, bytes.constData(), size_t(bytes.size()));
    record.opaque = background->isChecked() ? 1 : 0;
    return true;
}

/*
 * Edits a copy of the text-tool settings, converts between those settings and a QFont, and fills
 * the kit's text record. The dialog's record is the working copy. onInit loads the controls from
 * it, the control handlers write changes back, and onOK stores the text and the background flag.
 * Colours are 32-bit words that colorOf reads with red in the low byte.
 */
#include "DlgPlaceText.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPalette>
#include <cmath>
#include <cstring>

#include "IconButton.h"
#include "KitImage.h"

namespace {

// For example, 0x00A0FFFF gives red 255, green 255 and blue 160.
QColor colorOf(uint32_t word) {
    return QColor(int(word & 0xff), int((word >> 8) & 0xff), int((word >> 16) & 0xff));
}

uint32_t wordOf(const QColor& c) {
    return rgbWord(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
}

}  // namespace

QFont fontFromTextSettings(const TextToolSettings& s) {
    QFont font(QString::fromStdString(s.faceName));
    // Heights are stored negative, so -16 becomes a 16-pixel font. A height of 0 becomes 1.
    font.setPixelSize(std::max(1, std::abs(s.height)));
    // Weights of 600 and up are bold. The default weight of 0 is normal.
    font.setWeight(s.weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(s.italic != 0);
    font.setUnderline(s.underline != 0);
    return font;
}

void textSettingsFromFont(const QFont& font, TextToolSettings& s) {
    s.faceName = font.family().left(31).toStdString();
    int pixels = font.pixelSize();
    // Fonts sized in points are converted at 96 dpi, so 12 pt becomes 16 px.
    if (pixels <= 0)
        pixels = int(std::lround(font.pointSizeF() * 96.0 / 72.0));
    s.height = -std::max(1, pixels);
    s.weight = font.bold() ? 700 : 400;
    s.italic = font.italic() ? 1 : 0;
    s.underline = font.underline() ? 1 : 0;
}

void kitTextInfoFromSettings(const TextToolSettings& s, tagKitTextInfo& info) {
    KitImage::InitTextInfo(&info);
    // The text is cut so that one byte is left for the terminator.
    const size_t n = std::min(s.text.size(), sizeof info.text - 1);
    std::memcpy(info.text, s.text.data(), n);
    info.text[n] = 0;
    info.lfont.lfHeight = s.height;
    info.lfont.lfWeight = s.weight;
    info.lfont.lfItalic = uint8_t(s.italic);
    info.lfont.lfUnderline = uint8_t(s.underline);
    info.lfont.lfCharSet = uint8_t(s.charSet);
    // The face field is zero-filled, and at most size - 1 characters are copied, so it always ends
    // in a zero.
    std::memset(info.lfont.lfFaceName, 0, sizeof info.lfont.lfFaceName);
    std::strncpy(info.lfont.lfFaceName, s.faceName.c_str(), sizeof info.lfont.lfFaceName - 1);
    info.fcolor = s.textColor;
    info.align = uint8_t(s.alignment);
    info.opaque = uint8_t(s.opaque);
    info.bcolor = s.backColor;
    info.b_opacity = s.opacity;
    info.b_outline = uint8_t(s.outlineWidth);
    info.b_round = s.roundRadius;
}

DlgPlaceText::DlgPlaceText(QWidget* parent) : ParamDialog(parent, "Place text to image", 152, 153) {
    text = new QLineEdit(this);
    // This limit matches the 4095-character cut in onOK.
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
    // Button ids are 0 centred, 1 left and 2 right. The record uses 1 for centred, 0 for left and
    // 2 for right, and the lambda below maps between them.
    alignment = radios("Alignment", {"centered", "to left", "to right"}, 0);
    connect(font, &QPushButton::clicked, this, &DlgPlaceText::chooseFont);
    connect(textColor, &QPushButton::clicked, this, [this] { chooseColor(true); });
    connect(backColor, &QPushButton::clicked, this, [this] { chooseColor(false); });
    connect(background, &QCheckBox::toggled, this, &DlgPlaceText::backgroundToggled);
    connect(opacity, &QSlider::valueChanged, this, &DlgPlaceText::sliderMoved);
    connect(radius, &QSlider::valueChanged, this, &DlgPlaceText::sliderMoved);
    connect(alignment, &QButtonGroup::idClicked, this, [this](int id) {
        record.alignment = id == 1 ? 0 : id == 2 ? 2 : 1;
    });
}

void DlgPlaceText::onInit() {
    background->setChecked(record.opaque != 0);
    text->setFont(fontFromTextSettings(record));
    text->setText(QString::fromStdString(record.text));
    text->selectAll();
    // This is the inverse mapping: record 0 checks button 1, record 2 checks button 2, and
    // anything else checks button 0.
    alignment->button(record.alignment == 0 ? 1 : record.alignment == 2 ? 2 : 0)->setChecked(true);
    // setValue fires sliderMoved, which overwrites the record with the slider's whole percent. An
    // opacity of 0.333 would become 0.33, so both values are saved first and restored below.
    const float savedOpacity = record.opacity;
    const int savedRadius = record.roundRadius;
    opacity->setValue(int(savedOpacity * 100));
    radius->setValue(savedRadius);
    record.opacity = savedOpacity;  // the slider's 0.01 steps must not round the stored value
    record.roundRadius = uint8_t(savedRadius);
    opacityLabel->setText(QString::asprintf("%.0f%%", double(record.opacity) * 100));
    radiusLabel->setText(QString::asprintf("%d%%", int(record.roundRadius)));
    // Called directly because setChecked emits toggled only when the state changes.
    backgroundToggled();
    repaintEdit();
}

void DlgPlaceText::sliderMoved() {
    // Slider positions 0..100 become opacities 0.0..1.0.
    record.opacity = float(opacity->value() * 0.01);
    record.roundRadius = uint8_t(radius->value());
    opacityLabel->setText(QString::asprintf("%.0f%%", double(record.opacity) * 100));
    radiusLabel->setText(QString::asprintf("%d%%", int(record.roundRadius)));
}

void DlgPlaceText::backgroundToggled() {
    record.opaque = background->isChecked() ? 1 : 0;
    const bool on = background->isChecked();
    // The background colour, opacity and radius controls are all enabled or disabled together by
    // the check.
    for (QWidget* w : {static_cast<QWidget*>(backColorButton), static_cast<QWidget*>(opacity),
                       static_cast<QWidget*>(radius), static_cast<QWidget*>(opacityLabel),
                       static_cast<QWidget*>(radiusLabel)})
        w->setEnabled(on);
    repaintEdit();
}

void DlgPlaceText::repaintEdit() {
    QPalette palette = text->palette();
    palette.setColor(QPalette::Text, colorOf(record.textColor));
    // The edit field previews the text colour on the background colour.
    palette.setColor(QPalette::Base, colorOf(record.backColor));
    text->setPalette(palette);
    text->update();
}

void DlgPlaceText::chooseFont() {
    bool ok = false;
    // Cancelling the font dialog leaves the record unchanged.
    const QFont chosen = QFontDialog::getFont(&ok, fontFromTextSettings(record), this, "Font");
    if (!ok)
        return;
    textSettingsFromFont(chosen, record);  // the colour stays
    text->setFont(fontFromTextSettings(record));
}

void DlgPlaceText::chooseColor(bool textColour) {
    // The reference selects which colour word the chosen colour replaces.
    uint32_t& word = textColour ? record.textColor : record.backColor;
    const QColor chosen = QColorDialog::getColor(colorOf(word), this, "Color");
    // A cancelled colour dialog returns an invalid colour.
    if (!chosen.isValid())
        return;
    word = wordOf(chosen);
    repaintEdit();
}

bool DlgPlaceText::onOK() {
    // The text is cut at 4095 characters, like the field's limit.
    record.text = text->text().left(4095).toStdString();
    record.opaque = background->isChecked() ? 1 : 0;
    return true;
}

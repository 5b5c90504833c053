// "Place text to image": edits a copy of the program's text-tool record (text, font,
// colours, background, opacity, round radius, alignment), and the mapping between the
// record's LOGFONT-like font and a QFont.
#pragma once

#include <QFont>
#include <QLabel>
#include <QSlider>

#include "platform/kit/KitTextInfo.h"
#include "demo/ui/dialogs/ParamDialog.h"

// The font of a LOGFONT-like record, and the record's face, height, weight, italic and
// underline taken from a font (the character set stays).
QFont fontFromLogFont(const KitLogFont& logFont);
void logFontFromFont(const QFont& font, KitLogFont& logFont);

class QLineEdit;
class QAbstractButton;

class DlgPlaceText : public ParamDialog {
    Q_OBJECT
  public:
    explicit DlgPlaceText(QWidget* parent = nullptr);
    tagKitTextInfo record;

    QLineEdit* text;
    QCheckBox* background;
    QSlider* opacity;
    QSlider* radius;
    QLabel* opacityLabel;
    QLabel* radiusLabel;
    QButtonGroup* alignment;  // 0 "centered", 1 "to left", 2 "to right"
    QAbstractButton* backColorButton;

    // Applies the slider positions to the record and the labels.
    void sliderMoved();
    // Enables the background controls by the check.
    void backgroundToggled();

  protected:
    void onInit() override;
    bool onOK() override;

  private:
    void chooseFont();
    void chooseColor(bool textColour);
    void repaintEdit();
};

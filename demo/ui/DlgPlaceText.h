// "Place text to image": edits a copy of the program's text-tool settings (text, font,
// colours, background, opacity, round radius, alignment). Also the mapping between the
// settings' font fields and a QFont, and the kit's text record made from the settings.
#pragma once

#include <QFont>
#include <QLabel>
#include <QSlider>

#include "ParamDialog.h"
#include "TextToolSettings.h"

struct tagKitTextInfo;

QFont fontFromTextSettings(const TextToolSettings& settings);
// Copies face, height, weight, italic and underline of `font` into the settings.
void textSettingsFromFont(const QFont& font, TextToolSettings& settings);
// The kit's text record for the settings.
void kitTextInfoFromSettings(const TextToolSettings& settings, tagKitTextInfo& info);

class QLineEdit;
class QAbstractButton;

class DlgPlaceText : public ParamDialog {
    Q_OBJECT
  public:
    explicit DlgPlaceText(QWidget* parent = nullptr);
    TextToolSettings record;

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

// Parameter dialogs that choose among the open documents: Combine, FFT and Mix. Their lists
// hold every open document with a valid image, in the application's order (a new or failed
// document has no picture to offer).
#pragma once

#include <QLabel>
#include <QPixmap>
#include <vector>

#include "demo/ui/dialogs/ParamDialog.h"

class CDemoDoc;

// The open documents that hold a valid image, in the application's order.
std::vector<CDemoDoc*> documentsWithImage();

class DlgCombine : public ParamDialog {
    Q_OBJECT
  public:
    explicit DlgCombine(QWidget* parent = nullptr);
    QComboBox* sources[4];   // red/H/Y/X, green/..., blue/..., alpha (first "(None)")
    QComboBox* channels[4];  // "gray", "red", "green", "blue"
    QComboBox* colorSpace;
    CDemoDoc* source(int i) const;
};

class DlgFFT : public ParamDialog {
    Q_OBJECT
  public:
    explicit DlgFFT(QWidget* parent = nullptr);
    QComboBox* real;
    QComboBox* imaginary;
    CheckField* inverse;
    CheckField* magnitude;
    CheckField* force;
    CDemoDoc* realDoc() const;
    CDemoDoc* imaginaryDoc() const;

  protected:
    bool onOK() override;  // both "(None)": stays open, no message
};

class DlgMix : public ParamDialog {
    Q_OBJECT
  public:
    explicit DlgMix(QWidget* parent = nullptr);
    QComboBox* destination;
    QComboBox* source;
    QComboBox* operation;  // item data: the kit's mix operation
    IntField* xOffset;
    IntField* yOffset;
    CheckField* mixAlpha;
    QLabel* preview;
    CDemoDoc* destinationDoc() const;
    CDemoDoc* sourceDoc() const;
    int op() const;
    // Rebuilds the preview picture (at most 200 pixels on its larger side).
    void refreshPreview();

  protected:
    void onInit() override { refreshPreview(); }
    bool onOK() override;
};

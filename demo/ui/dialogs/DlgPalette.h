// The Palette dialog: a grid of the palette's colours (or alphas) with a readout under the
// pointer and double-click editing, palette files, and the load option.
#pragma once

#include <QLabel>
#include <vector>

#include "platform/kit/KitImage.h"
#include "demo/ui/dialogs/ParamDialog.h"

class PaletteGrid : public QWidget {
    Q_OBJECT
  public:
    PaletteGrid(std::vector<KitRGBQuad>& palette, QWidget* parent);
    // The cell under a point of the grid, or -1.
    int cellAt(QPoint p) const;
    bool alphaMode = false;
    int selected = -1;

  signals:
    void hovered(int cell);
    void edited();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    std::vector<KitRGBQuad>& palette_;
};

class DlgPalette : public ParamDialog {
    Q_OBJECT
  public:
    explicit DlgPalette(QWidget* parent = nullptr);
    std::vector<KitRGBQuad> palette;  // preset by the caller, the number of colours its size
    bool changed = false;
    QButtonGroup* option;  // 0 "Maintain indexes", 1 nearest colour, 2 error diffusion
    int loadOption() const { return option->checkedId() + 1; }
    QLabel* readout;
    PaletteGrid* grid;

    // Loads a palette file (messages through the dialog seam); a file that cannot be read
    // is ignored.
    void loadFile(const QString& path);
    bool saveFile(const QString& path) const;
    void showCell(int cell);
};

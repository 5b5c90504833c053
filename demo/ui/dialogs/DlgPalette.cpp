/*
 * Shows the palette as a grid of swatches, 16 to a row, and lets the user edit, load and save it.
 * PaletteGrid draws and edits the dialog's own palette vector through a reference and reports
 * hovered cells and edits by signals. DlgPalette turns those signals into the readout text and its
 * changed flag. Loading and saving go through the platform file dialogs and the palette file
 * reader and writer.
 */
#include "demo/ui/dialogs/DlgPalette.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/DialogSeam.h"
#include "platform/ui/IconButton.h"
#include "demo/edit/PaletteFiles.h"
#include "platform/files/RegularFile.h"
#include "platform/files/WholeFile.h"

namespace {
// Cells start 14 pixels in and repeat every 12 pixels, so an 11-pixel swatch leaves a 1-pixel gap.
constexpr int kOrigin = 14;
constexpr int kStep = 12;
constexpr int kCell = 11;
}  // namespace

PaletteGrid::PaletteGrid(std::vector<KitRGBQuad>& palette, QWidget* parent)
    : QWidget(parent), palette_(palette) {
    // Tracking reports moves without a button held, so hovering updates the readout.
    setMouseTracking(true);
    // Room for 16 × 16 cells plus the margin on each side: 14·2 + 16·12 = 220 pixels.
    setMinimumSize(kOrigin * 2 + 16 * kStep, kOrigin * 2 + 16 * kStep);
}

int PaletteGrid::cellAt(QPoint p) const {
    if (p.x() < kOrigin || p.y() < kOrigin)
        return -1;
    // Integer division maps gap pixels to the cell on their left or above: (40, 30) gives column
    // 2, row 1, index 18.
    const int column = (p.x() - kOrigin) / kStep;
    const int row = (p.y() - kOrigin) / kStep;
    if (column >= 16)
        return -1;
    const int index = row * 16 + column;
    // Points past the last entry give -1, so callers can index the palette with any other result.
    return index < int(palette_.size()) ? index : -1;
}

void PaletteGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor shadow = palette().color(QPalette::Mid);
    const QColor dark = palette().color(QPalette::Shadow);
    for (int i = 0; i < int(palette_.size()); ++i) {
        const QRect cell(kOrigin + (i % 16) * kStep, kOrigin + (i / 16) * kStep, kCell, kCell);
        const KitRGBQuad& c = palette_[size_t(i)];
        // In alpha mode each swatch shows its alpha as a grey.
        const QColor fill =
            alphaMode ? QColor(c.alpha, c.alpha, c.alpha) : QColor(c.red, c.green, c.blue);
        painter.fillRect(cell, fill);
        const int border = i == selected ? 2 : 1;
        painter.setPen(QPen(i == selected ? dark : shadow, border));
        painter.setBrush(Qt::NoBrush);
        // Shrinking by one keeps a one-pixel pen inside the cell.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
    }
}

void PaletteGrid::mouseMoveEvent(QMouseEvent* event) {
    const int cell = cellAt(event->position().toPoint());
    if (cell >= 0)
        emit hovered(cell);
}

void PaletteGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const int cell = cellAt(event->position().toPoint());
    if (cell < 0)
        return;
    KitRGBQuad& c = palette_[size_t(cell)];
    const QColor start =
        alphaMode ? QColor(c.alpha, c.alpha, c.alpha) : QColor(c.red, c.green, c.blue);
    const QColor chosen = QColorDialog::getColor(start, this, "Color");
    if (!chosen.isValid())
        return;
    if (alphaMode) {
        // The chooser works in colour, so the red channel of the picked grey becomes the alpha.
        c.alpha = uint8_t(chosen.red());
    } else {
        c.red = uint8_t(chosen.red());
        c.green = uint8_t(chosen.green());
        c.blue = uint8_t(chosen.blue());
    }
    // The edited cell becomes the selected one and gets the heavy border.
    selected = cell;
    emit edited();
    update();
}

DlgPalette::DlgPalette(QWidget* parent) : ParamDialog(parent, "Palette") {
    grid = new PaletteGrid(palette, this);
    form()->addRow(grid);
    readout = new QLabel(" I = 0, RGBA = (0,0,0,0)", this);
    form()->addRow(readout);
    IconButton* load = iconButton("Load ...");
    IconButton* save = iconButton("Save ...");
    auto* row = new QHBoxLayout;
    row->addWidget(load);
    row->addWidget(save);
    form()->addRow(row);
    option = radios("Load Options",
                    {"Maintain indexes", "Nearest color matching", "Error diffusion dithering"}, 0);
    auto* alpha = new QCheckBox("Edit alpha component", this);
    form()->addRow(alpha);
    connect(alpha, &QCheckBox::toggled, this, [this](bool on) {
        grid->alphaMode = on;
        grid->update();
    });
    connect(grid, &PaletteGrid::hovered, this, &DlgPalette::showCell);
    connect(grid, &PaletteGrid::edited, this, [this] { changed = true; });
    const QStringList filters = {"Palette files (*.pal)", "All files (*.*)"};
    connect(load, &QPushButton::clicked, this, [this, filters] {
        FileDialogRequest request{
            FileDialogMode::Open, "Open file", {}, {}, filters, 0, "pal", true};
        const FileDialogResult result = dialogs().file(this, request);
        if (result.accepted)
            loadFile(result.path);
    });
    connect(save, &QPushButton::clicked, this, [this, filters] {
        FileDialogRequest request{
            FileDialogMode::Save, "Save file", {}, {}, filters, 0, "pal", false};
        const FileDialogResult result = dialogs().file(this, request);
        if (result.accepted && !saveFile(result.path))
            showError(this, QString("Could not write %1").arg(result.path));
    });
}

void DlgPalette::showCell(int cell) {
    // cell comes only from hovered, which cellAt keeps inside the palette.
    const KitRGBQuad& c = palette[size_t(cell)];
    readout->setText(
        QString::asprintf(" I : %d, RGBA : %d, %d, %d, %d", cell, c.red, c.green, c.blue, c.alpha));
}

void DlgPalette::loadFile(const QString& path) {
    // A palette file takes a few kilobytes: only the start of a larger file is looked at, and
    // only a regular file is opened.
    std::vector<uint8_t> data;
    // A failed read returns without a message.
    if (readRegularFilePrefix(path.toStdString(), kSettingsFileLimit, data) != 0)
        return;
    // The reader is handed the existing entries and their count to fill in place. rfind at
    // position 0 below tests whether a message starts with "Warning".
    const PaletteLoad result = loadPaletteFile(data, palette.data(), uint32_t(palette.size()));
    // The reader's texts: a warning says so at its start, the others refuse the file.
    for (const std::string& message : result.messages)
        showMessage(this, QString::fromStdString(message), "Palette",
                    message.rfind("Warning", 0) == 0 ? MessageIcon::Warning : MessageIcon::Error);
    if (result.loaded) {
        changed = true;
        grid->update();
    }
}

bool DlgPalette::saveFile(const QString& path) const {
    // A nonzero result from replaceFileContents counts as failure, which the save button reports.
    const std::vector<uint8_t> bytes = savePaletteFile(palette.data(), uint32_t(palette.size()));
    return replaceFileContents(path.toStdString(), bytes.data(), bytes.size()) == 0;
}

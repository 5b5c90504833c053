// The "Defaults..." dialog of a raw scan: the alignment shifts of the four resolutions, gamma,
// the infrared scale, translation and holder threshold, and the negative conversion boxes.
// The object lives as long as its document, so it keeps the values last confirmed with OK.
#pragma once

#include <QDialog>
#include <array>
#include <filesystem>

#include "demo/rawscan/NbxSettings.h"

class QCheckBox;
class QLineEdit;

class DlgNBXDefaults : public QDialog {
    Q_OBJECT
  public:
    // `settingsFolder` holds "nbxmydef.txt". Starts from the built-in set, then the file.
    explicit DlgNBXDefaults(std::filesystem::path settingsFolder, QWidget* parent = nullptr);

    // The edit control id of a table cell (row: 0 = 500 dpi ... 3 = 4000 dpi; column 0..7).
    static int tableEditId(int row, int column);
    // The edit or check box with dialog id `id`, or null.
    QWidget* control(int id) const;

    // The values last confirmed (OK, "Set as My Defaults") or read at start.
    const NbxDefaults& values() const { return values_; }
    void setValues(const NbxDefaults& values);

    // Shows the stored values in the controls.
    void showEvent(QShowEvent* event) override;

  private:
    void buildTable(class QGridLayout* grid);
    void fill(const NbxDefaults& values);
    // The controls' values; false with a message when one cannot be used.
    bool take(NbxDefaults& values);
    void onOk();
    void onGetMine();
    void onSetMine();

    std::filesystem::path file_;
    NbxDefaults values_;
    std::array<std::array<QLineEdit*, 8>, 4> cells_{};
    QLineEdit* gamma_ = nullptr;
    QLineEdit* irScale_ = nullptr;
    QLineEdit* irTranslate_ = nullptr;
    QLineEdit* irHolder_ = nullptr;
    QCheckBox* ifRequired_ = nullptr;
    QCheckBox* force_ = nullptr;
};

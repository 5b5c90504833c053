// The "Scratch and Dust Detection..." dialog: the contrast threshold and the search length.
// The object lives as long as its document and keeps the values last confirmed with OK.
#pragma once

#include <QDialog>
#include <filesystem>

#include "demo/rawscan/NbxSettings.h"

class QLineEdit;

class DlgNBXScratchDust : public QDialog {
    Q_OBJECT
  public:
    // `settingsFolder` holds "nbxmysddet.txt". Starts from the built-in set, then the file.
    explicit DlgNBXScratchDust(std::filesystem::path settingsFolder, QWidget* parent = nullptr);

    const NbxScratchDust& values() const { return values_; }
    void setValues(const NbxScratchDust& values);
    void showEvent(QShowEvent* event) override;

  private:
    void fill(const NbxScratchDust& values);
    bool take(NbxScratchDust& values);

    std::filesystem::path file_;
    NbxScratchDust values_;
    QLineEdit* threshold_ = nullptr;
    QLineEdit* pixels_ = nullptr;
};

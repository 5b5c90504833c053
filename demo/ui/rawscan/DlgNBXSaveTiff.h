// The options of "Save 48-bits Tiff...": five boxes packed into the program's one bit set
// (1 Save Image, 2 Save IR Image, 4 Delete NBX files, 8 Close Current, 16 Load Next).
#pragma once

#include <QDialog>
#include <array>

class QCheckBox;

class DlgNBXSaveTiff : public QDialog {
    Q_OBJECT
  public:
    explicit DlgNBXSaveTiff(QWidget* parent = nullptr);

    // The bit set of the program: 25 (Save Image, Close Current, Load Next) at first; OK
    // stores the boxes into it. Every showing starts with "Save IR Image" unticked.
    static int options();
    static void setOptions(int bits);
    QCheckBox* box(int bit) const;

  private:
    void onOk();
    std::array<QCheckBox*, 5> boxes_{};
};

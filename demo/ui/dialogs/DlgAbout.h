// The about box: the program's name and version and what it is built on.
#pragma once

#include <QDialog>

class DlgAbout : public QDialog {
    Q_OBJECT
  public:
    explicit DlgAbout(QWidget* parent = nullptr);
};

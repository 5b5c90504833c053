// A push button that shows an icon before its text, as the programs' OK and Cancel buttons do.
#pragma once

#include <QIcon>
#include <QPushButton>

class IconButton : public QPushButton {
    Q_OBJECT
  public:
    explicit IconButton(QWidget* parent = nullptr);
    IconButton(const QIcon& icon, const QString& text, QWidget* parent = nullptr);

    // Replaces the icon; the button keeps a 16 x 16 icon size unless told otherwise.
    void setButtonIcon(const QIcon& icon, QSize size = QSize(16, 16));
};

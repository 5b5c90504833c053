/*
 * Push buttons whose constructors fix a 16 x 16 icon size; setButtonIcon replaces the icon and its
 * size together, defaulting to that same size.
 */
#include "platform/ui/IconButton.h"

IconButton::IconButton(QWidget* parent) : QPushButton(parent) {
    setIconSize(QSize(16, 16));
}

IconButton::IconButton(const QIcon& icon, const QString& text, QWidget* parent)
    : QPushButton(icon, text, parent) {
    setIconSize(QSize(16, 16));
}

void IconButton::setButtonIcon(const QIcon& icon, QSize size) {
    setIcon(icon);
    setIconSize(size);
}

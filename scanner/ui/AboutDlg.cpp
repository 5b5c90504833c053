/*
 * Builds the About box. It shows the parent's window icon at 32 by 32, or a standard drive icon
 * when there is no parent or it has no icon. Beside the icon are the name and version, with an OK
 * button below that accepts.
 */
#include "scanner/ui/AboutDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Filmdeck"));
    auto* icon = new QLabel(this);
    const QIcon programIcon = parent != nullptr ? parent->windowIcon() : QIcon();
    icon->setPixmap(
        (programIcon.isNull() ? style()->standardIcon(QStyle::SP_DriveCDIcon) : programIcon)
            .pixmap(32, 32));
    auto* text = new QLabel(QStringLiteral("Filmdeck Version 1.0"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    // A stretch of 1 gives the text the row's spare width.
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

/*
 * Builds the about box: a bold title, a wrapped line naming the libraries with the running Qt
 * version filled in, and an OK button at the bottom right that accepts the dialog.
 */
#include "demo/ui/dialogs/DlgAbout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtGlobal>

#include "demo/ui/framework/DemoResources.h"
#include "platform/ui/IconButton.h"

DlgAbout::DlgAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About demo");
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel("<b>demo</b> version 1.0", this);
    // qVersion() reports the Qt version the program runs against, which can differ from the one it
    // was built with.
    auto* text =
        new QLabel(QString("Image viewer, editor and raw-scan restoration.\n"
                           "Built on the project's imaging kit, libtiff, libjpeg, libpng, giflib, "
                           "libexif, OpenJPEG, libwmf, KISS FFT, FreeType, fontconfig and Qt %1.")
                       .arg(qVersion()),
                   this);
    text->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(text);
    auto* ok = new IconButton(programIcon(155), "OK", this);
    ok->setObjectName("ok");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    // The stretch pushes OK to the right edge.
    row->addStretch();
    row->addWidget(ok);
    layout->addLayout(row);
}

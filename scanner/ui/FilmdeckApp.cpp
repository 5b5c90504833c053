#include "FilmdeckApp.h"

#include <QApplication>

#include "EmulatedScanner.h"
#include "FilmdeckDlg.h"

int CFilmdeckApp::Run(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Filmdeck"));
    scsi::registerFs4000Emulator();
    CFilmdeckDlg dialog;
    dialog.exec();
    // The program ends when the dialog closes.
    return 0;
}

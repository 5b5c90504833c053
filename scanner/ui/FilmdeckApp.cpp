/*
 * Run builds the QApplication and names it, and InitInstance makes the emulated scanner reachable
 * and runs the dialog modally; Run returns 0 once it closes.
 */
#include "scanner/ui/FilmdeckApp.h"

#include <QApplication>

#include "platform/scsi/emulator/EmulatedScanner.h"
#include "scanner/ui/FilmdeckDlg.h"

bool CFilmdeckApp::InitInstance() {
    scsi::registerFs4000Emulator();
    CFilmdeckDlg dialog;
    dialog.exec();
    return false;
}

int CFilmdeckApp::Run(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Filmdeck"));
    InitInstance();
    // The program ends when the dialog closes.
    return 0;
}

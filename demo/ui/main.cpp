// demo: the MDI image viewer and raw-scan restoration program.
#include <QApplication>

#include "demo/ui/app/CDemoApp.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("demo");
    CDemoApp demo;
    if (!demo.InitInstance(QApplication::arguments().mid(1)))
        return 1;
    return application.exec();
}

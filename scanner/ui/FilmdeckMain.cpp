/*
 * Builds the scanner application object and returns the exit code of its Run.
 */
#include "scanner/ui/FilmdeckApp.h"

int main(int argc, char** argv) {
    CFilmdeckApp app;
    return app.Run(argc, argv);
}

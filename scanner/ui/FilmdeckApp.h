// The scanner program: one QApplication, the Filmdeck dialog run modally, and the end.
#pragma once

class CFilmdeckApp {
  public:
    // Makes the emulated scanner reachable as "emu:fs4000", constructs the dialog and runs it
    // modally. False: the program ends when the dialog closes.
    bool InitInstance();
    // The application object's life: the toolkit, InitInstance, the exit status.
    int Run(int argc, char** argv);
};

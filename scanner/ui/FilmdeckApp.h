// The scanner program: one QApplication, the Filmdeck dialog run modally, and the end.
#pragma once

class CFilmdeckApp {
  public:
    // Makes the emulated scanner reachable as "emu:fs4000", runs the dialog; the exit status.
    int Run(int argc, char** argv);
};

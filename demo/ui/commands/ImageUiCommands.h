// The image commands that run on the user-interface thread: each takes its own undo copy
// (or none), calls the kit, and reports a failed kit call with the image's last-error text.
#pragma once

#include <vector>

class CDemoDoc;

struct ImageUiCommand {
    int id;
    const char* text;  // null: the command table already holds the text
    void (*run)(CDemoDoc& doc);
    // Extra enabling rule besides an image and no running worker; null: none.
    bool (*enabled)(const CDemoDoc& doc);
};

const std::vector<ImageUiCommand>& imageUiCommands();

// Commands that open their own dialogs (ImageDocumentCommands.cpp, ImageOptionsCommand.cpp).
void runCombine(CDemoDoc& doc);
void runFFT(CDemoDoc& doc);
void runMix(CDemoDoc& doc);
void runJpegCompression(CDemoDoc& doc);
void runPalette(CDemoDoc& doc);
void runOptions(CDemoDoc& doc);

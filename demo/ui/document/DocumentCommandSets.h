// The command sets a document answers, each added by a function in its own file. A new set
// of document commands is one more function here and one more line in addDocumentCommandSets.
#pragma once

class CDemoDoc;

// Undo, Redo, Copy, Duplicate, transparency, Save As, Close.
void addEditCommands(CDemoDoc& doc);
// Zoom, stretch, smooth and the mouse tools.
void addViewCommands(CDemoDoc& doc);
// Defaults, Scratch and Dust Detection, Inpaint, Crop, Save 48-bits Tiff, Batch Conversion.
void addNbxCommands(CDemoDoc& doc);

// The image editing commands and the Text tool (ImageDocCommands.cpp).
void addImageCommands(CDemoDoc& doc);

// Adds every set above to a new document.
void addDocumentCommandSets(CDemoDoc& doc);

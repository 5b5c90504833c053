// The Text tool: one click draws the program's text-tool settings into the image, then the
// tool is none (one placement per choice of the tool).
#pragma once

#include <QPoint>

class CDemoDoc;

// `imagePoint` in image pixels, y counted from the top. True when text was drawn.
bool placeTextTool(CDemoDoc& doc, QPoint imagePoint);

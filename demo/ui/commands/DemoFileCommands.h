// "Demo Save MultiPageTIFF" and "Demo Save Animated GIF": files written to the current
// folder from the built-in pictures.
#pragma once

#include <string>

// Writes multipage.tif (pages TIF, GIF, JPEG); "" on success, else the text to show.
std::string saveDemoMultiPageTiff(const std::string& path);
// Writes ani.gif (seven frames, comment "demo", 3 loops, disposal 2); "" or the error text.
std::string saveDemoAnimatedGif(const std::string& path);

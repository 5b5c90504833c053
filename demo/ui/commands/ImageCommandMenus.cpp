/*
 * Decides which image command ids the Image and Filters menus show and in which submenu. It also
 * builds menu texts for the image editing commands from the worker and UI command lists. The
 * submenu lists are function-local statics, built once and returned by reference; the text list
 * and the plain filter items are built anew on each call.
 */
#include "demo/ui/commands/ImageCommandMenus.h"

#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/framework/ImageCommandIds.h"
#include "demo/ui/commands/ImageUiCommands.h"
#include "demo/ui/commands/ImageWorkerCommands.h"

// Worker commands always get an entry; UI commands get one only when their text is not null. No
// entry carries keys.
std::vector<CommandInfo> imageEditingCommandInfos() {
    std::vector<CommandInfo> infos;
    for (const ImageWorkerCommand& c : imageWorkerCommands())
        infos.push_back({c.id, c.text, {}});
    for (const ImageUiCommand& c : imageUiCommands())
        if (c.text != nullptr)
            infos.push_back({c.id, c.text, {}});
    return infos;
}

const std::vector<ImageSubmenu>& imageEditingSubmenus() {
    // ID_VIEW_PALETTE in Color Depth is the same id that the document View menu shows.
    static const std::vector<ImageSubmenu> menus = {
        {"Transform",
         {ID_IMAGE_MIRROR, ID_IMAGE_FLIP, 0, ID_IMAGE_ROTATE_LEFT, ID_IMAGE_ROTATE_RIGHT,
          ID_IMAGE_ROTATE, ID_IMAGE_SKEW, 0, ID_IMAGE_RESAMPLE, ID_IMAGE_CROP}},
        {"Colors",
         {ID_IMAGE_NEGATIVE, ID_IMAGE_GRAYSCALE, ID_IMAGE_PSEUDOCOLORS, ID_IMAGE_COLORIZE, 0,
          ID_IMAGE_LIGHTEN, ID_IMAGE_DARKEN, ID_IMAGE_CONTRAST, ID_IMAGE_LESSCONTRAST,
          ID_IMAGE_GAMMA, ID_IMAGE_THRESHOLD, 0, ID_COLORS_STRETCH, ID_COLORS_STRETCH1,
          ID_COLORS_STRETCH2, ID_COLORS_EQUALIZE, ID_COLORS_NORMALIZE, ID_COLORS_LOG,
          ID_COLORS_ROOT}},
        {"Color Depth",
         {ID_IMAGE_DECREASEBPP, ID_IMAGE_INCREASEBPP, ID_IMAGE_DITHER, 0, ID_VIEW_PALETTE,
          ID_IMAGE_JPEG_COMPRESSION}},
        {"Channels",
         {ID_IMAGE_SPLIT_RGB, ID_IMAGE_SPLIT_YUV, ID_IMAGE_SPLIT_HSL, ID_IMAGE_SPLIT_YIQ,
          ID_IMAGE_SPLIT_XYZ, ID_IMAGE_SPLIT_CMYK, 0, ID_IMAGE_COMBINE, ID_IMAGE_MIX,
          ID_IMAGE_FFT}},
        {"Alpha",
         {ID_ALPHA_REMOVE, ID_ALPHA_OPACITY, ID_ALPHA_INVERT, ID_ALPHA_PALETTE_TOGGLE,
          ID_ALPHA_STRIP, 0, ID_ALPHA_SPLIT, ID_ALPHA_CREATE_FROM_LIGHTNESS}},
    };
    return menus;
}

const std::vector<ImageSubmenu>& imageFilterSubmenus() {
    // Both edge filters are called "Edge": the submenu tells them apart.
    static const std::vector<ImageSubmenu> menus = {
        {"Linear",
         {ID_FILTERS_BLUR, ID_FILTERS_SOFTEN, ID_FILTERS_GAUSSIAN3, ID_FILTERS_GAUSSIAN5,
          ID_FILTERS_SHARPEN, ID_FILTERS_EMBOSS, 0, ID_FILTERS_EDGE}},
        {"Non Linear",
         {ID_FILTERS_EDGE_NONLINEAR, ID_FILTERS_CONTOUR, 0, ID_FILTERS_ERODE, ID_FILTERS_DILATE,
          ID_FILTERS_MEDIAN}},
    };
    return menus;
}

// Returns a new vector on each call; its single 0 puts a separator after the repair item, before
// Pinch.
std::vector<int> imageFilterItems() {
    return {ID_FILTERS_ADDNOISE, ID_FILTERS_JITTER, ID_IMAGE_REPAIR,  0,
            ID_FILTERS_PINCH,    ID_FILTERS_PUNCH,  ID_FILTERS_TWIRL, ID_FILTERS_CYLINDER,
            ID_FILTERS_BATHROOM};
}

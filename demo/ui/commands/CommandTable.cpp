/*
 * Maps each command id to its menu text and shortcuts, and lists the toolbar's buttons. The fixed
 * entries live in a function-local static built on the first call. commandTable() returns a second
 * static that copies it and appends the image editing command texts, so callers see one list that
 * lasts for the program's life. Text after a tab only displays the key; the keys member holds the
 * sequences, often more than the text shows. toolbarButtons() is read like the menu id lists, with
 * 0 as a separator.
 */
#include "demo/ui/commands/CommandTable.h"

#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/commands/ImageCommandMenus.h"

namespace {

// Wraps one key combination as a single-chord sequence, so the table can list shortcuts as brace
// lists of QKeySequence.
QKeySequence key(QKeyCombination combination) {
    return QKeySequence(combination);
}

// A key without modifiers, as the main keyboard and as the numeric pad send it.
QList<QKeySequence> mainAndKeypad(Qt::Key k) {
    return {key(QKeyCombination(k)), key(Qt::KeypadModifier | k)};
}

}  // namespace

// Where an entry has key text after its tab, its first key matches that text. Further keys are
// alternatives: Undo answers Ctrl+Z and Alt+Backspace, Cut Ctrl+X and Shift+Delete, Copy Ctrl+C
// and Ctrl+Insert, and Paste Ctrl+V and Shift+Insert. The two batch conversion entries share a
// text but have separate ids, one used by each menu set. The nine recent-file ids match the nine
// that createMenus lists.
const std::vector<CommandInfo>& commandTable() {
    static const std::vector<CommandInfo> table = {
        {ID_FILE_NEW, "&New\tCtrl+N", {key(Qt::CTRL | Qt::Key_N)}},
        {ID_FILE_OPEN, "&Open...\tCtrl+O", {key(Qt::CTRL | Qt::Key_O)}},
        {ID_FILE_CLOSE, "&Close", {}},
        {ID_FILE_SAVE, "&Save\tCtrl+S", {key(Qt::CTRL | Qt::Key_S)}},
        {ID_FILE_SAVE_AS, "Save &As...", {}},
        {ID_FILE_PRINT, "&Print...\tCtrl+P", {key(Qt::CTRL | Qt::Key_P)}},
        {ID_FILE_PRINT_PREVIEW, "Print Pre&view", {}},
        {ID_FILE_PRINT_SETUP, "P&rint Setup...", {}},
        {ID_IMAGE_SELECT_SOURCE, "Select Source...", {}},
        {ID_IMAGE_ACQUIRE, "Acquire...", {}},
        {ID_IMAGE_CAPTURE, "Capture...", {}},
        {ID_APP_EXIT, "E&xit", {}},
        {ID_FILE_MRU_FIRST, "Recent File", {}},
        {ID_FILE_MRU_FIRST + 1, "", {}},
        {ID_FILE_MRU_FIRST + 2, "", {}},
        {ID_FILE_MRU_FIRST + 3, "", {}},
        {ID_FILE_MRU_FIRST + 4, "", {}},
        {ID_FILE_MRU_FIRST + 5, "", {}},
        {ID_FILE_MRU_FIRST + 6, "", {}},
        {ID_FILE_MRU_FIRST + 7, "", {}},
        {ID_FILE_MRU_FIRST + 8, "", {}},
        {ID_EDIT_UNDO,
         "&Undo\tCtrl+Z",
         {key(Qt::CTRL | Qt::Key_Z), key(Qt::ALT | Qt::Key_Backspace)}},
        {ID_EDIT_REDO, "Redo\tCtrl+Y", {key(Qt::CTRL | Qt::Key_Y)}},
        {ID_EDIT_CUT, "Cu&t\tCtrl+X", {key(Qt::CTRL | Qt::Key_X), key(Qt::SHIFT | Qt::Key_Delete)}},
        {ID_EDIT_COPY,
         "&Copy\tCtrl+C",
         {key(Qt::CTRL | Qt::Key_C), key(Qt::CTRL | Qt::Key_Insert)}},
        {ID_EDIT_PASTE,
         "&Paste\tCtrl+V",
         {key(Qt::CTRL | Qt::Key_V), key(Qt::SHIFT | Qt::Key_Insert)}},
        {ID_VIEW_TOOLBAR, "&Toolbar", {}},
        {ID_VIEW_STATUS_BAR, "&Status Bar", {}},
        {ID_VIEW_HISTOGRAM, "Histogram", {}},
        {ID_VIEW_PALETTE, "Palette", {}},
        {ID_VIEW_MENUSTYLE_DEFAULT, "Default", {}},
        {ID_VIEW_MENUSTYLE_XP, "XP", {}},
        {ID_VIEW_FULLSCREEN, "Full Screen", {}},
        {ID_TOOLS_MOVE, "Move", {}},
        {ID_TOOLS_SELECT, "Select", {}},
        {ID_TOOLS_ZOOM, "Zoom", {}},
        {ID_TOOLS_TEXT, "Text", {}},
        {ID_TOOLS_TRACKER, "Tracker", {}},
        {ID_VIEW_STRETCH, "Str&etch mode", {}},
        {ID_VIEW_SMOOTH, "Smooth", {}},
        // The keys the menu shows, on the main keyboard and on the numeric pad.
        {ID_VIEW_ZOOMIN, "Zoom In\t+", mainAndKeypad(Qt::Key_Plus)},
        {ID_VIEW_ZOOMOUT, "Zoom Out\t-", mainAndKeypad(Qt::Key_Minus)},
        {ID_VIEW_NORMALVIEWING11, "Normal Viewing (1:1)\t/", mainAndKeypad(Qt::Key_Slash)},
        {ID_IMAGE_LOAD_BITMAP_RESOURCE, "Load Bitmap Resource", {}},
        {ID_IMAGE_LOAD_JPEG_RESOURCE, "Load Jpeg Resource", {}},
        {ID_IMAGE_LOAD_ICON_RESOURCE, "Load Icon Resource", {}},
        {ID_IMAGE_LOAD_PNG_RESOURCE, "Load Png Resource", {}},
        {ID_IMAGE_LOAD_GIF_RESOURCE, "Load Gif Resource", {}},
        {ID_IMAGE_LOAD_TIF_RESOURCE, "Load Tif Resource", {}},
        {ID_IMAGE_SAVE_MULTIPAGE_TIFF, "Demo Save MultiPageTIFF", {}},
        {ID_IMAGE_SAVE_ANIMATED_GIF, "Demo Save Animated GIF", {}},
        {ID_IMAGE_DOWNLOAD_FROM_URL, "Download from URL ...", {}},
        {ID_IMAGE_CREATE_FROM_ARRAY, "Demo CreateFromArray", {}},
        {ID_IMAGE_ELLIPSE_TRANSFORM, "&Ellipse transform", {}},
        {ID_IMAGE_SETTRANSPARENCY, "Set Transparency... (click)", {}},
        {ID_IMAGE_REMOVETRANSPARENCY, "Remove Transparency", {}},
        {ID_IMAGE_OPTIONS, "Options...", {}},
        {ID_NBX_DEFAULTS, "Defaults...", {}},
        {ID_NBX_CROP, "Crop...", {}},
        {ID_NBX_SCRATCH_DUST, "Scratch and Dust Detection...", {}},
        {ID_NBX_INPAINT, "Inpaint", {}},
        {ID_NBX_SAVE_TIFF48, "Save 48-bits Tiff...", {}},
        {ID_NBX_BATCH_CONVERSION, "Batch Conversion...", {}},
        {ID_NBX_BATCH_CONVERSION_APP, "Batch Conversion...", {}},
        {ID_WINDOW_NEW, "&New Window", {}},
        {ID_WINDOW_CASCADE, "&Cascade", {}},
        {ID_WINDOW_TILE_HORZ, "&Tile", {}},
        {ID_WINDOW_ARRANGE, "&Arrange Icons", {}},
        {ID_WINDOW_CLOSEALL, "Close All", {}},
        {ID_WINDOW_DUPLICATE, "Duplicate\tCtrl+D", {key(Qt::CTRL | Qt::Key_D)}},
        {ID_APP_ABOUT, "&About demo...", {}},
        {ID_NEXT_PANE, "Next Pane", {key(QKeyCombination(Qt::Key_F6))}},
        {ID_PREV_PANE, "Previous Pane", {key(Qt::SHIFT | Qt::Key_F6)}},
    };
    // Built once, after table, under the C++ rules for local statics. The appended texts follow
    // the fixed entries, worker commands before UI ones, and none of them carries keys.
    static const std::vector<CommandInfo> all = [] {
        std::vector<CommandInfo> t = table;
        for (const CommandInfo& info : imageEditingCommandInfos())
            t.push_back(info);
        return t;
    }();
    return all;
}

// Twenty-two buttons in seven groups, split by six zeros; the zoom group reads in, 1:1, out, an
// order unlike the View menu's.
const std::vector<int>& toolbarButtons() {
    static const std::vector<int> buttons = {ID_FILE_NEW,
                                             ID_FILE_OPEN,
                                             ID_FILE_SAVE,
                                             ID_FILE_PRINT,
                                             ID_IMAGE_ACQUIRE,
                                             0,
                                             ID_EDIT_CUT,
                                             ID_EDIT_COPY,
                                             ID_EDIT_PASTE,
                                             0,
                                             ID_EDIT_UNDO,
                                             ID_EDIT_REDO,
                                             0,
                                             ID_VIEW_ZOOMIN,
                                             ID_VIEW_NORMALVIEWING11,
                                             ID_VIEW_ZOOMOUT,
                                             0,
                                             ID_TOOLS_MOVE,
                                             ID_TOOLS_SELECT,
                                             ID_TOOLS_TRACKER,
                                             ID_TOOLS_ZOOM,
                                             ID_TOOLS_TEXT,
                                             0,
                                             ID_VIEW_HISTOGRAM,
                                             ID_VIEW_PALETTE,
                                             ID_IMAGE_OPTIONS,
                                             0,
                                             ID_APP_ABOUT};
    return buttons;
}

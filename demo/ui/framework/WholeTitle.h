// Keeps a small dialog wide enough for its title: the window's title bar shortens a title
// that does not fit ("Save 4...ts Tiff"), and a narrow dialog of check boxes is narrower than
// its title bar needs.
#pragma once

class QFont;
class QWidget;

// The title font of a title bar.
QFont titleBarFont();
// The width of the label area of a title bar `width` pixels wide on `window`, with the usual
// buttons (system menu, minimise, maximise, close).
int titleBarLabelWidth(const QWidget* window, int width);
// Raises the minimum width of `window` so that its current title fits its title bar whole,
// centred between the buttons, with room to spare for title bars drawn larger than the style's.
void keepTitleWhole(QWidget* window);

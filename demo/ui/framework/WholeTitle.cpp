#include "demo/ui/framework/WholeTitle.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>
#include <algorithm>

QFont titleBarFont() {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);  // window managers commonly draw the title bold
    return font;
}

int titleBarLabelWidth(const QWidget* window, int width) {
    QStyleOptionTitleBar bar;
    bar.initFrom(window);
    bar.text = window->windowTitle();
    bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    bar.titleBarState = Qt::WindowNoState;
    bar.rect = QRect(0, 0, width, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar));
    return window->style()
        ->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarLabel, window)
        .width();
}

void keepTitleWhole(QWidget* window) {
    constexpr int kProbe = 1000;
    const int buttons = kProbe - titleBarLabelWidth(window, kProbe);
    const int text = QFontMetrics(titleBarFont()).horizontalAdvance(window->windowTitle());
    // Window managers centre the title between the buttons, so the room they take is kept on
    // both sides; one bar height to spare for buttons drawn larger than the style's.
    const int spare = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    window->setMinimumWidth(std::max(window->minimumWidth(), text + 2 * buttons + spare));
}

// The main window's floating histogram bar and its View menu toggle.
#include <QAction>

#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/app/DlgHistogramBar.h"

void CMainFrame::createHistogramBar() {
    histogramBar_ = new DlgHistogramBar(this);
    addDockWidget(Qt::TopDockWidgetArea, histogramBar_);
    // It starts floating and hidden, 300 pixels left of the main window's right edge and 80 below
    // its top.
    histogramBar_->setFloating(true);
    histogramBar_->hide();
    histogramBar_->move(frameGeometry().right() - 300, frameGeometry().top() + 80);
    // Showing or hiding the bar refreshes the commands, so the menu check follows it.
    connect(histogramBar_, &QDockWidget::visibilityChanged, this, [this] { updateCommands(); });
    commands().on(
        ID_VIEW_HISTOGRAM,
        [this] {
            histogramBar_->setVisible(histogramBar_->isHidden());
            if (histogramBar_->isVisible())
                histogramBar_->raise();
        },
        [this](CmdUI& ui) { ui.SetCheck(!histogramBar_->isHidden()); });
}

// The MDI child window of a document's view. Closing the last frame of a document closes
// the document; closing another frame only removes its view.
#pragma once

#include <QMdiSubWindow>

#include "demo/ui/framework/CommandRouting.h"

class CView;

class CChildFrame : public QMdiSubWindow, public CommandTarget {
    Q_OBJECT
  public:
    explicit CChildFrame(QWidget* parent = nullptr);

    void setView(CView* view);
    CView* view() const { return view_; }
    // Detaches the view from its document, hides the frame and deletes it later.
    void destroyFrame();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    CView* view_ = nullptr;
};

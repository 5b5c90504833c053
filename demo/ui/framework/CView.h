// The view side of demo's document/view frame: the part of a view widget that the frame
// and the document talk to.
#pragma once

#include "demo/ui/framework/CommandRouting.h"

class CChildFrame;
class CDocument;
class QWidget;

class CView : public CommandTarget {
  public:
    ~CView() override = default;

    CDocument* GetDocument() const { return document_; }
    // Attaches the view to its document (null detaches it; the view then draws nothing).
    void attachDocument(CDocument* document) { document_ = document; }
    CChildFrame* GetParentFrame() const { return frame_; }
    void setParentFrame(CChildFrame* frame) { frame_ = frame; }

    virtual QWidget* widget() = 0;
    // hint 0: redraw; other hints are the view's own (a new image, ...).
    virtual void OnUpdate(CView* sender, long hint) = 0;
    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0); }
    virtual void OnActivateView(bool /*active*/) {}

  private:
    CDocument* document_ = nullptr;
    CChildFrame* frame_ = nullptr;
};

/*
 * Keeps a list of widgets for each tab and shows only those of the tab on view. A user's click
 * reaches OnSelChange through currentChanged. SelectTab blocks that signal and calls OnSelChange
 * itself, so the switch runs exactly once. Disabling the bar disables the widgets of every page
 * too.
 */
#include "scanner/ui/PageTabCtrl.h"

#include <QEvent>
#include <QSignalBlocker>

CPageTabCtrl::CPageTabCtrl(QWidget* parent) : QTabBar(parent) {
    // The user's clicks; SelectTab does its own showing.
    connect(this, &QTabBar::currentChanged, this, [this](int tab) {
        // shown_ stays -1 until the first SelectTab, so index changes from adding tabs switch no
        // page.
        if (shown_ != -1 && tab != shown_)
            OnSelChange(tab);
    });
}

bool CPageTabCtrl::AddControl(QWidget* control, int tab) {
    if (control == nullptr || tab < 0 || tab >= count())
        return false;
    pages_[tab].append(control);
    control->hide();
    return true;
}

int CPageTabCtrl::SelectTab(int tab) {
    const int previous = currentIndex();
    {
        const QSignalBlocker blocker(this);
        setCurrentIndex(tab);
    }
    OnSelChange(tab);
    return previous;
}

QList<QWidget*> CPageTabCtrl::controlsOf(int tab) const {
    QList<QWidget*> out;
    // QPointer entries turn null when their widget is deleted; those are skipped.
    for (const QPointer<QWidget>& control : pages_.value(tab))
        if (control)
            out.append(control.data());
    return out;
}

void CPageTabCtrl::OnSelChange(int tab) {
    for (QWidget* control : controlsOf(shown_))
        control->hide();
    for (QWidget* control : controlsOf(tab))
        control->show();
    shown_ = tab;
}

void CPageTabCtrl::changeEvent(QEvent* event) {
    QTabBar::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    const bool enabled = isEnabled();
    for (auto it = pages_.cbegin(); it != pages_.cend(); ++it)
        for (const QPointer<QWidget>& control : it.value())
            if (control)
                control->setEnabled(enabled);
}

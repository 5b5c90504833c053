// A tab bar that owns, per tab, a list of the dialog's controls and shows only those of the
// selected tab. The controls stay children of the dialog; the bar hides and shows them.
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTabBar>

class CPageTabCtrl : public QTabBar {
    Q_OBJECT

  public:
    explicit CPageTabCtrl(QWidget* parent = nullptr);

    // Appends control to the list of tab and hides it; false (control untouched) when tab
    // is not below the number of tabs.
    virtual bool AddControl(QWidget* control, int tab);
    // Selects tab and shows its controls in place of those shown; the previously selected
    // index.
    virtual int SelectTab(int tab);

    // The tab whose controls are shown (-1 before the first selection).
    int shownTab() const { return shown_; }
    QList<QWidget*> controlsOf(int tab) const;

  protected:
    // Enabling or disabling the bar does the same to the controls of every tab.
    void changeEvent(QEvent* event) override;

  private:
    void OnSelChange(int tab);

    int shown_ = -1;
    QHash<int, QList<QPointer<QWidget>>> pages_;
};

// "Capture": the window to copy, "Desktop" first, then the program's own top-level windows
// that are visible, not minimised, larger than 4 x 4 pixels and titled. (Other programs'
// windows cannot be listed portably.)
#pragma once

#include <QDialog>
#include <QPointer>
#include <vector>

class QListWidget;

class DlgCapture : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kMaxWindows = 254;
    static constexpr int kMaxTitle = 260;

    explicit DlgCapture(QWidget* parent = nullptr);
    QListWidget* list() const { return list_; }
    // After OK: the chosen window (null for "Desktop") and its list text.
    QWidget* chosenWindow() const { return chosen_; }
    const QString& chosenText() const { return chosenText_; }
    bool desktopChosen() const { return desktop_; }
    void accept() override;

  private:
    QListWidget* list_;
    std::vector<QPointer<QWidget>> windows_;  // entry i + 1 of the list
    QPointer<QWidget> chosen_;
    QString chosenText_;
    bool desktop_ = false;
};

// The scanner's own window while demo looks for scanners or acquires from one: what it does
// (the device, the page and how far the page has got, the pages taken so far), and Cancel
// (Escape, or closing the window) to stop it. It does not stop anything itself: Cancel asks
// its owner to, and the window goes when the work has ended. Modeless: the pages taken open
// as they come and can be looked at meanwhile.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

class DlgAcquireProgress : public QDialog {
    Q_OBJECT
  public:
    explicit DlgAcquireProgress(QWidget* parent = nullptr);

    // "Looking for scanners...", with no end known.
    void showListing();
    // An acquisition from `device` starts.
    void showAcquiring(const QString& device);
    // Page `page` has `read` bytes of `total` (0: not known).
    void showProgress(int page, uint64_t read, uint64_t total);
    // `pages` pictures have been taken.
    void showTaken(int pages);
    // Cancel was asked for: the work stops.
    void showStopping();

    QString deviceText() const;
    QString pageText() const;
    QString takenText() const;
    int percent() const;
    QPushButton* cancelButton() const { return cancel_; }

    // Escape, Cancel and the window's close button ask for a stop.
    void reject() override;

  signals:
    void cancelRequested();

  private:
    QLabel* device_;
    QLabel* page_;
    QProgressBar* bar_;
    QLabel* taken_;
    QPushButton* cancel_;
};

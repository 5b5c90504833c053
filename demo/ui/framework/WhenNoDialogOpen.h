// Runs something that opens a dialog once the user is not in another one: a dialog that
// pops up over the one being typed in would take its keys.
#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>

class QWidget;

// True while a modal dialog or a popup (an open menu) of the program is shown.
bool dialogOpen();
// Runs `action` now when no dialog is open, else as soon as none is; never when `owner` is
// destroyed first.
void runWhenNoDialogOpen(QObject* owner, std::function<void()> action);

// While an object of this class lives, the next dialog shown comes unasked: it pops up at the
// end of something the user was watching (an open), and a key may already be on its way for
// that (an Escape meant for the open). Until the dialog has been on screen a moment, keys that
// reach it are not taken as its answer.
class UnaskedDialog : public QObject {
  public:
    // The clock the guard reads how long a dialog has been shown or seen by; tests move one by
    // hand. Null: the steady clock.
    using Clock = std::chrono::steady_clock::time_point (*)();
    static void SetClock(Clock clock);

    UnaskedDialog();
    ~UnaskedDialog() override;
    UnaskedDialog(const UnaskedDialog&) = delete;
    UnaskedDialog& operator=(const UnaskedDialog&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using Moment = std::chrono::steady_clock::time_point;
    static Moment now();
    bool settled() const;

    QPointer<QWidget> dialog_;
    std::optional<Moment> shown_;    // when the dialog was shown
    bool painting_ = false;          // its first paint has begun
    std::optional<Moment> painted_;  // when its first paint was on screen
};

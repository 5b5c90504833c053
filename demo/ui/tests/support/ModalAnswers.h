// Answers the modal raw-scan dialogs (DlgNBX...) the program opens during a test: each gets
// the next queued answer, or is cancelled when none is queued.
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>

class QDialog;

class ModalAnswers : public QObject {
  public:
    using Answer = std::function<void(QDialog&)>;
    ModalAnswers();

    void queue(Answer answer) { answers_.push_back(std::move(answer)); }
    // Clicks the dialog's child button with this object name ("ok", "cancel", ...).
    static Answer click(const QString& buttonName);
    // The class names of the dialogs answered so far.
    const QStringList& seen() const { return seen_; }
    size_t queued() const { return answers_.size(); }

  private:
    void poll();
    QTimer timer_;
    std::deque<Answer> answers_;
    QStringList seen_;
    QDialog* last_ = nullptr;
};

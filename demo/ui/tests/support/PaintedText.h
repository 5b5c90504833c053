// The texts a label showed when it was painted: what the screen showed, in order.
#pragma once

#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QStringList>

class PaintedText : public QObject {
  public:
    explicit PaintedText(QLabel* label) : label_(label) { label->installEventFilter(this); }
    QString text;       // at the last paint
    QStringList texts;  // each text painted, once for a run of paints of it

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            text = label_->text();
            if (texts.isEmpty() || texts.back() != text)
                texts << text;
        }
        return false;
    }

  private:
    QLabel* label_;
};

// Delivers messages that worker threads post to a Qt object on that object's own thread.
#pragma once

#include <QEvent>

#include "platform/parallel/MessageTarget.h"

class QObject;

// The event that carries one posted message; the receiver handles it in customEvent.
class PostedMessageEvent : public QEvent {
  public:
    PostedMessageEvent(unsigned message, MessageWParam wParam, MessageLParam lParam);
    // The event type, registered with Qt once.
    static QEvent::Type eventType();

    unsigned message() const { return message_; }
    MessageWParam wParam() const { return wParam_; }
    MessageLParam lParam() const { return lParam_; }

  private:
    unsigned message_;
    MessageWParam wParam_;
    MessageLParam lParam_;
};

// A MessageTarget for a QObject: post wraps the message in a PostedMessageEvent and queues
// it with QCoreApplication::postEvent, so it arrives in posting order on the receiver's
// thread. The receiver must outlive every thread that posts to it (its owner joins them).
class WidgetMessageTarget : public MessageTarget {
  public:
    explicit WidgetMessageTarget(QObject* receiver) : receiver_(receiver) {}
    void post(unsigned message, MessageWParam wParam, MessageLParam lParam) override;

  private:
    QObject* receiver_;
};

#include "platform/ui/WidgetMessageTarget.h"

#include <QCoreApplication>

PostedMessageEvent::PostedMessageEvent(unsigned message, MessageWParam wParam,
                                       MessageLParam lParam)
    : QEvent(eventType()), message_(message), wParam_(wParam), lParam_(lParam) {}

QEvent::Type PostedMessageEvent::eventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void WidgetMessageTarget::post(unsigned message, MessageWParam wParam, MessageLParam lParam) {
    // postEvent takes ownership of the event and is safe to call from any thread.
    QCoreApplication::postEvent(receiver_, new PostedMessageEvent(message, wParam, lParam));
}

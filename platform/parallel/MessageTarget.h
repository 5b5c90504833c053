// Receiver of messages that a worker thread posts to the window that started it.
#pragma once

#include <cstdint>

// A message's two parameters: the first an unsigned word, the second a signed word.
using MessageWParam = std::uintptr_t;
using MessageLParam = std::intptr_t;

class MessageTarget {
  public:
    virtual ~MessageTarget() = default;
    // Queues the message for the receiver's own thread and returns at once (never sends).
    // Called from worker threads; messages arrive in posting order.
    virtual void post(unsigned message, MessageWParam wParam, MessageLParam lParam) = 0;
};

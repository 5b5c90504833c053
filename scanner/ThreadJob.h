// A long job run on a worker thread; it posts its progress to the window that started it,
// and that window can ask it to stop.
#pragma once

#include <atomic>
#include <thread>

#include "platform/parallel/MessageTarget.h"

class CThreadJob {
  public:
    CThreadJob() = default;
    CThreadJob(const CThreadJob&) = delete;
    CThreadJob& operator=(const CThreadJob&) = delete;
    // Requests a stop and joins a running thread. A derived job whose Run uses its own
    // members must call StopAndJoin in its own destructor, before those members go.
    virtual ~CThreadJob();

    // The job's work, run on the worker thread; its value becomes Result().
    virtual int Run() = 0;
    // Clears a stop request and starts Run on a new thread, posting `message` to owner (may
    // be null). Refused (false) while a previous thread still runs or the thread cannot start.
    virtual bool Start(MessageTarget* owner, unsigned message);
    // Stores the stop request (true: cancel; false: clear). Run honours it through Notify.
    virtual void Stop(bool stop);

    // Posts the message with the two parameters when owner and message are set; returns
    // true while no stop is requested.
    bool Notify(MessageWParam wParam, MessageLParam lParam);
    // Notify through a job pointer that may be null (then true, nothing posted).
    static bool Notify(CThreadJob* job, MessageWParam wParam, MessageLParam lParam);

    // True from Start until Run has returned.
    bool IsRunning() const { return running_.load(); }
    // Value returned by the last Run (0 after Start until it returns).
    int Result() const { return result_.load(); }
    // True while a stop is requested.
    bool StopRequested() const { return stop_.load(); }
    // Waits for the worker thread, if any.
    void Join();
    // Requests a stop and waits for the worker thread.
    void StopAndJoin();

  private:
    void ThreadProc();

    std::thread thread_;
    std::atomic<MessageTarget*> owner_{nullptr};
    std::atomic<unsigned> message_{0};
    std::atomic<int> result_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
};

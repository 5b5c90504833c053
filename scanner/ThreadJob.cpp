/*
 * State shared with the worker lives in atomics. Start resets that state before it launches the
 * thread, ThreadProc stores the result before it clears running_, and the destructor stops the job
 * and joins it.
 */
#include "scanner/ThreadJob.h"

#include <system_error>

CThreadJob::~CThreadJob() {
    StopAndJoin();
}

bool CThreadJob::Start(MessageTarget* owner, unsigned message) {
    if (running_.load())
        return false;
    // Assigning to a std::thread that is still joinable calls std::terminate, so the old thread
    // must be joined first.
    Join();  // a finished thread is still joinable
    owner_.store(owner);
    message_.store(message);
    stop_.store(false);
    result_.store(0);
    running_.store(true);
    try {
        thread_ = std::thread(&CThreadJob::ThreadProc, this);
    } catch (const std::system_error&) {
        running_.store(false);
        return false;
    }
    return true;
}

void CThreadJob::Stop(bool stop) {
    stop_.store(stop);
}

bool CThreadJob::Notify(MessageWParam wParam, MessageLParam lParam) {
    MessageTarget* owner = owner_.load();
    unsigned message = message_.load();
    if (owner && message != 0)
        owner->post(message, wParam, lParam);
    return !stop_.load();
}

bool CThreadJob::Notify(CThreadJob* job, MessageWParam wParam, MessageLParam lParam) {
    return job ? job->Notify(wParam, lParam) : true;
}

void CThreadJob::Join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void CThreadJob::StopAndJoin() {
    Stop(true);
    Join();
}

void CThreadJob::ThreadProc() {
    // Result is stored before running_ goes false, so a caller that sees IsRunning() false reads
    // the final value.
    result_.store(Run());
    running_.store(false);
}

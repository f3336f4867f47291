// The portable pacing event and message queue of the fetch run.
#include "controls/common/fetch_signals.h"

#include <chrono>

// Lets threads wait for a flag or a queued message with a time limit. The state changes under a
// mutex and the waits test it, so a signal or message that arrives before the wait is not lost.
// Several sets before one wait count as one.
void ConditionPacingEvent::set()
{
    {
        std::lock_guard<std::mutex> hold(mutex_);
        signalled_ = true;
    }
    changed_.notify_one();
}

bool ConditionPacingEvent::wait(int milliseconds)
{
    std::unique_lock<std::mutex> hold(mutex_);
    if (!changed_.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return signalled_; }))
        return false;
    // Reset under the same lock that saw it set, so one set releases one wait.
    signalled_ = false;
    return true;
}

bool QueueFetchSink::post(const FetchMessage &message)
{
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // A sink that is not alive refuses new messages, but those already queued can still be
        // taken.
        if (!alive_)
            return false;
        waiting_.push_back(message);
        posted_.push_back(message);
    }
    arrived_.notify_all();
    return true;
}

bool QueueFetchSink::alive() const
{
    std::lock_guard<std::mutex> hold(mutex_);
    return alive_;
}

void QueueFetchSink::set_alive(bool alive)
{
    std::lock_guard<std::mutex> hold(mutex_);
    alive_ = alive;
}

bool QueueFetchSink::take(FetchMessage *message, int milliseconds)
{
    std::unique_lock<std::mutex> hold(mutex_);
    if (!arrived_.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return !waiting_.empty(); }))
        return false;
    *message = waiting_.front();
    waiting_.pop_front();
    return true;
}

std::vector<FetchMessage> QueueFetchSink::posted() const
{
    std::lock_guard<std::mutex> hold(mutex_);
    return posted_;
}

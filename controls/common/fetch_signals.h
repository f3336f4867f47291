// The two ways a fetch run meets the window it fills: a batch sink, to which the run posts one
// message per batch without waiting for it, and an auto-reset pacing event, which the window
// sets when it has handled a batch and the run waits for before it reads on. On Windows the
// sink is PostMessage of WM_COMMAND to the control's window and the event a Win32 event; here
// are the portable forms: a queue of messages that a host without windows pumps (the tests,
// the benchmark) and an event on a condition variable.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

// One batch message. Run numbers tell the batches of a run from those of a run stopped since.
struct FetchMessage {
    std::uint32_t run = 0;
    std::uint32_t first = 0; // index of the batch's first row in the run (24 bits)
    std::uint32_t count = 0; // rows in the batch, at most 100 (8 bits)
};

// The message's words as the window receives them: WM_COMMAND with wParam 0xFFFFFFFF and an
// lParam of first | count << 24 in its low 32 bits; the run number rides in the high 32 bits,
// which 64-bit Windows gives every LPARAM.
constexpr std::uint64_t kFetchBatchWparam = 0xFFFFFFFFu;

inline std::int64_t fetch_message_lparam(const FetchMessage &m)
{
    const std::uint64_t low = (m.first & 0xFFFFFFu) | (static_cast<std::uint64_t>(m.count & 0xFFu) << 24);
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(m.run) << 32 | low);
}

inline FetchMessage fetch_message_from_lparam(std::int64_t lparam)
{
    const auto bits = static_cast<std::uint64_t>(lparam);
    FetchMessage m;
    m.run = static_cast<std::uint32_t>(bits >> 32);
    m.first = static_cast<std::uint32_t>(bits & 0xFFFFFFu);
    m.count = static_cast<std::uint32_t>((bits >> 24) & 0xFFu);
    return m;
}

class FetchSink {
public:
    virtual ~FetchSink() = default;
    // Posts the message and returns at once; false when it could not be posted.
    virtual bool post(const FetchMessage &message) = 0;
    // Whether the target window still exists; a run ends when it does not.
    virtual bool alive() const = 0;
};

class PacingEvent {
public:
    virtual ~PacingEvent() = default;
    virtual void set() = 0;
    // Waits at most `milliseconds` for the event: true when it was set (and is reset again).
    virtual bool wait(int milliseconds) = 0;
};

// The pacing event on a condition variable.
class ConditionPacingEvent : public PacingEvent {
public:
    void set() override;
    bool wait(int milliseconds) override;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_ = false;
};

// A sink that keeps the posted messages in order until the host takes them.
class QueueFetchSink : public FetchSink {
public:
    bool post(const FetchMessage &message) override;
    bool alive() const override;
    void set_alive(bool alive);
    // Takes the oldest message not yet taken, waiting at most `milliseconds` for one.
    bool take(FetchMessage *message, int milliseconds);
    // Every message posted so far, taken or not.
    std::vector<FetchMessage> posted() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<FetchMessage> waiting_;
    std::vector<FetchMessage> posted_;
    bool alive_ = true;
};

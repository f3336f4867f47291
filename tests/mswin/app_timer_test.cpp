// The application timer over a recording fake: the chunks an interval runs as, stopping, and a
// refused second start that leaves the running timer alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mswin/core/driver/wc_timer.h"

namespace {

// The object passes its own address as the context of the callbacks, so one instance collects what
// a timer did and a test can compare chunk lengths without waiting for real time.
struct FakeTimer {
    std::vector<uint32_t> arms; // milliseconds of every start and re-arm
    int stops = 0;
    bool fail = false;
    uintptr_t next_id = 41;

    static uintptr_t start(void* context, uintptr_t id, uint32_t ms)
    {
        auto* self = static_cast<FakeTimer*>(context);
        if (self->fail)
            return 0;
        self->arms.push_back(ms);
        // An id of 0 asks for a new timer and gets 41, then 42 and so on; a nonzero id is a re-arm
        // and keeps its id. Since 0 reports failure, next_id has to start above it.
        return id != 0 ? id : self->next_id++;
    }
    static void stop(void* context, uintptr_t)
    {
        ++static_cast<FakeTimer*>(context)->stops;
    }
    // The returned table points back at this object, so the fake has to stay in place for as long
    // as the table is used.
    WcTimerOps ops() { return {&FakeTimer::start, &FakeTimer::stop, this}; }
};

// Runs the interval to its end; answers the chunks it ran as.
std::vector<uint32_t> run(int32_t tenths)
{
    FakeTimer fake;
    WcTimerOps ops = fake.ops();
    WcAppTimer timer{};
    EXPECT_EQ(wc_app_timer_set(&timer, &ops, tenths), 0);
    // The guard keeps a timer that stays pending from hanging the test; the longest interval used
    // here needs three expiries.
    for (int guard = 0; guard < 100 && wc_app_timer_pending(&timer); ++guard)
        wc_app_timer_expired(&timer, &ops);
    EXPECT_EQ(wc_app_timer_pending(&timer), 0);
    EXPECT_EQ(fake.stops, 1);
    return fake.arms;
}

TEST(AppTimer, ChunksOfAnInterval)
{
    // Tenths of a second become milliseconds cut into chunks of at most 60000: 601 is 60100 ms, so
    // 60000 and then 100. An exact multiple such as 1200 gives two full chunks and no empty third
    // one.
    struct Case {
        int32_t tenths;
        std::vector<uint32_t> chunks;
    } cases[] = {
        {1, {100}},
        {600, {60000}},
        {601, {60000, 100}},
        {1200, {60000, 60000}},
        {1500, {60000, 60000, 30000}},
        {1800, {60000, 60000, 60000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.tenths), c.chunks) << c.tenths;
}

TEST(AppTimer, RefusedSecondStartKeepsTheRunningTimer)
{
    FakeTimer fake;
    WcTimerOps ops = fake.ops();
    WcAppTimer timer{};
    ASSERT_EQ(wc_app_timer_set(&timer, &ops, 1500), 0);
    // A copy taken before the refused calls, so that any change to the id or the remaining time
    // shows.
    const WcAppTimer before = timer;
    // A start is refused with -7 while one is pending, whether the new interval is shorter or
    // longer than the running one.
    EXPECT_EQ(wc_app_timer_set(&timer, &ops, 50), -7);
    EXPECT_EQ(wc_app_timer_set(&timer, &ops, 9000), -7);
    EXPECT_EQ(timer.id, before.id);
    EXPECT_EQ(timer.remaining, before.remaining);
    // The running interval still ends after 150 seconds.
    wc_app_timer_expired(&timer, &ops);
    // The first expiry armed the second 60000 ms, this one arms the last 30000, and the third ends
    // the wait. Exactly three arms also prove that the two refused starts did not reach the
    // platform timer.
    wc_app_timer_expired(&timer, &ops);
    wc_app_timer_expired(&timer, &ops);
    EXPECT_EQ(fake.arms, (std::vector<uint32_t>{60000, 60000, 30000}));
    EXPECT_EQ(wc_app_timer_pending(&timer), 0);
}

TEST(AppTimer, StopAndRefusals)
{
    FakeTimer fake;
    WcTimerOps ops = fake.ops();
    WcAppTimer timer{};
    EXPECT_EQ(wc_app_timer_set(&timer, &ops, 0), 0); // nothing runs: nothing changes
    EXPECT_EQ(fake.stops, 0);
    EXPECT_EQ(wc_app_timer_set(&timer, &ops, -1), -2);
    EXPECT_EQ(wc_app_timer_set(&timer, &ops, INT32_MAX), -2); // milliseconds overflow 32 bits
    // 42949673 tenths are 4,294,967,300 ms, 5 more than the largest unsigned 32-bit value.
    EXPECT_EQ(wc_app_timer_set(&timer, &ops, 42949673), -2);
    EXPECT_TRUE(fake.arms.empty());
    EXPECT_EQ(wc_app_timer_set(&timer, &ops, 42949672), 0); // 4,294,967,200 ms fits
    EXPECT_EQ(timer.remaining, 4294967200u);
    // An interval of 0 on a running timer stops it and clears what remains, unlike the 0 at the
    // top, which had nothing to stop.
    EXPECT_EQ(wc_app_timer_set(&timer, &ops, 0), 0);
    EXPECT_EQ(fake.stops, 1);
    EXPECT_EQ(wc_app_timer_pending(&timer), 0);
    EXPECT_EQ(timer.remaining, 0u);

    fake.fail = true;
    EXPECT_EQ(wc_app_timer_set(&timer, &ops, 10), -7);
    EXPECT_EQ(wc_app_timer_pending(&timer), 0);
}

TEST(AppTimer, FailedReArmEndsTheWait)
{
    FakeTimer fake;
    WcTimerOps ops = fake.ops();
    WcAppTimer timer{};
    ASSERT_EQ(wc_app_timer_set(&timer, &ops, 1500), 0);
    // The failure is switched on after the first start, so it hits the re-arm made at the first
    // expiry, with 90000 ms still to run.
    fake.fail = true;
    wc_app_timer_expired(&timer, &ops);
    EXPECT_EQ(wc_app_timer_pending(&timer), 0);
    EXPECT_EQ(fake.stops, 1);
}

} // namespace

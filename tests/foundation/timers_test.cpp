// The timer table, on a clock the tests move by hand.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/messages/msg_state.h"
#include "foundation/options/manager_flags.h"
#include "vnt/sm_timer.h"

namespace {

unsigned int g_clock = 0;
unsigned int driven_clock()
{
    return g_clock;
}

// What each firing saw: the timer's value and the clock.
struct Firing {
    int value;
    unsigned int at;
    bool operator==(const Firing &) const = default;
};
std::vector<Firing> g_fired;
std::function<void(int id, int value)> g_during; // extra work done inside a callback

void record(int id, int value)
{
    g_fired.push_back({value, g_clock});
    if (g_during)
        g_during(id, value);
}

class Timers : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_clock = 1000;
        g_fired.clear();
        g_during = nullptr;
        sm_timer_tick_source(driven_clock);
    }
    void TearDown() override
    {
        sm_timer_free_all();
        sm_timer_tick_source(nullptr);
        g_during = nullptr;
    }
    static void run_at(unsigned int tick)
    {
        g_clock = tick;
        sm_timer_dispatch();
    }
    static int next()
    {
        int ms = -99;
        return sm_timer_next(&ms) == 0 ? ms : -1;
    }
};

TEST_F(Timers, FireInOrderOfDueTimeAndEqualTimesInOrderAdded)
{
    sm_timer_add(100, 1, record);
    sm_timer_add(50, 2, record);
    sm_timer_add(100, 3, record);
    EXPECT_EQ(next(), 50);
    g_clock += 30;
    EXPECT_EQ(next(), 20);
    run_at(1049);
    EXPECT_TRUE(g_fired.empty());
    run_at(1100);
    EXPECT_EQ(g_fired, (std::vector<Firing>{{2, 1100}, {1, 1100}, {3, 1100}}));
    EXPECT_EQ(next(), 50); // the 50 ms timer, re-armed at 1100
}

TEST_F(Timers, RepeatUntilRemovedAndFireOncePerDispatch)
{
    int id = sm_timer_add(50, 7, record);
    const unsigned int ticks[] = {1050, 1100, 1120, 1300};
    for (unsigned int t : ticks)
        run_at(t);
    // 1120 is not due (armed at 1100); at 1300 four intervals have passed but it fires once.
    EXPECT_EQ(g_fired, (std::vector<Firing>{{7, 1050}, {7, 1100}, {7, 1300}}));
    EXPECT_EQ(sm_timer_remove(id), 0);
    EXPECT_EQ(sm_timer_remove(id), -1);
    run_at(2000);
    EXPECT_EQ(g_fired.size(), 3u);
    EXPECT_EQ(next(), -1); // the list is empty
}

TEST_F(Timers, SlowCallbackIsDueAgainOnlyInTheNextDispatch)
{
    sm_timer_add(50, 1, record);
    g_during = [](int, int) { g_clock += 200; }; // longer than the interval
    run_at(1050);
    EXPECT_EQ(g_fired.size(), 1u);
    g_during = nullptr;
    EXPECT_EQ(next(), 50); // counted from the end of the callback (1250)
    run_at(1299);
    EXPECT_EQ(g_fired.size(), 1u);
    run_at(1300);
    EXPECT_EQ(g_fired.size(), 2u);
}

TEST_F(Timers, RemovalDuringDispatch)
{
    int first = sm_timer_add(10, 1, record);
    int second = sm_timer_add(20, 2, record);
    sm_timer_add(30, 3, record);
    g_during = [second](int, int value) {
        if (value == 1)
            sm_timer_remove(second); // a due timer removed before its turn
    };
    run_at(1030);
    EXPECT_EQ(g_fired, (std::vector<Firing>{{1, 1030}, {3, 1030}}));
    EXPECT_EQ(sm_timer_remove(first), 0);
    EXPECT_EQ(next(), 30); // the 30 ms timer, re-armed at 1030
}

TEST_F(Timers, ReaddedTimerWithTheSameIdKeepsItsFullInterval)
{
    sm_timer_add(100, 1, record);
    g_during = [](int id, int value) {
        if (value == 1) {
            sm_timer_remove(id);
            g_clock += 1;
            sm_timer_add(400, 2, record);
        }
    };
    run_at(1100);
    g_during = nullptr;
    EXPECT_EQ(next(), 400);
    run_at(1500);
    EXPECT_EQ(g_fired.size(), 1u);
    run_at(1501);
    EXPECT_EQ(g_fired.back(), (Firing{2, 1501}));
}

TEST_F(Timers, NextIsMinusOneWhileModalStatesAreShown)
{
    EXPECT_EQ(next(), -1); // no table
    ASSERT_EQ(sm_timer_table_init(), 0);
    EXPECT_EQ(next(), -1); // no timers
    sm_timer_add(70, 1, record);
    for (int *state : {&sm_in_help, &sm_in_zoom}) {
        *state = 1;
        EXPECT_EQ(next(), -1);
        *state = 0;
    }
    msg_set_in_error(1);
    EXPECT_EQ(next(), -1);
    msg_set_in_error(0);
    EXPECT_EQ(next(), 70);
}

TEST_F(Timers, TickCountWrapDoesNotStopTimers)
{
    g_clock = 0xFFFFFFF0u;
    sm_timer_add(50, 1, record);
    run_at(0xFFFFFFFFu);
    EXPECT_TRUE(g_fired.empty());
    EXPECT_EQ(next(), 35);
    run_at(34); // 0xFFFFFFF0 + 50, wrapped
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(next(), 50);
}

TEST_F(Timers, SaveAndRestoreTheTable)
{
    sm_timer_add(10, 1, record);
    SmTimerSave saved{};
    sm_timer_save(&saved);
    sm_timer_restore(nullptr); // empties the module state, frees nothing
    EXPECT_EQ(next(), -1);
    run_at(1100);
    EXPECT_TRUE(g_fired.empty());
    sm_timer_restore(&saved);
    run_at(1200);
    EXPECT_EQ(g_fired.size(), 1u);
}

TEST_F(Timers, RefusedRequests)
{
    EXPECT_EQ(sm_timer_add(10, 1, nullptr), -1);
    EXPECT_EQ(sm_timer_remove(0), -1); // no table
    sm_timer_dispatch();                // nothing without a table
    ASSERT_EQ(sm_timer_table_init(), 0);
    EXPECT_EQ(sm_timer_remove(3), -1);
}

} // namespace

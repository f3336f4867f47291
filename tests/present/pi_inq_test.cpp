// The input queue: growth keeps the waiting words in order, a failed put leaves the queue as it
// was, packets go in whole or not at all, and texts come out as the readers promise.
#include "tests/present/present_support.h"

#include "present/input/pi_inq.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/sm_screen.h"
#include "tests/support/env_guard.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_memory.h"

#include <cstring>

namespace {

using PiInq = PresentTest;

// Exercises the ring of 16-bit words that carries keys and packets to the input reader. A packet
// is a code word followed by its arguments, so a test takes the code with pi_inq_get and then
// calls the matching reader for the rest. Results are judged by return value, by the count still
// waiting and by word order, for which drain takes words until none waits. The queue, the current
// screen and the print hook are globals, so tests that point the latter two at their own objects
// put the old values back at their end.
std::vector<int> drain()
{
    std::vector<int> words;
    while (pi_inq_count() > 0)
        words.push_back(pi_inq_get());
    return words;
}

// Equal read and write indexes mean an empty ring, so one slot must stay unused and 256 slots hold
// 255 words. The put before the loop and the 254 inside it use up exactly that room without a
// second growth.
TEST_F(PiInq, TheFirstPutMakesRoomFor255Words)
{
    // An empty queue answers 0, just as a waiting zero word would; only the count tells the two
    // apart.
    EXPECT_EQ(pi_inq_get(), 0);
    EXPECT_EQ(pi_inq_peek(), 0);
    ASSERT_EQ(pi_inq_put(7), 0);
    EXPECT_EQ(pi_input_queue.capacity, 256);
    for (int i = 1; i < 255; i++)
        ASSERT_EQ(pi_inq_put(7), 0);
    EXPECT_EQ(pi_input_queue.capacity, 256);
    EXPECT_EQ(pi_inq_count(), 255);
}

TEST_F(PiInq, GrowingKeepsTheOrderAlsoWhenTheWaitingWordsWrap)
{
    // The number taken first decides where the waiting words lie. Starting from index 0 they fill
    // slots 1 to 255 in one stretch; moved on by 100 they fill 101 to 255 and then 0 to 99, so
    // growth has to join two pieces.
    for (int taken_first : {0, 100, 254}) {
        SCOPED_TRACE(taken_first);
        // Without the release, the 512 slots left by the previous round would take all 256 words
        // and nothing would grow.
        pi_inq_release();
        // Move both indexes on, so that the words below wrap round the end of the array.
        for (int i = 0; i < taken_first; i++) {
            ASSERT_EQ(pi_inq_put(1), 0);
            ASSERT_EQ(pi_inq_get(), 1);
        }
        std::vector<int> put;
        for (int i = 0; i < 256; i++) {
            ASSERT_EQ(pi_inq_put(1000 + i), 0);
            put.push_back(1000 + i);
        }
        // The 256th put met 255 waiting words, a full ring, and doubled it.
        EXPECT_EQ(pi_input_queue.capacity, 512);
        EXPECT_EQ(pi_inq_count(), 256);
        EXPECT_EQ(pi_inq_peek(), 1000);
        EXPECT_EQ(drain(), put);
    }
}

TEST_F(PiInq, AFailedGrowthInsideAPacketLeavesTheQueueAsItWas)
{
    // Wrapped contents with exactly one free slot: the packet's second word needs growth.
    for (int i = 0; i < 50; i++) {
        pi_inq_put(1);
        pi_inq_get();
    }
    for (int i = 0; i < 254; i++)
        ASSERT_EQ(pi_inq_put(i), 0);
    const PiInputQueue before = pi_input_queue;
    // The struct copy above holds only the pointer, so the contents are saved separately. The
    // whole array is compared later, including the free slot that a half-written packet would have
    // used.
    const std::vector<std::uint16_t> words(before.words, before.words + before.capacity);

    pi_inq_fail_growth(true);
    SmScreen screen{};
    screen.window_id = 9;
    SmScreen *saved_current = sm_cur_screen;
    // A list selection is also refused with -1 when its screen is not in use. Making this screen
    // current leaves the failed growth as the cause of the -1.
    sm_cur_screen = &screen;
    struct Producer {
        const char *what;
        std::function<int()> put;
    } producers[] = {
        {"words", [] { return pi_inq_put_words(3, 1, 2, 3); }},
        {"chars", [] { return pi_inq_put_chars("abc", 3); }},
        {"scroll", [&] { return pi_put_pkt_4130(&screen, 1, 2, 3); }},
        {"goto", [&] { return pi_put_pkt_4131_at(&screen, 1, 2, 3); }},
        {"put text", [&] { return pi_put_pkt_4134(&screen, 1, 2, "text"); }},
        {"control string", [] { return pi_put_pkt_4137("menu", PI_ORIGIN_OWN); }},
        {"list selection", [&] { return pi_put_pkt_4140(&screen, 1); }},
    };
    for (const Producer &p : producers) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(p.put(), -1);
        EXPECT_EQ(pi_input_queue.capacity, before.capacity);
        EXPECT_EQ(pi_input_queue.read, before.read);
        EXPECT_EQ(pi_input_queue.write, before.write);
        EXPECT_EQ(pi_input_queue.words, before.words);
        EXPECT_EQ(std::vector<std::uint16_t>(pi_input_queue.words, pi_input_queue.words + pi_input_queue.capacity),
                  words);
    }
    // The switch outlives the test and would fail any later put that needs room. The current
    // screen is restored too, because it points at a local.
    pi_inq_fail_growth(false);
    sm_cur_screen = saved_current;
}

TEST_F(PiInq, ListSelectionsAreReadOnlyFromTheWindowInUse)
{
    SmScreen current{}, below{};
    current.window_id = 2;
    below.window_id = 1;
    current.below = &below;
    below.above = &current;
    SmScreen *saved_current = sm_cur_screen, *saved_top = sm_top_window;
    sm_cur_screen = sm_top_window = &current;
    // A refused selection gives -1 and queues nothing, both for a screen under the current one and
    // for null.
    EXPECT_EQ(pi_put_pkt_4140(&below, 4), -1);
    EXPECT_EQ(pi_put_pkt_4140(nullptr, 4), -1);
    EXPECT_EQ(pi_inq_count(), 0);
    current.flags |= SCR_SIBLING; // stacked onto the window below
    EXPECT_EQ(pi_put_pkt_4140(&below, 4), 0);
    EXPECT_EQ(pi_put_pkt_4140(&current, 5), 0);
    // Each packet is the code, the window id as high and low word, then the field: window 1 with
    // field 4 gives 0, 1, 4.
    EXPECT_EQ(drain(), (std::vector<int>{PI_PKT_LIST_SELECTION, 0, 1, 4, PI_PKT_LIST_SELECTION, 0, 2, 5}));
    sm_cur_screen = saved_current;
    sm_top_window = saved_top;
}

TEST_F(PiInq, TakingBackAndTakingSeveralStopAtWhatWaits)
{
    pi_inq_put_words(3, 1, 2, 3);
    // Taking back more than waits reports -1 but still removes what is there: three words wait,
    // five are asked for, none remain.
    EXPECT_EQ(pi_inq_unput(5), -1);
    EXPECT_EQ(pi_inq_count(), 0);

    pi_inq_put_words(2, 4, 5);
    int a = 0, b = 0, c = 0;
    // Reading several words is all or nothing, unlike taking back: three are asked for, two wait,
    // and both stay for the next call.
    EXPECT_EQ(pi_inq_get_words(3, &a, &b, &c), -1);
    EXPECT_EQ(pi_inq_count(), 2);
    EXPECT_EQ(pi_inq_get_words(2, &a, &b), 0);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 5);

    const std::int32_t values[] = {7, 8};
    EXPECT_EQ(pi_inq_put_array(values, 2), 0);
    EXPECT_EQ(drain(), (std::vector<int>{7, 8}));
}

TEST_F(PiInq, PacketsCarryWindowIdsAndValuesAsTwoWords)
{
    SmScreen screen{};
    // Too large for one word, this id travels as 0x0001 and 0x2345. The value 70000 is split the
    // same way into 1 and 4464, since 65536 + 4464 = 70000.
    screen.window_id = 0x12345;
    ASSERT_EQ(pi_put_pkt_4130(&screen, 3, 70000, 2), 0);
    ASSERT_EQ(pi_put_pkt_4131_at(&screen, 4, 5, 6), 0);
    // The packet readers expect the code word to be gone already and start at the window id.
    EXPECT_EQ(pi_inq_get(), PI_PKT_SCROLL);
    std::int32_t id = 0, value = 0;
    int field = 0, mode = 0, occurrence = 0, word = 0;
    ASSERT_EQ(pi_get_pkt_4130(&id, &field, &value, &mode), 0);
    EXPECT_EQ(id, 0x12345);
    EXPECT_EQ(field, 3);
    EXPECT_EQ(value, 70000);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(pi_inq_get(), PI_PKT_GOTO);
    ASSERT_EQ(pi_get_pkt_4131(&id, &field, &occurrence, &word), 0);
    EXPECT_EQ(occurrence, 5);
    EXPECT_EQ(word, 6);
    // A reader with too few words waiting takes nothing.
    pi_inq_put_words(2, 1, 2);
    // This reader needs four words: two for the id, one for the field and one for the occurrence.
    EXPECT_EQ(pi_get_pkt_4135(&id, &field, &occurrence), -1);
    EXPECT_EQ(pi_inq_count(), 2);
}

TEST_F(PiInq, FocusPacketsWaitWhileSuppressed)
{
    SmScreen screen{};
    screen.window_id = 3;
    pi_inq_suppress_select(1);
    // A suppressed put reports success but queues nothing, and the packet does not turn up later:
    // after the suppression is lifted, only the second put is drained.
    EXPECT_EQ(pi_put_pkt_4132(&screen), 0);
    EXPECT_EQ(pi_inq_count(), 0);
    pi_inq_suppress_select(0);
    EXPECT_EQ(pi_put_pkt_4132(&screen), 0);
    EXPECT_EQ(drain(), (std::vector<int>{PI_PKT_SELECT_WINDOW, 0, 3}));
}

TEST_F(PiInq, AControlStringIsDeliveredWholeAndAFieldTextKeepsTheFieldLimit)
{
    const std::string long_text(300, 'x');
    ASSERT_EQ(pi_put_pkt_4137((long_text + "!").c_str(), PI_ORIGIN_OWN), 0);
    EXPECT_EQ(pi_inq_get(), PI_PKT_CONTROL_STRING);
    // The reader allocates the text to its full length, here 301 characters, and the caller must
    // release it with sm_ffree.
    char *text = pi_get_pkt_4137();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), long_text + "!");
    sm_ffree(text);
    EXPECT_EQ(pi_inq_count(), 0);

    SmScreen screen{};
    ASSERT_EQ(pi_put_pkt_4134(&screen, 2, 1, long_text.c_str()), 0);
    pi_inq_put(42); // a key after the packet
    EXPECT_EQ(pi_inq_get(), PI_PKT_PUT_TEXT);
    std::int32_t id;
    int field, occurrence, length;
    ASSERT_EQ(pi_get_pkt_4134(&id, &field, &occurrence, &length), 0);
    EXPECT_EQ(length, 300);
    char buffer[PI_PKT_FIELD_TEXT_LIMIT];
    // The copy stops at 255 characters to leave room for the terminator, yet all 300 announced
    // words are consumed. Otherwise the 45 left over would be read as typed keys ahead of the 42.
    EXPECT_EQ(pi_get_pkt_chars(length, buffer, sizeof buffer), 255);
    EXPECT_EQ(std::string(buffer), std::string(255, 'x'));
    EXPECT_EQ(drain(), std::vector<int>{42});

    // An announced text that has not all arrived is left waiting.
    pi_inq_put_words(3, 5, 'a', 'b');
    // The length says 5 but only two characters follow, so the length word itself is also left in
    // place.
    EXPECT_EQ(pi_get_pkt_4137(), nullptr);
    EXPECT_EQ(pi_inq_count(), 3);
}

// The print hook is a plain function and cannot capture, so the messages are collected at
// namespace scope.
std::vector<std::string> printed;
int capture_print(const char *text, int) { printed.emplace_back(text); return 0; }

// An exclamation mark counts as a command after leading blanks and inside the parenthesised part
// too. The setting matters only for text from outside; the program's own strings pass without it.
TEST_F(PiInq, CommandsFromOtherProgramsAreRefusedUnlessTheSetupAllowsThem)
{
    test_support::EnvGuard environment;
    SmErrPrintHook previous = sm_err_print_hook(capture_print);
    struct Case {
        const char *text;
        int origin;
        const char *setting;
        int result;
    } cases[] = {
        {"!rm -rf /", PI_ORIGIN_OUTSIDE, nullptr, -3},
        {"  !date", PI_ORIGIN_OUTSIDE, "no", -3},
        {"^(a|!date)choose", PI_ORIGIN_OUTSIDE, nullptr, -3},
        {"!date", PI_ORIGIN_OUTSIDE, "yes", 0},
        {"!date", PI_ORIGIN_OWN, nullptr, 0},
        {"orders", PI_ORIGIN_OUTSIDE, nullptr, 0},
        {"&window", PI_ORIGIN_OUTSIDE, nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        environment.set("SMEXTCMDS", c.setting);
        printed.clear();
        pi_inq_reset();
        // Asking and putting must agree on the refusal, but only the put prints a message.
        EXPECT_EQ(pi_pkt_4137_refused(c.text, c.origin), c.result == -3 ? 1 : 0);
        EXPECT_TRUE(printed.empty()) << "asking tells nobody";
        EXPECT_EQ(pi_put_pkt_4137(c.text, c.origin), c.result);
        if (c.result == 0) {
            // Two words, the code and the length, precede the characters: "orders" takes 8.
            EXPECT_EQ(pi_inq_count(), 2 + static_cast<int>(std::strlen(c.text)));
            EXPECT_TRUE(printed.empty());
        } else {
            EXPECT_EQ(pi_inq_count(), 0);
            ASSERT_EQ(printed.size(), 1u);
            EXPECT_NE(printed[0].find("refused"), std::string::npos);
        }
    }
    sm_err_print_hook(previous);
}

} // namespace

// Tab cards at run time: a screen with a deck of three cards written from its source and opened
// by name, the card keys played through the key device, and the card functions recorded as the
// cards are entered, left, exposed and hidden.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "display_support.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_texts.h"
#include "manager/input/input_loop.h"
#include "manager/term/sm_keys.h"
#include "manager/widgets/tab_cards.h"
#include "manager/widgets/tab_deck_edit.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_ids.h"
#include "property/core/pr_shared.h"
#include "vnt/sm_prop.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/ext_chain.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/sm_field.h"
#include "vnt/sm_fset.h"
#include "vnt/sm_objects.h"
#include "vnt/sm_input.h"
#include "vnt/sm_install.h"
#include "vnt/sm_java.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"

namespace {

using display_test::DisplayFixture;

// Shared by play_keys and the tests. The queue outlives a single test, so SetUp and TearDown both
// empty it; keys left over from one test would otherwise be played in the next.
std::deque<int> &queued_keys()
{
    static std::deque<int> keys;
    return keys;
}

// Installed with sm_key_device, this feeds the input loop from the queue, oldest key first. An
// empty queue answers 0, so each script ends in EXIT, which makes sm_input return before the queue
// runs dry.
int play_keys(int)
{
    if (queued_keys().empty())
        return 0;
    int key = queued_keys().front();
    queued_keys().pop_front();
    return key;
}

// Field 1 lies on no card; fields 2-4 are the tabs of cards A, B and C; 5 lies on A, 6 and 7
// on B; C holds nothing that can be entered.
const char kDeckScreen[] = R"(
screen height=14 width=50 numflds=7 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=10 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "top"
field 2 start_row=3 start_column=2 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=15 hidden=0
  edit name "card_a"
  edit card_number raw "\x00\x00"
  edit card_entry_func "note_card"
  edit card_exit_func "note_card"
  edit expose_function "note_card"
  edit hide_function "note_card"
field 3 start_row=3 start_column=8 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=15 hidden=0
  edit name "card_b"
  edit card_number raw "\x00\x00"
  edit card_entry_func "note_card"
  edit card_exit_func "note_card"
  edit expose_function "note_card"
  edit hide_function "note_card"
field 4 start_row=3 start_column=14 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=15 hidden=0
  edit name "card_c"
  edit card_number raw "\x00\x00"
field 5 start_row=5 start_column=4 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "on_a"
  card 2
field 6 start_row=6 start_column=4 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "on_b"
  card 3
field 7 start_row=7 start_column=4 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "on_b2"
  card 3
box start_row=3 start_column=1 end_row=10 end_column=40 attrib=0x0007 flags=0x0100
  data "\x00\x03\x00\x01\x00\x02\x00\x03"
  edit topmost_card raw "\x00\x00"
)";

// The log that note_card appends to, in call order. It outlives a test, so SetUp clears it; tests
// clear it again after their preparation, so that the comparison covers just the step under test.
std::vector<std::string> &calls()
{
    static std::vector<std::string> list;
    return list;
}

// The field an exit function moves the cursor to; 0 leaves it where it is.
int exit_moves_to = 0;

// A card function: notes which card and which processing (entry, exit, expose, hide).
int note_card(int field_no, int flags)
{
    // The flags are tested in this order and "hide" is what remains, so a call carrying none of
    // the entry, exit or expose bits is logged as a hide.
    const char *what = (flags & K_ENTRY) ? "entry" : (flags & K_EXIT) ? "exit" : (flags & K_EXPOSE) ? "expose" : "hide";
    // The number is that of the card's tab field, not the card index: leaving card A gives "exit
    // 2".
    calls().push_back(std::string(what) + " " + std::to_string(field_no));
    // The exit is logged before the cursor moves, so anything that move sets off comes after it in
    // the log.
    if ((flags & K_EXIT) && exit_moves_to)
        sm_gofield(exit_moves_to);
    return 0;
}

// Opens the deck screen under a scripted keyboard for each test. The tests either play keys
// through sm_input or call the card functions directly, then compare the deck's state, the cursor
// and the log that note_card keeps.
class TabCards : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        // Key bindings and input state are global, so both are put back to their start here and
        // again in TearDown.
        sm_keys_forget();
        sm_input_state_reset();
        queued_keys().clear();
        calls().clear();
        exit_moves_to = 0;
        sm_key_device(play_keys);
        // The name must match the function names written in kDeckScreen, because the cards refer
        // to their functions by that string. One function serves entry, exit, expose and hide.
        FuncEntry entries[] = {{"note_card", SM_FUNC(note_card), SM_LANG_C, 0, 0, 0}};
        int count = 1;
        sm_install(SM_LIST_TAB_CARD, entries, &count);
        SmScreen *screen = nullptr;
        std::string error;
        ASSERT_EQ(screen_source_build(kDeckScreen, &screen, &error), 0) << error;
        // The built screen is registered under a name so that sm_r_form can open it here, and so
        // that a test which closes it can open it again.
        register_screen("deck", screen);
        ASSERT_EQ(sm_r_form("deck"), 0);
        ASSERT_NE(sm_cur_screen, nullptr);
    }
    void TearDown() override
    {
        exit_moves_to = 0;
        sm_key_device(nullptr);
        queued_keys().clear();
        sm_input_state_reset();
        sm_keys_forget();
        DisplayFixture::TearDown();
    }

    // Searches the current screen's areas and answers the first deck record, or null if there is
    // none. It follows sm_cur_screen, so while a popup is current it looks in the popup and not in
    // the deck's screen.
    static TabDeck *deck()
    {
        for (SmArea *area = sm_cur_screen->areas; area; area = area->next)
            if (auto *found = reinterpret_cast<TabDeck *>(ext_find(area->head.ext, EXT_TAB_DECK)))
                return found;
        return nullptr;
    }
    // Field numbers count from 1 and the elements array from 0. The number is a place in the
    // present field order, so a test that reorders the tabs must keep the widget pointers instead.
    // The range is not checked.
    static SmWidget *widget(int field_no) { return sm_cur_screen->elements[field_no - 1]->widget; }
    // Puts the cursor on the field, queues the keys and runs the input loop; the answer is the key
    // that ended the loop. It is static so that the window steps can call it from lambdas without
    // a capture. EXPECT is used because ASSERT needs a function returning void.
    static int play(int field_no, std::initializer_list<int> keys)
    {
        EXPECT_EQ(sm_gofield(field_no), 0);
        for (int key : keys)
            queued_keys().push_back(key);
        return sm_input(0);
    }
};

// NCARD and PCARD change the raised card and move the cursor onto it: to its first field that can
// be entered, or to its tab if it has none.
TEST_F(TabCards, CardKeysRaiseTheNextOrPreviousCardAndEnterItsFirstField)
{
    ASSERT_NE(deck(), nullptr);
    EXPECT_EQ(deck()->current, 0);
    // The cases run in sequence on one deck, each starting from the card the one before left
    // raised: 0, 1, 0, 1, 2, then 0 again. Reordering them breaks the expected indices; field 6,
    // for example, can be a start only while B is raised.
    struct Case {
        int from;
        int key;
        int current; // card index after the key
        int field;   // where the cursor lands
    } cases[] = {
        {5, NCARD, 1, 6}, // from a field on A to the first field on B
        {6, PCARD, 0, 5}, // back to A
        {1, NCARD, 1, 6}, // off any card: the screen's only shown deck
        {6, NCARD, 2, 4}, // C has no field of its own: its tab
        {4, NCARD, 0, 5}, // wraps from the last card to the first
    };
    for (const Case &c : cases) {
        EXPECT_EQ(play(c.from, {c.key, EXIT}), EXIT);
        EXPECT_EQ(deck()->current, c.current) << "from " << c.from;
        EXPECT_EQ(sm_getcurno(), c.field) << "from " << c.from;
    }
}

// The arrows land on the new card's tab, where NCARD lands on the first field of the card: from
// tab 2, RARR gives field 3, while NCARD would aim for field 6.
TEST_F(TabCards, ArrowsChangeCardsOnlyOnATab)
{
    EXPECT_EQ(play(2, {RARR, EXIT}), EXIT);
    EXPECT_EQ(deck()->current, 1);
    EXPECT_EQ(sm_getcurno(), 3); // the new card's own tab
    EXPECT_EQ(play(3, {LARR, EXIT}), EXIT);
    EXPECT_EQ(deck()->current, 0);
    EXPECT_EQ(sm_getcurno(), 2);
    // On a field lying on a card the arrows move in the field.
    EXPECT_EQ(play(5, {RARR, EXIT}), EXIT);
    EXPECT_EQ(deck()->current, 0);
}

TEST_F(TabCards, HiddenCardsAreSkippedAndConcealedTabsRefuseTheKeys)
{
    // The mask is changed directly on B's tab widget, and the key handling has to notice it when
    // it looks for the next card: from A at index 0 it passes over 1 and raises 2.
    widget(3)->ext_mask |= WIDGET_HIDDEN;
    EXPECT_EQ(play(5, {NCARD, EXIT}), EXIT);
    EXPECT_EQ(deck()->current, 2); // B is hidden: C
    widget(3)->ext_mask &= ~WIDGET_HIDDEN;
    // With this deck flag set, NCARD from field 1 rings the bell and leaves card 2 raised,
    // although the same key from the same field changes cards when the flag is clear.
    deck()->flags |= 0x1;
    // The bell count keeps running, so the test compares it with the value from before the key.
    long bells = sm_bell_count();
    EXPECT_EQ(play(1, {NCARD, EXIT}), EXIT);
    EXPECT_EQ(sm_bell_count(), bells + 1);
    EXPECT_EQ(deck()->current, 2);
}

// Selecting answers 0 when the raised card changes and 1 when nothing was done. The remembered
// card is stored as index + 1, while `current` is a plain index from 0.
TEST_F(TabCards, SelectingACardRemembersThePreviousOne)
{
    EXPECT_EQ(sm_tabcard_select(widget(3)), 0);
    EXPECT_EQ(deck()->current, 1);
    EXPECT_EQ(deck()->previous_card, 1); // index + 1 of A
    EXPECT_EQ(sm_tabcard_select(widget(3)), 1); // current already
    EXPECT_EQ(sm_tabcard_select(widget(1)), 1); // not a card
    EXPECT_TRUE(sm_tabcard_is_current(widget(3)));
    EXPECT_FALSE(sm_tabcard_is_current(widget(2)));
}

// The test drives by hand the sequence that the input loop otherwise produces: expose and enter A,
// select B, exit A, hide A and expose B, enter B. Repeating hide_expose with the same card raised
// must add nothing to the log.
TEST_F(TabCards, CardFunctionsRunOncePerEntryAndExposure)
{
    EXPECT_EQ(sm_tabcard_hide_expose(0), 0);
    EXPECT_EQ(sm_tabcard_hide_expose(0), 0); // exposed already: nothing
    TabCard *a = sm_tabcard_ext(widget(2));
    TabCard *b = sm_tabcard_ext(widget(3));
    EXPECT_EQ(sm_tabcard_entry_path(a, 0), 0);
    // Selecting changes which card is current; the functions still due for both cards are run by
    // the calls that follow. The exit path is given the card being left and the card being
    // entered.
    sm_tabcard_select(widget(3));
    EXPECT_EQ(sm_tabcard_exit_path(a, b, 0), 0);
    EXPECT_EQ(sm_tabcard_hide_expose(0), 0);
    EXPECT_EQ(sm_tabcard_entry_path(b, 0), 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"expose 2", "entry 2", "exit 2", "hide 2", "expose 3", "entry 3"}));
}

TEST_F(TabCards, TheFieldInputLoopRunsTheCardFunctionsAsTheCursorMoves)
{
    // Entering a field on A exposes and enters A; NCARD leaves A, hides it, exposes and
    // enters B; leaving the cards for field 1 exits B.
    EXPECT_EQ(play(5, {NCARD, BACK, BACK, EXIT}), EXIT);
    EXPECT_EQ(sm_getcurno(), 1);
    // There is no "hide 3" at the end: moving the cursor off B to field 1 leaves B, but it is
    // still the raised card and so stays exposed.
    EXPECT_EQ(calls(), (std::vector<std::string>{"expose 2", "entry 2", "exit 2", "hide 2", "expose 3", "entry 3",
                                                 "exit 3"}));
}

// The answer tells where the cursor is: 0 on a card's tab, 1 on a field lying on a card, 255 on a
// field that belongs to no deck. For a field on a card the deck is handed back only if the first
// argument is 1; otherwise the pointer is set to null.
TEST_F(TabCards, TheDeckOfTheCurrentField)
{
    TabDeck *found = nullptr;
    ASSERT_EQ(sm_gofield(2), 0);
    EXPECT_EQ(sm_tabdeck_of_current_field(0, sm_cur_screen, &found), 0);
    EXPECT_EQ(found, deck());
    ASSERT_EQ(sm_gofield(5), 0);
    EXPECT_EQ(sm_tabdeck_of_current_field(0, sm_cur_screen, &found), 1);
    EXPECT_EQ(found, nullptr); // only with want_any
    EXPECT_EQ(sm_tabdeck_of_current_field(1, sm_cur_screen, &found), 1);
    EXPECT_EQ(found, deck());
    ASSERT_EQ(sm_gofield(1), 0);
    EXPECT_EQ(sm_tabdeck_of_current_field(0, sm_cur_screen, &found), 255);
}

// One action and the exact card calls it must cause. The lambdas return void so that ASSERT can be
// used in them, but a failed ASSERT leaves just that lambda, and the remaining steps still run.
struct WindowStep {
    const char *what;
    std::function<void()> run;
    std::vector<std::string> calls;
};

// The log is emptied before each step, while the windows, the cursor and the entered card carry
// over. The steps therefore form one story and can't be reordered or run alone.
void run_steps(const std::vector<WindowStep> &steps)
{
    for (const WindowStep &step : steps) {
        SCOPED_TRACE(step.what);
        calls().clear();
        step.run();
        EXPECT_EQ(calls(), step.calls);
    }
}

// Plays one key without placing the cursor first, unlike play. The steps need this to show what
// reading a key does by itself, with no field move to cause an entry or exit.
void type_exit()
{
    queued_keys().push_back(EXIT);
    EXPECT_EQ(sm_input(0), EXIT);
}

// Opening a window over the deck exits the card but does not hide it, so closing the window enters
// it again without a second expose. The entry happens at the close itself: the key read afterwards
// adds no call.
TEST_F(TabCards, AWindowOpenedOverACardLeavesItAndClosingRaisesItAgain)
{
    plain("popup", 4, 20, 0x80);
    run_steps({
        {"the cursor on a field of A", [] { EXPECT_EQ(play(5, {EXIT}), EXIT); }, {"expose 2", "entry 2"}},
        {"a window opens over it", [] { ASSERT_EQ(sm_r_window("popup", 2, 2), 0); }, {"exit 2"}},
        {"the window closes", [] { ASSERT_EQ(sm_close_window(), 0); }, {"entry 2"}},
        {"the next key finds the card entered", type_exit, {}},
        {"leaving the cards", [] { EXPECT_EQ(play(1, {EXIT}), EXIT); }, {"exit 2"}},
    });
}

// Selecting the deck's window runs nothing by itself; the entry waits until a key is read there.
// Undoing the selection then exits B, because that key had entered it, and closing the popup
// enters it once more.
TEST_F(TabCards, SelectingAnotherWindowLeavesTheCardAndTheInputLoopRaisesItOnReturn)
{
    plain("popup", 4, 20, 0x80);
    run_steps({
        {"the cursor on a field of B", [] { EXPECT_EQ(play(6, {EXIT}), EXIT); }, {"expose 3", "entry 3"}},
        {"a window opens over it", [] { ASSERT_EQ(sm_r_window("popup", 2, 2), 0); }, {"exit 3"}},
        {"keys in the window", type_exit, {}},
        {"the deck's window is selected", [] { EXPECT_EQ(sm_wselect(0), 0); }, {}},
        {"its next key raises the card", type_exit, {"entry 3"}},
        {"the selection is put back", [] { EXPECT_EQ(sm_wdeselect(), 0); }, {"exit 3"}},
        {"keys in the window", type_exit, {}},
        {"the window closes", [] { ASSERT_EQ(sm_close_window(), 0); }, {"entry 3"}},
    });
    // The popup is closed by now, so deck() sees the deck's own screen again. B must still be
    // raised after all the exits and entries.
    EXPECT_EQ(deck()->current, 1);
}

// Here the popup is opened but no key is read in it before the deck's window is selected. The
// entry still has to come with the next key, so it can't depend on the input loop having run in
// the popup.
TEST_F(TabCards, TheCardIsRaisedAlsoWhenNoKeyWasReadInTheWindowBetween)
{
    plain("popup", 4, 20, 0x80);
    run_steps({
        {"the cursor on a field of A", [] { EXPECT_EQ(play(5, {EXIT}), EXIT); }, {"expose 2", "entry 2"}},
        {"a window opens over it", [] { ASSERT_EQ(sm_r_window("popup", 2, 2), 0); }, {"exit 2"}},
        {"the deck's window is selected", [] { EXPECT_EQ(sm_wselect(0), 0); }, {}},
        {"its next key raises the card", type_exit, {"entry 2"}},
    });
}

// The card's exit function runs as part of the close and can veto it by moving the cursor to a
// different field. The close then answers -1, the screen stays open and the cursor stays where the
// function put it.
TEST_F(TabCards, ACardExitThatMovesTheCursorRefusesTheClose)
{
    struct Case {
        int moves_to;
        int result;
        bool stays_open;
    } cases[] = {
        {0, 0, false}, // the exit leaves the cursor alone
        {5, 0, false}, // to the field it is on: no move
        {1, -1, true}, // to another field: the deck refuses
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.moves_to);
        // A close that succeeds leaves no current screen, so the next case opens the deck again.
        // The first case uses the one opened by SetUp.
        if (!sm_cur_screen) {
            ASSERT_EQ(sm_r_form("deck"), 0);
        }
        EXPECT_EQ(play(5, {EXIT}), EXIT);
        // Set after play has entered card A and cleared again right after the close, so that the
        // exit caused by the close is the one that moves the cursor.
        exit_moves_to = c.moves_to;
        calls().clear();
        EXPECT_EQ(sm_close_screen(), c.result);
        exit_moves_to = 0;
        // Looks just at the first call, which must be A's exit, and leaves open what else the
        // close may run. The empty check keeps front() from being used on an empty vector.
        EXPECT_EQ(calls().empty() ? std::string() : calls().front(), "exit 2");
        EXPECT_EQ(sm_cur_screen != nullptr, c.stays_open);
        if (c.stays_open) {
            EXPECT_EQ(sm_getcurno(), c.moves_to);
        }
    }
}

} // namespace

namespace {

// Pairs of sub-code and tab index in the order the requests arrive. The test clears the list
// before it installs the hook.
std::vector<std::pair<long, int>> &deck_requests()
{
    static std::vector<std::pair<long, int>> list;
    return list;
}

// Notes each tab-deck request: its sub-code, and for a deleted tab its tab index.
int note_deck_request(int request, long code, void *data)
{
    // The data pointer is read as an int just for sub-code 1, where it holds the tab index. For
    // other sub-codes it is left alone and 0 is noted.
    if (request == 5376)
        deck_requests().emplace_back(code, code == 1 ? *static_cast<int *>(data) : 0);
    return 0;
}

// Answers the area itself, found by its flag, for the calls that take an area; deck() answers the
// deck record attached to it. Null if the current screen has no deck.
SmArea *deck_area()
{
    for (SmArea *area = sm_cur_screen->areas; area; area = area->next)
        if (area->flags & AREA_TAB_DECK)
            return area;
    return nullptr;
}

} // namespace

// A is exposed and entered first, so that its removal has both an exit and a hide to run. The
// record is fetched beforehand, to check afterwards that it no longer points to a deck.
TEST_F(TabCards, RemovingTheCurrentCardOfThreeRunsItsExitThenHideAndClosesUpTheIndices)
{
    TabCard *a = sm_tabcard_ext(widget(2));
    ASSERT_EQ(sm_tabcard_hide_expose(0), 0);
    ASSERT_EQ(sm_tabcard_entry_path(a, 0), 0);
    calls().clear();
    deck_requests().clear();
    // The hook is installed around the removal alone, so requests from the preparation are not
    // noted.
    pi_set_control_hook(note_deck_request);
    EXPECT_EQ(sm_tabcard_remove(widget(2)), 0);
    pi_set_control_hook(nullptr);
    EXPECT_EQ(calls(), (std::vector<std::string>{"exit 2", "hide 2"}));
    ASSERT_FALSE(deck_requests().empty());
    EXPECT_EQ(deck_requests().front(), (std::pair<long, int>{1, 0})) << "tab 0 deleted";
    EXPECT_EQ(deck()->card_count, 2);
    // The index stays 0 but now stands for B, which moved down from 1 when A went.
    EXPECT_EQ(deck()->current, 0);
    EXPECT_TRUE(sm_tabcard_is_current(widget(3))) << "the card now at that index";
    // entered_card and exposed_card are stored as index + 1, and 0 means no card. B is now
    // current, yet it has been neither entered nor exposed.
    EXPECT_EQ(deck()->entered_card, 0);
    EXPECT_EQ(deck()->exposed_card, 0);
    EXPECT_EQ(a->deck, nullptr);
    EXPECT_EQ(sm_tabcard_remove(widget(2)), -1) << "in no deck any more";
}

// The deck remembers the entered and exposed card by position, so removing an earlier card has to
// shift both marks, or B's exit and hide would go to the wrong card.
TEST_F(TabCards, RemovingACardBeforeTheEnteredOneLeavesTheExitDueToTheSameCard)
{
    sm_tabcard_select(widget(3));
    ASSERT_EQ(sm_tabcard_hide_expose(0), 0);
    ASSERT_EQ(sm_tabcard_entry_path(sm_tabcard_ext(widget(3)), 0), 0);
    calls().clear();
    EXPECT_EQ(sm_tabcard_remove(widget(2)), 0);
    EXPECT_EQ(calls(), std::vector<std::string>{}) << "A was neither entered nor exposed";
    // B was at index 1, stored as 2. With A gone it is at index 0, stored as 1.
    EXPECT_EQ(deck()->entered_card, 1);
    EXPECT_EQ(deck()->exposed_card, 1);
    EXPECT_TRUE(sm_tabcard_is_current(widget(3)));
    // Leaving and hiding work from the deck's marks and are given no card, so the log shows
    // whether the shifted marks still lead to B.
    EXPECT_EQ(sm_tabcard_leave(deck(), 0), 0);
    EXPECT_EQ(sm_tabcard_hide(deck(), 0), 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"exit 3", "hide 3"}));
}

// The opposite shift: a card put in front pushes the entered card up. A was stored as 1 (index 0)
// and becomes 2 once C sits at index 0.
TEST_F(TabCards, ACardInsertedBeforeTheEnteredCardKeepsItsExitForThatCard)
{
    ASSERT_EQ(sm_tabcard_hide_expose(0), 0);
    ASSERT_EQ(sm_tabcard_entry_path(sm_tabcard_ext(widget(2)), 0), 0);
    calls().clear();
    // The layout sorts the fields by the tabs' new places: the cards are kept by record.
    SmWidget *a = widget(2), *c = widget(4);
    // Card C moves to the front: taken out of the deck, then inserted at 0.
    EXPECT_EQ(sm_tabdeck_add_card(deck_area(), c, 0), 0);
    EXPECT_EQ(deck()->cards[0], c);
    EXPECT_EQ(deck()->cards[1], a);
    EXPECT_EQ(c->first->field_no, 2) << "C's tab now comes first";
    EXPECT_EQ(deck()->entered_card, 2);
    EXPECT_EQ(deck()->exposed_card, 2);
    EXPECT_TRUE(sm_tabcard_is_current(a));
    EXPECT_EQ(sm_tabcard_leave(deck(), 0), 0);
    // The first leave used up the mark, so the second finds no entered card and runs nothing.
    EXPECT_EQ(sm_tabcard_leave(deck(), 0), 0);
    EXPECT_EQ(calls(), std::vector<std::string>{"exit 3"}) << "once, for A (its tab now the second)";
    EXPECT_EQ(sm_tabdeck_add_card(deck_area(), widget(1), 0), -2) << "not a card";
    EXPECT_EQ(sm_tabdeck_add_card(nullptr, c, 0), -1);
    // C is taken out first, leaving two cards, so the place past the end becomes index 2. The
    // answer is the index the card received.
    EXPECT_EQ(sm_tabdeck_add_card(deck_area(), c, 99), 2) << "past the end appends";
}

// The move is given as a distance in rows and columns: the box goes from row 3, column 1 to row 5,
// column 4. The deck stays below field 1 and its fields keep their order, so the field numbers
// used after the move still name the same fields.
TEST_F(TabCards, AMovedDeckTakesItsTabsAndEverythingOnItsCards)
{
    SmArea *area = deck_area();
    const int tab = widget(3)->first->col;
    const int on_b = widget(6)->first->row, on_a = widget(5)->first->col;
    const int top = widget(1)->first->row;
    EXPECT_EQ(sm_tabdeck_move(area, 2, 3), 0);
    EXPECT_EQ(area->first_row, 5);
    EXPECT_EQ(area->first_col, 4);
    EXPECT_EQ(widget(3)->first->row, 5) << "tabs on the new top row";
    EXPECT_EQ(widget(3)->first->col, tab + 3);
    EXPECT_EQ(widget(6)->first->row, on_b + 2) << "objects on a card that is not current too";
    EXPECT_EQ(widget(5)->first->col, on_a + 3);
    EXPECT_EQ(widget(1)->first->row, top) << "the field on no card stays";
    sm_flush();
    display_test::expect_golden("tab_deck_moved");
}

// With 1 the card is raised and the old one remembered: current 2, previous 1 (A's index + 1).
// With 0 the two change places: current 0, previous 3 (C's index + 1).
TEST_F(TabCards, PathCurrentSetsTheCardAndSwapsBack)
{
    TabCard *c = sm_tabcard_ext(widget(4));
    sm_tabcard_path_current(c, 1);
    EXPECT_EQ(deck()->current, 2);
    EXPECT_EQ(deck()->previous_card, 1);
    sm_tabcard_path_current(c, 0);
    EXPECT_EQ(deck()->current, 0);
    EXPECT_EQ(deck()->previous_card, 3);
}

// The target is given either as a card's tab widget or as a deck area; with just the area, the
// object goes onto the deck's raised card, here A. A second assignment replaces the first, so
// field 1 passes from B to A with no unassign between them.
TEST_F(TabCards, AssigningADeckBringsItsCardsAlongAndFreeingACardDropsItsMembers)
{
    TabCard *b = sm_tabcard_ext(widget(3));
    EXPECT_EQ(sm_tabcard_assign(nullptr, widget(3), nullptr, widget(1)), 0);
    EXPECT_EQ(obj_card(widget(1)), b);
    EXPECT_EQ(sm_tabcard_assign(deck_area(), nullptr, nullptr, widget(1)), 0);
    EXPECT_EQ(obj_card(widget(1)), sm_tabcard_ext(widget(2))) << "the deck's current card";
    sm_tabcard_unassign(widget(1));
    EXPECT_EQ(obj_card(widget(1)), nullptr);
    // Freeing B cuts the links of the objects lying on it, fields 6 and 7, and leaves field 5 on A
    // untouched.
    sm_tabcard_free(widget(3));
    EXPECT_EQ(obj_card(widget(6)), nullptr);
    EXPECT_EQ(obj_card(widget(7)), nullptr);
    EXPECT_EQ(obj_card(widget(5)), sm_tabcard_ext(widget(2)));
}

namespace {

// The caller passes the address of an int as data. With 0 answered for every card, the walk
// reaches all three.
int count_card(SmWidget *, void *data)
{
    ++*static_cast<int *>(data);
    return 0;
}

// The same kind of counter for the objects lying on a card.
int note_object(int, void *, void *data)
{
    ++*static_cast<int *>(data);
    return 0;
}

} // namespace

// Two conditions are kept apart here: an object may be out of sight because its card is not the
// raised one, or because the card or its deck is marked hidden. Field 6 meets the first and not
// the second until a flag is set.
TEST_F(TabCards, TheCardQueriesOtherPartsAsk)
{
    SmArea *area = deck_area();
    EXPECT_EQ(sm_tabdeck_ext(area), deck());
    EXPECT_EQ(sm_tabdeck_card(area, 1), widget(3));
    EXPECT_EQ(sm_tabdeck_card(area, 3), nullptr);
    EXPECT_EQ(sm_obj_tabcard(widget(6)), sm_tabcard_ext(widget(3)));
    EXPECT_NE(sm_tabcard_membership(widget(6)), nullptr);
    EXPECT_EQ(sm_tabcard_membership(widget(1)), nullptr);
    EXPECT_EQ(sm_obj_on_hidden_card(widget(6)), 1) << "B is not current";
    EXPECT_EQ(sm_obj_on_hidden_card(widget(5)), 0);
    EXPECT_EQ(sm_obj_card_blocked(widget(6), 1), 0) << "only hidden cards block with flag 1";
    EXPECT_EQ(sm_obj_card_hidden(widget(6)), 0);
    // Set directly on the area and cleared again below, so the queries after it see a visible
    // deck. Hiding the deck reaches field 5 even though its card A is the raised one.
    area->flags |= AREA_HIDDEN;
    EXPECT_EQ(sm_obj_card_hidden(widget(5)), 1) << "its deck is hidden";
    EXPECT_EQ(sm_obj_card_blocked(widget(5), 1), 1);
    area->flags &= ~AREA_HIDDEN;
    EXPECT_EQ(sm_obj_on_card(sm_tabcard_ext(widget(3)), widget(7)->first), 1);
    EXPECT_EQ(sm_obj_on_card(sm_tabcard_ext(widget(2)), widget(7)->first), 0);
    EXPECT_EQ(sm_tabdeck_encloses(widget(7), area), 1);
    EXPECT_EQ(sm_tabdeck_encloses(widget(1), area), 0);
    // The order follows the tabs: A before C gives -1, C after B gives 1. Field 1 is no tab, so
    // there is nothing to order and the answer is 0.
    EXPECT_EQ(sm_tabcard_field_order(widget(2)->first, widget(4)->first), -1);
    EXPECT_EQ(sm_tabcard_field_order(widget(4)->first, widget(3)->first), 1);
    EXPECT_EQ(sm_tabcard_field_order(widget(1)->first, widget(3)->first), 0);
    int cards = 0, objects = 0;
    EXPECT_EQ(sm_tabdeck_for_each_card(area, count_card, &cards), 0);
    EXPECT_EQ(cards, 3);
    // A null area answers 1 instead of 0, and so does the object walk for a widget that is not a
    // card.
    EXPECT_EQ(sm_tabdeck_for_each_card(nullptr, count_card, &cards), 1);
    EXPECT_EQ(sm_tabcard_for_each_obj(widget(3), note_object, &objects), 0);
    // Fields 6 and 7; card B's own tab is not counted among the objects on it.
    EXPECT_EQ(objects, 2);
    EXPECT_EQ(sm_tabcard_for_each_obj(widget(1), note_object, &objects), 1);
}

namespace {

// Pairs of event and tab field number in order of arrival. It is kept apart from calls(), because
// a card can be announced without having a function.
std::vector<std::pair<int, int>> &java_events()
{
    static std::vector<std::pair<int, int>> list;
    return list;
}

// Notes each card event with the field number of the card's tab.
int note_java(int event, const SmJavaEvent *arguments)
{
    auto *element = static_cast<SmElement *>(arguments->element);
    // An event without an element is noted with field number 0.
    java_events().emplace_back(event, element ? element->field_no : 0);
    return 0;
}

} // namespace

// Runs a full change from A to C with both logs kept. C names no functions in the screen source,
// so its expose appears among the Java events and not in calls().
TEST_F(TabCards, TheJavaBridgeHearsOfEntryAndExposeBeforeAndOfExitAndHideAfterTheFunctions)
{
    java_events().clear();
    sm_java_event_hook_set(note_java);
    ASSERT_EQ(sm_tabcard_hide_expose(0), 0);
    ASSERT_EQ(sm_tabcard_entry_path(sm_tabcard_ext(widget(2)), 0), 0);
    sm_tabcard_select(widget(4));
    ASSERT_EQ(sm_tabcard_exit_path(sm_tabcard_ext(widget(2)), sm_tabcard_ext(widget(4)), 0), 0);
    ASSERT_EQ(sm_tabcard_hide_expose(0), 0);
    sm_java_event_hook_set(nullptr);
    const std::vector<std::pair<int, int>> expected = {{SM_JAVA_EV_CARD_EXPOSE, 2}, {SM_JAVA_EV_CARD_ENTRY, 2},
                                                       {SM_JAVA_EV_CARD_EXIT, 2},   {SM_JAVA_EV_CARD_HIDE, 2},
                                                       {SM_JAVA_EV_CARD_EXPOSE, 4}};
    EXPECT_EQ(java_events(), expected) << "card C has no functions and is still announced";
    EXPECT_EQ(calls(), (std::vector<std::string>{"expose 2", "entry 2", "exit 2", "hide 2"}));
}

// Setting a position property has to have the same effect on the cards as moving the deck
// directly, and a box that is changed so that it no longer fits in its deck has to lose its card.
TEST_F(TabCards, MovingADeckByItsPositionPropertyTakesItsCardsAlongAndABoxMovedOffItsDeckLeavesItsCard)
{
    // The property and id tables are shared state: they are reset before the built-in properties
    // are installed and again at the end, so that other tests do not meet these entries.
    pr_props_reset();
    ASSERT_EQ(pr_builtin_install(), 0);
    SmArea *area = deck_area();
    const int on_b = widget(6)->first->row;
    // The property counts rows from 1 and first_row from 0: row 3 is written as 4, and 2 more
    // gives 6, which is stored as 5.
    ASSERT_EQ(sm_prop_set_int(pr_obj_id(0, area), PR_START_ROW, area->first_row + 1 + 2), 0);
    EXPECT_EQ(area->first_row, 5);
    EXPECT_EQ(widget(3)->first->row, 5);
    EXPECT_EQ(widget(6)->first->row, on_b + 2);
    // A box on card A, moved outside the deck, lies on no card any more.
    SmArea *box = area_insert(sm_cur_screen, 7, 5, 8, 9, 7);
    ASSERT_EQ(sm_tabcard_assign(nullptr, widget(2), nullptr, box), 0);
    // Column 2 lies between the deck's columns 1 and 40, so the box keeps card A.
    EXPECT_EQ(sm_prop_set_int(pr_obj_id(0, box), PR_START_COLUMN, 2 + 1), 0);
    EXPECT_EQ(obj_card(box), sm_tabcard_ext(widget(2))) << "still inside its deck";
    // Column 47 is past the deck's right edge at 40. Reaching out on one side is enough to take
    // the box off the card.
    ASSERT_EQ(sm_prop_set_int(pr_obj_id(0, box), PR_END_COLUMN, 47 + 1), 0);
    EXPECT_EQ(obj_card(box), nullptr);
    pr_props_reset();
    pr_id_reset();
}

namespace {

// An outer deck with cards A (2) and B (3); on B lies an inner deck with cards X (4) and Y
// (5); field 6 lies on X, field 1 on no card.
const char kNestedScreen[] = R"(
screen height=16 width=50 numflds=6 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=10 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "top"
field 2 start_row=3 start_column=2 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=15 hidden=0
  edit name "card_a"
field 3 start_row=3 start_column=8 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=15 hidden=0
  edit name "card_b"
field 4 start_row=5 start_column=4 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=15 hidden=0
  edit name "card_x"
  card 3
field 5 start_row=5 start_column=10 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=15 hidden=0
  edit name "card_y"
  card 3
field 6 start_row=7 start_column=6 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "on_x"
  card 4
box start_row=3 start_column=1 end_row=12 end_column=40 attrib=0x0007 flags=0x0100
  data "\x00\x02\x00\x01\x00\x02"
box start_row=5 start_column=3 end_row=10 end_column=30 attrib=0x0007 flags=0x0100
  data "\x00\x02\x00\x03\x00\x04"
  card 3
)";

} // namespace

// Works on a screen that is built but not opened, so there is no fixture or current screen. The
// deck layout has to be called here by hand, and the screen is freed at the end of the test.
TEST(NestedTabDecks, AnInnerDeckIsHiddenWithTheCardItLiesOn)
{
    SmScreen *screen = nullptr;
    std::string error;
    ASSERT_EQ(screen_source_build(kNestedScreen, &screen, &error), 0) << error;
    sm_screen_tabdecks_layout(screen);
    // Like widget() in the fixture, but bound to this screen, because that helper reads
    // sm_cur_screen.
    auto field = [screen](int n) { return screen->elements[n - 1]->widget; };
    SmArea *outer = screen->areas;
    SmArea *inner = outer ? outer->next : nullptr;
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(sm_tabdeck_ext(inner), nullptr);
    EXPECT_EQ(sm_obj_tabcard(inner), sm_tabcard_ext(field(3)));
    EXPECT_EQ(sm_tabdeck_encloses(field(6), outer), 1) << "through the inner deck";
    EXPECT_EQ(sm_tabdeck_ext(outer)->current, 0);
    // Field 6 lies on X, the inner deck's raised card, so looking at the nearest deck would find
    // it in view. The check has to climb on to the outer deck, where A is raised and not B.
    EXPECT_EQ(sm_obj_on_hidden_card(field(6)), 1) << "its deck lies on B, which is not current";
    EXPECT_EQ(sm_obj_on_hidden_card(field(1)), 0);
    // Raising X raises B along the path.
    sm_tabcard_path_current(sm_tabcard_ext(field(4)), 1);
    EXPECT_EQ(sm_tabdeck_ext(outer)->current, 1);
    EXPECT_EQ(sm_obj_on_hidden_card(field(6)), 0);
    EXPECT_EQ(sm_obj_card_hidden(field(6)), 0);
    // Hiding card B hides the inner deck's cards and what lies on them.
    field(3)->ext_mask |= WIDGET_HIDDEN;
    // B is the raised card at this point, so it is its hidden mark that counts. The mark passes
    // down to the inner deck's tabs and to field 6 on X.
    EXPECT_EQ(sm_obj_card_hidden(field(6)), 1);
    EXPECT_EQ(sm_obj_card_hidden(field(4)), 1);
    EXPECT_EQ(sm_obj_card_blocked(field(6), 1), 1);
    // B is shown again before the path is undone, so the last check sees just the swap from B back
    // to A.
    field(3)->ext_mask &= ~WIDGET_HIDDEN;
    sm_tabcard_path_current(sm_tabcard_ext(field(4)), 0);
    EXPECT_EQ(sm_tabdeck_ext(outer)->current, 0) << "swapped back";
    screen_free(screen);
}

namespace {

// Reads the list afresh at each call. The screen built for this test has a single label, so the
// first one is the one being moved.
SmLabel *first_label() { return sm_cur_screen->labels; }

// Fields are found by name: every move re-sorts the screen's field numbers.
SmWidget *named(const char *name)
{
    for (int i = 0; i < sm_cur_screen->element_count; i++) {
        const char *own = obj_name(sm_cur_screen->elements[i]->widget);
        // A field may have no name, and strcmp must not be given null. If no field matches, the
        // answer is null, which the test's ASSERT_NE catches.
        if (own && std::strcmp(own, name) == 0)
            return sm_cur_screen->elements[i]->widget;
    }
    return nullptr;
}

int find_member(int, void *object, void *data)
{
    // The pair holds the object looked for and whether it was seen. The result is OR-ed in, so
    // members visited after the match do not clear it again.
    auto *look = static_cast<std::pair<void *, bool> *>(data);
    look->second = look->second || object == look->first;
    return 0;
}

// The object a copy made, by its id.
void *copied(int id)
{
    // An id of 0 or less is not looked up and gives null, so a copy that failed stops the test at
    // its ASSERT_NE.
    ObjIdNode *node = id > 0 ? pr_id_lookup(0, id) : nullptr;
    return node ? node->object : nullptr;
}

} // namespace

// After each change the object's card is decided by where it now lies. The deck spans rows 3 to 10
// and columns 1 to 40, and an object that does not fit inside it wholly lies on no card.
TEST_F(TabCards, ObjectsMovedSizedOrCopiedFollowTheDeckThatHoldsThem)
{
    // A label on the first card, beside the deck's fields.
    SmScreen *screen = nullptr;
    std::string error;
    // The label is added to the shared screen source; "card 2" names the field that is A's tab.
    const std::string source = std::string(kDeckScreen) +
                               "label start_row=8 start_column=20 attrib=0x0007 text=\"Dose\"\n  card 2\n";
    ASSERT_EQ(screen_source_build(source.c_str(), &screen, &error), 0) << error;
    register_screen("deck_label", screen);
    ASSERT_EQ(sm_r_form("deck_label"), 0);
    // The cards are kept as pointers while the cases run, because their field numbers can change
    // with each move.
    SmWidget *card_a = named("card_a"), *card_b = named("card_b");
    TabCard *a = sm_tabcard_ext(card_a), *b = sm_tabcard_ext(card_b);
    ASSERT_NE(first_label(), nullptr);
    ASSERT_EQ(obj_card(first_label()), a);
    struct Case {
        const char *what;
        std::function<void *()> change; // answers the object to look at
        TabCard *card;
    };
    // The cases build on each other. "on_b" is moved to column 20 first and is later copied from
    // there, still inside the deck. "on_b2" starts at column 4, so 40 columns take it past the
    // edge at 40. The copy of "on_b" into the screen lands on A although its source lies on B,
    // because A is the raised card.
    const Case cases[] = {
        {"a field moved within the deck stays on its card",
         [] { EXPECT_EQ(sm_n_fset("on_b", FD_COLM, 20), 0); return static_cast<void *>(named("on_b")); }, b},
        {"a field moved below the deck leaves its card",
         [] { EXPECT_EQ(sm_n_fset("on_a", FD_LINE, 12), 0); return static_cast<void *>(named("on_a")); }, nullptr},
        {"a field grown past the deck's edge leaves its card",
         [] { EXPECT_EQ(sm_n_fset("on_b2", FD_LENG, 40), 0); return static_cast<void *>(named("on_b2")); }, nullptr},
        {"a label moved within the deck stays on its card",
         [] { sm_label_move(first_label(), 9, 22); return static_cast<void *>(first_label()); }, a},
        {"a label moved out of the deck leaves its card",
         [] { sm_label_move(first_label(), 12, 22); return static_cast<void *>(first_label()); }, nullptr},
        {"a copy onto a card lies on that card",
         [] { return copied(sm_obj_copy_id(pr_obj_id(0, named("top")), pr_obj_id(0, named("card_b")))); }, b},
        {"a copy into the screen inside the deck goes onto its current card",
         [] { return copied(sm_obj_copy_id(pr_obj_id(0, named("on_b")), pr_obj_id(0, sm_cur_screen))); }, a},
        {"a copy into the screen outside the deck lies on no card",
         [] { return copied(sm_obj_copy_id(pr_obj_id(0, named("top")), pr_obj_id(0, sm_cur_screen))); }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        void *object = c.change();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(obj_card(object), c.card);
        // The link is checked from both ends: the object names its card, and the walk over that
        // card's members must come across the object.
        if (c.card) {
            std::pair<void *, bool> look{object, false};
            sm_tabcard_for_each_obj(c.card == a ? card_a : card_b, find_member, &look);
            EXPECT_TRUE(look.second) << "it is among the card's members";
        }
    }
}

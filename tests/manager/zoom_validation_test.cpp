// Validation asked for in a zoom window works on the window below it: the zoom's columns carry
// the bits of the zoomed array but not its edits, so the array's own function runs, with the
// owner's field and occurrence, and screen validation covers the whole owner. The zoom comes
// back afterwards when the cursor is still on what it shows, and closes otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display_support.h"
#include "screen/arrays/array_scroll.h"
#include "manager/input/input_loop.h"
#include "manager/term/sm_keys.h"
#include "manager/windows/zoom.h"
#include "manager/windows/kept_screens.h"
#include "screen/rules/rules.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_input.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_install.h"
#include "vnt/sm_kept.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_mouse.h"
#include "vnt/sm_rules.h"

using namespace display_test;

namespace {

std::vector<std::string> checked; // "text occurrence" of each call of the array's function
std::vector<int> shown_messages;
int check_answer = 0;

int zoomed_array_check(int field_no, const char *text, int occurrence, int)
{
    checked.push_back(std::string(text) + " " + std::to_string(occurrence));
    // The function runs on the owner, where its field number names one of the array's
    // elements (the first one for an occurrence scrolled out of view).
    EXPECT_EQ(sm_cur_screen->flags & SCR_ZOOM_WINDOW, 0u);
    EXPECT_GE(field_no, 1);
    EXPECT_LE(field_no, 10);
    return check_answer;
}

// Entry and exit functions: "<entry|exit> text occurrence", run on the owner too.
std::vector<std::string> passed;

int zoomed_array_pass(int field_no, const char *text, int occurrence, int flags)
{
    passed.push_back(std::string(flags & K_ENTRY ? "entry " : flags & K_EXIT ? "exit " : "check ") + text + " " +
                     std::to_string(occurrence));
    EXPECT_EQ(sm_cur_screen->flags & SCR_ZOOM_WINDOW, 0u);
    EXPECT_GE(field_no, 1);
    EXPECT_LE(field_no, 10);
    return 0;
}

struct ZoomValidation : DisplayFixture {
    SmScreen *owner = nullptr;

    void SetUp() override
    {
        DisplayFixture::SetUp();
        checked.clear();
        shown_messages.clear();
        check_answer = 0;
        passed.clear();
        FuncEntry entries[] = {{"zoomed_array_check", SM_FUNC(zoomed_array_check), SM_LANG_C, 0, 0, 0},
                               {"zoomed_array_pass", SM_FUNC(zoomed_array_pass), SM_LANG_C, 0, 0, 0}};
        int count = 2;
        sm_install(SM_LIST_FIELD, entries, &count);
        SmMsgHook hook = [](int number, SmMsgPair *) {
            shown_messages.push_back(number);
            return 1;
        };
        sm_install_one(SM_HOOK_MESSAGE, SM_FUNC(hook));
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        // An array of 10 rows holding up to 50 occurrences with its own function, and a
        // required field below it.
        SmScreen *s = screen_new(nullptr, 14, 80);
        s->default_attr = 7;
        ASSERT_EQ(screen_elements_reserve(s, 11), 0);
        SmWidget *rows = widget_new(s, 1, 10, 1, 1, 1, 0, 8, WT_FIELD);
        ASSERT_NE(rows, nullptr);
        ASSERT_NE(widget_scroll_record(rows, 50), nullptr);
        ASSERT_EQ(edit_set_str(rows, CPROG, "zoomed_array_check"), 0);
        SmWidget *below = widget_new(s, 11, 1, 12, 1, 0, 0, 5, WT_FIELD);
        ASSERT_NE(below, nullptr);
        below->first->bits[0] |= 0x10;
        register_screen("zoomed", s);
        ASSERT_EQ(sm_r_form("zoomed"), 0);
        owner = sm_cur_screen;
        ScrollRecord *scroll = sm_fld_array_desc(1);
        ASSERT_NE(scroll, nullptr);
        if (!scroll->store.store) {
            ASSERT_EQ(sm_scroll_store_init(scroll), 0);
        }
        for (int k = 1; k <= 12; k++)
            ASSERT_EQ(sm_o_putfield(1, k, ("row" + std::to_string(k)).c_str()), 0);
    }
    // The owner's array gets entry and exit functions (the zoom opened later copies none).
    void pass_on_entry_and_exit()
    {
        SmWidget *rows = owner->elements[0]->widget;
        ASSERT_EQ(edit_set_str(rows, FE_CPROG, "zoomed_array_pass"), 0);
        ASSERT_EQ(edit_set_str(rows, FX_CPROG, "zoomed_array_pass"), 0);
    }
    void TearDown() override
    {
        sm_zoom_close_all();
        sm_install_one(SM_HOOK_MESSAGE, nullptr);
        sm_key_device(nullptr);
        DisplayFixture::TearDown();
        svscreen_reset();
    }
};

TEST_F(ZoomValidation, TheZoomedArraysFunctionRunsOnTheOwnersOccurrence)
{
    ASSERT_EQ(sm_zoom(1, 12), 1);
    SmScreen *zoom = sm_cur_screen;
    ASSERT_NE(zoom, owner);
    struct Row {
        int answer, result;
    } cases[] = {{0, 0}, {5, -1}};
    for (const Row &row : cases) {
        check_answer = row.answer;
        checked.clear();
        EXPECT_EQ(validate_current_element(K_NORMAL), row.result) << row.answer;
        EXPECT_EQ(checked, std::vector<std::string>{"row12 12"}) << row.answer;
        EXPECT_EQ(sm_cur_screen, zoom) << "the zoom is back, on the same occurrence";
        EXPECT_EQ(sm_occ_display_no(zoom->current_element), 12);
    }
    // Leaving the field in the zoom validates it the same way.
    zoom->current_field = zoom->current_element->field_no; // as its entry recorded it
    checked.clear();
    EXPECT_EQ(field_run_exit(K_NORMAL, 1), -1);
    EXPECT_EQ(checked, std::vector<std::string>{"row12 12"});
    EXPECT_EQ(sm_cur_screen, zoom);
}

TEST_F(ZoomValidation, ScreenValidationInTheZoomCoversTheOwner)
{
    ASSERT_EQ(sm_zoom(1, 3), 1);
    SmScreen *zoom = sm_cur_screen;
    EXPECT_EQ(sm_s_val(), -1);
    EXPECT_EQ(shown_messages, std::vector<int>{32790}) << "the owner's required field is empty";
    auto validated = [](const char *call) {
        return std::find(checked.begin(), checked.end(), call) != checked.end();
    };
    EXPECT_TRUE(validated("row1 1"));
    EXPECT_TRUE(validated("row12 12")) << "every occurrence of the array, in the store too";
    EXPECT_EQ(sm_cur_screen, owner) << "the cursor went to a field the zoom does not show: it closed";
    ASSERT_NE(owner->current_element, nullptr);
    EXPECT_EQ(owner->current_element->field_no, 11);
    EXPECT_FALSE(owner->flags & SCR_ZOOM_OWNER);

    ASSERT_EQ(sm_putfield(11, "x"), 0);
    ASSERT_EQ(sm_zoom(1, 3), 1);
    zoom = sm_cur_screen;
    checked.clear();
    EXPECT_EQ(sm_s_val(), 0);
    EXPECT_TRUE(validated("row12 12"));
    EXPECT_EQ(sm_cur_screen, zoom) << "all passed: the zoom is back";
    EXPECT_EQ(sm_occ_display_no(zoom->current_element), 3);
}

// The zoom's columns copy the array without its entry and exit functions: they run on the
// owner, on the occurrence the zoom shows, while the zoom keeps the field recorded as entered.
TEST_F(ZoomValidation, EntryAndExitFunctionsRunOnTheOwnersOccurrence)
{
    pass_on_entry_and_exit();
    ASSERT_EQ(sm_zoom(1, 12), 1);
    SmScreen *zoom = sm_cur_screen;
    ASSERT_NE(zoom, owner);
    EXPECT_EQ(field_run_entry(K_NORMAL), 0);
    EXPECT_EQ(passed, std::vector<std::string>{"entry row12 12"});
    ASSERT_EQ(sm_cur_screen, zoom) << "the zoom is back";
    int occurrence = 0;
    EXPECT_EQ(field_exit_pending(zoom, &occurrence), zoom->current_element->field_no);
    EXPECT_EQ(occurrence, 12);
    passed.clear();
    checked.clear();
    EXPECT_EQ(field_run_exit(K_NORMAL, 1), 0);
    EXPECT_EQ(checked, std::vector<std::string>{"row12 12"}) << "validated first";
    EXPECT_EQ(passed, std::vector<std::string>{"exit row12 12"});
    EXPECT_EQ(sm_cur_screen, zoom);
    EXPECT_EQ(field_exit_pending(zoom, nullptr), 0);
}

// The cursor has gone on in the zoom when the exit of the field it left runs (as the input loop
// runs it): the owner, placed on the new occurrence, may no longer show the one left, whose exit
// functions run all the same.
TEST_F(ZoomValidation, TheExitOfAnOccurrenceTheOwnerNoLongerShowsRuns)
{
    pass_on_entry_and_exit();
    ASSERT_EQ(sm_zoom(1, 3), 1);
    SmScreen *zoom = sm_cur_screen;
    ASSERT_EQ(field_run_entry(K_NORMAL), 0);
    int left = field_exit_pending(zoom, nullptr);
    ASSERT_GT(left, 0);
    ASSERT_EQ(sm_o_gofield(left, 15), 0);
    ASSERT_EQ(sm_cur_screen, zoom);
    passed.clear();
    const int here = zoom->current_field;
    zoom->current_field = left;
    EXPECT_EQ(field_run_exit(K_ARROW, 0), 0);
    EXPECT_EQ(passed, std::vector<std::string>{"exit row3 3"});
    ASSERT_EQ(sm_cur_screen, zoom);
    zoom->current_field = here;
    EXPECT_EQ(sm_occ_display_no(zoom->current_element), 15) << "the cursor stays where it went";
}

std::vector<int> zoom_keys;

int play_zoom_keys(int)
{
    if (zoom_keys.empty())
        return 0;
    int key = zoom_keys.front();
    zoom_keys.erase(zoom_keys.begin());
    return key;
}

// Moving in the zoom by keys: the field left has its exit functions run and the field entered
// its entry functions, each on the owner's occurrence, once.
TEST_F(ZoomValidation, KeysInTheZoomRunTheOwnersFunctionsOnce)
{
    pass_on_entry_and_exit();
    ASSERT_EQ(sm_zoom(1, 3), 1);
    sm_keys_forget();
    sm_input_state_reset();
    sm_key_device(play_zoom_keys);
    zoom_keys = {TAB, SM_KEY_CLOSE_PENDING, SM_KEY_CLOSE_PENDING};
    passed.clear();
    checked.clear();
    int key = sm_input(0);
    sm_key_device(nullptr);
    sm_input_state_reset();
    sm_keys_forget();
    EXPECT_EQ(key, SM_KEY_CLOSE_PENDING);
    // What the owner runs once the zoom has closed is the owner's own business.
    passed.resize(std::min<size_t>(passed.size(), 3));
    EXPECT_EQ(passed, (std::vector<std::string>{"entry row3 3", "exit row3 3", "entry row4 4"}));
    EXPECT_EQ(checked, std::vector<std::string>{"row3 3"}) << "validated once on the way out";
}

// A key handed back to the application leaves the zoom's field entered: the next input goes
// on from it, and leaving it runs its exit once, on the owner's occurrence.
TEST_F(ZoomValidation, TheFieldEnteredBeforeAKeyWentBackKeepsItsExitPending)
{
    pass_on_entry_and_exit();
    ASSERT_EQ(sm_zoom(1, 3), 1);
    sm_keys_forget();
    sm_input_state_reset();
    sm_key_device(play_zoom_keys);
    zoom_keys = {SM_PF(1)};
    EXPECT_EQ(sm_input(0), SM_PF(1));
    zoom_keys = {TAB, SM_KEY_CLOSE_PENDING, SM_KEY_CLOSE_PENDING};
    passed.clear();
    checked.clear();
    EXPECT_EQ(sm_input(0), SM_KEY_CLOSE_PENDING);
    sm_key_device(nullptr);
    sm_input_state_reset();
    sm_keys_forget();
    passed.resize(std::min<size_t>(passed.size(), 2));
    EXPECT_EQ(passed, (std::vector<std::string>{"exit row3 3", "entry row4 4"}));
    EXPECT_EQ(checked, std::vector<std::string>{"row3 3"});
}

// A kept screen opened again is a new window on the same record: the field entered in its
// earlier opening has no exit pending, not even after a zoom of it stepped out and back.
TEST_F(ZoomValidation, AFieldEnteredInAnEarlierOpeningOfTheOwnerHasNoExitPending)
{
    const char *names[] = {"zoomed"};
    ASSERT_EQ(sm_svscreen(names, 1), 0);
    ASSERT_EQ(sm_close_screen(), 0);
    ASSERT_EQ(sm_r_form("zoomed"), 0);
    SmScreen *kept = sm_cur_screen;
    ASSERT_EQ(sm_gofield(11), 0);
    ASSERT_EQ(field_run_entry(K_NORMAL), 0);
    ASSERT_EQ(field_exit_pending(kept, nullptr), 11);
    ASSERT_EQ(sm_close_screen(), 0);
    ASSERT_EQ(sm_r_form("zoomed"), 0);
    ASSERT_EQ(sm_cur_screen, kept) << "the kept record is opened again";
    EXPECT_EQ(field_exit_pending(kept, nullptr), 0);

    // Screen validation in the zoom stops on the empty required field: the zoom closes.
    ASSERT_EQ(sm_zoom(1, 3), 1);
    EXPECT_EQ(sm_s_val(), -1);
    ASSERT_EQ(sm_cur_screen, kept);
    EXPECT_EQ(field_exit_pending(kept, nullptr), 0);
}

} // namespace

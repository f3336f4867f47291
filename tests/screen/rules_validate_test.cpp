// Field, group and screen validation: the checks, check digits, and the order in which the
// functions and hooks run.
#include "rules_support.h"

#include "vnt/sm_calc.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_ksl.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_array.h"
#include "vnt/sm_field.h"
#include "screen/objects/obj_ids.h"
#include "screen/arrays/array_scroll.h"
#include "manager/grid/grid_rows.h"
#include "screen/stores/wrap_engine.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/manager_slots.h"

#include <string>
#include <vector>

namespace {

// The functions and hooks under test are installed as plain function pointers, which can't carry
// fixture state, so what they observe goes into these namespace-scope variables. Validation::SetUp
// empties calls before a test. Row functions further down append to the same list.
std::vector<std::string> calls;
// What the recording functions return to validation. 0 passes and lets the validated mark be set,
// 1 passes but leaves a field unmarked, and the other values used here (3 for a group, 7 for a
// field) make the validation return -1.
int function_answer = 0;
int seen_flags = 0;
int seen_field_inquiry = 0;
// A non-null value makes recording_cprog clear sm_cur_screen, as if the function had closed the
// screen. It holds the screen itself because TearDown uses the same pointer to put the current
// screen back.
SmScreen *close_in_function = nullptr;
SmElement *move_cursor_in_function = nullptr;

// Records field number, text and occurrence in one string, so that a comparison of calls checks
// order and arguments together. The flags and the inquiry result are kept apart, because they
// interest just one test and would clutter the others.
int recording_cprog(int field_no, const char *text, int occurrence, int flags)
{
    calls.push_back("cprog " + std::to_string(field_no) + " " + text + " " + std::to_string(occurrence));
    seen_flags = flags;
    seen_field_inquiry = sm_inquire(SC_AFLDNO);
    // A test may set one of these two switches but not both. Once sm_cur_screen is null, the
    // cursor move below would dereference it.
    if (close_in_function)
        sm_cur_screen = nullptr;
    if (move_cursor_in_function)
        sm_cur_screen->current_element = move_cursor_in_function;
    return function_answer;
}

// Answers 0 so that it shows its place in the order without influencing the result. The leading
// "default" tells its entries apart from those of the named function.
int recording_default(int field_no, const char *, int, int)
{
    calls.push_back("default " + std::to_string(field_no));
    return 0;
}

int recording_group(const char *name, int flags)
{
    calls.push_back(std::string("group ") + name);
    seen_flags = flags;
    return function_answer;
}

// Installs the two named functions that tests attach through the CPROG edit, and returns the
// shared switches to neutral before a test. A test chooses the behaviour by setting
// function_answer or a switch after this.
struct Validation : RulesFixture {
    void SetUp() override
    {
        RulesFixture::SetUp();
        calls.clear();
        function_answer = 0;
        seen_flags = 0;
        close_in_function = nullptr;
        move_cursor_in_function = nullptr;
        FuncEntry entries[] = {
            {"rec_cprog", SM_FUNC(recording_cprog), SM_LANG_C, 0, 0, 0},
        };
        int count = 1;
        sm_install(SM_LIST_FIELD, entries, &count);
        FuncEntry groups[] = {
            {"rec_group", SM_FUNC(recording_group), SM_LANG_C, 0, 0, 0},
        };
        // sm_install takes the count by pointer, so it is set again here and the second call
        // doesn't depend on what the first left in it.
        count = 1;
        sm_install(SM_LIST_GROUP, groups, &count);
    }
    // The hooks and the push-button property are process-wide and would otherwise stay active in
    // later tests. The debug hook is not among those removed here, so a test in this fixture that
    // sets it must remove it itself.
    void TearDown() override
    {
        sm_install_one(SM_HOOK_FIELD_DEFAULT, nullptr);
        rules_set_field_event_hook(nullptr);
        rules_set_tm_field_hook(nullptr);
        pr_qel7_set(PR_QEL7_VALIDATE_PUSHBUTTONS, 0);
        // The current screen has to be back in place before the base fixtures tear down, because
        // the closing test ends with sm_cur_screen null.
        if (close_in_function)
            sm_cur_screen = close_in_function;
        RulesFixture::TearDown();
    }
    // Makes an unnamed six-character field. A null limit leaves that edit off altogether, which is
    // how the table of ranges gets a field with a low limit and no high one.
    SmWidget *ranged(int n, int cls, const char *low, const char *high)
    {
        SmWidget *w = field(n, nullptr, 6);
        set_class(w, cls);
        if (low) {
            EXPECT_EQ(edit_set_str(w, RANGEL, low), 0);
        }
        if (high) {
            EXPECT_EQ(edit_set_str(w, RANGEH, high), 0);
        }
        return w;
    }
};

// Walks one field through the states of its validated mark (0x20): a failed check, a mark that
// skips the checks although the field is still empty, and a passed check that sets the mark.
TEST_F(Validation, RequiredFieldsAndTheValidatedMark)
{
    SmWidget *w = field(1, "f", 5);
    w->first->bits[0] |= 0x10;
    EXPECT_EQ(sm_fval(1), -1);
    EXPECT_EQ(messages, std::vector<int>{32790});
    EXPECT_EQ(screen->current_element, w->first);
    messages.clear();
    w->first->bits[0] |= 0x20; // already validated: no checks
    EXPECT_EQ(sm_fval(1), 0);
    EXPECT_TRUE(messages.empty());
    // put writes straight into the element and leaves the mark alone, so tests clear it by hand
    // before they validate changed text. With the mark still set, the new text would pass without
    // being looked at.
    w->first->bits[0] &= ~0x20;
    put(w, 0, "ab");
    EXPECT_EQ(sm_n_fval("f"), 0);
    EXPECT_EQ(w->first->bits[0] & 0x20, 0x20);
    // The answer -2 means there was nothing to validate (field 0, occurrence -1, an unknown name),
    // as opposed to -1 for a field that was checked and refused.
    EXPECT_EQ(sm_fval(0), -2);
    EXPECT_EQ(sm_o_fval(1, -1), -2);
    EXPECT_EQ(sm_n_fval("none"), -2);
}

TEST_F(Validation, MustFillCountsDataPositions)
{
    SmWidget *w = field(1, "f", 4);
    w->first->bits[1] |= 0x10;
    // The field is four long and put pads with blanks, so "ab" leaves two positions unfilled and
    // fails, while "abcd" fills them and passes.
    put(w, 0, "ab");
    EXPECT_EQ(sm_fval(1), -1);
    EXPECT_EQ(messages, std::vector<int>{SM_MUSTFILL});
    put(w, 0, "abcd");
    EXPECT_EQ(sm_fval(1), 0);
}

TEST_F(Validation, RangesByCharacterClass)
{
    // The class decides how text is compared. In class 1, "0015" lies between 10 and 20 as a
    // number, though as text it would sort before "10". Class 4 takes signs and decimals, so 5.01
    // exceeds 5 and -4.9 is inside -5. Class 0 compares letters. The row with no high limit
    // expects 15 to be refused, so an absent limit doesn't mean unbounded here.
    struct Row {
        int cls;
        const char *low, *high, *text;
        int result;
    } rows[] = {
        {1, "10", "20", "0015", 0}, {1, "10", "20", "9", -1},     {1, "10", nullptr, "15", -1},
        {4, "-5", "5", "-0", 0},    {4, "-5", "5", "+3", 0},      {4, "-5", "5", "4.000", 0},
        {4, "-5", "5", "5.01", -1}, {4, "-5", "5", "-6", -1},     {4, "-5", "5", "-4.9", 0},
        {0, "b", "d", "c", 0},      {0, "b", "d", "e", -1},
    };
    int n = 1;
    for (const Row &row : rows) {
        // A new field per row starts with a clear validated mark and no limits from the row
        // before. The counter serves as field number and screen row alike.
        SmWidget *w = ranged(n, row.cls, row.low, row.high);
        put(w, 0, row.text);
        messages.clear();
        EXPECT_EQ(sm_fval(n), row.result) << row.text;
        EXPECT_EQ(messages, row.result ? std::vector<int>{SM_OUTRANGE} : std::vector<int>{}) << row.text;
        n++;
    }
}

TEST_F(Validation, SecondPairOfLimitsMayAccept)
{
    SmWidget *w = field(1, nullptr, 4);
    set_class(w, 1);
    // The same two keys occur twice, giving the pairs 1 to 3 and 7 to 9, so the edits are attached
    // as one prepared list. The text 2 fits the first pair and 8 the second. 5 lies between them
    // and is refused.
    const unsigned char run[] = {4, RANGEL, '1', 0, 4, RANGEH, '3', 0, 4, RANGEL, '7', 0,
                                 4, RANGEH, '9', 0, 0};
    ASSERT_EQ(edit_list_attach(w, run, sizeof run), 0);
    for (const char *text : {"2", "8"}) {
        put(w, 0, text);
        w->first->bits[0] &= ~0x20;
        EXPECT_EQ(sm_fval(1), 0) << text;
    }
    put(w, 0, "5");
    w->first->bits[0] &= ~0x20;
    EXPECT_EQ(sm_fval(1), -1);
}

// Type 10 follows the Luhn rule: "18" doubles the 1 and adds 8, giving 10, a multiple of ten,
// while "19" gives 11. For type 11, "35" weighs the 3 twice and adds 5, giving 11, and "36" gives
// 12. Field number 0 returns the verdict without a message. With a real field number the refusal
// is shown too.
TEST_F(Validation, CheckDigits)
{
    field(1, "f", 12);
    struct Row {
        int field;
        const char *text;
        int type, minimum, result, message;
    } rows[] = {
        {0, "18", 10, 2, 0, 0},
        {0, "19", 10, 2, -1, 0},
        {0, "79927398713", 10, 1, 0, 0},
        {1, "79927398710", 10, 1, -1, SM_CKDIGIT},
        {1, "18", 10, 3, -1, SM_TOO_FEW_DIGITS},
        {0, "1-8", 10, 2, 0, 0}, // non-digits are skipped
        {0, "35", 11, 2, 0, 0},
        {0, "36", 11, 2, -1, 0},
        {0, "00", 11, 2, 0, 0},
        {0, "12", 7, 2, 0, 0}, // no such rule: passes
    };
    for (const Row &row : rows) {
        messages.clear();
        EXPECT_EQ(sm_ckdigit(row.field, row.text, 0, row.type, row.minimum), row.result) << row.text;
        EXPECT_EQ(messages, row.message ? std::vector<int>{row.message} : std::vector<int>{}) << row.text;
    }
    ASSERT_EQ(sm_putfield(1, "18"), 0);
    // With a null text the digits come from the field itself, here the 18 stored on the line
    // before.
    EXPECT_EQ(sm_ckdigit(1, nullptr, 0, 10, 2), 0);
}

TEST_F(Validation, CheckDigitEditOnAField)
{
    SmWidget *w = field(1, "f", 6);
    // The edit holds the same two numbers that the direct calls pass as type and minimum: rule 10,
    // at least two digits.
    ASSERT_EQ(edit_set_str(w, CKDIGIT, "10 2"), 0);
    put(w, 0, "18");
    EXPECT_EQ(sm_fval(1), 0);
    put(w, 0, "19");
    w->first->bits[0] &= ~0x20;
    EXPECT_EQ(sm_fval(1), -1);
    EXPECT_EQ(messages, std::vector<int>{SM_CKDIGIT});
}

// Four observers write into one list, so the comparison fixes their relative order: event hook,
// the field's named function, the default function, then the tm hook. The validated mark is
// examined after they have run.
TEST_F(Validation, FunctionsAndHooksRunInTheirOrder)
{
    SmWidget *w = field(1, "f", 5);
    ASSERT_EQ(edit_set_str(w, CPROG, "rec_cprog"), 0);
    put(w, 0, "abc");
    w->first->bits[0] |= 0x40; // modified
    ASSERT_EQ(sm_install_one(SM_HOOK_FIELD_DEFAULT, SM_FUNC(recording_default)), 0);
    rules_set_field_event_hook([](int event, FieldRef *, int) {
        calls.push_back("event " + std::to_string(event));
        return 0;
    });
    rules_set_tm_field_hook([](int event, int, int field_no, int occurrence, const char *text) {
        calls.push_back("tm " + std::to_string(event) + " " + std::to_string(field_no) + " " +
                        std::to_string(occurrence) + " " + text);
        return 0;
    });
    EXPECT_EQ(sm_fval(1), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"event 4", "cprog 1 abc 1", "default 1", "tm 6 1 1 abc"}));
    // The 64 comes from the modified bit (0x40) set above. The function can tell from its flags
    // whether the field was changed.
    EXPECT_EQ(seen_flags, K_USER | 64);
    EXPECT_EQ(seen_field_inquiry, 1);
    EXPECT_EQ(w->first->bits[0] & 0x20, 0x20);
}

TEST_F(Validation, MathStatementsRunAfterTheFunctions)
{
    SmWidget *f = field(1, "f", 5);
    SmWidget *total = field(2, "total", 5);
    ASSERT_EQ(edit_set_str(f, CPROG, "rec_cprog"), 0);
    // The statements run left to right on the live field. With f at 20, total becomes 20 * 2 = 40
    // first, and then f becomes 21. In the other order total would be 42.
    ASSERT_EQ(edit_set_str(f, CALC, "total = f * 2; f = f + 1"), 0);
    put(f, 0, "20");
    // The hook is a lambda without captures, which is what converts to a function pointer, so its
    // record has to be static. It is cleared explicitly because static storage survives a repeated
    // run of the test.
    static std::vector<int> debugged;
    debugged.clear();
    rules_set_debug_hook([](int cls, int event, void *data, int) {
        if (cls == 7 && event == 3) {
            debugged.push_back(*static_cast<int *>(data));
            EXPECT_EQ(calls.size(), 1u); // the field's function ran first
        }
        return 0;
    });
    EXPECT_EQ(sm_fval(1), 0);
    // Removed before the failing statements are tried. They run the field's function again, which
    // lengthens calls and would break the expectation of one call inside the hook.
    rules_set_debug_hook(nullptr);
    EXPECT_EQ(debugged, std::vector<int>{1});
    EXPECT_EQ(data(total).substr(0, 2), "40");
    EXPECT_EQ(data(f).substr(0, 2), "21");
    EXPECT_EQ(f->first->bits[0] & 0x20, 0x20); // the assignment to itself keeps the mark stored after it
    EXPECT_EQ(messages, std::vector<int>{});

    struct Row {
        const char *math;
        int message;
    } rows[] = {
        {"1 = 2", SM_DESTINATION},
        {"total 2", SM_EQUALS},
    };
    for (const Row &row : rows) {
        messages.clear();
        f->first->bits[0] &= ~0x20;
        ASSERT_EQ(edit_set_str(f, CALC, row.math), 0);
        // The cursor starts on the other field, so finding it on f afterwards proves that the
        // failed statement moved it.
        screen->current_element = total->first;
        EXPECT_EQ(sm_fval(1), -1) << row.math;
        EXPECT_EQ(messages, std::vector<int>{row.message}) << row.math;
        EXPECT_EQ(screen->current_element, f->first) << row.math;
        EXPECT_EQ(f->first->bits[0] & 0x20, 0) << row.math;
    }
}

// Separates two outcomes of a field function: 1 lets validation succeed but withholds the mark, so
// the field will be validated again, while 7 refuses the field and brings the cursor back to it.
TEST_F(Validation, AFunctionAnsweringOneLeavesTheFieldNotValidated)
{
    SmWidget *w = field(1, "f", 5);
    ASSERT_EQ(edit_set_str(w, CPROG, "rec_cprog"), 0);
    function_answer = 1;
    EXPECT_EQ(sm_fval(1), 0);
    EXPECT_EQ(w->first->bits[0] & 0x20, 0);
    function_answer = 7;
    SmWidget *other = field(2, "g", 5);
    screen->current_element = other->first;
    EXPECT_EQ(sm_fval(1), -1);
    EXPECT_EQ(screen->current_element, w->first); // put back on the field
}

TEST_F(Validation, AFunctionThatMovesTheCursorLeavesTheFieldNotValidated)
{
    SmWidget *w = field(1, "f", 5);
    SmWidget *other = field(2, "g", 5);
    ASSERT_EQ(edit_set_str(w, CPROG, "rec_cprog"), 0);
    screen->current_element = w->first;
    move_cursor_in_function = other->first;
    EXPECT_EQ(sm_fval(1), 0);
    EXPECT_EQ(w->first->bits[0] & 0x20, 0) << "the function took the cursor elsewhere";
    EXPECT_EQ(screen->current_element, other->first);
    move_cursor_in_function = nullptr;
    // The cursor still stands on the other field during this call, yet the mark is set. What
    // withholds the mark is a move made while the function runs, not a cursor that is elsewhere
    // beforehand.
    EXPECT_EQ(sm_fval(1), 0);
    EXPECT_EQ(w->first->bits[0] & 0x20, 0x20);
}

TEST_F(Validation, AFunctionThatClosesTheScreenEndsValidation)
{
    SmWidget *w = field(1, "f", 5);
    ASSERT_EQ(edit_set_str(w, CPROG, "rec_cprog"), 0);
    ASSERT_EQ(sm_install_one(SM_HOOK_FIELD_DEFAULT, SM_FUNC(recording_default)), 0);
    close_in_function = screen;
    // Validation has to notice that the current screen is gone as soon as the function returns. It
    // answers -1, and the default function, which would normally come next, isn't called.
    EXPECT_EQ(sm_fval(1), -1);
    EXPECT_EQ(calls, (std::vector<std::string>{"cprog 1  1"}));
}

// The fields are taken in number order: the button's function stays silent, a passes and keeps its
// mark, and b, required and empty, stops the run with the cursor on it.
TEST_F(Validation, ScreenValidationStopsAtTheFirstFailureAndSkipsPushButtons)
{
    SmWidget *button = field(1, "ok", 6, 1, WT_PUSH_BUTTON);
    ASSERT_EQ(edit_set_str(button, CPROG, "rec_cprog"), 0);
    SmWidget *a = field(2, "a", 5);
    SmWidget *b = field(3, "b", 5);
    b->first->bits[0] |= 0x10;
    EXPECT_EQ(sm_s_val(), -1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(a->first->bits[0] & 0x20, 0x20);
    EXPECT_EQ(screen->current_element, b->first);
    put(b, 0, "x");
    EXPECT_EQ(sm_s_val(), 0);
    pr_qel7_set(PR_QEL7_VALIDATE_PUSHBUTTONS, 1); // the application property validate_pushbuttons
    EXPECT_EQ(sm_s_val(), 0);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(Validation, GroupsAreValidatedThroughTheirFunction)
{
    SmGroup *g = group_new(screen, GP_SINGLE_BIT);
    ASSERT_EQ(edit_set_str(g, NAMED, "choice"), 0);
    ASSERT_EQ(edit_set_str(g, CPROG, "rec_group"), 0);
    ASSERT_EQ(group_add_member(g, field(1, "r", 4, 2, WT_RADIO_BUTTON)), 0);
    g->flags |= GP_MODIFIED_BIT;
    EXPECT_EQ(sm_n_gval("choice"), 0);
    EXPECT_EQ(calls, std::vector<std::string>{"group choice"});
    EXPECT_EQ(seen_flags, K_USER | 64);
    EXPECT_EQ(g->flags & GP_VALIDATED_BIT, GP_VALIDATED_BIT);
    EXPECT_EQ(sm_n_gval("nothing"), -2);
    function_answer = 3;
    // The first call set the group's validated bit, and it isn't cleared here. The new answer
    // still comes through, so that bit doesn't keep the group's function from running again.
    EXPECT_EQ(sm_n_gval("choice"), -1);
    // Screen validation reaches the group through its first member.
    calls.clear();
    // The group has two radio elements but its function appears once in calls, so the remaining
    // member doesn't trigger it a second time.
    EXPECT_EQ(sm_s_val(), -1);
    EXPECT_EQ(calls, std::vector<std::string>{"group choice"});
    EXPECT_EQ(sm_n_validate("choice"), -1);
    EXPECT_EQ(sm_n_validate("nothing"), -2);
}

TEST_F(Validation, ObjectsByIdAndByName)
{
    SmWidget *a = field(1, "a", 4, 3);
    a->first[2].bits[0] |= 0x10; // the third occurrence is required
    EXPECT_EQ(sm_validate(pr_obj_id(0, a)), 0); // its first element only
    EXPECT_EQ(sm_n_validate("a[3]"), -1);
    EXPECT_EQ(sm_n_validate("a[2]"), 0);
    EXPECT_EQ(sm_validate(0x7ffffffe), -1); // the whole screen
    EXPECT_EQ(sm_validate(12345), -2);
    // The answer is -1 and not -2: the name is found, and what it stands for fails because of the
    // required third occurrence.
    EXPECT_EQ(sm_n_validate("form1"), -1);
    // By name with an element or an occurrence, and a name subscripted by element.
    EXPECT_EQ(sm_e_fval("a", 3), -1);
    EXPECT_EQ(sm_e_fval("a", 2), 0);
    EXPECT_EQ(sm_i_fval("a", 3), -1);
    EXPECT_EQ(sm_i_fval("a", 1), 0);
    EXPECT_EQ(sm_n_validate("a[[3]]"), -1);
    EXPECT_EQ(sm_n_validate("a[[2]]"), 0);
    EXPECT_EQ(sm_n_validate("a[[4]]"), -2) << "the widget has three elements";
}

// Buttons, toggles, radio buttons, check boxes, option menus, list boxes and scales are not
// checked (a required one may stay empty) but their functions run; text fields and combo
// boxes are checked.
TEST_F(Validation, ControlsRunTheirFunctionsWithoutTheChecks)
{
    struct Row {
        int type, result;
    } rows[] = {
        {WT_FIELD, -1},         {WT_SINGLE_LINE_TEXT, -1}, {WT_PUSH_BUTTON, 0},       {WT_TOGGLE_BUTTON, 0},
        {WT_RADIO_BUTTON, 0},   {WT_CHECK_BOX, 0},         {WT_OPTION_MENU, 0},       {WT_LIST_BOX, 0},
        {WT_HORIZONTAL_SCALE, 0}, {WT_VERTICAL_SCALE, 0},  {WT_COMBO_BOX, -1},
    };
    int n = 1;
    for (const Row &row : rows) {
        SmWidget *w = field(n, nullptr, 6, 1, row.type);
        w->first->bits[0] |= 0x10; // required, and empty
        ASSERT_EQ(edit_set_str(w, CPROG, "rec_cprog"), 0);
        calls.clear();
        messages.clear();
        EXPECT_EQ(sm_fval(n), row.result) << row.type;
        // A refused field has no call recorded. The required check comes before the named
        // function, and a failure there ends validation without running it.
        EXPECT_EQ(calls.size(), row.result ? 0u : 1u) << row.type;
        EXPECT_EQ(messages, row.result ? std::vector<int>{32790} : std::vector<int>{}) << row.type;
        n++;
    }
}

TEST_F(Validation, ASystemWindowRunsNoDefaultFieldFunction)
{
    SmWidget *w = field(1, "f", 5);
    ASSERT_EQ(edit_set_str(w, CPROG, "rec_cprog"), 0);
    ASSERT_EQ(sm_install_one(SM_HOOK_FIELD_DEFAULT, SM_FUNC(recording_default)), 0);
    screen->flags |= SCR_SYSTEM_WINDOW;
    EXPECT_EQ(sm_fval(1), 0);
    EXPECT_EQ(calls, std::vector<std::string>{"cprog 1  1"}) << "the named function runs all the same";
    screen->flags &= ~SCR_SYSTEM_WINDOW;
}

// Every occurrence of a scrolling array is validated, those scrolled out above and below the
// window too; a failure scrolls the array to show the occurrence and puts the cursor on it.
TEST_F(Validation, ScreenValidationReachesOccurrencesScrolledOutOfView)
{
    // Three elements show a window onto up to ten occurrences, of which eight are filled. With
    // occurrence 4 shown first the window holds 4 to 6, so 2 lies above it, 5 inside and 7 below.
    // The row {8, 6} has the empty one on the last element.
    SmWidget *rows = field(1, "rows", 6, 3);
    for (int i = 0; i < 3; i++)
        rows->first[i].bits[0] |= 0x10; // required, and so are the occurrences the store makes
    ScrollRecord *scroll = widget_scroll_record(rows, 10);
    ASSERT_NE(scroll, nullptr);
    ASSERT_EQ(sm_scroll_store_init(scroll), 0);
    SmWidget *after = field(4, "after", 5);
    after->first->bits[0] |= 0x10;
    ASSERT_EQ(sm_putfield(4, "x"), 0);
    struct Row {
        int empty;       // the occurrence left empty (0: none)
        int first_shown; // the occurrence the first element shows
        int result;
    } cases[] = {
        {0, 1, 0}, {0, 4, 0}, {2, 4, -1}, {5, 4, -1}, {7, 4, -1}, {7, 1, -1}, {8, 6, -1},
    };
    for (const Row &row : cases) {
        // All eight are written again in each round, so the occurrence left empty by the case
        // before is filled and the new one is the sole possible failure.
        for (int k = 1; k <= 8; k++)
            ASSERT_EQ(sm_o_putfield(1, k, k == row.empty ? "" : "x"), 0);
        ASSERT_EQ(sm_array_scroll(1, row.first_shown, -1), 0);
        // Parks the cursor outside the array. A cursor found on the array afterwards must have
        // been put there by the failed validation.
        screen->current_element = after->first;
        messages.clear();
        EXPECT_EQ(sm_s_val(), row.result) << row.empty << " " << row.first_shown;
        if (row.result == 0)
            continue;
        EXPECT_EQ(messages, std::vector<int>{32790}) << row.empty;
        ASSERT_NE(screen->current_element, nullptr);
        EXPECT_EQ(screen->current_element->widget, rows) << row.empty;
        EXPECT_EQ(element_shown_occurrence(screen->current_element), row.empty) << row.first_shown;
    }
    // An occurrence protected from validation is left alone wherever it lies.
    ASSERT_EQ(sm_o_putfield(1, 8, "x"), 0);
    ASSERT_EQ(sm_o_putfield(1, 7, ""), 0);
    ASSERT_EQ(sm_array_scroll(1, 1, -1), 0);
    ASSERT_GE(sm_o_bitop(1, 7, BIT_SET, SM_NBIT_VPROTECT), 0);
    messages.clear();
    EXPECT_EQ(sm_s_val(), 0);
}

// A word-wrapped text counts as empty when it holds no line.
TEST_F(Validation, ARequiredWrappedTextNeedsALine)
{
    SmWidget *text = field(1, "notes", 10, 3);
    for (int i = 0; i < 3; i++)
        text->first[i].bits[1] |= 0x40;
    text->first->bits[0] |= 0x10;
    const unsigned char lengths[8] = {0, 1, 0, 20, 1, 0, 10, 0};
    ASSERT_EQ(screen_read_lengths(screen, lengths, sizeof lengths, 1), 0);
    ScrollStoreRecord *core = array_store_of(text->scroll);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(sm_s_val(), -1);
    EXPECT_EQ(messages, std::vector<int>{32790});
    const std::string words = "some words that wrap";
    // The words go into the store and not into the elements, as text longer than the ten-column
    // line must be wrapped. A non-negative answer means success.
    ASSERT_GE(ww_write_text(core, words.data(), static_cast<int>(words.size())), 0);
    EXPECT_EQ(sm_s_val(), 0);
}

TEST_F(Validation, EditMaskDataIsChecked)
{
    SmWidget *w = field(1, "f", 3);
    // The literal is split before each 9 because a hex escape takes in as many hex digits as
    // follow: "\x019" would be a single character. The hyphen isn't a hex digit, so no split is
    // needed there. The mask reads digit, literal hyphen, digit.
    ASSERT_EQ(edit_set_str(w, EDITMASK, "\x01" "9\x02-\x01" "9"), 0);
    set_class(w, 7);
    put(w, 0, "1-2");
    EXPECT_EQ(sm_fval(1), 0);
    put(w, 0, "a-2");
    w->first->bits[0] &= ~0x20;
    EXPECT_EQ(sm_fval(1), -1);
    EXPECT_EQ(messages, std::vector<int>{SM_RX1});
}

} // namespace

namespace {

// A list of its own for entry and exit tests, whose entries include flags. The same function can
// run on entry, on validation and on exit, and the flags tell those calls apart.
std::vector<std::string> events;

int entry_function(int field_no, const char *text, int occurrence, int flags)
{
    events.push_back("fn " + std::to_string(field_no) + " " + text + " " + std::to_string(occurrence) +
                     " " + std::to_string(flags));
    return 0;
}

int default_function(int field_no, const char *, int, int flags)
{
    events.push_back("default " + std::to_string(field_no) + " " + std::to_string(flags));
    return 0;
}

// Routes named function, default function, debug hook, field event hook and tm hook into one list,
// so a single comparison checks how they interleave. They answer 0 and so don't change the
// outcome. TearDown must remove them again, since they are process-wide.
struct EntryExit : RulesFixture {
    void SetUp() override
    {
        RulesFixture::SetUp();
        events.clear();
        FuncEntry entries[] = {{"entry_fn", SM_FUNC(entry_function), SM_LANG_C, 0, 0, 0}};
        int count = 1;
        sm_install(SM_LIST_FIELD, entries, &count);
        ASSERT_EQ(sm_install_one(SM_HOOK_FIELD_DEFAULT, SM_FUNC(default_function)), 0);
        rules_set_debug_hook([](int cls, int event, void *, int) {
            events.push_back("debug " + std::to_string(cls) + "." + std::to_string(event));
            return 0;
        });
        rules_set_field_event_hook([](int event, FieldRef *, int) {
            events.push_back("event " + std::to_string(event));
            return 0;
        });
        rules_set_tm_field_hook([](int event, int, int, int, const char *) {
            events.push_back("tm " + std::to_string(event));
            return 0;
        });
    }
    void TearDown() override
    {
        sm_install_one(SM_HOOK_FIELD_DEFAULT, nullptr);
        rules_set_debug_hook(nullptr);
        rules_set_field_event_hook(nullptr);
        rules_set_tm_field_hook(nullptr);
        RulesFixture::TearDown();
    }
};

TEST_F(EntryExit, EntryAndExitRunTheirFunctionsInOrder)
{
    SmWidget *w = field(1, "f", 5);
    ASSERT_EQ(edit_set_str(w, FE_CPROG, "entry_fn"), 0);
    ASSERT_EQ(edit_set_str(w, FX_CPROG, "entry_fn"), 0);
    put(w, 0, "abc");
    screen->current_element = w->first;
    // Entry and exit mirror each other around the named function: the default function runs before
    // it on entry and after it on exit.
    EXPECT_EQ(field_run_entry(K_NORMAL), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"debug 7.0", "tm 8", "event 2", "default 1 128", "fn 1 abc 1 128"}));
    events.clear();
    // The exit falls into two parts. Validation comes first, from debug 7.2 to tm 6, and the exit
    // proper follows from debug 7.1 on. Success clears current_field, which is why a second exit
    // finds nothing to do.
    EXPECT_EQ(field_run_exit(K_NORMAL, 1), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"debug 7.2", "event 4", "default 1 0", "tm 6", "debug 7.1", "event 3",
                                                "fn 1 abc 1 48", "default 1 48"}));
    EXPECT_EQ(screen->current_field, 0);
    events.clear();
    EXPECT_EQ(field_run_exit(K_NORMAL, 1), 0); // nothing recorded any more
    EXPECT_TRUE(events.empty());
}

TEST_F(EntryExit, EntryMarksTheFieldFreshlyEnteredForClearOnInput)
{
    static int marked;
    marked = 0;
    // Installing a set of slots returns the previous one, so installing an empty set serves to
    // read what was there. The test then changes one slot in a copy and puts the saved set back at
    // the end, because the slots are shared with other tests.
    ScreenManagerSlots saved = screen_manager_slots_install(ScreenManagerSlots{});
    ScreenManagerSlots recording = saved;
    recording.field_entered_again = [] { marked++; };
    screen_manager_slots_install(recording);
    SmWidget *w = field(1, "f", 5);
    EXPECT_EQ(field_run_entry(K_NORMAL), 0); // no current element: nothing happens
    EXPECT_EQ(marked, 0);
    screen->current_element = w->first;
    EXPECT_EQ(field_run_entry(K_NORMAL), 0);
    EXPECT_EQ(marked, 1);
    screen_manager_slots_install(saved);
}

int group_function(const char *name, int flags)
{
    events.push_back(std::string("group ") + name + " " + std::to_string(flags));
    return 0;
}

int group_default(const char *name, int flags)
{
    events.push_back(std::string("group default ") + name + " " + std::to_string(flags));
    return 0;
}

TEST_F(EntryExit, GroupEntryAndExitRunTheirFunctionsInOrder)
{
    FuncEntry entries[] = {{"group_fn", SM_FUNC(group_function), SM_LANG_C, 0, 0, 0}};
    int count = 1;
    sm_install(SM_LIST_GROUP, entries, &count);
    ASSERT_EQ(sm_install_one(SM_HOOK_GROUP_DEFAULT, SM_FUNC(group_default)), 0);
    SmGroup *g = group_new(screen, GP_SINGLE_BIT);
    ASSERT_EQ(edit_set_str(g, NAMED, "choice"), 0);
    ASSERT_EQ(edit_set_str(g, FE_CPROG, "group_fn"), 0);
    ASSERT_EQ(edit_set_str(g, FX_CPROG, "group_fn"), 0);
    ASSERT_EQ(group_add_member(g, field(1, "r", 4, 2, WT_RADIO_BUTTON)), 0);
    g->flags |= GP_MODIFIED_BIT;
    screen->current_group = g;
    EXPECT_EQ(group_run_entry(K_NORMAL), 0);
    // Flag 64 again reports the modified bit set on the group: 192 is 128 + 64 and 80 is 16 + 64.
    EXPECT_EQ(events, (std::vector<std::string>{"debug 8.0", "event 5", "group default choice 192",
                                                "group choice 192"}));
    EXPECT_EQ(screen->current_group_no, g->number);
    events.clear();
    EXPECT_EQ(group_run_exit(K_NORMAL), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"debug 8.1", "group choice 80", "group default choice 80",
                                                "event 6"}));
    EXPECT_EQ(screen->current_group_no, 0);
    events.clear();
    EXPECT_EQ(group_run_exit(K_NORMAL), 0) << "nothing recorded any more";
    EXPECT_TRUE(events.empty());
    // The group default function is installed by this test and not by the fixture, whose TearDown
    // removes just the field one.
    sm_install_one(SM_HOOK_GROUP_DEFAULT, nullptr);
}

// A list box of a radio group made for list selection selects the item the cursor enters.
TEST_F(EntryExit, EnteringAListOfARadioGroupSelectsTheItem)
{
    SmGroup *g = group_new(screen, GP_SINGLE_BIT);
    ASSERT_EQ(edit_set_str(g, NAMED, "pick"), 0);
    SmWidget *list = field(1, "l", 4, 3, WT_LIST_BOX);
    ASSERT_EQ(group_add_member(g, list), 0);
    struct Row {
        bool list_selection;
        int entered, selected; // occurrence entered, occurrence selected afterwards (0 none)
    } rows[] = {{false, 2, 0}, {true, 2, 2}, {true, 3, 3}};
    for (const Row &row : rows) {
        list->state = static_cast<std::uint16_t>(row.list_selection ? list->state | 0x80 : list->state & ~0x80);
        screen->current_element = list->first + row.entered - 1;
        field_run_entry(K_NORMAL);
        int selected = 0;
        for (int k = 1; k <= 3; k++)
            if (list->first[k - 1].bits[2] & 0x10)
                selected = selected ? -1 : k;
        // A second selected item turns the result into -1, so the comparison fails when an old
        // selection is left standing as well as when the wrong item is chosen.
        EXPECT_EQ(selected, row.selected) << row.list_selection << " " << row.entered;
        field_run_exit(K_NORMAL, 0);
    }
}

TEST_F(EntryExit, AReopenedScreenExitsTheOccurrenceItShowsNotTheOneEnteredBefore)
{
    // An entry left pending on the screen's earlier window: the record (a kept screen, or a
    // new one at a freed one's address) opens again as another window, its cursor elsewhere.
    SmWidget *w = field(1, "f", 5, 2);
    ASSERT_EQ(edit_set_str(w, FX_CPROG, "entry_fn"), 0);
    put(w, 0, "one");
    put(w, 1, "two");
    screen->current_element = w->first + 1;
    ASSERT_EQ(field_run_entry(K_NORMAL), 0);
    // A different window id makes the record look like another window. The entry recorded for
    // element 2 no longer belongs to it, so no exit is pending, and the exit below must report the
    // element under the cursor, "one" in occurrence 1.
    screen->window_id += 1000;
    screen->current_element = w->first;
    screen->current_field = 1;
    EXPECT_EQ(field_exit_pending(screen, nullptr), 0);
    events.clear();
    EXPECT_EQ(field_run_exit(K_NORMAL, 1), 0);
    EXPECT_NE(std::find(events.begin(), events.end(), "fn 1 one 1 48"), events.end())
        << ::testing::PrintToString(events);
}

TEST_F(EntryExit, ARefusedValidationKeepsTheFieldEntered)
{
    SmWidget *w = field(1, "f", 5);
    w->first->bits[0] |= 0x10; // required and empty
    screen->current_element = w->first;
    field_run_entry(K_NORMAL);
    // Validation failed, so the exit stops there and current_field keeps the field number. The
    // field can then be left later, once it holds a value.
    EXPECT_EQ(field_run_exit(K_NORMAL, 1), -1);
    EXPECT_EQ(screen->current_field, 1);
    EXPECT_EQ(messages, std::vector<int>{32790});
}

} // namespace

namespace {

// SetUp doesn't reset this answer, so a test sets it before a row function can run. 0 accepts the
// row, while 1 and 4 are used to refuse it.
int row_answer = 0;
std::vector<int> row_inner_answers;

// The row function validates the first cell of its row, as row functions do.
int row_function(int field_no, int occurrence, int)
{
    calls.push_back("row " + std::to_string(field_no) + " " + std::to_string(occurrence));
    // A nested validation from inside the row's own. It has to return at once for a cell of that
    // row, otherwise the cell would start the row again and the two would call each other without
    // end.
    row_inner_answers.push_back(sm_fval(1));
    return row_answer;
}

// A grid of one row whose columns are two fields; its row function is row_check.
SmArea *two_column_grid(SmScreen *screen, SmWidget *name, SmWidget *age)
{
    FuncEntry entries[] = {{"row_check", SM_FUNC(row_function), SM_LANG_C, 0, 0, 0}};
    int count = 1;
    sm_install(SM_LIST_GRID, entries, &count);
    row_inner_answers.clear();
    SmArea *grid = area_insert(screen, 0, 0, 2, 20, 0); // one row
    grid->flags = AREA_GRID;
    EXPECT_EQ(edit_set_str(grid, 7, "row_check"), 0);
    int cell = 0;
    for (SmWidget *w : {name, age}) {
        auto *column = reinterpret_cast<GridColumnMember *>(ext_get_or_add(w, EXT_GRID_COLUMN, sizeof(GridColumnMember)));
        column->grid = grid;
        // Numbers the columns in the order given: name gets 0 and age gets 1. This makes age the
        // last column, whose element closes the row when the whole screen is validated.
        column->first_cell_col = cell++;
    }
    EXPECT_EQ(sm_grid_new(grid), 0);
    return grid;
}

TEST_F(Validation, GridRowsValidateThroughTheGridAndExemptTheirCells)
{
    SmWidget *name = field(1, "name", 5);
    SmWidget *age = field(2, "age", 5);
    name->first->bits[0] |= 0x10; // required and empty: fails as a plain field
    two_column_grid(screen, name, age);
    EXPECT_EQ(sm_fval(1), -1) << "outside row validation the cell is checked";
    messages.clear();
    put(name, 0, "Ann");
    row_answer = 1;
    EXPECT_EQ(screen_validate(screen, K_USER), -1) << "the row function refused the row";
    EXPECT_EQ(calls.back(), "row 2 1") << "the last column's element closed the row";
    put(name, 0, "");
    // The cell is now required and empty with no mark to excuse it. The row still passes and the
    // nested call answers 0, so it is the row validation in progress that exempts the cell.
    name->first->bits[0] &= ~0x20; // validated again from scratch
    row_answer = 0;
    calls.clear();
    row_inner_answers.clear();
    EXPECT_EQ(sm_grid_row_validate(age->first, K_USER), 0);
    EXPECT_EQ(row_inner_answers, std::vector<int>{0}) << "cells of the row under validation pass at once";
    EXPECT_EQ(sm_fval(1), -1) << "and are checked again afterwards";
}

// A cell that passes has its row validated by the grid, whichever way the cell is validated;
// the grid itself validates as its row.
TEST_F(Validation, AGridCellThatPassesHasItsRowValidated)
{
    SmWidget *name = field(1, "name", 5);
    SmWidget *age = field(2, "age", 5);
    SmArea *grid = two_column_grid(screen, name, age);
    put(name, 0, "Ann");
    struct Row {
        int row_answer, result;
    } cases[] = {{0, 0}, {4, -1}};
    // Three routes lead to the same row: the cell by number, the grid by id, and the cell under
    // the cursor. The row function runs once for each, and its refusal becomes the result of the
    // call that started it.
    for (const Row &row : cases) {
        row_answer = row.row_answer;
        calls.clear();
        EXPECT_EQ(sm_fval(1), row.result) << row.row_answer;
        EXPECT_EQ(calls, std::vector<std::string>{"row 1 1"}) << row.row_answer;
        calls.clear();
        EXPECT_EQ(sm_validate(pr_obj_id(0, grid)), row.result) << row.row_answer;
        EXPECT_EQ(calls, std::vector<std::string>{"row 1 1"}) << row.row_answer;
        calls.clear();
        screen->current_element = age->first;
        EXPECT_EQ(validate_current_element(K_NORMAL), row.result) << row.row_answer;
        EXPECT_EQ(calls, std::vector<std::string>{"row 2 1"}) << row.row_answer;
    }
    // A field outside grids has no row to validate.
    SmWidget *plain = field(3, "plain", 5);
    put(plain, 0, "x");
    calls.clear();
    EXPECT_EQ(sm_fval(3), 0);
    EXPECT_TRUE(calls.empty());
}

// A tab card validates the widgets lying on it, a grid on it with all its cells, and then
// itself; screen validation reaches them through the card, and a deck through its cards.
TEST_F(Validation, ATabCardValidatesWhatLiesOnItGridsIncluded)
{
    SmWidget *card_widget = field(1, "card", 6, 1, WT_TAB_CARD);
    SmWidget *name = field(2, "name", 5);
    name->first->bits[0] |= 0x10;
    SmWidget *first = field(3, "first", 5);
    SmWidget *last = field(4, "last", 5);
    SmArea *grid = two_column_grid(screen, first, last);
    SmArea *deck_area = area_insert(screen, 10, 0, 20, 30, 0);
    deck_area->flags |= AREA_TAB_DECK;
    // The deck keeps a pointer to this array, so it has static storage. The pointer and count are
    // cleared at the end of the test, before the fixture tears the screen down, and no clean-up
    // then works on an array that the deck didn't allocate.
    static SmWidget *cards[1];
    cards[0] = card_widget;
    auto *deck = reinterpret_cast<TabDeck *>(ext_new(EXT_TAB_DECK, sizeof(TabDeck)));
    deck->cards = cards;
    deck->card_count = 1;
    deck->area = deck_area;
    ext_attach(deck_area, &deck->ext);
    auto *card = reinterpret_cast<TabCard *>(ext_get_or_add(card_widget, EXT_TAB_CARD, sizeof(TabCard)));
    card->deck = deck;
    card->widget = card_widget;
    // The grid joins the card as one object. Its two columns aren't made members themselves, so
    // their row is reached through the grid.
    for (void *object : {static_cast<void *>(name), static_cast<void *>(grid)})
        reinterpret_cast<CardMember *>(ext_get_or_add(object, EXT_CARD_MEMBER, sizeof(CardMember)))->card = card;
    screen->flags |= SCR_HAS_TAB_DECKS;

    EXPECT_EQ(sm_fval(1), -1) << "the required field on the card is empty";
    EXPECT_EQ(screen->current_element, name->first);
    put(name, 0, "x");
    struct Row {
        int row_answer, result;
    } cases[] = {{4, -1}, {0, 0}};
    for (const Row &row : cases) {
        row_answer = row.row_answer;
        calls.clear();
        EXPECT_EQ(sm_fval(1), row.result) << row.row_answer;
        EXPECT_EQ(calls, std::vector<std::string>{"row 4 1"}) << "the grid's row, closed by its last column";
        calls.clear();
        EXPECT_EQ(sm_s_val(), row.result) << row.row_answer;
        EXPECT_EQ(calls, std::vector<std::string>{"row 3 0"}) << "reached through the card only, as a screen's row";
        calls.clear();
        EXPECT_EQ(sm_validate(pr_obj_id(0, deck_area)), row.result) << row.row_answer;
        EXPECT_EQ(calls, std::vector<std::string>{"row 4 1"});
    }
    deck->cards = nullptr;
    deck->card_count = 0;
}

} // namespace

namespace {

// Push-button default tracking: the requests that told the presentation layer of an element's
// button state, by field number.
std::vector<int> told_buttons;

struct DefaultButton : RulesFixture {
    void SetUp() override
    {
        RulesFixture::SetUp();
        told_buttons.clear();
        pi_set_control_hook([](int request, long, void *data) {
            // The pointer's type depends on the request, so it is treated as an element only after
            // the request number has matched.
            if (request == 0x0709)
                told_buttons.push_back(static_cast<SmElement *>(data)->field_no);
            return 0;
        });
    }
    // Clears the list first, so the result holds what this one entry reported and nothing from
    // earlier steps. leave does the same for an exit.
    std::vector<int> enter(SmWidget *w, int flags = K_NORMAL)
    {
        told_buttons.clear();
        screen->current_element = w->first;
        field_run_entry(flags);
        return told_buttons;
    }
    std::vector<int> leave()
    {
        told_buttons.clear();
        field_run_exit(K_NORMAL, 1);
        return told_buttons;
    }
};

TEST_F(DefaultButton, AnotherPushButtonTakesTheDefaultLookUntilTheNextEntry)
{
    SmWidget *ok = field(1, "ok", 4, 1, WT_PUSH_BUTTON);
    SmWidget *other = field(2, "other", 4, 1, WT_PUSH_BUTTON);
    SmWidget *text = field(3, "text", 4);
    screen->default_button_field = 1;
    screen->default_button_occ = 1;
    EXPECT_EQ(enter(other), (std::vector<int>{2, 1})) << "the entered button, then the default one";
    EXPECT_EQ(leave(), (std::vector<int>{2, 1}));
    // Going on to a plain field reports both buttons one last time, which ends the borrowed
    // default look. Entering the text again reports nothing, so the remembered button has been
    // forgotten.
    EXPECT_EQ(enter(text), (std::vector<int>{2, 1})) << "the remembered button is given back once";
    EXPECT_EQ(leave(), std::vector<int>{});
    EXPECT_EQ(enter(text), std::vector<int>{});
    leave();
    EXPECT_EQ(enter(ok), std::vector<int>{1}) << "the default button itself";
    leave();
    EXPECT_EQ(enter(other, K_EXPOSE), std::vector<int>{}) << "an exposure enters without tracking";
    // Field and occurrence together name the default button, so both are set to zero to leave the
    // screen without one.
    screen->default_button_field = screen->default_button_occ = 0;
    EXPECT_EQ(enter(other), std::vector<int>{}) << "a screen without a default button";
}

} // namespace

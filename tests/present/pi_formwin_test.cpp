// Form windows through the real screen manager on the recording driver: screens opened and
// closed by name become form windows at the next synchronisation; kept screens are hidden and
// shown again; closed ones are parked and destroyed; stacked windows may open as dialogs. Then
// the cell size, the user's resizing and sm_translatecoords on a form record of their own.
#include <utility>

#include "tests/support/golden.h"
#include "tests/manager/display_support.h"
#include "tests/present/present_support.h"

#include "manager/input/input_loop.h"
#include "manager/windows/window_close.h"
#include "present/core/pi_control.h"
#include "present/sync/pi_formwin.h"
#include "present/core/pi_globals.h"
#include "present/input/pi_inq.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_label.h"
#include "present/sync/pi_sync.h"
#include "screen/objects/pi_flags.h"
#include "screen/screenfile/screen_source.h"
#include "manager/windows/kept_screens.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_input.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_kept.h"
#include "vnt/sm_msgbox.h"

#include <fstream>
#include <sstream>

namespace {

// The log, with the font handles counted from the first one this test saw: handles are numbers
// of a table the whole program shares, so earlier tests move them.
std::string log_text()
{
    const std::string font = "PI_OP_FONT_NORMALIZE ";
    int first = -1;
    std::string text;
    for (const std::string &line : pi_record_log()) {
        if (line.rfind(font, 0) == 0) {
            const int handle = std::atoi(line.c_str() + font.size());
            // The first handle seen becomes 1 and the others keep their distance from it: handles
            // 7, 7 and 9 are written as 1, 1 and 3. The golden text therefore does not depend on
            // which tests ran earlier.
            if (first < 0)
                first = handle;
            text += font + std::to_string(handle - first + 1) + "\n";
            continue;
        }
        text += line + "\n";
    }
    return text;
}

int count_of(const std::string &prefix)
{
    // Matching by prefix lets a caller choose how much to pin down: the bare operation name counts
    // any result, while "PI_OP_FORM_HIDE 0 form=entry" also fixes the result and the form. A name
    // that begins another operation's name would count both.
    int count = 0;
    for (const std::string &line : pi_record_log())
        if (line.rfind(prefix, 0) == 0)
            count++;
    return count;
}

void clean_layer()
{
    // Run before and after each test, because the driver, the hooks and the key setup are global
    // and would otherwise carry over into the next test.
    pi_setup_reset();
    pi_record_uninstall();
    pi_set_control_hook(nullptr);
    pi_set_io_hook(nullptr);
    pi_mark_keys_set_up(0);
}

struct FormWindows : display_test::DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        clean_layer();
        // The recording driver has to be in place before sm_pi_setup, which sets the layer up on
        // it. The log is cleared afterwards so that tests count just their own operations.
        ASSERT_TRUE(pi_record_install());
        ASSERT_EQ(sm_pi_setup(nullptr, nullptr), 0);
        pi_record_clear_log();
    }
    void TearDown() override
    {
        // Closing a window only parks its form, so the synchronisation after this loop must run
        // while the driver is still installed; clean_layer takes it away at the end.
        while (sm_top_window)
            sm_close_screen();
        pi_sync(); // the closed forms are destroyed
        DisplayFixture::TearDown();
        // Empties the list of kept screens, so a name given to sm_svscreen in one test does not
        // keep a like-named screen in another.
        svscreen_reset();
        clean_layer();
    }
    // A screen with a display text and a field.
    void screen_with_label(const char *name, int rows, int cols, unsigned char style = 0x80)
    {
        // The name serves twice: it is the key under which sm_r_form and sm_r_window find the
        // screen, and the text of its label. Tests pass style 0 for the base form and leave the
        // default for windows put over it.
        SmScreen *s = screen_new(nullptr, rows, cols);
        s->default_attr = 7;
        s->style = style;
        screen_elements_reserve(s, 1);
        widget_new(s, 1, 1, 2, 2, 1, 0, 8, WT_SINGLE_LINE_TEXT);
        label_insert(s, 1, 2, name, 7);
        register_screen(name, s);
    }
};

TEST_F(FormWindows, AFormAndAWindowOverItBecomeWindowsAtOneSync)
{
    screen_with_label("base", 10, 40, 0);
    screen_with_label("over", 5, 20);
    ASSERT_EQ(sm_r_form("base"), 0);
    // Both opens change just the screen manager's own state. The one pi_sync below turns the two
    // screens into windows, and the golden text fixes the order of the driver calls.
    ASSERT_EQ(sm_r_window("over", 2, 4), 0);
    EXPECT_EQ(count_of("PI_OP_FORM_CREATE"), 0) << "nothing reaches the driver before the sync";
    pi_sync();
    test_support::expect_golden("present", "form_and_window", log_text());
    EXPECT_EQ(pi_screen_has_window(sm_cur_screen), 1);
}

TEST_F(FormWindows, AKeptScreenIsHiddenAndShownAgainWithoutASecondCreate)
{
    screen_with_label("base", 10, 40, 0);
    screen_with_label("entry", 5, 20);
    const char *names[] = {"entry"};
    // The name is put on the kept list before the screen is opened, so the close further down
    // keeps the screen.
    ASSERT_EQ(sm_svscreen(names, 1), 0);
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("entry", 1, 1), 0);
    pi_sync();
    ASSERT_EQ(count_of("PI_OP_FORM_CREATE"), 2);
    pi_record_clear_log();

    // Closing a kept screen leads to a hide at the synchronisation, with no park and no destroy.
    // The window lives on, which is why opening the screen again needs a show and not a second
    // create.
    ASSERT_EQ(sm_close_window(), 0);
    pi_sync();
    EXPECT_EQ(count_of("PI_OP_FORM_KEEP_REFUSED"), 1);
    EXPECT_EQ(count_of("PI_OP_FORM_HIDE 0 form=entry"), 1);
    EXPECT_EQ(count_of("PI_OP_FORM_PARK"), 0);
    EXPECT_EQ(count_of("PI_OP_FORM_DESTROY"), 0);

    pi_record_clear_log();
    ASSERT_EQ(sm_r_window("entry", 1, 1), 0);
    pi_sync();
    EXPECT_EQ(count_of("PI_OP_FORM_CREATE"), 0);
    EXPECT_EQ(count_of("PI_OP_FORM_SHOW 0 form=entry"), 1);
}

TEST_F(FormWindows, AClosedScreenIsParkedAtOnceAndDestroyedAtTheNextSync)
{
    screen_with_label("base", 10, 40, 0);
    screen_with_label("over", 5, 20);
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("over", 1, 1), 0);
    pi_sync();
    pi_record_clear_log();
    // The close works in two stages: the form is parked and its label destroyed right away, while
    // the window itself waits for pi_sync. Hence the destroy count is 0 before the synchronisation
    // and 1 after it.
    ASSERT_EQ(sm_close_window(), 0);
    EXPECT_EQ(count_of("PI_OP_FORM_PARK 0 form=over"), 1);
    EXPECT_EQ(count_of("PI_OP_LABEL_DESTROY 1"), 1) << "its objects go with the window";
    EXPECT_EQ(count_of("PI_OP_FORM_DESTROY"), 0);
    pi_sync();
    EXPECT_EQ(count_of("PI_OP_FORM_DESTROY"), 1);
}

TEST_F(FormWindows, AScreenOpenedAndClosedBeforeTheSyncNeverReachesTheDriver)
{
    screen_with_label("base", 10, 40, 0);
    screen_with_label("over", 5, 20);
    ASSERT_EQ(sm_r_form("base"), 0);
    // The base form gets its window first and the log is cleared, so any create or destroy counted
    // below could come only from the short-lived window.
    pi_sync();
    pi_record_clear_log();
    ASSERT_EQ(sm_r_window("over", 1, 1), 0);
    ASSERT_EQ(sm_close_window(), 0);
    pi_sync();
    EXPECT_EQ(count_of("PI_OP_FORM_CREATE"), 0);
    EXPECT_EQ(count_of("PI_OP_FORM_DESTROY"), 0);
}

TEST_F(FormWindows, WithStackedDialogsAWindowOverAFormOpensAsADialog)
{
    screen_with_label("base", 10, 40, 0);
    screen_with_label("over", 5, 20);
    // Both settings run in one test to show that the option is read when the window is opened: the
    // same two screens give a plain window first and a dialog next.
    for (bool dialogs : {false, true}) {
        SCOPED_TRACE(dialogs);
        pi_globals()->options->flags = dialogs ? PI_OPT_STACKED_DIALOGS : 0;
        ASSERT_EQ(sm_r_form("base"), 0);
        ASSERT_EQ(sm_r_window("over", 1, 1), 0);
        pi_sync();
        EXPECT_EQ((sm_cur_screen->flags & SCR_DIALOG) != 0, dialogs);
        EXPECT_EQ(pi_form_is_dialog(pi_screen_form(sm_cur_screen)), dialogs ? 1 : 0);
        // The stack is emptied and synchronised inside the loop, so the second round opens its
        // windows afresh under the new option.
        while (sm_top_window)
            sm_close_screen();
        pi_sync();
    }
    // The options are global, so the flag is put back for whatever runs next.
    pi_globals()->options->flags = 0;
}

TEST_F(FormWindows, AFormWhoseCursorSitsInAButtonKeepsItsFieldsShown)
{
    // A push button first: the cursor enters it and the window shows no text cursor. Only the
    // screen being hidden hides the form's fields, whatever the cursor does.
    SmScreen *built = nullptr;
    std::string error;
    ASSERT_EQ(screen_source_build(R"(
screen height=10 width=40 numflds=2 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=4 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=4 hidden=0
  edit name "press"
  value 1 "Press"
field 2 start_row=3 start_column=4 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "after"
)", &built, &error), 0) << error;
    register_screen("buttons", built);
    ASSERT_EQ(sm_r_form("buttons"), 0);
    sm_input_state_reset();
    // The key is scripted before sm_input is called, so the call can place the cursor in the push
    // button and then return instead of waiting for input.
    pi_record_script([] { pi_inq_put(EXIT); });
    EXPECT_EQ(sm_input(0), EXIT);
    sm_input_state_reset();
    ASSERT_EQ(sm_cur_screen->current_field, 1);
    auto hidden = [&] {
        std::vector<int> answers;
        for (int field = 1; field <= 2; field++) {
            PiObject *object = pi_obj_of_elem(sm_cur_screen->elements[field - 1]);
            // An element without a presentation object answers -1, which matches neither 0 nor 1,
            // so a missing object cannot pass as shown or hidden.
            answers.push_back(object ? pi_obj_is_hidden(object) : -1);
        }
        return answers;
    };
    EXPECT_EQ(hidden(), (std::vector<int>{0, 0})) << "a button current hides nothing";
    sm_c_off();
    EXPECT_EQ(hidden(), (std::vector<int>{0, 0})) << "the cursor turned off hides nothing";
    sm_c_on();
    // The hidden property's mark, the default attribute drawn blank, is what hides them.
    sm_cur_screen->default_attr |= 0x8;
    // The attribute is changed without a synchronisation in between: pi_obj_is_hidden works from
    // the screen's present state and not from a stored answer.
    EXPECT_EQ(hidden(), (std::vector<int>{1, 1})) << "a hidden screen hides them";
    sm_cur_screen->default_attr &= ~0x8u;
}

TEST_F(FormWindows, AHideRequestActsOnlyWhenHiddenWindowsAreHidden)
{
    screen_with_label("base", 10, 40, 0);
    ASSERT_EQ(sm_r_form("base"), 0);
    pi_sync();
    PiForm *form = pi_screen_form(sm_cur_screen);
    pi_record_clear_log();
    // The hook answers 0 whether or not it acts, so the return value says nothing; the hide
    // registry shows if the request was taken.
    EXPECT_EQ(pi_control_hook(PI_CTL_FORM_HIDE, 0, sm_cur_screen), 0);
    EXPECT_EQ(pi_reg_find(form, PI_REG_HIDE), nullptr);
    pi_globals()->options->flags = PI_OPT_HIDE_HIDDEN;
    // Keeping a form visible outranks the option. After the mark is withdrawn below, the same hide
    // request is registered and reaches the driver at the next pi_sync.
    EXPECT_EQ(pi_control_hook(PI_CTL_FORM_KEEP_VISIBLE, 1, sm_cur_screen), 0);
    EXPECT_EQ(pi_control_hook(PI_CTL_FORM_HIDE, 0, sm_cur_screen), 0);
    EXPECT_EQ(pi_reg_find(form, PI_REG_HIDE), nullptr) << "a form kept visible is not hidden";
    EXPECT_EQ(pi_control_hook(PI_CTL_FORM_KEEP_VISIBLE, 0, sm_cur_screen), 0);
    EXPECT_EQ(pi_control_hook(PI_CTL_FORM_HIDE, 0, sm_cur_screen), 0);
    EXPECT_NE(pi_reg_find(form, PI_REG_HIDE), nullptr);
    pi_sync();
    EXPECT_EQ(count_of("PI_OP_FORM_HIDE 0 form=base"), 1);
    pi_globals()->options->flags = 0;
}

// ---- Labels on a shown form -------------------------------------------------------------

TEST_F(FormWindows, AClearedLabelWidthRecreatesTheLabelAndAsksItsNaturalSize)
{
    screen_with_label("base", 10, 40, 0);
    ASSERT_EQ(sm_r_form("base"), 0);
    pi_sync();
    SmLabel *label = sm_cur_screen->labels;
    ASSERT_NE(pi_label_of(label), nullptr);
    edit_set_str(label, 102, "1"); // sizes to its contents
    ASSERT_EQ(pi_flag_set(label, 14, 1, "0"), 0);
    pi_record_clear_log();
    // The hook receives an untyped pointer, so the object travels together with its kind.
    PiKindObject which{SM_OBJ_LABEL, label};
    // The change takes the old record down at once, but the new one is made by pi_sync. Code
    // holding a PiLabel across a property change must therefore look it up again.
    pi_control_hook(PI_CTL_PROP_CHANGED_KIND, 14, &which);
    EXPECT_EQ(pi_label_of(label), nullptr) << "dropped";
    pi_sync();
    PiLabel *record = pi_label_of(label);
    ASSERT_NE(record, nullptr) << "created again";
    EXPECT_EQ(count_of("PI_OP_LABEL_CREATE"), 1);
    int width = -1, height = -1;
    EXPECT_EQ(pi_label_size(record, &width, &height), 0);
    // The log was cleared before the change, so this allows one natural size request in total over
    // the synchronisation and the size query.
    EXPECT_EQ(count_of("PI_OP_NATURAL_SIZE 8"), 1);
}

TEST_F(FormWindows, AStartColumnChangeWritesThePixelXAndRelaysOutWithoutRecreating)
{
    screen_with_label("base", 10, 40, 0);
    ASSERT_EQ(sm_r_form("base"), 0);
    pi_sync();
    SmLabel *label = sm_cur_screen->labels;
    PiLabel *record = pi_label_of(label);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(pi_flag_set(label, 15, 1, "5"), 0); // 5 cells of 8 pixels
    pi_record_clear_log();
    PiKindObject which{SM_OBJ_LABEL, label};
    // The column is converted with the cell width and stored in flag 41 as 5 x 8 = 40. The record
    // stays the same object and the form is merely marked for a new layout, so the driver sees no
    // create or destroy.
    pi_control_hook(PI_CTL_PROP_CHANGED_KIND, 15, &which);
    EXPECT_STREQ(pi_flag_get(label->head.ext, 41, nullptr), "40");
    EXPECT_EQ(pi_label_of(label), record);
    EXPECT_TRUE(pi_screen_form(sm_cur_screen)->pending & PI_FORM_PENDING_RELAYOUT);
    pi_sync();
    EXPECT_EQ(count_of("PI_OP_LABEL_CREATE"), 0);
    EXPECT_EQ(count_of("PI_OP_LABEL_DESTROY"), 0);
}

TEST_F(FormWindows, ALabelShownTwiceBeforeTheSyncIsQueuedOnce)
{
    screen_with_label("base", 10, 40, 0);
    ASSERT_EQ(sm_r_form("base"), 0);
    SmLabel *label = sm_cur_screen->labels;
    EXPECT_EQ(pi_label_request_show(label), 0) << "no window yet: not queued";
    pi_sync();
    // The synchronisation has already given the label its record, so it is dropped here to leave
    // the two requests something to create. The second must find the label already queued, or
    // pi_sync would create it twice.
    pi_label_drop(label);
    EXPECT_EQ(pi_label_request_show(label), 0);
    EXPECT_EQ(pi_label_request_show(label), 0);
    pi_record_clear_log();
    pi_sync();
    EXPECT_EQ(count_of("PI_OP_LABEL_CREATE"), 1);
}

// ---- The report-screen rescale question ---------------------------------------------------

int report_hook(int request, long, void *) { return request == 23 ? 1 : 0; }

TEST_F(FormWindows, AReportScreenWhoseFontChangesAsksWhetherToRescaleItsGrid)
{
    screen_with_label("base", 10, 40, 0);
    struct Case {
        bool report;
        int key; // the scripted answer
        int cell_width;
        bool asked;
    } cases[] = {
        {true, '0' + SM_IDYES, 8, true},  // the font's character size
        {true, '0' + SM_IDNO, 12, true},  // the grid stays
        {false, '0' + SM_IDYES, 12, false}, // a plain screen is never asked
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.report);
        // The hook's answer to request 23 is what makes the screen a report screen here. The
        // previous hook is kept and put back at the end of the round, since it is global.
        RwCtrlHook previous = sm_rw_set_ctrl_hook(c.report ? report_hook : nullptr);
        ASSERT_EQ(sm_r_form("base"), 0);
        pi_sync();
        PiForm *form = pi_screen_form(sm_cur_screen);
        // The grid is set to 12 pixels before the font change, so the outcomes differ: a yes
        // brings the width to the font's 8, while a no, or no question, leaves 12.
        ASSERT_EQ(pi_flag_set(sm_cur_screen, 9, 1, "12p"), 0);
        form->state |= PI_FORM_CELL_NOT_FONT; // the grid differed from the font before
        // The answer is given as a key, the digit of the button's id. If no question comes up, the
        // key stays in the script, and the check on script_left tells the two cases apart.
        pi_record_script_key(c.key);
        pi_record_clear_log();
        PiKindObject which{SM_OBJ_SCREEN, sm_cur_screen};
        pi_control_hook(PI_CTL_PROP_CHANGED_KIND, 4, &which); // the font changed
        pi_sync();
        EXPECT_EQ(form->cell_width, c.cell_width);
        EXPECT_EQ(pi_record_script_left() == 0, c.asked) << "the answer is read only when asked";
        if (c.report) {
            // A yes must also rewrite the screen's own grid setting to "8p"; otherwise the flag
            // and the form's cell width would disagree.
            EXPECT_STREQ(pi_flag_get(sm_cur_screen->head.ext, 9, nullptr), c.cell_width == 8 ? "8p" : "12p");
        }
        sm_rw_set_ctrl_hook(previous);
        pi_inq_reset();
        while (sm_top_window)
            sm_close_screen();
        pi_sync();
    }
}

// ---- Cell size, resizing and coordinates on a form record ---------------------------------

struct FormCells : PresentFormTest {
    // The base fixture supplies `form` and its `screen`. The tests below rely on that screen
    // having 78 columns and 20 lines.
    FormCells() : PresentFormTest("cells") {}
};

TEST_F(FormCells, ARefusedCharacterSizeLeavesACellOfOneByOne)
{
    ScreenPtr other(screen_new("other", 25, 80));
    PiForm *fresh = pi_form_new(other.get());
    ASSERT_NE(fresh, nullptr);
    pi_record_override(PI_OP_FORM_CHAR_SIZE, -1);
    // The driver's refusal is passed on as -1, yet the cell size is still set, to 1 by 1, so that
    // a caller who ignores the answer never meets a zero.
    EXPECT_EQ(pi_form_set_cell_size(fresh, -1, 0), -1);
    EXPECT_EQ(fresh->cell_width, 1);
    EXPECT_EQ(fresh->cell_height, 1);
    // Later conversions divide by the cell size and must not trap.
    pi_form_hscrolled(fresh, 0, 100, 50);
    pi_form_vscrolled(fresh, 0, 100, 50);
    pi_form_sync_origin(fresh);
}

TEST_F(FormCells, AZeroCharacterWidthGivesACellWidthOfOne)
{
    pi_record_on(PI_OP_FORM_CHAR_SIZE, [](intptr_t, void *data) {
        auto *pair = static_cast<PiPairRecord *>(data);
        pair->x = 0;
        pair->y = 16;
        return 0;
    });
    EXPECT_EQ(pi_form_set_cell_size(form, -1, 0), 0);
    EXPECT_EQ(form->cell_width, 1);
    EXPECT_EQ(form->cell_height, 16);
    // The width is raised from 0 to 1 before it is written back to the screen, so flag 44 agrees
    // with the record. The height of 16 is valid and is left alone.
    EXPECT_STREQ(pi_flag_get(screen->head.ext, 44, nullptr), "1");
}

TEST_F(FormCells, AUserResizeScalesTheScreenByTheClientSize)
{
    struct Case {
        int stored_width, stored_height, client_width, client_height;
        // The new size is the old one times client over stored. Columns: 80 x 400 / 800 = 40. With
        // a client of 1 by 1, 80 / 800 rounds to 0 and is raised to 1. A stored size of 0 cannot
        // be divided by, so scaling is skipped.
        int columns, lines;
    } cases[] = {
        {800, 500, 400, 250, 40, 13}, // 80 x 25 halved: rounded, 12.5 lines are 13
        {800, 500, 1, 1, 1, 1},       // never below 1
        {0, 0, 400, 250, 80, 25},     // nothing stored: the size stays
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored_width);
        // A resize writes the new size into the screen, so each case needs a new one of 25 by 80
        // to start from.
        ScreenPtr resized(screen_new("resized", 25, 80));
        PiForm *target = pi_form_new(resized.get());
        ASSERT_NE(target, nullptr);
        pi_record_clear_overrides();
        pi_record_on(PI_OP_FORM_STORED_SIZE, [c](intptr_t, void *data) {
            auto *pair = static_cast<PiPairRecord *>(data);
            pair->x = static_cast<int16_t>(c.stored_width);
            pair->y = static_cast<int16_t>(c.stored_height);
            return 0;
        });
        pi_record_on(PI_OP_FORM_CLIENT_SIZE, [c](intptr_t, void *data) {
            auto *pair = static_cast<PiPairRecord *>(data);
            pair->x = static_cast<int16_t>(c.client_width);
            pair->y = static_cast<int16_t>(c.client_height);
            return 0;
        });
        pi_form_user_resized(target);
        EXPECT_EQ(resized->cols, c.columns);
        EXPECT_EQ(resized->rows, c.lines);
        // The requested width is taken from the client size in pixels, even when nothing was
        // stored and the screen keeps its columns.
        EXPECT_EQ(target->requested_width, c.client_width);
        EXPECT_TRUE(target->pending & PI_FORM_PENDING_PLACEMENT);
        // The screen goes at the end of this round, so the form's registry entries are dropped
        // first; a later pi_sync would otherwise find them.
        pi_reg_drop_all(target);
    }
}

// A window made larger and then as small again (maximised, then restored) gives the screen its
// lines and columns back; cut instead of rounded it would lose one each time, and with it the
// form's last row.
TEST_F(FormCells, AResizeThereAndBackKeepsTheScreensSize)
{
    ScreenPtr resized(screen_new("resized", 22, 80));
    PiForm *target = pi_form_new(resized.get());
    ASSERT_NE(target, nullptr);
    struct Size {
        int width, height;
    } stored{648, 299}, client{756, 479};
    for (int round = 0; round < 3; round++) {
        for (int way = 0; way < 2; way++) {
            pi_record_clear_overrides();
            // The size is captured by value, so the handler keeps this way's numbers although the
            // two are swapped after the resize.
            pi_record_on(PI_OP_FORM_STORED_SIZE, [stored](intptr_t, void *data) {
                auto *pair = static_cast<PiPairRecord *>(data);
                pair->x = static_cast<int16_t>(stored.width);
                pair->y = static_cast<int16_t>(stored.height);
                return 0;
            });
            pi_record_on(PI_OP_FORM_CLIENT_SIZE, [client](intptr_t, void *data) {
                auto *pair = static_cast<PiPairRecord *>(data);
                pair->x = static_cast<int16_t>(client.width);
                pair->y = static_cast<int16_t>(client.height);
                return 0;
            });
            pi_form_user_resized(target);
            // After a resize the client size is the stored one, so the swap makes the second way
            // the exact reverse of the first. Three rounds would show a loss that builds up.
            std::swap(stored, client);
        }
        EXPECT_EQ(resized->rows, 22) << "round " << round;
        EXPECT_EQ(resized->cols, 80) << "round " << round;
    }
    pi_reg_drop_all(target);
}

TEST_F(FormCells, ARefusedStoredSizeKeepsTheScreenSize)
{
    pi_record_override(PI_OP_FORM_STORED_SIZE, -1);
    // Without a stored size there is nothing to scale from, so a refusal by the driver leaves the
    // screen as it was.
    pi_form_user_resized(form);
    EXPECT_EQ(screen->cols, 78);
    EXPECT_EQ(screen->rows, 20);
}

TEST_F(FormCells, TranslateCoordsAcceptsTheColumnCountAndRefusesOneMore)
{
    form->cell_width = 7;
    form->cell_height = 15;
    struct Case {
        // An accepted position is multiplied by the cell size: column 3, row 2 gives 3 x 7 = 21
        // and 2 x 15 = 30. The counts themselves, 78 and 20, are allowed and give the far edge,
        // 546 and 300.
        int column, row, answer, x, y;
    } cases[] = {
        {0, 0, 0, 0, 0}, {3, 2, 0, 21, 30}, {78, 20, 0, 546, 300}, {79, 0, -1, -5, -5}, {0, 21, -1, -5, -5},
        {-1, 0, -1, -5, -5},
    };
    for (const Case &c : cases) {
        // The starting value of -5 shows that a refused call leaves both outputs untouched.
        int x = -5, y = -5;
        EXPECT_EQ(sm_translatecoords(c.column, c.row, &x, &y), c.answer) << c.column << "," << c.row;
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST_F(FormCells, AnAttributeChangeSetsItsPendingBits)
{
    struct Case {
        int code;
        bool editor;
        // The bits tell pi_sync what to redo. Codes 4 and 9 also ask for a new layout, as they
        // affect the cell grid. Editing does not block everything: code 7 is ignored in the
        // editor, but the icon, 66, is still marked. An unknown code marks nothing.
        std::uint32_t bits;
    } cases[] = {
        {7, false, PI_FORM_PENDING_CURSOR},
        {7, true, 0}, // the screen editor keeps its own cursor
        {4, false, PI_FORM_PENDING_FONT | PI_FORM_PENDING_RELAYOUT},
        {9, false, PI_FORM_PENDING_GRID | PI_FORM_PENDING_RELAYOUT},
        {59, false, PI_FORM_PENDING_WALLPAPER},
        {136, false, PI_FORM_PENDING_STYLE},
        {3, true, 0},
        {66, true, PI_FORM_PENDING_ICON},
        {99, false, 0},
    };
    for (const Case &c : cases) {
        // Cleared for each case so that bits left by the one before cannot hide a missing mark.
        // The editing flag is set or removed each time for the same reason, as the cases share one
        // screen.
        form->pending = 0;
        if (c.editor)
            screen->flags |= SCR_EDITING;
        else
            screen->flags &= ~SCR_EDITING;
        pi_form_attr_changed(form, c.code);
        EXPECT_EQ(form->pending, c.bits) << c.code;
    }
    screen->flags &= ~SCR_EDITING;
    pi_reg_drop_all(form);
}

} // namespace

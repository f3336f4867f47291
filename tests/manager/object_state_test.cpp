// What a shown screen keeps about its objects: the default and cancel buttons (kept in its
// edits, so a saved screen opens with them), disabled occurrences of selectable widgets, hidden
// widgets and boxes, the size-to-contents setting, widgets built from a template, copies of
// display texts and boxes, and what each change tells the presentation interface.
#include "tests/manager/display_support.h"

#include <utility>

#include "manager/display/sm_display_colours.h"
#include "manager/display/sm_display_texts.h"
#include "manager/windows/sm_object_state.h"
#include "property/fset/fset.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/pi_flags.h"
#include "screen/rules/rules.h"
#include "vnt/sm_field.h"
#include "vnt/sm_rules.h"

using display_test::DisplayFixture;
using display_test::screen_image;

namespace {

// Each test opens a fresh screen "state" through the fixture, changes one kind of object state
// through the sm_ calls, and reads it back from the screen structure, the edit list, the display
// rows or the requests sent to the control hook. Several tests run a table of cases against that
// one screen, so a row may start from what the row before it left behind. Requests are recorded in
// a static list, which a test clears itself where it counts them per case. Field numbers start at
// 1 while the element table starts at 0, and the helper element() bridges the two.
constexpr unsigned kPlain = 0x0007;
constexpr int kOk = 2, kCancel = 3, kChecks = 4; // field numbers; the check boxes are 4 to 6

// Stands in for the presentation interface: once installed with pi_set_control_hook, it keeps each
// request number and argument in call order. The list is static because the hook is a plain
// function, so it outlives a test and has to be emptied by hand.
struct Requests {
    static std::vector<std::pair<int, long>> &list()
    {
        static std::vector<std::pair<int, long>> made;
        return made;
    }
    static int record(int request, long argument, void *)
    {
        list().emplace_back(request, argument);
        return 0;
    }
};

// The screen has 10 rows and 40 columns: the text field on row 1, both push buttons on row 3 at
// columns 1 and 10, a check box array from row 5, and a box on rows 8 and 9. Tests that read
// display rows rely on these positions.
struct ObjectState : DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        SmScreen *s = screen_new(nullptr, 10, 40);
        s->default_attr = kPlain;
        // Room for six elements: one each for the text field and the two buttons, and three for
        // the check box array.
        ASSERT_EQ(screen_elements_reserve(s, 6), 0);
        widget_new(s, 1, 1, 1, 1, 1, 0, 10, WT_FIELD);
        widget_new(s, kOk, 1, 3, 1, 1, 0, 6, WT_PUSH_BUTTON);
        widget_new(s, kCancel, 1, 3, 10, 1, 0, 8, WT_PUSH_BUTTON);
        widget_new(s, kChecks, 3, 5, 1, 1, 0, 8, WT_CHECK_BOX);
        for (int i = 0; i < 6; i++)
            s->elements[i]->attr = kPlain;
        // The texts fill the buttons' data exactly, 6 and 8 characters, and no terminator is
        // copied. A longer text would need a longer widget as well.
        std::memcpy(s->elements[kOk - 1]->data, "  OK  ", 6);
        std::memcpy(s->elements[kCancel - 1]->data, " Cancel ", 8);
        SmLabel *title = label_insert(s, 0, 1, "Letters", kPlain);
        // Edit 1 holds an object's name; the copy test finds the label and the box by these names.
        ASSERT_EQ(edit_set_str(title, 1, "title"), 0);
        SmArea *box = area_insert(s, 8, 0, 9, 39, kPlain);
        ASSERT_EQ(edit_set_str(box, 1, "frame"), 0);
        register_screen("state", s);
        ASSERT_EQ(sm_r_form("state"), 0);
        // Drops what an earlier test recorded, since the list is shared by the whole program.
        Requests::list().clear();
    }
    void TearDown() override
    {
        // Unhooked before the base class closes things down, so nothing done there is recorded and
        // the next test starts without a hook.
        pi_set_control_hook(nullptr);
        DisplayFixture::TearDown();
    }
    // Looks the screen up at each call, so after another sm_r_form it answers the newly opened
    // screen and not the one built in SetUp.
    SmScreen *screen() { return sm_cur_screen; }
    SmElement *element(int field) { return sm_cur_screen->elements[field - 1]; }
    // Registers the shown screen as written by the screen writer, under another name.
    void save_as(const char *name)
    {
        // The form list is handed raw pointers to the name and the image. Holding each string
        // through its own pointer keeps those addresses valid when the vectors grow.
        images.push_back(std::make_unique<std::string>(screen_image(sm_cur_screen)));
        names.push_back(std::make_unique<std::string>(name));
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
        ASSERT_EQ(sm_formlist_add(names.back()->c_str(), images.back()->data(), static_cast<long>(images.back()->size())), 0);
    }
    // Keeps the request numbers and drops the arguments, for tests where only the kind and number
    // of requests matter.
    std::vector<int> requests()
    {
        std::vector<int> out;
        for (auto &r : Requests::list())
            out.push_back(r.first);
        return out;
    }
};

// Describes one button role through function and member pointers, so the same test body runs for
// the default and the cancel button. The key is the number of the edit that stores the role on the
// screen.
struct ButtonRole {
    const char *what;
    int key;
    int (*set)(SmScreen *, int, int);
    void (*clear)(SmScreen *);
    int (*is)(SmScreen *, const SmElement *);
    int SmScreen::*field;
    int SmScreen::*occurrence;
};

const ButtonRole kRoles[] = {
    {"default", 13, sm_default_button_set, sm_default_button_clear, sm_is_default_button, &SmScreen::default_button_field,
     &SmScreen::default_button_occ},
    {"cancel", 21, sm_cancel_button_set, sm_cancel_button_clear, sm_is_cancel_button, &SmScreen::cancel_button_field,
     &SmScreen::cancel_button_occ},
};

// Answers an empty vector when the object has no such edit, so a missing record shows up as a
// failed comparison and not as a null pointer read.
std::vector<unsigned char> edit_data(void *object, int key)
{
    int length = 0;
    const unsigned char *data = edit_find_sub(obj_head(object)->ext, key, -1, &length);
    return data ? std::vector<unsigned char>(data, data + length) : std::vector<unsigned char>{};
}

} // namespace

// The role lives in two places that must agree: the screen's field and occurrence members, and the
// five bytes of the edit. For occurrence 1 the bytes are 0, 2, 0, 1, 0 with the OK button and 0,
// 3, 0, 1, 0 with the cancel button.
TEST_F(ObjectState, AButtonRoleIsKeptInOneEditRecord)
{
    for (const ButtonRole &role : kRoles) {
        SCOPED_TRACE(role.what);
        SmScreen *s = screen();
        EXPECT_EQ(role.set(s, kOk, 1), 0);
        EXPECT_EQ(s->*role.field, kOk);
        EXPECT_EQ(s->*role.occurrence, 1);
        EXPECT_EQ(edit_data(s, role.key), (std::vector<unsigned char>{0, kOk, 0, 1, 0}));
        EXPECT_EQ(role.is(s, element(kOk)), 1);
        EXPECT_EQ(role.is(s, element(kCancel)), 0);
        // Another button takes the one record over.
        EXPECT_EQ(role.set(s, kCancel, 1), 0);
        // Counting the records shows that the second set replaced the first; comparing the data
        // alone would not reveal a leftover one.
        EXPECT_EQ(edit_count(s->head.ext, role.key, -1), 1);
        EXPECT_EQ(edit_data(s, role.key), (std::vector<unsigned char>{0, kCancel, 0, 1, 0}));
        EXPECT_EQ(role.is(s, element(kOk)), 0);
        EXPECT_EQ(role.is(s, element(kCancel)), 1);
        // Field numbers outside the table change nothing.
        EXPECT_EQ(role.set(s, 0, 1), 1);
        EXPECT_EQ(role.set(s, 99, 1), 1);
        // The refused calls answered 1 and must leave the earlier holder in place, not clear it.
        EXPECT_EQ(s->*role.field, kCancel);
        role.clear(s);
        EXPECT_EQ(s->*role.field, 0);
        EXPECT_EQ(s->*role.occurrence, 0);
        EXPECT_EQ(edit_count(s->head.ext, role.key, -1), 0);
        EXPECT_EQ(role.is(s, element(kCancel)), 0);
    }
}

TEST_F(ObjectState, ASavedScreenOpensWithItsButtons)
{
    ASSERT_EQ(sm_default_button_set(screen(), kOk, 1), 0);
    ASSERT_EQ(sm_cancel_button_set(screen(), kCancel, 1), 0);
    save_as("saved");
    // From here screen() is the copy read from the image, so the roles checked below can only have
    // come through the saved edits.
    ASSERT_EQ(sm_r_form("saved"), 0);
    EXPECT_EQ(screen()->default_button_field, kOk);
    EXPECT_EQ(screen()->cancel_button_field, kCancel);
    EXPECT_EQ(sm_is_default_button(screen(), element(kOk)), 1);
}

// The cases build on each other: the second finds the OK button as default and so expects two
// requests, one for each button, and the third clears the cancel button that the second made
// default.
TEST_F(ObjectState, ThePresentationRedrawsTheDefaultButtonOnly)
{
    pi_set_control_hook(Requests::record);
    struct Case {
        const char *what;
        void (*change)(SmScreen *);
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"a first default button", [](SmScreen *s) { sm_default_button_set(s, kOk, 1); }, {1801}},
        {"another one: the old and the new", [](SmScreen *s) { sm_default_button_set(s, kCancel, 1); }, {1801, 1801}},
        {"cleared", [](SmScreen *s) { sm_default_button_clear(s); }, {1801}},
        {"a cancel button", [](SmScreen *s) { sm_cancel_button_set(s, kCancel, 1); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied before each change, so a case is compared with its own requests only.
        Requests::list().clear();
        c.change(screen());
        EXPECT_EQ(requests(), c.expected);
    }
}

// The rows run in order on one screen; the second undoes the first. Occurrence 2 of the check box
// array, which starts at field 4, is shown by element 5, hence kChecks + 1.
TEST_F(ObjectState, ASelectedOccurrenceIsDisabledAndDrawnSo)
{
    SmScreen *s = screen();
    struct Case {
        const char *what;
        int field, occurrence, flag;
        int answer;                // of sm_fld_select_occ
        int shown_field;           // the element that shows the occurrence
        int selected_after;        // sm_fld_is_selected afterwards
    };
    const Case cases[] = {
        {"a push button", kOk, 1, 1, 0, kOk, 1},
        {"enabled again", kOk, 1, 0, 0, kOk, 0},
        {"the second check box of the array", kChecks, 2, 1, 0, kChecks + 1, 1},
        {"a text field has no such state", 1, 1, 1, -1, 1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_fld_select_occ(s, c.field, c.occurrence, c.flag), c.answer);
        EXPECT_EQ(sm_fld_is_selected(s, c.field, c.occurrence), c.selected_after);
        // The text field answers -1, so there is no tab protection or drawing to compare.
        if (c.selected_after >= 0) {
            // The selected state is the occurrence's tab protection: motion skips it.
            EXPECT_EQ(sm_o_bitop(c.field, c.occurrence, BIT_TST, SM_NBIT_TPROTECT), c.selected_after);
            // Drawn with the FE_ triple (by default HILIGHT toggled).
            const unsigned colour = sm_elem_effective_attr(element(c.shown_field));
            // The expected attribute differs in the one bit 0x80: a colour of 0x0007 becomes
            // 0x0087 when disabled and stays 0x0007 otherwise.
            EXPECT_EQ(sm_elem_selected_attr(element(c.shown_field), colour), c.selected_after ? colour ^ 0x80 : colour);
        }
    }
    EXPECT_EQ(sm_fld_is_selected(s, kChecks, 1), 0) << "the other occurrences keep their state";
    // Asking about an unknown field or a null screen answers 0, while trying to change an unknown
    // field answers -1.
    EXPECT_EQ(sm_fld_is_selected(s, 99, 1), 0);
    EXPECT_EQ(sm_fld_is_selected(nullptr, kOk, 1), 0);
    EXPECT_EQ(sm_fld_select_occ(s, 99, 1, 1), -1);
    // A ticked check box is not a disabled one.
    element(kChecks)->bits[2] |= B2_SELECTED;
    // B2_SELECTED must not alter the colour, as this occurrence was never disabled above.
    EXPECT_EQ(sm_elem_selected_attr(element(kChecks), kPlain), kPlain);
}

TEST_F(ObjectState, SelectingTellsThePresentationFirst)
{
    pi_set_control_hook(Requests::record);
    ASSERT_EQ(sm_fld_select_occ(screen(), kOk, 1, 1), 0);
    // Calling front() on an empty list is undefined, so the test has to stop here if nothing was
    // recorded. Only the first request is checked; others may follow it.
    ASSERT_FALSE(Requests::list().empty());
    EXPECT_EQ(Requests::list().front().first, 1801);
}

// Both functions answer the state before the call. Request 5 only reads, -1 leaves the state
// alone, and 0, 1 and 2 set it, so the steps take it through 0, 1, 1, 2, 2 and back to 0.
TEST_F(ObjectState, HiddenStatesOfWidgetsAndBoxes)
{
    struct Step {
        int request;
        int answer; // the state before
        int state;  // the state after
    };
    const Step steps[] = {{5, 0, 0}, {1, 0, 1}, {1, 1, 1}, {2, 1, 2}, {-1, 2, 2}, {0, 2, 0}};
    SmWidget *widget = element(kOk)->widget;
    SmArea *box = screen()->areas;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.request);
        EXPECT_EQ(sm_widget_hidden(widget, step.request), step.answer);
        // Reading with 5 changes nothing, so this check does not disturb the next step.
        EXPECT_EQ(sm_widget_hidden(widget, 5), step.state);
        EXPECT_EQ(sm_area_hidden(box, step.request), step.answer);
        EXPECT_EQ(sm_area_hidden(box, 5), step.state);
    }
    EXPECT_EQ(sm_fld_hidden(99, 1), -1);
    // The 0 is the state before hiding. The next line reads 1 from the widget, which shows that
    // hiding by field number and by widget reach the same state.
    EXPECT_EQ(sm_fld_hidden(kCancel, 1), 0);
    EXPECT_EQ(sm_widget_hidden(element(kCancel)->widget, 5), 1);
}

TEST_F(ObjectState, AHiddenButtonLeavesTheDisplay)
{
    sm_flush();
    const std::string buttons = sm_display_shown_text(3), frame = sm_display_shown_text(8);
    // Makes sure that the button and the frame were drawn at all; otherwise the blank checks after
    // hiding would pass without proving anything.
    ASSERT_NE(buttons.substr(1, 6), "      ");
    ASSERT_NE(frame.substr(0, 5), "     ");
    sm_fld_hidden(kOk, 1);
    sm_area_hidden(screen()->areas, 1);
    sm_flush();
    EXPECT_EQ(sm_display_shown_text(3).substr(1, 6), "      ");
    EXPECT_EQ(sm_display_shown_text(3).substr(10, 8), buttons.substr(10, 8)) << "the other button stays";
    EXPECT_EQ(sm_display_shown_text(8).substr(0, 5), "     ");
    // Showing both again must bring back the two rows exactly as they were before hiding.
    sm_fld_hidden(kOk, 0);
    sm_area_hidden(screen()->areas, 0);
    sm_flush();
    EXPECT_EQ(sm_display_shown_text(3), buttons);
    EXPECT_EQ(sm_display_shown_text(8), frame);
}

TEST_F(ObjectState, HidingTellsThePresentationExceptInTheEditor)
{
    pi_set_control_hook(Requests::record);
    SmWidget *widget = element(kOk)->widget;
    sm_widget_hidden(widget, 1);
    sm_widget_hidden(widget, 0);
    sm_area_hidden(screen()->areas, 2);
    // Hiding the widget sends argument 0 and showing it sends 0x8000, both with request 3338; the
    // box has its own request, 3849.
    EXPECT_EQ(Requests::list(), (std::vector<std::pair<int, long>>{{3338, 0}, {3338, 0x8000}, {3849, 0}}));
    Requests::list().clear();
    screen()->flags |= SCR_EDITING;
    // Both calls really change a state, the widget from 0 to 1 and the box from 2 to 0, so the
    // silence comes from the editing flag and not from a call without effect.
    sm_widget_hidden(widget, 1);
    sm_area_hidden(screen()->areas, 0);
    EXPECT_TRUE(Requests::list().empty());
    screen()->flags &= ~SCR_EDITING;
}

// Edit 102 holds the setting. The text field and the box carry "1" and still answer 0, so the kind
// of object decides before the value does.
TEST_F(ObjectState, SizeToContentsIsAskedOfButtonsTextsAndGrids)
{
    struct Case {
        const char *what;
        void *object;
        const char *edit;
        int expected;
    };
    SmArea *box = screen()->areas;
    const Case cases[] = {
        {"a push button set to 1", element(kOk)->widget, "1", 1},
        {"a push button set to 0", element(kOk)->widget, "0", 0},
        {"a check box", element(kChecks)->widget, "1", 1},
        {"a text field never", element(1)->widget, "1", 0},
        {"a display text", screen()->labels, "1", 1},
        {"a box that is no grid", box, "1", 0},
        {"without the edit", element(kCancel)->widget, nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cancel button is left without the edit, and no other row gives it one.
        if (c.edit) {
            ASSERT_EQ(edit_set_str(c.object, 102, c.edit), 0);
        }
        EXPECT_EQ(sm_obj_size_to_contents(c.object), c.expected);
    }
    EXPECT_EQ(sm_obj_size_to_contents(nullptr), 0);
}

// Either flag is enough, on a widget, a label or the screen itself, and the neighbouring numbers
// 156 and 159 must not count.
TEST_F(ObjectState, PresentationFlags157And158AreFoundOnAnyObject)
{
    struct Case {
        const char *what;
        void *object;
        int flag; // 0: none set
        int expected;
    };
    const Case cases[] = {
        {"a widget without flags", element(1)->widget, 0, 0},
        {"a widget with 157", element(kOk)->widget, 157, 1},
        {"a display text with 158", screen()->labels, 158, 1},
        {"a box with 156 only", screen()->areas, 156, 0},
        {"a widget with 159 only", element(kCancel)->widget, 159, 0},
        {"the screen with 158", screen(), 158, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.flag) {
            ASSERT_EQ(pi_flag_set(c.object, c.flag, 1, nullptr), 0);
        }
        EXPECT_EQ(sm_obj_has_pi_flag_157_158(c.object), c.expected);
    }
    // Setting the flag to 0 takes it away again, and the answer has to follow.
    ASSERT_EQ(pi_flag_set(element(kOk)->widget, 157, 0, nullptr), 0);
    EXPECT_EQ(sm_obj_has_pi_flag_157_158(element(kOk)->widget), 0) << "cleared again";
    EXPECT_EQ(sm_obj_has_pi_flag_157_158(nullptr), 0);
}

// The template is given values a new widget would not have by chance: a shifting length of 24
// against 10 shown columns, a justification bit and the attribute 0x0106. The built widget must
// repeat them.
TEST_F(ObjectState, AWidgetIsBuiltFromATemplateElement)
{
    SmWidget *text = element(1)->widget;
    ASSERT_EQ(fset_widget(text, FD_SHLENG, 24), 0);
    element(1)->bits[2] |= B2_RTJUST;
    element(1)->attr = 0x0106;
    struct Case {
        const char *what;
        int field, row_step, col_step, edit_size;
        int count, data_length;
        bool shifts;
    };
    const Case cases[] = {
        {"a shifting field", 1, 0, 0, 16, 1, 24, true},
        {"a check box array, laid out anew", kChecks, 2, 3, 0, 3, 8, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // One element serves as the model, yet the whole array is built: for the check boxes three
        // elements, with row step 2 and column step 3, at rows 5, 7, 9 and columns 1, 4, 7.
        const SmElement *model = element(c.field);
        SmWidget *built = sm_widget_build(model, c.row_step, c.col_step, c.edit_size);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->type, model->widget->type);
        EXPECT_EQ(built->length, model->widget->length);
        ASSERT_EQ(built->element_count, c.count);
        EXPECT_EQ(widget_data_length(built), c.data_length);
        for (int i = 0; i < c.count; i++) {
            const SmElement &e = built->first[i];
            EXPECT_EQ(e.row, model->row + i * c.row_step);
            EXPECT_EQ(e.col, model->col + i * c.col_step);
            EXPECT_EQ(e.attr, model->attr);
            // The first three bytes of the bits are copied unchanged; the fourth is compared apart
            // because two of its bits, 0x60, are not taken over.
            EXPECT_EQ(std::memcmp(e.bits, model->bits, 3), 0);
            // Its colour and drawn attribute are computed for it anew.
            EXPECT_EQ(e.bits[3], model->bits[3] & ~0x60);
            // Compared by explicit length, so all 24 positions of the shifting field are checked
            // and not just the shown ones.
            EXPECT_EQ(std::string(e.data, static_cast<size_t>(c.data_length)), std::string(static_cast<size_t>(c.data_length), ' '));
            EXPECT_EQ(e.widget, built);
            EXPECT_EQ(e.field_no, 0) << "not in any element table yet";
        }
        EXPECT_EQ(ext_find(built->head.ext, EXT_SHIFT) != nullptr, c.shifts);
        // An edit list is created only when a size is asked for, and it starts empty.
        EXPECT_EQ(ext_find(built->head.ext, EXT_EDITS) != nullptr, c.edit_size != 0);
        EXPECT_EQ(edit_count(built->head.ext, 1, -1), 0) << "an empty edit list";
        // The built widget belongs to no screen, so the test has to free it itself.
        widget_free_record(built);
    }
    EXPECT_EQ(sm_widget_build(nullptr, 1, 0, 0), nullptr);
}

// The target starts without names, so a first copy keeps its name and a second one has to give it
// up. An object's name therefore stays unique within a screen.
TEST_F(ObjectState, CopiesOfDisplayTextsAndBoxesLoseANameTheTargetHas)
{
    SmScreen *target = screen_new(nullptr, 6, 20);
    ASSERT_NE(target, nullptr);
    SmLabel *title = sm_label_by_name("title", screen());
    SmArea *frame = sm_area_by_name("frame", screen());
    ASSERT_NE(frame, nullptr);
    // This flag turns the box into a layout area, which is why its copy ends at column 19 in the
    // 20-column target although the original ends at 39.
    frame->flags |= AREA_LAYOUT;
    ASSERT_EQ(edit_set_str(frame, 70, "Frame"), 0);

    SmLabel *first = sm_label_copy(target, title);
    ASSERT_NE(first, nullptr);
    // The label's text is read with its stored length, not up to a terminator.
    EXPECT_EQ(std::string(first->text, first->length), "Letters");
    EXPECT_STREQ(obj_name(first), "title");
    SmLabel *second = sm_label_copy(target, title);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(obj_name(second), nullptr) << "the name is taken by the first copy";

    SmArea *area = sm_area_copy(target, frame);
    ASSERT_NE(area, nullptr);
    EXPECT_STREQ(obj_name(area), "frame");
    EXPECT_EQ(area->first_col, 0);
    EXPECT_EQ(area->last_col, 19) << "a layout area spans the target's width";
    SmArea *again = sm_area_copy(target, frame);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(obj_name(again), nullptr);
    // The unnamed copy also gets a new text in edit 70 in place of "Frame", while the first copy
    // keeps its own.
    EXPECT_STREQ(edit_text_raw(again->head.ext, 70), "^ Unnamed Layout Area ^");
    EXPECT_STREQ(edit_text_raw(area->head.ext, 70), "Frame");
    screen_free(target);
}

TEST_F(ObjectState, FreeingABoxReleasesEverythingItCarries)
{
    // Static, so that the lambda can write to it without a capture; a capturing lambda would not
    // convert to a plain function pointer. It is reset on the next line because the value would
    // survive a repeated run.
    static int told = 0;
    told = 0;
    SmArea *box = screen()->areas;
    obj_add_callback(box, [](int code, void *, void *) { told = code; return 0; }, nullptr);
    ASSERT_NE(ext_get_or_add(box, EXT_FONT, sizeof(ExtRecord) + 8), nullptr); // freed with it (no leak)
    SmLabel *title = screen()->labels;
    ASSERT_NE(ext_get_or_add(title, EXT_FONT, sizeof(ExtRecord) + 8), nullptr);
    sm_area_free(box);
    // The callback hears code 2 when the box is freed.
    EXPECT_EQ(told, 2);
    // The box was the only one, so the screen's list must be empty and not point at freed memory.
    EXPECT_EQ(screen()->areas, nullptr);
    sm_label_free(title);
}

// Help screens and item selection end to end: a form whose fields name help and selection
// screens, keys played through the key device, then what opened, what came back into the
// calling field, and what an installed external help hook was asked.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "display_support.h"
#include "manager/messages/help_screens.h"
#include "manager/messages/help_state.h"
#include "manager/input/input_loop.h"
#include "manager/mouse/mouse_state.h"
#include "manager/term/sm_keys.h"
#include "manager/messages/sm_msgline.h"
#include "screen/objects/edit_list.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/sm_fset.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_input.h"
#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"
#include "platform/term/term_record.h"
#include "screen/rules/rules.h"
#include "vnt/pi_io.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_formlist.h"
#include "present/core/pi_control.h"
#include "present/record/pi_record.h"

namespace {

using display_test::DisplayFixture;

std::deque<int> &queued_keys()
{
    static std::deque<int> keys;
    return keys;
}

// Each key handed out, with the names of the windows open at that moment.
std::vector<std::string> &trace()
{
    static std::vector<std::string> lines;
    return lines;
}

// Run once before the next key is handed out.
std::function<void()> &before_key()
{
    static std::function<void()> action;
    return action;
}

int play_keys(int)
{
    if (auto action = std::move(before_key())) {
        before_key() = nullptr;
        action();
    }
    if (queued_keys().empty())
        return 0;
    int key = queued_keys().front();
    queued_keys().pop_front();
    std::string line = std::to_string(key) + ":";
    for (SmScreen *w = sm_base_form; w; w = w->above)
        line += std::string(" ") + (w->name ? w->name : "?");
    trace().push_back(line);
    return key;
}

// Field 1 has a help screen and a selection screen; 2 only a help screen; 3 only hard help;
// 4 an external help tag.
const char kForm[] = R"(
screen height=10 width=40 numflds=4 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
  edit help_screen "deep"
field 1 start_row=1 start_column=10 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "drug"
  edit help_screen "about"
  edit item_screen "pick"
field 2 start_row=2 start_column=10 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "dose"
  edit help_screen "about"
field 3 start_row=3 start_column=10 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "route"
  edit hard_help "about"
field 4 start_row=4 start_column=10 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "notes"
  edit external_help_tag "notes_topic"
)";

// Plain help text: no fields.
const char kAbout[] = R"(
screen height=3 width=30 numflds=0 attrib=0x0007 border_attrib=0x0007 border=1 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
label start_row=1 start_column=1 attrib=0x0007 text="Type the drug name."
)";

// A selection list: three menu items.
const char kPick[] = R"(
screen height=5 width=20 numflds=3 attrib=0x0007 border_attrib=0x0007 border=1 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=1 length=10 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00010000 widget_type=0 hidden=0
  edit name "choice"
  value 1 "aspirin"
  value 2 "ibuprofen"
  value 3 "codeine"
)";

// Help whose own screen help is itself: every HELP inside it opens one more.
const char kDeep[] = R"(
screen height=3 width=20 numflds=0 attrib=0x0007 border_attrib=0x0007 border=1 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
  edit help_screen "deep"
label start_row=1 start_column=1 attrib=0x0007 text="More help."
)";

std::vector<std::string> &tags_asked()
{
    static std::vector<std::string> tags;
    return tags;
}

int menu_level_in_hook = 99;
int external_help(const char *tag)
{
    tags_asked().push_back(tag);
    menu_level_in_hook = sm_menu_state();
    return 0;
}

class HelpScreens : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        sm_keys_forget();
        sm_input_state_reset();
        queued_keys().clear();
        trace().clear();
        tags_asked().clear();
        sm_key_device(play_keys);
        add("about", kAbout);
        add("pick", kPick);
        add("deep", kDeep);
        add("form", kForm);
        ASSERT_EQ(sm_r_form("form"), 0);
    }
    void TearDown() override
    {
        FuncEntry none{nullptr, nullptr, SM_LANG_C, 0, 0, 0};
        int count = 1;
        sm_install(SM_HOOK_HELP, &none, &count);
        sm_key_device(nullptr);
        before_key() = nullptr;
        queued_keys().clear();
        sm_input_state_reset();
        sm_keys_forget();
        DisplayFixture::TearDown();
    }
    void add(const char *name, const char *source)
    {
        SmScreen *screen = nullptr;
        std::string error;
        ASSERT_EQ(screen_source_build(source, &screen, &error), 0) << error;
        register_screen(name, screen);
    }
    static std::string field(int field_no)
    {
        char buffer[300];
        sm_getfield(buffer, field_no);
        return buffer;
    }
    static int play(int field_no, std::initializer_list<int> keys)
    {
        EXPECT_EQ(sm_gofield(field_no), 0);
        for (int key : keys)
            queued_keys().push_back(key);
        return sm_input(0);
    }
    static std::string key_line(int key, const char *windows)
    {
        return std::to_string(key) + ":" + windows;
    }
};

using Lines = std::vector<std::string>;

TEST_F(HelpScreens, HelpShowsTheHelpScreenAndItemSelectionTheSelectionScreen)
{
    EXPECT_EQ(play(1, {HELP, ' ', EXIT}), EXIT);
    EXPECT_EQ(trace(), (Lines{key_line(HELP, " form"), key_line(' ', " form about"), key_line(EXIT, " form")}));
    EXPECT_EQ(field(1), ""); // plain help with no field carries nothing back
    trace().clear();
    sm_putfield(1, "ibuprofen");
    EXPECT_EQ(play(1, {ITSEL, DARR, XMIT, EXIT}), EXIT);
    EXPECT_EQ(trace()[1], key_line(DARR, " form pick"));
    // The selection opened on the matching item; DARR moved to the next, XMIT chose it.
    EXPECT_EQ(field(1), "codeine");
    EXPECT_EQ(stack_names(), (Lines{"form"}));
}

TEST_F(HelpScreens, HardHelpLooksOnlyAtTheHardHelpEdits)
{
    EXPECT_EQ(play(2, {HARD_HELP, EXIT}), EXIT);
    EXPECT_EQ(trace(), (Lines{key_line(HARD_HELP, " form"), key_line(EXIT, " form")}));
    // A field with hard help gets it as soon as it is entered.
    trace().clear();
    EXPECT_EQ(play(3, {'x', EXIT}), EXIT);
    EXPECT_EQ(trace(), (Lines{key_line('x', " form about"), key_line(EXIT, " form")}));
}

TEST_F(HelpScreens, AnExternalHelpHookIsAskedFirstWithTheTag)
{
    FuncEntry hook{"external_help", SM_FUNC(external_help), SM_LANG_C, 0, 0, 0};
    int count = 1;
    sm_install(SM_HOOK_HELP, &hook, &count);
    EXPECT_EQ(play(4, {HELP, EXIT}), EXIT);
    EXPECT_EQ(tags_asked(), (Lines{"notes_topic"}));
    EXPECT_EQ(trace(), (Lines{key_line(HELP, " form"), key_line(EXIT, " form")}));
    // Without a tag the hook is passed over for the field's help screen... then asked for the
    // screen (it has no tag either) and for general help.
    tags_asked().clear();
    EXPECT_EQ(play(2, {HELP, ' ', EXIT}), EXIT);
    EXPECT_EQ(trace().size(), 5u);
    EXPECT_EQ(trace()[3], key_line(' ', " form about"));
}

// While help is shown, and while the external help runs, no character-mode menu level is in
// force; the level comes back afterwards.
TEST_F(HelpScreens, HelpRunsWithoutAMenuLevel)
{
    const int level = sm_menu_state_set(0);
    static int level_in_help = 99;
    std::function<void()> probe = [] { level_in_help = sm_menu_state(); };
    FuncEntry hook{"external_help", SM_FUNC(external_help), SM_LANG_C, 0, 0, 0};
    int count = 1;
    sm_install(SM_HOOK_HELP, &hook, &count);
    menu_level_in_hook = 99;
    EXPECT_EQ(sm_help_external(HELP), -2); // field 1 has no tag: the hook is not asked
    EXPECT_EQ(sm_gofield(4), 0);
    EXPECT_EQ(sm_help_external(HELP), 0);
    EXPECT_EQ(menu_level_in_hook, -1);
    EXPECT_EQ(sm_menu_state(), 0);
    count = 1;
    FuncEntry none{nullptr, nullptr, SM_LANG_C, 0, 0, 0};
    sm_install(SM_HOOK_HELP, &none, &count);
    queued_keys().clear();
    EXPECT_EQ(sm_gofield(1), 0);
    queued_keys().push_back(' ');
    before_key() = probe;
    EXPECT_GE(sm_help_show("about", false, nullptr), 0);
    EXPECT_EQ(level_in_help, -1);
    EXPECT_EQ(sm_menu_state(), 0);
    sm_menu_state_set(level);
}

TEST_F(HelpScreens, ASixthNestedHelpIsRefused)
{
    // Screen help opens "deep"; each HELP inside opens another; the sixth is refused with a
    // message, acknowledged by the space.
    std::vector<int> keys = {FHLP, HELP, HELP, HELP, HELP, HELP, ' '};
    for (int key : keys)
        queued_keys().push_back(key);
    for (int i = 0; i < 6; i++)
        queued_keys().push_back(EXIT);
    queued_keys().push_back(EXIT);
    ASSERT_EQ(sm_gofield(1), 0);
    EXPECT_EQ(sm_input(0), EXIT);
    ASSERT_GE(trace().size(), 7u);
    EXPECT_EQ(trace()[6], key_line(' ', " form deep deep deep deep deep"));
    EXPECT_EQ(stack_names(), (Lines{"form"}));
    EXPECT_EQ(sm_help_depth(), 0);
}

std::vector<int> &transfer_answers()
{
    static std::vector<int> answers;
    return answers;
}

// The selection screen's entry function names what goes back: the chosen item into the drug
// and the dose, after two malformed texts that empty the list.
int pick_entry(const char *, int flags)
{
    if (flags & K_ENTRY) {
        transfer_answers().push_back(sm_transfer("(drug #+0"));
        transfer_answers().push_back(sm_transfer("drug"));
        transfer_answers().push_back(sm_transfer("drug #+0, dose #+0"));
    }
    return 0;
}

TEST_F(HelpScreens, TransferListsCarryValuesToNamedTargets)
{
    // Outside an item selection there is no list to add to.
    EXPECT_EQ(sm_transfer("a b"), -1);
    EXPECT_EQ(sm_hlp_by_name("no_such_help"), -1);
    transfer_answers().clear();
    FuncEntry entry{"pick_entry", SM_FUNC(pick_entry), SM_LANG_C, 0, 0, 0};
    int count = 1;
    sm_install(SM_LIST_SCREEN, &entry, &count);
    SmScreen *pick = nullptr;
    std::string error;
    ASSERT_EQ(screen_source_build(std::string(kPick) + "", &pick, &error), 0) << error;
    ASSERT_EQ(edit_set_str(pick, FE_CPROG, "pick_entry"), 0);
    register_screen("pick2", pick);
    ASSERT_EQ(sm_n_edit_set("drug", 768 + 20, "pick2"), 0);
    EXPECT_EQ(play(1, {ITSEL, XMIT, EXIT}), EXIT);
    EXPECT_EQ(transfer_answers(), (std::vector<int>{-2, -2, 0}));
    EXPECT_EQ(field(1), "aspirin");
    EXPECT_EQ(field(2), "aspirin");
}

// Plain help text tells on the message line how to leave it, unless it has a status text of its
// own; once it is gone the line shows its sources again.
TEST_F(HelpScreens, PlainHelpSaysHitAnyKeyUnlessItHasItsOwnStatusText)
{
    sm_msg_set(32795, "Hit any key");
    add("own", R"(
screen height=3 width=30 numflds=0 attrib=0x0007 border_attrib=0x0007 border=1 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
  edit status_line_text "About the drug"
label start_row=1 start_column=1 attrib=0x0007 text="Type the drug name."
)");
    sm_setbkstat("background", 7);
    struct Case {
        const char *help;
        const char *shown;
    } cases[] = {{"about", "Hit any key"}, {"own", "About the drug"}};
    for (const Case &c : cases) {
        std::string shown_in_help;
        before_key() = [&] { shown_in_help = sm_msgline_shown_text(); };
        queued_keys().push_back(' ');
        EXPECT_EQ(sm_hlp_by_name(c.help), 0);
        EXPECT_EQ(shown_in_help, c.shown) << c.help;
        EXPECT_EQ(sm_msgline_shown_text(), "background") << c.help;
    }
    sm_msg_override_clear();
}

// Help for the field under the mouse is that field's help, not the current field's: field 2 has
// the help screen "about", field 4 none (so the screen's help "deep" opens), and the mouse off
// the form gives the screen's help. The external hook gets the tag of the field under the mouse.
TEST_F(HelpScreens, MouseHelpIsForTheFieldUnderTheMouse)
{
    struct Case {
        int current_field;
        int mouse_field;
        const char *opened;
    } cases[] = {{4, 2, " form about"}, {2, 4, " form deep"}, {2, -1, " form deep"}};
    for (const Case &c : cases) {
        trace().clear();
        sm_mouse.screen = sm_cur_screen;
        sm_mouse.field = c.mouse_field;
        EXPECT_EQ(play(c.current_field, {CSHLP, ' ', EXIT}), EXIT);
        ASSERT_GE(trace().size(), 2u);
        EXPECT_EQ(trace()[1], key_line(' ', c.opened)) << "mouse on " << c.mouse_field;
    }
    FuncEntry hook{"external_help", SM_FUNC(external_help), SM_LANG_C, 0, 0, 0};
    int count = 1;
    sm_install(SM_HOOK_HELP, &hook, &count);
    sm_mouse.screen = sm_cur_screen;
    sm_mouse.field = 4;
    EXPECT_EQ(play(1, {CSHLP, EXIT}), EXIT);
    EXPECT_EQ(tags_asked(), (Lines{"notes_topic"}));
    sm_mouse_state_reset();
}

// In plain help a mouse event ends the help only when it pressed the first button.
TEST_F(HelpScreens, PlainHelpEndsOnAClickNotOnOtherMouseEvents)
{
    for (int pressed : {0, 1}) {
        trace().clear();
        before_key() = [pressed] { sm_mouse.buttons[1] = static_cast<unsigned char>(pressed); };
        queued_keys().push_back(MOUS);
        queued_keys().push_back(' ');
        EXPECT_EQ(sm_hlp_by_name("about"), 0);
        EXPECT_EQ(queued_keys().size(), pressed ? 1u : 0u) << "pressed " << pressed;
        EXPECT_EQ(stack_names(), (Lines{"form"}));
        queued_keys().clear();
    }
    sm_mouse_state_reset();
}

TEST_F(HelpScreens, ClosingTheCallingScreenFromInsideTheHelpAnswersNothingCarried)
{
    add("other", kAbout);
    // While the help waits for its key, a form replaces every window.
    before_key() = [] { sm_r_form("other"); };
    queued_keys().push_back(' ');
    EXPECT_EQ(sm_hlp_by_name("about"), 0);
    EXPECT_EQ(stack_names(), (Lines{"other"}));
}

// Plain help text hides the screen's cursor while it shows: the terminal is told before the
// key that closes it is read (a space typed on the terminal).
std::vector<std::string> events_at_key;
bool hidden_at_key;
int note_cursor(int key)
{
    events_at_key = term_record_events();
    hidden_at_key = sm_cur_screen && (sm_cur_screen->flags & SCR_HIDDEN);
    return key;
}

TEST_F(HelpScreens, PlainHelpHidesTheCursor)
{
    sm_key_device(nullptr);
    term_record_install();
    FuncEntry change{"note_cursor", SM_FUNC(note_cursor), SM_LANG_C, 0, 0, 0};
    int count = 1;
    sm_install(SM_HOOK_KEY_CHANGE, &change, &count);
    ASSERT_EQ(sm_gofield(2), 0);
    sm_flush();
    term_record_events();
    term_record_input(" ", 5); // half a second later: the display is brought up to date first
    EXPECT_EQ(sm_hlp_by_name("about"), 0);
    EXPECT_TRUE(hidden_at_key);
    const std::string off = "cap " + std::to_string(PI_VCAP_CURSOR_OFF);
    const std::string on = "cap " + std::to_string(PI_VCAP_CURSOR_ON);
    std::string last;
    for (const std::string &event : events_at_key)
        if (event == off || event == on)
            last = event;
    EXPECT_EQ(last, off);
    EXPECT_FALSE(sm_cur_screen->flags & SCR_HIDDEN) << "the form keeps its cursor";
    count = 1;
    FuncEntry none{nullptr, nullptr, SM_LANG_C, 0, 0, 0};
    sm_install(SM_HOOK_KEY_CHANGE, &none, &count);
    term_record_uninstall();
}

// A value that item selection or a help screen brings back leaves the field as TAB does; a field
// without autotab keeps the cursor.
TEST_F(HelpScreens, AValueBroughtBackLeavesTheFieldAsForTab)
{
    struct Case {
        const char *what;
        std::vector<int> keys;
        bool no_autotab;
        const char *value;
        int field_after;
    } cases[] = {
        {"item selection", {ITSEL, DARR, XMIT, EXIT}, false, "ibuprofe", 2},
        {"item selection, no autotab", {ITSEL, DARR, XMIT, EXIT}, true, "ibuprofe", 1},
        {"help that brings nothing back", {HELP, ' ', EXIT}, false, "", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sm_putfield(1, "");
        SmElement *drug = sm_cur_screen->elements[0];
        drug->bits[1] = static_cast<unsigned char>(c.no_autotab ? drug->bits[1] | B1_NOTAB : drug->bits[1] & ~B1_NOTAB);
        ASSERT_EQ(sm_gofield(1), 0);
        for (int key : c.keys)
            queued_keys().push_back(key);
        EXPECT_EQ(sm_input(0), EXIT);
        EXPECT_EQ(field(1), c.value);
        EXPECT_EQ(sm_cur_screen->current_field, c.field_after);
        queued_keys().clear();
    }
}

} // namespace

namespace {

// A form whose field allows 1 to 5 and whose help screen has one field to type into.
const char kRangeForm[] = R"(
screen height=6 width=40 numflds=1 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=10 length=4 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "count"
  edit range_low "1"
  edit range_high "5"
  edit help_screen "ask"
)";

const char kAsk[] = R"(
screen height=4 width=30 numflds=1 attrib=0x0007 border_attrib=0x0007 border=1 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=2 length=2 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "answer"
)";

} // namespace

TEST_F(HelpScreens, AHelpEntryFieldTakesTheCallingFieldsRangeAndLength)
{
    add("ask", kAsk);
    add("rangeform", kRangeForm);
    ASSERT_EQ(sm_r_form("rangeform"), 0);
    sm_putfield(1, "3");
    int inside_ok = -9, outside = -9, length = 0;
    std::string shown;
    // Looked at before the key after HELP, while the help window is up.
    auto look = [&] {
        char buffer[16] = "";
        sm_n_getfield(buffer, "answer");
        shown = buffer;
        length = sm_n_length("answer");
        sm_n_putfield("answer", "4");
        inside_ok = sm_n_validate("answer");
        sm_n_putfield("answer", "7");
        outside = sm_n_validate("answer");
        sm_n_putfield("answer", "2");
    };
    before_key() = [&] { before_key() = look; };
    EXPECT_EQ(play(1, {HELP, XMIT, EXIT, EXIT, EXIT}), EXIT);
    EXPECT_EQ(field(1), "2") << "XMIT carries the entry field's text back";
    EXPECT_EQ(shown, "3") << "the calling field's text";
    EXPECT_EQ(length, 4) << "the calling field's length";
    EXPECT_EQ(inside_ok, 0);
    EXPECT_NE(outside, 0) << "7 lies outside the calling field's range";
}

TEST_F(HelpScreens, TransferSourcesShowInReverseWhileTheCursorIsOnThem)
{
    ASSERT_EQ(sm_help_transfer_pending("#+0 choice"), 0);
    std::vector<std::string> marks;
    auto mark = [&] {
        std::string line;
        SmScreen *pick = sm_cur_screen;
        for (int i = 0; i < 3 && pick && i < pick->element_count; i++)
            line += (pick->elements[i]->attr & 0x10) ? 'R' : '-';
        marks.push_back(line);
    };
    // Each key looks at the items first; the first look is before ITSEL, on the calling form.
    std::function<void()> look;
    look = [&] {
        mark();
        before_key() = look;
    };
    before_key() = look;
    EXPECT_EQ(play(1, {ITSEL, DARR, DARR, EXIT, EXIT}), EXIT);
    before_key() = nullptr;
    ASSERT_GE(marks.size(), 4u);
    EXPECT_EQ(marks[1], "R--") << "entered the first item";
    EXPECT_EQ(marks[2], "-R-") << "left it for the second";
    EXPECT_EQ(marks[3], "--R");
}

TEST_F(HelpScreens, AMenuItemWithoutHelpShowsNoHelpAndDropsTheContext)
{
    const SmHelpMenuItem item{1, "nosuch", "menu", 1};
    ASSERT_EQ(sm_help_menu_item_set(&item), 0);
    ASSERT_NE(sm_help_menu_item(), nullptr);
    EXPECT_STREQ(sm_help_menu_item()->script, "nosuch");
    EXPECT_EQ(play(1, {HELP, EXIT, EXIT}), EXIT);
    EXPECT_EQ(sm_help_menu_item(), nullptr) << "the context is dropped";
    for (const std::string &line : trace())
        EXPECT_EQ(line.find("about"), std::string::npos) << "the field's own help is not shown";
    EXPECT_EQ(sm_help_menu_item_set(nullptr), 0);
}

// With a presentation driver, plain help waits for its key in the driver's event pump.
TEST_F(HelpScreens, PlainHelpTakesItsKeyFromThePresentationDriversEvents)
{
    sm_key_device(nullptr);
    ASSERT_TRUE(pi_record_install());
    PiIoHook previous = pi_set_io_hook(pi_io_hook);
    pi_record_clear_log();
    pi_record_script_key(' ');
    EXPECT_EQ(sm_hlp_by_name("about"), 0);
    EXPECT_EQ(pi_record_script_left(), 0) << "the key came from the driver";
    int pumps = 0;
    for (const std::string &line : pi_record_log())
        pumps += line.rfind("PI_OP_EVENTS ", 0) == 0;
    EXPECT_GT(pumps, 0);
    EXPECT_EQ(stack_names(), (Lines{"form"})) << "the key ended the help";
    pi_set_io_hook(previous);
    pi_record_uninstall();
}

// A window system's key filter may take a key (answering 0): plain help then waits for the next.
TEST_F(HelpScreens, PlainHelpPassesItsKeysThroughTheWindowSystemsFilter)
{
    static std::vector<long> filtered;
    filtered.clear();
    pi_set_control_hook([](int request, long argument, void *) -> int {
        if (request != PI_CTL_KEY_FILTER)
            return 0;
        filtered.push_back(argument);
        return argument == 'a' ? 0 : static_cast<int>(argument);
    });
    queued_keys().push_back('a');
    queued_keys().push_back(' ');
    queued_keys().push_back('z');
    EXPECT_EQ(sm_hlp_by_name("about"), 0);
    pi_set_control_hook(nullptr);
    EXPECT_EQ(filtered, (std::vector<long>{'a', ' '}));
    EXPECT_EQ(queued_keys().size(), 1u) << "the taken key did not end the help";
    EXPECT_EQ(stack_names(), (Lines{"form"}));
}

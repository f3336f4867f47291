// ActiveX properties: the stored property strings taken apart and written back, colours in
// their written forms, and "ax_" properties of a screen read from a file, with and without a
// COM hook answering for the live control.
#include <gtest/gtest.h>

#include "property/activex/ax_props.h"
#include "ksl/calls/ksl_engine.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/obj_ids.h"
#include "property/core/pr_shared.h"
#include "property/handlers/pr_handlers.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/sm_comhook.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"

#include <string>

namespace {

// Exercises ActiveX properties from the plain text functions up to a live control. The first tests
// split and rebuild strings such as "(int)Count=5" without any screen. The fixture then loads a
// screen from a memory file, which makes the property names known, and takes the ids of a control
// and a plain field. Its tests read and set properties by id: without a hook the stored strings
// answer, with com_hook the global record com plays the control. Names, handlers, ids, the hook
// and the window pointers are shared state, so SetUp and TearDown reset them around each of these
// tests.
TEST(ActiveXStrings, AreTakenApartByTypeNameAndValue)
{
    struct Case {
        const char *string;
        AxPropType type;
        const char *name;
        const char *value; // null: no value
    };
    // A prefix counts as a type only when it is known and in lower case; otherwise it stays part
    // of the name and the type is text. Colours become decimal numbers with red in the lowest
    // byte: 0/128/255 gives 128 * 256 + 255 * 65536 = 16744448. A string with "=" and nothing
    // after it has an empty value, not a null one.
    const Case cases[] = {
        {"(int)Count = 5", AX_PROP_INT, "Count", "5"},
        {"Caption", AX_PROP_TEXT, "Caption", nullptr},
        {"  (bool) Visible=-1", AX_PROP_BOOL, "Visible", "-1"},
        {"(date)Since=2026-01-02", AX_PROP_DATE, "Since", "2026-01-02"},
        {"(color)BackColor=#FF0000", AX_PROP_COLOR, "BackColor", "255"},
        {"(color)ForeColor=&H80000005", AX_PROP_COLOR, "ForeColor", "2147483653"},
        {"(color)Fill=0/128/255", AX_PROP_COLOR, "Fill", "16744448"},
        {"(foo)Bar=1", AX_PROP_TEXT, "(foo)Bar", "1"},
        {"(INT)Count=1", AX_PROP_TEXT, "(INT)Count", "1"},
        {"Title = ", AX_PROP_TEXT, "Title", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.string);
        // Both start as null, so the row without a value shows that the parser leaves or sets null
        // there.
        const char *name = nullptr;
        const char *value = nullptr;
        EXPECT_EQ(ax_prop_parse(c.string, &name, &value), c.type);
        EXPECT_STREQ(name, c.name);
        if (c.value)
            EXPECT_STREQ(value, c.value);
        else
            EXPECT_EQ(value, nullptr);
    }
}

TEST(ActiveXStrings, AreWrittenBackWithColoursInTheirForms)
{
    EXPECT_STREQ(ax_prop_format(AX_PROP_COLOR, "BackColor", "255"), "(color)BackColor=255/0/0");
    // 2147483653 is hexadecimal 80000005, a system colour with a known name, so the name follows
    // the number.
    EXPECT_STREQ(ax_prop_format(AX_PROP_COLOR, "Fore", "2147483653"), "(color)Fore=&H80000005 Window");
    // 2147483673 is hexadecimal 80000019; the prefix form is kept but no name is added.
    EXPECT_STREQ(ax_prop_format(AX_PROP_COLOR, "Odd", "2147483673"), "(color)Odd=&H80000019");
    EXPECT_STREQ(ax_prop_format(AX_PROP_INT, "Count", "5"), "(int)Count=5");
    EXPECT_STREQ(ax_prop_format(AX_PROP_TEXT, "Caption", nullptr), "Caption");
    EXPECT_STREQ(ax_color_parse("255/0/0"), "255");
    // The hexadecimal mark is accepted in either case, and the result is decimal text: &h10 gives
    // 16.
    EXPECT_STREQ(ax_color_parse("&h10"), "16");
    EXPECT_STREQ(ax_color_parse("42"), "42");
    EXPECT_EQ(ax_color_parse(""), nullptr);
    EXPECT_EQ(ax_color_format(nullptr), nullptr);
}

// A screen with an ActiveX control and a plain field, written by the screen writer and read
// back, so that its names are known the way a real screen makes them known.
struct ActiveXProperties : ::testing::Test {
    SmScreen *screen = nullptr;
    int control_id = 0, plain_id = 0;

    // Builds the screen, saves it to memory and returns the loaded copy, which the caller must
    // free. It returns null when the load gives no screen, and SetUp stops on that.
    static SmScreen *written_and_read()
    {
        SmScreen *built = screen_new("docs", 10, 40);
        // Room for both one-element widgets is reserved before they are made.
        EXPECT_EQ(screen_elements_reserve(built, 2), 0);
        SmWidget *tree = widget_new(built, 1, 1, 1, 1, 0, 0, 20, 20);
        edit_set_str(tree, 1, "tree");
        pi_flag_set(tree, AX_FLAG_CLASS_ID, 0, "{6B7E6392-850A-101B-AFC0-4210102A8DA7}");
        const char *strings[] = {"(int)Count=5", "Caption=Cabinets", "(bool)Visible=0",
                                 "(color)BackColor=#FF0000"};
        // The property strings are entries of one kind numbered from 1, so entry 2 is the caption
        // and entry 4 the colour; stored() reads them back by the same numbers.
        for (int n = 0; n < 4; n++)
            edit_put(tree, 62, AX_FLAG_PROPERTIES, n + 1, strings[n], 0);
        SmWidget *plain = widget_new(built, 2, 1, 3, 1, 0, 0, 5, 0);
        edit_set_str(plain, 1, "plain");
        KFILE *file = kw_mem_new();
        EXPECT_EQ(screen_write(built, file, 0), 0);
        // The built screen goes before the load, so what the tests see can come only from the
        // file.
        screen_free(built);
        // Writing leaves the position behind the data, so the load needs it set back to the start.
        kw_seek(file, 0, SEEK_SET);
        SmScreen *loaded = nullptr;
        EXPECT_EQ(screen_file_load(file, &loaded), 0);
        kw_close(file, 0);
        // SetUp asks for the screen id by this name, so it has to be set before the screen is
        // returned.
        if (loaded)
            loaded->name = sm_strdup("docs");
        return loaded;
    }

    void SetUp() override
    {
        calc_init();
        // Old properties and names are cleared and the handlers installed before the screen is
        // loaded, because the load adds the control's names to the table.
        pr_props_reset();
        ax_prop_names_reset();
        ASSERT_EQ(pr_builtin_install(), 0);
        screen = written_and_read();
        ASSERT_NE(screen, nullptr);
        // The screen becomes current window, top window and base form before its ids are asked for
        // by name.
        sm_cur_screen = sm_top_window = sm_base_form = screen;
        int screen_id = sm_prop_id_screen("docs", 0);
        control_id = sm_prop_id_widget(screen_id, "tree");
        plain_id = sm_prop_id_widget(screen_id, "plain");
        ASSERT_GT(control_id, 0);
        ASSERT_GT(plain_id, 0);
    }
    void TearDown() override
    {
        // The hook and the status left by a test would reach the next one, so they are taken back
        // first.
        sm_set_com_hook(nullptr);
        sm_com_set_status(0);
        ax_prop_names_reset();
        pr_props_reset();
        pr_id_reset();
        screen_free(screen);
        // These pointers still hold the freed screen's address and must not outlive it.
        sm_cur_screen = sm_top_window = sm_base_form = nullptr;
    }
    // Gives the nth property string of the control, counted from 1. A missing entry comes back as
    // empty text, so the two cannot be told apart here.
    std::string stored(int n)
    {
        SmWidget *tree = screen->elements[0]->widget;
        int length = 0;
        const unsigned char *data = edit_find_nth(tree->head.ext, 62, AX_FLAG_PROPERTIES, n, &length);
        return data ? reinterpret_cast<const char *>(data) : "";
    }
};

TEST_F(ActiveXProperties, LoadedControlsMakeTheirNamesKnown)
{
    int caption = sm_prop_name_to_id("ax_Caption");
    // Ids of these names start at PR_ACTIVEX and run on for as many names as are known, so
    // PR_ACTIVEX plus the count is the first id that is not valid.
    ASSERT_GE(caption, PR_ACTIVEX);
    EXPECT_EQ(sm_prop_name_to_id("AX_caption"), caption);
    EXPECT_EQ(ax_prop_is_id(caption), 1);
    // The prefix alone is not enough: a name that no loaded control stores stays unknown, and a
    // stored name without the prefix is unknown too.
    EXPECT_EQ(sm_prop_name_to_id("ax_Nothing"), -1);
    EXPECT_EQ(sm_prop_name_to_id("Caption"), -1);
    EXPECT_EQ(ax_prop_is_id(PR_ACTIVEX + ax_prop_name_count()), -1);
    // The class id is kept with the control through a save and a load.
    int unused = 0;
    EXPECT_STREQ(pi_flag_get(screen->elements[0]->widget->head.ext, AX_FLAG_CLASS_ID, &unused),
                 "{6B7E6392-850A-101B-AFC0-4210102A8DA7}");
}

TEST_F(ActiveXProperties, ReadAndSetTheStoredStringsWithoutABridge)
{
    EXPECT_STREQ(sm_prop_get_str(control_id, sm_prop_name_to_id("ax_caption")), "Cabinets");
    EXPECT_EQ(sm_prop_get_int(control_id, sm_prop_name_to_id("ax_Count")), 5);
    // The string was stored as #FF0000, but a read gives the red/green/blue form.
    EXPECT_STREQ(sm_prop_get_str(control_id, sm_prop_name_to_id("ax_BackColor")), "255/0/0");
    EXPECT_EQ(sm_prop_set_str(control_id, sm_prop_name_to_id("ax_caption"), "Folders"), 0);
    EXPECT_EQ(stored(2), "Caption=Folders");
    // A true flag goes in as 1 and is stored as -1, the COM form of true.
    EXPECT_EQ(sm_prop_set_int(control_id, sm_prop_name_to_id("ax_Visible"), 1), 0);
    EXPECT_EQ(stored(3), "(bool)Visible=-1");
    EXPECT_EQ(sm_prop_set_str(control_id, sm_prop_name_to_id("ax_BackColor"), "#0000FF"), 0);
    EXPECT_EQ(stored(4), "(color)BackColor=0/0/255");
    // Setting three other properties leaves the first string untouched.
    EXPECT_EQ(stored(1), "(int)Count=5");
    // A widget that is no ActiveX control, and a value too long for its string.
    EXPECT_EQ(sm_prop_get_int(plain_id, sm_prop_name_to_id("ax_Count")), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_prop_set_str(control_id, sm_prop_name_to_id("ax_caption"), std::string(260, 'x').c_str()),
              PR_E_PROP_VAL);
    EXPECT_EQ(stored(2), "Caption=Folders");
}

// What the pretended control was asked and what it shall answer. It is one global object, so a
// test using the hook assigns a fresh ComCalls before installing it.
struct ComCalls {
    int gets = 0, sets = 0;
    // The hook's return value: 0 accepts the call, -1 stands for a refusal.
    int answer = 0;
    std::string live = "Live";   // what the control answers to a read
    std::string last_name, last_value;
    void *last_node = nullptr;
} com;

// Plays the live control: it notes the node and name, then answers a read or notes the value of a
// write. A null text is noted as "(null)", since a std::string cannot be built from null.
int com_hook(int operation, long, void *data)
{
    auto *call = static_cast<ComHookRequest *>(data);
    com.last_node = call->object;
    com.last_name = call->text ? call->text : "(null)";
    if (operation == SM_COM_GET_PROPERTY) {
        com.gets++;
        // The request gets a pointer into com.live, which holds only until that string is changed.
        call->value = com.live.c_str();
    } else if (operation == SM_COM_SET_PROPERTY) {
        com.sets++;
        com.last_value = call->value ? call->value : "(null)";
    }
    return com.answer;
}

TEST_F(ActiveXProperties, ALiveControlAnswersThroughTheComHook)
{
    com = ComCalls{};
    sm_set_com_hook(com_hook);
    int caption = sm_prop_name_to_id("ax_caption");
    EXPECT_STREQ(sm_prop_get_str(control_id, caption), "Live");
    EXPECT_EQ(com.last_name, "Caption") << "the name as the control stores it";
    EXPECT_EQ(com.last_node, pr_id_lookup(0, control_id));
    // With a hook, a successful set goes both ways: the control receives "-1" and the stored
    // string is brought up to date.
    EXPECT_EQ(sm_prop_set_int(control_id, sm_prop_name_to_id("ax_Visible"), 1), 0);
    EXPECT_EQ(com.last_value, "-1");
    EXPECT_EQ(stored(3), "(bool)Visible=-1");
    com.answer = -1; // the control refuses: nothing stored, the read fails
    EXPECT_EQ(sm_prop_set_str(control_id, caption, "Refused"), PR_E_PROP_VAL);
    EXPECT_EQ(stored(2), "Caption=Cabinets");
    // A refused read gives a null text, so the reason has to be fetched with sm_prop_error().
    EXPECT_EQ(sm_prop_get_str(control_id, caption), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_VAL);
}

TEST_F(ActiveXProperties, LiveValuesTakeTheTypeTheStringGives)
{
    com = ComCalls{};
    sm_set_com_hook(com_hook);
    struct Case {
        const char *name, *live;
        // A colour read as a number gives 0 in both colour rows; its value is seen in the text
        // form, where 65280, or 255 * 256, becomes 0/255/0.
        int as_int;
        const char *as_str;
    } cases[] = {
        {"ax_Count", "42", 42, "42"},
        {"ax_Count", "-7", -7, "-7"},
        {"ax_Visible", "-1", 1, "1"}, // a COM true reads as the flag 1
        {"ax_Visible", "0", 0, "0"},
        {"ax_BackColor", "65280", 0, "0/255/0"},
        {"ax_BackColor", "2147483653", 0, "&H80000005 Window"},
        {"ax_Caption", "12", 12, "12"},
    };
    for (const Case &c : cases) {
        com.live = c.live;
        int id = sm_prop_name_to_id(c.name);
        EXPECT_EQ(sm_prop_get_int(control_id, id), c.as_int) << c.name << " " << c.live;
        EXPECT_STREQ(sm_prop_get_str(control_id, id), c.as_str) << c.name << " " << c.live;
    }
    // Values are converted to the property's type before the control sees them.
    struct Set {
        const char *name, *text;
        int answer;
        // The text the hook should receive; null marks a value refused before the hook is called,
        // as "many" is for an integer.
        const char *sent;
    } sets[] = {
        {"ax_Count", "17", 0, "17"},
        {"ax_Count", "many", PR_E_PROP_VAL, nullptr},
        {"ax_Visible", "yes", 0, "-1"},
        {"ax_Visible", "no", 0, "0"},
        {"ax_BackColor", "#0000FF", 0, "16711680"},
    };
    for (const Set &c : sets) {
        // Without clearing, the value sent for the row before would hide that "many" sent nothing.
        com.last_value.clear();
        EXPECT_EQ(sm_prop_set_str(control_id, sm_prop_name_to_id(c.name), c.text), c.answer) << c.name << " " << c.text;
        EXPECT_EQ(com.last_value, c.sent ? c.sent : "") << c.name << " " << c.text;
    }
    // The refused "many" came after "17" and left it in place.
    EXPECT_EQ(stored(1), "(int)Count=17");
}

TEST_F(ActiveXProperties, TheComStatusTellsWhyACallFailed)
{
    // A leftover status must be overwritten by a call that succeeds: 123 becomes 0 after the read.
    sm_com_set_status(123);
    EXPECT_EQ(sm_prop_get_int(control_id, sm_prop_name_to_id("ax_Count")), 5);
    EXPECT_EQ(sm_com_result(), 0);
    EXPECT_EQ(sm_prop_get_int(plain_id, sm_prop_name_to_id("ax_Count")), PR_E_OBJ_TYPE);
    // COM failure codes have the top bit set and are negative as int, hence the cast before the
    // comparison.
    EXPECT_EQ(static_cast<unsigned>(sm_ax_result()), 0x8002802Au) << "TYPE_E_WRONGTYPEKIND";
    // A name the control no longer stores is unknown to it.
    edit_put(screen->elements[0]->widget, 62, AX_FLAG_PROPERTIES, 1, "(int)Other=1", 0);
    // The name is still in the table and has an id, but the lookup in this control's own strings
    // fails.
    EXPECT_EQ(sm_prop_get_int(control_id, sm_prop_name_to_id("ax_Count")), PR_E_PROP);
    EXPECT_EQ(static_cast<unsigned>(sm_com_result()), 0x80020006u) << "DISP_E_UNKNOWNNAME";
    // With "Caption=" in front, these 250 characters would make a string of 258, and the set is
    // refused.
    EXPECT_EQ(sm_prop_set_str(control_id, sm_prop_name_to_id("ax_Caption"), std::string(250, 'x').c_str()),
              PR_E_PROP_VAL);
    EXPECT_EQ(static_cast<unsigned>(sm_com_result()), 0x80070057u) << "E_INVALIDARG";
    EXPECT_EQ(pr_max_items(0, control_id, sm_prop_name_to_id("ax_Caption")), 1);
}

// Filling the table would leave later screens' names unknown: the table starts and ends empty.
struct ActiveXNameTable : ::testing::Test {
    void SetUp() override { pr_props_reset(); }
    void TearDown() override { pr_props_reset(); }
};

TEST_F(ActiveXNameTable, HoldsAtMost1024Names)
{
    ax_prop_names_reset();
    // Names 0 to 1023 fill the table; the other 76 are dropped without harm to those already held.
    for (int i = 0; i < 1100; i++)
        ax_prop_add_name(("Name" + std::to_string(i)).c_str());
    EXPECT_EQ(ax_prop_name_count(), 1024);
    EXPECT_EQ(ax_prop_lookup_id("ax_Name1099"), -1);
    int first = ax_prop_lookup_id("ax_name0");
    EXPECT_GE(first, PR_ACTIVEX);
    // The same name in other letters adds nothing and keeps the id it first got.
    ax_prop_add_name("NAME0");
    EXPECT_EQ(ax_prop_lookup_id("ax_Name0"), first);
    ax_prop_names_reset();
}

} // namespace

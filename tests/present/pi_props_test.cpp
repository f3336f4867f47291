// The presentation property set through the exported property functions, on a screen built
// with the object model and a presentation layer on the recording driver: enumerated values,
// anchors, screen sizes, trim ends, the message-box width, ActiveX rows and the locale's
// decimal character.
#include "tests/present/present_support.h"

#include "foundation/messages/yes_no_decimal.h"
#include "manager/menu/menu_records.h"
#include "manager/windows/window_stack.h"
#include "present/core/pi_globals.h"
#include "present/objects/pi_props.h"
#include "present/sync/pi_formwin.h"
#include "screen/objects/obj_ids.h"
#include "property/core/pr_shared.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/pi_flags.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_pi_props.h"
#include "vnt/sm_prop.h"

#include <string>

namespace {

// Fixture for tests that reach objects by id through the exported property calls and then check
// the raw attributes in each object's ext. SetUp installs the built-in and the presentation
// property sets, adds two widgets and two areas to the screen of the base fixture, and makes that
// screen both the top window and the base form.
struct PresentationProps : PresentFormTest {
    PresentationProps() : PresentFormTest("orders") {}
    SmWidget *button = nullptr, *text = nullptr;
    SmArea *line = nullptr, *box = nullptr;
    int screen_id = 0;

    void SetUp() override
    {
        // The base SetUp has to come first, because the widgets and areas below are inserted into
        // its screen. Both property sets are reset before they are installed, so each test starts
        // from a fresh installation.
        PresentFormTest::SetUp();
        pr_props_reset();
        pi_props_reset();
        ASSERT_EQ(pr_builtin_install(), 0);
        ASSERT_EQ(pi_install_widget_props(), 0);
        text = widget_new(screen.get(), 1, 1, 1, 0, 1, 0, 10, WT_SINGLE_LINE_TEXT);
        button = widget_new(screen.get(), 2, 1, 3, 0, 1, 0, 6, WT_PUSH_BUTTON);
        line = area_insert(screen.get(), 5, 0, 5, 20, 0);
        box = area_insert(screen.get(), 6, 0, 9, 20, 0);
        ASSERT_TRUE(text && button && line && box);
        // Both areas come from the same call; this flag is what sets the box apart from the line,
        // and the trim ends test relies on that difference.
        box->flags |= AREA_BOX;
        sm_top_window = sm_base_form = screen.get();
        screen_id = pr_obj_id(0, screen.get());
        ASSERT_GT(screen_id, 0);
    }
    void TearDown() override
    {
        // The globals are cleared while the screen still exists, so they do not point at it once
        // the base TearDown has run. The decimal character is put back because one test changes it
        // to a comma.
        sm_top_window = sm_base_form = nullptr;
        pr_props_reset();
        pi_props_reset();
        pr_id_reset();
        sm_decimal_point_set('.');
        PresentFormTest::TearDown();
    }
    int id(void *object) { return pr_obj_id(0, object); }
    // Reads a flag straight from the object's ext, bypassing the property functions. The cast
    // needs an object that begins with its SmObjHead. A flag for which nothing is written to set
    // counts as off.
    bool bit(void *object, int flag)
    {
        int set = 0;
        pi_flag_get(static_cast<SmObjHead *>(object)->ext, flag, &set);
        return set != 0;
    }
};

TEST_F(PresentationProps, StartupAndMaxMinReadBackWhatWasWritten)
{
    // With both bits on, the screen reads as iconified. The loop then writes PV_MAXIMIZED first,
    // which can only read back if that write also clears bit 132.
    ASSERT_EQ(pi_flag_set(screen.get(), 132, 1, nullptr), 0);
    ASSERT_EQ(pi_flag_set(screen.get(), 133, 1, nullptr), 0);
    EXPECT_EQ(sm_prop_get_int(screen_id, PR_STARTUP), PV_ICONIFIED) << "bit 132 wins";
    for (int value : {PV_MAXIMIZED, PV_NORMAL, PV_ICONIFIED}) {
        EXPECT_EQ(sm_prop_set_int(screen_id, PR_STARTUP, value), 0);
        EXPECT_EQ(sm_prop_get_int(screen_id, PR_STARTUP), value);
    }
    // The two bits are negative: 134 forbids maximising and 136 forbids minimising, so
    // PV_MINIMIZEABLE expects 134 on and 136 off. Each case starts from the bits the previous one
    // left, so PV_BOTH has to clear the two that PV_NEITHER set.
    struct Case {
        int value;
        bool no_maximise, no_minimise;
    } cases[] = {
        {PV_NEITHER, true, true}, {PV_BOTH, false, false}, {PV_MINIMIZEABLE, true, false}, {PV_MAXIMIZEABLE, false, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sm_prop_set_int(screen_id, PR_MAX_MIN, c.value), 0) << c.value;
        EXPECT_EQ(bit(screen.get(), 134), c.no_maximise) << c.value;
        EXPECT_EQ(bit(screen.get(), 136), c.no_minimise) << c.value;
        EXPECT_EQ(sm_prop_get_int(screen_id, PR_MAX_MIN), c.value);
    }
}

TEST_F(PresentationProps, AnchorsStoreFractionsAndReadThemAsThirds)
{
    const int widget = id(text);
    EXPECT_EQ(sm_prop_get_int(widget, PR_HORIZ_ANCHOR), PV_LEFT) << "no text: left";
    EXPECT_EQ(sm_prop_get_int(widget, PR_VERTICAL_ANCHOR), PV_CENTER) << "no text: centred";
    EXPECT_EQ(sm_prop_set_int(widget, PR_HORIZ_ANCHOR, PV_RIGHT), 0);
    EXPECT_STREQ(pi_flag_get(text->head.ext, 18, nullptr), "1");
    // Reading sorts the stored fraction into 0, 1 or 2: 0.25 still gives 0, 0.3 and .5 give 1, 0.8
    // and 1 give 2. Writing takes just those three numbers, so 3 is refused below.
    struct Case {
        const char *stored;
        int read;
    } cases[] = {{"0.3", 1}, {"0.8", 2}, {"0.25", 0}, {"1", 2}, {".5", 1}};
    for (const Case &c : cases) {
        ASSERT_EQ(pi_flag_set(text, 18, 1, c.stored), 0);
        EXPECT_EQ(sm_prop_get_int(widget, PR_HORIZ_ANCHOR), c.read) << c.stored;
    }
    EXPECT_LT(sm_prop_set_int(widget, PR_HORIZ_ANCHOR, 3), 0);
}

TEST_F(PresentationProps, WidgetSizesAreThisSetsAScreensOnlyOnceLaidOut)
{
    ASSERT_EQ(pi_flag_set(text, 13, 0, "2.5"), 0);
    EXPECT_EQ(std::string(sm_prop_get_str(id(text), PR_HEIGHT)), "2.5");
    EXPECT_EQ(std::string(sm_prop_get_str(id(text), PR_GUI_HEIGHT)), "2.5");
    // The attribute alone does not change what PR_HEIGHT answers for a screen: it stays at 20
    // lines until the screen is marked as laid out, and then the stored "7" is read. The widget
    // above needs no such mark.
    ASSERT_EQ(pi_flag_set(screen.get(), 13, 0, "7"), 0);
    EXPECT_EQ(sm_prop_get_int(screen_id, PR_HEIGHT), 20) << "the built-in size: the screen's lines";
    pi_screen_mark_laid_out(screen.get());
    EXPECT_EQ(std::string(sm_prop_get_str(screen_id, PR_HEIGHT)), "7");
}

TEST_F(PresentationProps, AScreenGuiHeightResizesTheScreenToWholeLines)
{
    // The line count is the whole part plus one, held to 254: 10.7 gives 11, 12 gives 13 and 300
    // gives 254. The attribute keeps the text as written, even "300".
    struct Case {
        const char *text;
        int lines;
    } cases[] = {{"10.7", 11}, {"300", 254}, {"12", 13}};
    for (const Case &c : cases) {
        EXPECT_EQ(sm_prop_set_str(screen_id, PR_GUI_HEIGHT, c.text), 0) << c.text;
        EXPECT_EQ(screen->rows, c.lines) << c.text;
        EXPECT_STREQ(pi_flag_get(screen->head.ext, 13, nullptr), c.text);
    }
    EXPECT_EQ(screen->cols, 78) << "the other dimension stays";
}

TEST_F(PresentationProps, TrimEndsReadsBackEveryValueWrittenOnALine)
{
    const int line_id = id(line);
    EXPECT_EQ(sm_prop_get_int(line_id, PR_TRIM_ENDS), PV_TRIM_NEITHER) << "no attribute";
    // PV_TRIM_NEITHER comes last on purpose: the check after the loop expects its "N" in attribute
    // 67.
    for (int value : {PV_TRIM_LEFT, PV_TRIM_RIGHT, PV_TRIM_BOTH, PV_TRIM_NEITHER}) {
        EXPECT_EQ(sm_prop_set_int(line_id, PR_TRIM_ENDS, value), 0) << value;
        EXPECT_EQ(sm_prop_get_int(line_id, PR_TRIM_ENDS), value);
    }
    EXPECT_STREQ(pi_flag_get(line->head.ext, 67, nullptr), "N");
    // The result is dropped because the refusal is read from sm_prop_error, which must be asked
    // before another property call.
    sm_prop_get_int(id(box), PR_TRIM_ENDS);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP) << "a box has no trim ends";
}

TEST_F(PresentationProps, MessageBoxWidthKeepsToItsRange)
{
    const int app = PR_APPLICATION;
    EXPECT_EQ(sm_prop_get_int(app, PR_MESSAGE_BOX_WIDTH), 240);
    struct Case {
        int value;
        bool accepted;
    } cases[] = {{69, false}, {70, true}, {4096, true}, {4097, false}};
    for (const Case &c : cases) {
        // The width is read again before each write, so a refused value must leave the previous
        // one: 69 leaves 240, and 4097 leaves the 4096 just accepted.
        const int before = sm_prop_get_int(app, PR_MESSAGE_BOX_WIDTH);
        const int answer = sm_prop_set_int(app, PR_MESSAGE_BOX_WIDTH, c.value);
        EXPECT_EQ(answer == 0, c.accepted) << c.value;
        EXPECT_EQ(sm_prop_get_int(app, PR_MESSAGE_BOX_WIDTH), c.accepted ? c.value : before);
    }
}

TEST_F(PresentationProps, ActiveXPropertiesBelongToActiveXWidgetsOnly)
{
    sm_prop_get_str(id(button), PR_CONTROL_NAME);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    SmWidget *control = widget_new(screen.get(), 3, 1, 12, 0, 1, 0, 10, 20);
    ASSERT_NE(control, nullptr);
    // The name is put in as attribute 70 directly, since the property can be read but a write
    // answers PR_E_NO_SET. PR_OTHER_PROPS is written by row number, and a row of 252 characters is
    // too long.
    ASSERT_EQ(pi_flag_set(control, 70, 1, "Tree"), 0);
    EXPECT_STREQ(sm_prop_get_str(id(control), PR_CONTROL_NAME), "Tree");
    EXPECT_EQ(sm_prop_set_str(id(control), PR_CONTROL_NAME, "Other"), PR_E_NO_SET);
    EXPECT_EQ(sm_prop_set_m_str(id(control), PR_OTHER_PROPS, 2, "b=2"), 0);
    EXPECT_STREQ(sm_prop_get_m_str(id(control), PR_OTHER_PROPS, 2), "b=2");
    EXPECT_EQ(sm_prop_set_m_str(id(control), PR_OTHER_PROPS, 1, std::string(252, 'x').c_str()), PR_E_RANGE);
}

TEST_F(PresentationProps, MeasuresShowTheLocaleDecimalCharacterAndAreStoredWithAPoint)
{
    sm_decimal_point_set(',');
    // The comma is turned into a point on the way in and back on the way out, so the stored "2.5"
    // does not depend on the locale.
    EXPECT_EQ(sm_prop_set_str(screen_id, PR_GRID_WIDTH, "2,5"), 0);
    EXPECT_STREQ(pi_flag_get(screen->head.ext, 9, nullptr), "2.5");
    EXPECT_STREQ(sm_prop_get_str(screen_id, PR_GRID_WIDTH), "2,5");
}

TEST_F(PresentationProps, AWriteTellsTheFormWhichAttributeChanged)
{
    // Cleared first, so that the cursor bit found afterwards can only come from the write.
    form->pending = 0;
    EXPECT_EQ(sm_prop_set_str(screen_id, PR_POINTER, "wait"), 0);
    EXPECT_TRUE(form->pending & PI_FORM_PENDING_CURSOR);
    EXPECT_STREQ(sm_prop_get_str(screen_id, PR_POINTER), "wait");
    pi_reg_drop_all(form);
}

TEST_F(PresentationProps, ANewPopupMenuNameReplacesTheScreensInstalledPopup)
{
    sm_menu_hook_set(sm_menu_manager);
    for (const char *menu : {"bar", "first", "second"})
        ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", menu), MNERR_OK);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "bar"), MNERR_OK);
    // Asks the menu manager for the popup in force and gives its name. A failed query or a missing
    // installation gives "(none)", so a failed comparison shows which case occurred.
    auto popup_name = []() -> std::string {
        void *install = nullptr;
        if (sm_menu_popup_query(&install) != MNERR_OK || !install)
            return "(none)";
        const SmMenu *menu = static_cast<MenuInstall *>(install)->menu;
        return menu && menu->name ? menu->name : "(unnamed)";
    };
    EXPECT_EQ(popup_name(), "bar") << "no popup of the screen: the bar's";
    ASSERT_EQ(sm_prop_set_str(screen_id, PR_POPUP_MENU, "first"), 0);
    EXPECT_EQ(popup_name(), "first");
    EXPECT_EQ(popup_name(), "first") << "installed once, then kept";
    ASSERT_EQ(sm_prop_set_str(screen_id, PR_POPUP_MENU, "second"), 0);
    EXPECT_EQ(popup_name(), "second") << "the installed popup is dropped when the name changes";
    EXPECT_STREQ(sm_prop_get_str(screen_id, PR_POPUP_MENU), "second");
    // The screen's popup is dealt with before the manager is reset, and the hook goes last, so the
    // manager is still connected during both steps.
    sm_menu_popup_changed(screen.get());
    mn_manager_reset();
    sm_menu_hook_set(nullptr);
    pi_reg_drop_all(form);
}

} // namespace

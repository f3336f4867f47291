// Web-deployment properties (texts, flags, HTML names, item counts) and the splitter
// properties, which reach their handlers through a splitter hook as the splitter module
// installs it; and synchronised-array groups.
#include <gtest/gtest.h>

#include "ksl/calls/ksl_engine.h"
#include "screen/arrays/array_scroll.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/obj_ids.h"
#include "property/core/pr_request.h"
#include "property/core/pr_shared.h"
#include "property/handlers/pr_handlers.h"
#include "property/handlers/pr_splitter.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_splitter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks web, splitter and group properties on a screen "page" of 20 rows, comparing the answers
// of the property calls with the records and structures behind them. Tests build their own
// widgets, groups or frames and turn them into ids before making requests. Splitter requests take
// a further step, through a hook that a derived fixture installs and removes again. Objects made
// on the screen rely on it, so it is freed last.
struct WebProperties : ::testing::Test {
    SmScreen *screen = nullptr;
    int screen_id = 0;

    // Places a widget of count occurrences from the given row down. The field number is that of
    // the first occurrence: three occurrences at field 1 take 1 to 3, so the next widget starts at
    // 4. Without a name the widget stays unnamed, which some HTML names depend on.
    SmWidget *widget(int field, int count, int row, int type, const char *name)
    {
        SmWidget *made = widget_new(screen, field, count, row, 0, 1, 0, 5, type);
        if (made && name)
            edit_set_str(made, 1, name);
        return made;
    }
    int id_of(void *object) { return pr_obj_id(0, object); }

    void SetUp() override
    {
        calc_init();
        pr_props_reset();
        ASSERT_EQ(web_prop_install(), 0);
        ASSERT_EQ(web_prop_hook_install(), 0);
        ASSERT_EQ(pr_builtin_install(), 0);
        screen = screen_new("page", 20, 60);
        // Room for the elements of every test here; the largest use is two arrays grown to 8
        // occurrences, 16 elements.
        ASSERT_EQ(screen_elements_reserve(screen, 20), 0);
        sm_cur_screen = sm_top_window = sm_base_form = screen;
        screen_id = sm_prop_id_screen("page", 0);
    }
    void TearDown() override
    {
        // The registry and the id table are emptied while the screen still exists, because ids
        // lead back to objects on it.
        pr_props_reset();
        pr_id_reset();
        screen_free(screen);
        sm_cur_screen = sm_top_window = sm_base_form = nullptr;
    }
};

TEST_F(WebProperties, TextsAndFlagsLiveUnderTheirWebKeys)
{
    SmWidget *ok = widget(1, 1, 0, WT_PUSH_BUTTON, "ok");
    int ok_id = id_of(ok);
    EXPECT_EQ(sm_prop_set_str(ok_id, PR_ON_CLICK, "go()"), 0);
    int length = 0;
    // Looks behind the property call: web texts are kept in the object's extension chain under key
    // 66, with a sub-key for each property, 36 for the click handler.
    const unsigned char *data = edit_find_sub(ok->head.ext, 66, 36, &length);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(data), "go()");
    EXPECT_STREQ(sm_prop_get_str(ok_id, PR_ON_CLICK), "go()");
    // A text of 252 characters is too long and is refused, not cut as long texts are on reading.
    EXPECT_EQ(sm_prop_set_str(ok_id, PR_ON_CLICK, std::string(252, 'x').c_str()), PR_E_RANGE);
    EXPECT_EQ(sm_prop_get_int(ok_id, PR_ON_BLUR), PR_E_PROP) << "not for push buttons";

    EXPECT_EQ(sm_prop_get_int(ok_id, PR_SUBMIT), 1) << "inverted: no record is on";
    // Switching submit off is what creates a record, under sub-key 63; a widget without one reads
    // as 1.
    EXPECT_EQ(sm_prop_set_int(ok_id, PR_SUBMIT, 0), 0);
    EXPECT_NE(edit_find_sub(ok->head.ext, 66, 63, &length), nullptr);
    EXPECT_EQ(sm_prop_get_int(ok_id, PR_SUBMIT), 0);

    EXPECT_EQ(sm_prop_get_int(ok_id, PR_EXPORT_TO_HTML), 0);
    // Flags are stored as 0 or 1, so 7 reads back as 1. Setting 0 removes the record under sub-key
    // 55 instead of storing a zero.
    EXPECT_EQ(sm_prop_set_int(ok_id, PR_EXPORT_TO_HTML, 7), 0);
    EXPECT_EQ(sm_prop_get_int(ok_id, PR_EXPORT_TO_HTML), 1);
    EXPECT_EQ(sm_prop_set_int(ok_id, PR_EXPORT_TO_HTML, 0), 0);
    EXPECT_EQ(edit_find_sub(ok->head.ext, 66, 55, &length), nullptr);

    // A dynamic label's click handler needs a link first.
    SmWidget *dynamic = widget(2, 1, 1, WT_DYNAMIC_LABEL, "dyn");
    EXPECT_EQ(sm_prop_get_str(id_of(dynamic), PR_ON_CLICK), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    // With a link in place the same request succeeds, and the handler that was not set reads as
    // empty text instead of null.
    EXPECT_EQ(sm_prop_set_str(id_of(dynamic), PR_LINK, "http://x"), 0);
    EXPECT_STREQ(sm_prop_get_str(id_of(dynamic), PR_ON_CLICK), "");

    EXPECT_EQ(sm_prop_set_str(screen_id, PR_HTML_TEMPLATE, "page.html"), 0);
    EXPECT_STREQ(sm_prop_get_str(screen_id, PR_HTML_TEMPLATE), "page.html");
    // Nothing has been set here, so this is the default.
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_HTML_MAX_LOOP), 1000);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, PR_HTML_MAX_NEST, 5), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_HTML_MAX_NEST), 5);
    EXPECT_EQ(sm_prop_set_str(PR_APPLICATION, PR_WEBID, "x"), PR_E_NO_SET);
}

TEST_F(WebProperties, MultiItemTextsCountTheirItems)
{
    EXPECT_EQ(sm_prop_set_m_str(screen_id, PR_JAVASCRIPT, 1, "a();"), 0);
    EXPECT_EQ(sm_prop_set_m_str(screen_id, PR_JAVASCRIPT, 2, "b();"), 0);
    // The blank third item is accepted but not counted, so the total stays at 2.
    EXPECT_EQ(sm_prop_set_m_str(screen_id, PR_JAVASCRIPT, 3, "   "), 0);
    EXPECT_STREQ(sm_prop_get_m_str(screen_id, PR_JAVASCRIPT, 2), "b();");
    EXPECT_EQ(pr_num_items(0, screen_id, 0, PR_JAVASCRIPT), 2);
    EXPECT_EQ(pr_max_items(0, screen_id, PR_JAVASCRIPT), 2147483647);
    EXPECT_EQ(pr_max_items(0, screen_id, PR_HTML_TEMPLATE), 1);
}

// The prefix follows the widget type. Text fields and push buttons carry the occurrence number,
// and occurrence 0 is written as 1; multiline texts and option menus leave it out, so occurrences
// 0 and 2 of memo share one name. A widget without a name uses its field number, as in o_1_12.
TEST_F(WebProperties, HtmlNamesOfWidgetOccurrences)
{
    SmWidget *cust = widget(1, 3, 0, WT_SINGLE_LINE_TEXT, "cust");
    SmWidget *unnamed = widget(12, 1, 4, WT_SINGLE_LINE_TEXT, nullptr);
    SmWidget *memo = widget(4, 3, 5, WT_MULTILINE_TEXT, "memo");
    SmWidget *size = widget(7, 1, 9, WT_OPTION_MENU, "size");
    SmWidget *ok = widget(8, 1, 10, WT_PUSH_BUTTON, "ok");
    SmWidget *card = widget(9, 1, 11, WT_RADIO_BUTTON, nullptr);
    SmWidget *cash = widget(10, 1, 12, WT_RADIO_BUTTON, nullptr);
    // Radio buttons take the name of their group, so that the page treats them as one choice. Only
    // card joins this group; cash stays outside and falls back to the default name.
    SmGroup *pay = group_new(screen, GP_SINGLE_BIT);
    edit_set_str(pay, 1, "pay");
    group_add_member(pay, card);
    struct Case {
        SmWidget *widget;
        int occurrence;
        const char *name;
    } cases[] = {
        {cust, 0, "i_1_cust"}, {cust, 3, "i_3_cust"}, {unnamed, 0, "o_1_12"},
        {memo, 0, "mn_memo"},  {memo, 2, "mn_memo"},  {size, 0, "son_size"},
        {ok, 0, "spi_1_ok"},   {card, 0, "sgn_pay"},  {cash, 0, "sgn__default_radio__"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(sm_prop_get_x_str(id_of(c.widget), c.occurrence, PR_HTML_NAME), c.name)
            << c.name;
    // The widget has three occurrences, so 4 is refused before a name is built.
    EXPECT_EQ(sm_prop_get_x_int(id_of(cust), 4, PR_HTML_NAME), PR_E_ITEM);
    EXPECT_STREQ(sm_prop_get_str(id_of(pay), PR_HTML_NAME), "sgn_pay");
    SmWidget *field = widget(11, 1, 13, WT_FIELD, "plain");
    EXPECT_EQ(sm_prop_get_int(id_of(field), PR_HTML_NAME), PR_E_PROP) << "type 0 has none";
    SmWidget *dynamic = widget(13, 1, 14, WT_DYNAMIC_LABEL, "dyn");
    EXPECT_EQ(sm_prop_get_int(id_of(dynamic), PR_HTML_NAME), PR_E_OBJ_TYPE);
    // A dynamic label is plain text for the page and has no name until it is exported; then it is
    // named like a text field.
    EXPECT_EQ(sm_prop_set_int(id_of(dynamic), PR_EXPORT_TO_HTML, 1), 0);
    EXPECT_STREQ(sm_prop_get_str(id_of(dynamic), PR_HTML_NAME), "i_1_dyn");
}

// What makes an element a plain text for the page (kind 1), named only when it is exported: a
// protected text, an inactive widget.
TEST_F(WebProperties, InactiveAndProtectedTextsAreNamedOnlyWhenExported)
{
    SmWidget *cust = widget(1, 3, 0, WT_SINGLE_LINE_TEXT, "cust");
    SmWidget *ok = widget(4, 1, 4, WT_PUSH_BUTTON, "ok");
    EXPECT_STREQ(sm_prop_get_str(id_of(cust), PR_HTML_NAME), "i_1_cust");
    // Protects the whole widget, after which the name that was just read is refused. Exporting it
    // brings the same name back.
    ASSERT_EQ(sm_prop_set_int(id_of(cust), PR_FOCUS_PROTECTION, 1), 0);
    EXPECT_EQ(sm_prop_get_int(id_of(cust), PR_HTML_NAME), PR_E_OBJ_TYPE);
    ASSERT_EQ(sm_prop_set_int(id_of(cust), PR_EXPORT_TO_HTML, 1), 0);
    EXPECT_STREQ(sm_prop_get_str(id_of(cust), PR_HTML_NAME), "i_1_cust");
    // Both settings are undone first, so that the next answers depend on the input protection of
    // occurrence 2 alone.
    ASSERT_EQ(sm_prop_set_int(id_of(cust), PR_FOCUS_PROTECTION, 0), 0);
    ASSERT_EQ(sm_prop_set_int(id_of(cust), PR_EXPORT_TO_HTML, 0), 0);
    ASSERT_EQ(sm_prop_set_x_int(id_of(cust), 2, PR_INPUT_PROTECTION, 1), 0);
    EXPECT_STREQ(sm_prop_get_x_str(id_of(cust), 1, PR_HTML_NAME), "i_1_cust");
    EXPECT_EQ(sm_prop_get_x_int(id_of(cust), 2, PR_HTML_NAME), PR_E_OBJ_TYPE) << "occurrence 2 is protected";

    EXPECT_STREQ(sm_prop_get_str(id_of(ok), PR_HTML_NAME), "spi_1_ok");
    ASSERT_EQ(sm_prop_set_int(id_of(ok), PR_ACTIVE, 0), 0);
    EXPECT_EQ(sm_prop_get_int(id_of(ok), PR_HTML_NAME), PR_E_OBJ_TYPE) << "an inactive button";
}

// A splitter frame of rows x cols panes on the screen, as the splitter module lays it out.
struct Splitter {
    SplitFrame *frame = nullptr;

    // Panes lie row by row in one block, and row_starts points at the first pane of each row. With
    // 2 rows of 3, row_starts[1] is panes + 3, the fourth pane.
    void make(SmScreen *owner, int rows, int cols)
    {
        // Memory comes from sm_fmalloc because release gives it back with sm_ffree; the two must
        // stay paired.
        frame = static_cast<SplitFrame *>(sm_fmalloc(sizeof(SplitFrame)));
        // Starts with empty chains and null pointers, so that release finds nothing to free on a
        // frame no test has touched.
        std::memset(frame, 0, sizeof *frame);
        frame->head = {SM_OBJ_SPLIT_FRAME, nullptr, owner};
        frame->rows = rows;
        frame->cols = cols;
        auto count = static_cast<std::size_t>(rows * cols);
        frame->panes = static_cast<SplitPane *>(sm_fmalloc(count * sizeof(SplitPane)));
        frame->row_starts = static_cast<SplitPane **>(sm_fmalloc(rows * sizeof(SplitPane *)));
        for (std::size_t i = 0; i < count; i++)
            frame->panes[i] = SplitPane{{SM_OBJ_SPLIT_PANE, nullptr, owner}, frame, nullptr};
        for (int r = 0; r < rows; r++)
            frame->row_starts[r] = frame->panes + r * cols;
    }
    void release()
    {
        // Makes a second release, or one without a frame, do nothing; the pointer is cleared at
        // the end for the same reason.
        if (!frame)
            return;
        // The count is taken from the frame as it is now, because a test may have changed the
        // layout: 2 by 3 panes can have become 3 by 1. What hangs on each pane has to go before
        // the array that holds the panes.
        for (int i = 0; i < frame->rows * frame->cols; i++) {
            obj_release_attachments(&frame->panes[i]);
            ext_free_chain(&frame->panes[i].head.ext);
        }
        obj_release_attachments(frame);
        ext_free_chain(&frame->head.ext);
        sm_ffree(frame->panes);
        sm_ffree(frame->row_starts);
        sm_ffree(frame);
        frame = nullptr;
    }
};

// Global because the hook is a plain function without a fixture to write to. SetUp clears it, so
// each test sees its own requests.
std::vector<int> hook_requests;

// For the two property requests data points at the PropRequest, which goes on to the handlers, and
// their result is passed back unchanged. Other requests are recorded and answered with 0, so no
// form is really opened.
int splitter_hook(int request, long, void *data)
{
    hook_requests.push_back(request);
    switch (request) {
    case SPLIT_HOOK_PROP_GET: return pr_splitter_prop_get(static_cast<PropRequest *>(data));
    case SPLIT_HOOK_PROP_SET: return pr_splitter_prop_set(static_cast<PropRequest *>(data));
    default: return 0;
    }
}

struct SplitterProperties : WebProperties {
    Splitter splitter;
    SmScreen *shown = nullptr;

    void SetUp() override
    {
        // The base fixture comes first: the frame needs its screen as owner.
        WebProperties::SetUp();
        hook_requests.clear();
        sm_splitter_set_hook(splitter_hook);
        splitter.make(screen, 2, 3);
        shown = screen_new("detail", 5, 5);
    }
    void TearDown() override
    {
        // The hook is taken out before the frame it serves is freed, and the base fixture runs
        // last because the frame's owner is its screen.
        sm_splitter_set_hook(nullptr);
        splitter.release();
        pr_id_reset();
        screen_free(shown);
        WebProperties::TearDown();
    }
};

TEST_F(SplitterProperties, FramesAndPanes)
{
    int frame_id = id_of(splitter.frame);
    EXPECT_EQ(sm_prop_get_int(frame_id, PR_SPLITTER_ROWS), 2);
    EXPECT_EQ(sm_prop_get_int(frame_id, PR_WIDGET_TYPE), PV_SPLITTER);
    EXPECT_EQ(pr_max_items(0, frame_id, PR_MEMBER), 6);
    // Members count from 1, so the fourth is panes[3]. With three columns, index 4 gives row (4 -
    // 1) / 3 + 1 = 2 and column (4 - 1) % 3 + 1 = 1.
    int fourth = sm_prop_get_m_int(frame_id, PR_MEMBER, 4);
    EXPECT_EQ(pr_id_to_obj(0, fourth), &splitter.frame->panes[3]);
    EXPECT_EQ(sm_prop_get_int(fourth, PR_PANE_INDEX), 4);
    EXPECT_EQ(sm_prop_get_int(fourth, PR_PANE_ROW), 2);
    EXPECT_EQ(sm_prop_get_int(fourth, PR_PANE_COL), 1);
    // The frame has 2 x 3 = 6 panes, so 7 is past the end.
    EXPECT_EQ(sm_prop_get_m_int(frame_id, PR_MEMBER, 7), PR_E_PROP_ITEM);
    EXPECT_EQ(sm_prop_get_int(fourth, PR_WIDGET_TYPE), PV_PANE);
    EXPECT_EQ(sm_prop_get_int(fourth, PR_FRAMESET), screen_id);
    EXPECT_EQ(sm_prop_get_int(fourth, PR_SPLITTER), frame_id);
    EXPECT_EQ(sm_prop_get_int(frame_id, PR_PANE), PR_E_PROP) << "not nested";
    EXPECT_EQ(sm_prop_set_int(fourth, PR_PANE_INDEX, 2), PR_E_NO_SET);

    // An empty pane's member is the id 0; one that shows a screen answers the screen.
    EXPECT_EQ(sm_prop_get_int(fourth, PR_MEMBER), 0);
    // The 0 just read could be mistaken for a failure; the error code shows that it is the value.
    EXPECT_EQ(sm_prop_error(), 0);
    splitter.frame->panes[3].content = shown;
    EXPECT_EQ(sm_prop_get_int(fourth, PR_MEMBER), pr_obj_id(0, shown));

    EXPECT_EQ(sm_prop_set_str(fourth, PR_PANE_FORM, "detail"), 0);
    EXPECT_STREQ(sm_prop_get_str(fourth, PR_PANE_FORM), "detail");
    // Storing the form name also sends a request of its own through the hook. The list is
    // searched, not compared, since the get and set requests are recorded in it too.
    EXPECT_NE(std::find(hook_requests.begin(), hook_requests.end(), SPLIT_HOOK_PANE_FORM),
              hook_requests.end());
    EXPECT_EQ(sm_prop_set_str(fourth, PR_NAME, "left"), 0);
    EXPECT_STREQ(sm_prop_get_str(fourth, PR_NAME), "left");
}

// A plain set may not change the layout; it takes the interactive flag. A value out of range is
// then refused before anything is rebuilt, so the frame still has two rows after the attempt with
// 17.
TEST_F(SplitterProperties, LayoutChangesOnlyInteractively)
{
    int frame_id = id_of(splitter.frame);
    EXPECT_EQ(sm_prop_set_int(frame_id, PR_SPLITTER_ROWS, 3), PR_E_NO_SET);
    EXPECT_EQ(pr_set_int(PR_REQ_INTERACTIVE, frame_id, 0, PR_SPLITTER_ROWS, 0, 17), PR_E_RANGE_ERR);
    EXPECT_EQ(splitter.frame->rows, 2) << "layout kept";
    // Pane 1 is the middle one of the top row. Adding a row keeps three columns and therefore its
    // index, so content and name must be found at the same place.
    splitter.frame->panes[1].content = shown;
    edit_set_str(&splitter.frame->panes[1], 1, "top_middle");
    EXPECT_EQ(pr_set_int(PR_REQ_INTERACTIVE, frame_id, 0, PR_SPLITTER_ROWS, 0, 3), 0);
    EXPECT_EQ(splitter.frame->rows, 3);
    EXPECT_EQ(splitter.frame->panes[1].content, shown) << "kept at its place";
    EXPECT_STREQ(obj_name(&splitter.frame->panes[1]), "top_middle");
    // Index 7 lies in the added row: 2 x 3 + 1, the middle of the third row.
    EXPECT_NE(obj_name(&splitter.frame->panes[7]), nullptr) << "new panes get a name";
    EXPECT_EQ(splitter.frame->panes[7].frame, splitter.frame);
    EXPECT_EQ(pr_max_items(0, frame_id, PR_MEMBER), 9);
    // A frame keeps two panes at least.
    EXPECT_EQ(pr_set_int(0x300, frame_id, 0, PR_SPLITTER_COLS, 0, 1), 0);
    EXPECT_EQ(pr_set_int(0x300, frame_id, 0, PR_SPLITTER_ROWS, 0, 1), PR_E_RANGE_ERR);
}

TEST_F(SplitterProperties, WithoutASplitterModuleNothingAnswers)
{
    int pane = id_of(&splitter.frame->panes[0]);
    // Splitter properties are answered through the hook alone. Without it the handlers are not
    // reached, and even requests on an ordinary screen end with PR_E_PROP.
    sm_splitter_set_hook(nullptr);
    EXPECT_EQ(sm_prop_get_int(pane, PR_PANE_INDEX), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_int(screen_id, PR_FRAMESET), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_int(screen_id, PR_SCREEN_TYPE), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_int(pane, PR_FRAME_SCROLLING), 2) << "the web set needs no module";
}

TEST_F(SplitterProperties, WebFrameSettings)
{
    int frame_id = id_of(splitter.frame);
    int pane = id_of(&splitter.frame->panes[0]);
    EXPECT_EQ(sm_prop_get_int(pane, PR_FRAME_SCROLLING), PV_FRAME_SCROLLING_AUTO);
    // The value is checked against a fixed choice and not a range, hence PR_E_PROP_VAL and not
    // PR_E_RANGE.
    EXPECT_EQ(sm_prop_set_int(pane, PR_FRAME_SCROLLING, 3), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_int(pane, PR_FRAME_SCROLLING, 0), 0);
    EXPECT_EQ(sm_prop_get_int(pane, PR_FRAME_SCROLLING), PV_FRAME_SCROLLING_NO);
    // The item number is the column. The frame has three, so item 3 is the last one and 4 is
    // refused.
    EXPECT_EQ(sm_prop_set_m_str(frame_id, PR_FRAME_COL_WIDTH, 3, "25%"), 0);
    EXPECT_STREQ(sm_prop_get_m_str(frame_id, PR_FRAME_COL_WIDTH, 3), "25%");
    EXPECT_EQ(sm_prop_get_m_int(frame_id, PR_FRAME_COL_WIDTH, 4), PR_E_PROP_ITEM);
    EXPECT_EQ(sm_prop_set_int(frame_id, PR_FRAME_NOBORDER, 1), 0);
    EXPECT_EQ(sm_prop_get_int(frame_id, PR_FRAME_NOBORDER), 1);
}

// Works on a group without arrays: asking for its first member is an error, while the number of
// occurrences is simply 0. A name with a blank in it is refused.
TEST_F(WebProperties, SynchronisedGroups)
{
    SyncGroup *group = sync_group_new(screen);
    ASSERT_NE(group, nullptr);
    int id = id_of(group);
    EXPECT_EQ(sm_prop_get_int(id, PR_WIDGET_TYPE), PV_SYNC_GROUP);
    EXPECT_EQ(sm_prop_set_str(id, PR_NAME, "lines"), 0);
    EXPECT_STREQ(sm_prop_get_str(id, PR_NAME), "lines");
    EXPECT_EQ(sm_prop_set_str(id, PR_NAME, "a b"), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_get_m_int(id, PR_MEMBER, 1), PR_E_PROP_ITEM);
    EXPECT_EQ(sm_prop_get_int(id, PR_NUM_OCCURRENCES), 0);
    EXPECT_EQ(sm_prop_set_int(id, PR_CIRCULAR, 1), 0);
    EXPECT_EQ(sm_prop_get_int(id, PR_CIRCULAR), 1);
    EXPECT_EQ(sm_prop_set_int(id, PR_ARRAY_SIZE, -1), PR_E_RANGE);
}

// A group's array size may grow as far as every member has rows below it on the screen.
TEST_F(WebProperties, AGroupsArraySizeStaysWithinItsMembersRoom)
{
    SyncGroup *group = sm_sync_group_new(screen, "lines");
    ASSERT_NE(group, nullptr);
    SmWidget *top = widget(1, 3, 2, WT_FIELD, "top");     // room for 18 of the 20 rows
    SmWidget *bottom = widget(4, 3, 12, WT_FIELD, "low"); // room for 8
    ASSERT_EQ(sm_sync_add_array(group, top), 0);
    ASSERT_EQ(sm_sync_add_array(group, bottom), 0);
    int id = id_of(group);
    // The smallest room decides: 20 - 2 = 18 rows for top, 20 - 12 = 8 for bottom, so the group
    // may reach 8 and 9 is refused.
    EXPECT_EQ(sm_sync_group_min(group), 8);
    EXPECT_EQ(sm_prop_set_int(id, PR_ARRAY_SIZE, 9), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_int(id, PR_ARRAY_SIZE, 8), 0);
    // One set on the group resizes both arrays, from 3 to 8 occurrences each.
    EXPECT_EQ(top->element_count, 8);
    EXPECT_EQ(bottom->element_count, 8);
    EXPECT_EQ(sm_prop_get_int(id, PR_ARRAY_SIZE), 8);
}

} // namespace

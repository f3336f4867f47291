// Zoom: which fields zoom, the size of the zoom window, data written in the zoom window found
// in the owner's array after the zoom closes, and synchronised arrays side by side or, when
// they do not fit, one at a time.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "display_support.h"
#include "screen/arrays/array_scroll.h"
#include "manager/display/sm_display_indicators.h"
#include "manager/term/sm_keys.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/zoom.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/pi_flags.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_field.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_msgbox.h"
#include "vnt/sm_install.h"
#include "vnt/sm_options.h"
#include "vnt/pi_hooks.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_array.h"
#include "manager/term/video_strings.h"

using namespace display_test;

namespace {

struct Zoom : DisplayFixture {
    void TearDown() override
    {
        sm_zoom_close_all();
        DisplayFixture::TearDown();
    }

    // A form with `arrays` arrays of 10 elements side by side (each `length` wide, 50
    // occurrences at most, synchronised when more than one) and a plain field below them.
    void open_form(int arrays, int length, int display_rows, int display_columns)
    {
        sm_display_set_size(display_rows, display_columns);
        sm_display_image_reset();
        SmScreen *s = screen_new(nullptr, 14, std::min(display_columns, 200));
        s->default_attr = 7;
        ASSERT_EQ(screen_elements_reserve(s, arrays * 10 + 1), 0);
        for (int a = 0; a < arrays; a++) {
            // Elements are numbered row by row across the arrays, as the screen table keeps them.
            SmWidget *w = widget_new(s, a * 10 + 1, 10, 1, 1 + a * (length + 1), 1, 0, length, WT_FIELD);
            ASSERT_NE(w, nullptr);
            ASSERT_NE(widget_scroll_record(w, 50), nullptr);
        }
        ASSERT_NE(widget_new(s, arrays * 10 + 1, 1, 12, 1, 0, 0, 5, WT_FIELD), nullptr);
        register_screen("zoomed", s);
        ASSERT_EQ(sm_r_form("zoomed"), 0);
        SmScreen *open = sm_cur_screen;
        std::vector<ScrollRecord *> scrolls;
        for (int a = 0; a < arrays; a++) {
            ScrollRecord *scroll = sm_fld_array_desc(a * 10 + 1);
            ASSERT_NE(scroll, nullptr);
            if (!scroll->store.store) {
                ASSERT_EQ(sm_scroll_store_init(scroll), 0);
            }
            scrolls.push_back(scroll);
        }
        if (arrays > 1) {
            SyncGroup *group = sm_sync_group_new(open, "ring");
            ASSERT_NE(group, nullptr);
            for (ScrollRecord *scroll : scrolls)
                ASSERT_EQ(sm_sync_add_array(group, scroll->widget), 0);
        }
        for (int k = 1; k <= 12; k++)
            ASSERT_EQ(sm_o_putfield(1, k, ("row" + std::to_string(k)).c_str()), 0);
    }
    static std::string value(int field, int occurrence)
    {
        char buffer[256] = "";
        sm_o_getfield(buffer, field, occurrence);
        return buffer;
    }

    // Two synchronised arrays of 8 columns showing 40 characters, zoomed side by side with the
    // first widened (both do not fit widened), and a plain field below them.
    void open_wide_form()
    {
        sm_option(ZM_SC_OPTIONS, ZM_PARALLEL);
        sm_option(ZM_SH_OPTIONS, 1); // widen
        sm_option(IND_OPTIONS, IND_NONE);
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        SmScreen *s = screen_new(nullptr, 14, 40);
        s->default_attr = 7;
        ASSERT_EQ(screen_elements_reserve(s, 21), 0);
        for (int a = 0; a < 2; a++) {
            SmWidget *w = widget_new(s, a * 10 + 1, 10, 1, 1 + a * 9, 1, 0, 8, WT_FIELD);
            ASSERT_NE(w, nullptr);
            make_shifting(w, 40);
            ASSERT_NE(widget_scroll_record(w, 50), nullptr);
        }
        ASSERT_NE(widget_new(s, 21, 1, 12, 1, 0, 0, 5, WT_FIELD), nullptr);
        register_screen("wide", s);
        ASSERT_EQ(sm_r_form("wide"), 0);
        SyncGroup *group = sm_sync_group_new(sm_cur_screen, "ring");
        ASSERT_NE(group, nullptr);
        for (int field : {1, 11}) {
            ScrollRecord *scroll = sm_fld_array_desc(field);
            ASSERT_NE(scroll, nullptr);
            if (!scroll->store.store) {
                ASSERT_EQ(sm_scroll_store_init(scroll), 0);
            }
            ASSERT_EQ(sm_sync_add_array(group, scroll->widget), 0);
        }
    }
    // The zoom windows on the stack, from the top down.
    static std::vector<SmScreen *> zoom_windows()
    {
        std::vector<SmScreen *> found;
        for (SmScreen *w = sm_top_window; w; w = w->below)
            if (w->flags & SCR_ZOOM_WINDOW)
                found.push_back(w);
        return found;
    }
};

TEST_F(Zoom, PlainFieldsDoNotZoomAndBadArgumentsAreRefused)
{
    open_form(1, 8, 24, 80);
    SmScreen *owner = sm_cur_screen;
    EXPECT_EQ(sm_zoom(11, 0), 0) << "a plain field that does not shift";
    EXPECT_EQ(sm_cur_screen, owner);
    EXPECT_EQ(sm_zoom(1, 51), -1) << "an occurrence above the maximum";
    EXPECT_EQ(sm_zoom(99, 0), -1);
    EXPECT_EQ(sm_zoom(1, -1), -1);
    EXPECT_EQ(sm_cur_screen, owner);
}

TEST_F(Zoom, AFiftyOccurrenceArrayShowsEveryOccurrenceWhenTheDisplayAllows)
{
    open_form(1, 8, 60, 80);
    SmScreen *owner = sm_cur_screen;
    ASSERT_EQ(sm_zoom(1, 0), 1);
    SmScreen *zoom = sm_cur_screen;
    ASSERT_NE(zoom, owner);
    EXPECT_STREQ(zoom->name, "Zoom Form");
    EXPECT_EQ(zoom->rows, 54);
    EXPECT_EQ(zoom->element_count, 51) << "50 rows and the image's own element";
    EXPECT_TRUE(zoom->flags & SCR_ZOOM_WINDOW);
    EXPECT_TRUE(owner->flags & SCR_ZOOM_OWNER);
    EXPECT_EQ(value(1, 12), "row12") << "the zoom reads the owner's data";
    EXPECT_EQ(zoom->current_field, 1);
}

TEST_F(Zoom, WithAPresentationDriverOnlyANominalDisplayLimitsTheZoomTo30Rows)
{
    struct Case {
        int rows, columns, zoom_rows;
    };
    for (const Case c : {Case{254, 254, 30}, Case{60, 80, 54}}) {
        pi_set_control_hook(nullptr);
        open_form(1, 8, c.rows, c.columns);
        pi_set_control_hook([](int, long, void *) { return 0; });
        ASSERT_EQ(sm_zoom(1, 0), 1);
        EXPECT_EQ(sm_cur_screen->rows, c.zoom_rows) << c.rows << " x " << c.columns;
        sm_zoom_close_all();
        sm_close_screen();
    }
}

TEST_F(Zoom, OnASmallDisplayAsManyRowsAsFit)
{
    open_form(1, 8, 24, 80);
    ASSERT_EQ(sm_zoom(1, 30), 1);
    SmScreen *zoom = sm_cur_screen;
    EXPECT_EQ(zoom->rows, 24);
    EXPECT_EQ(sm_occ_display_no(zoom->current_element), 30) << "the cursor is on the zoomed occurrence";
}

TEST_F(Zoom, DataWrittenInTheZoomIsInTheOwnerAfterItCloses)
{
    open_form(1, 8, 24, 80);
    SmScreen *owner = sm_cur_screen;
    ASSERT_EQ(sm_zoom(1, 0), 1);
    ASSERT_EQ(sm_o_putfield(1, 5, "typed5"), 0);   // a row shown in the zoom
    ASSERT_EQ(sm_o_putfield(1, 40, "typed40"), 0); // a row in the store
    EXPECT_EQ(sm_zoom_close_all(), 1);
    EXPECT_EQ(sm_cur_screen, owner);
    EXPECT_FALSE(owner->flags & SCR_ZOOM_OWNER);
    EXPECT_EQ(value(1, 5), "typed5");
    EXPECT_EQ(value(1, 40), "typed40");
    EXPECT_EQ(value(1, 12), "row12");
    EXPECT_GE(sm_fld_array_desc(1)->store.count, 40) << "the occurrences now in use";
    EXPECT_EQ(sm_zoom_close_all(), 0);
}

TEST_F(Zoom, ClosingTheZoomWindowLikeAnyWindowHandsItsDataBack)
{
    open_form(1, 8, 24, 80);
    SmScreen *owner = sm_cur_screen;
    ASSERT_EQ(sm_zoom(1, 0), 1);
    ASSERT_EQ(sm_o_putfield(1, 7, "closed7"), 0);
    ASSERT_EQ(sm_close_screen(), 0);
    EXPECT_EQ(sm_cur_screen, owner);
    EXPECT_FALSE(owner->flags & SCR_ZOOM_OWNER);
    EXPECT_EQ(value(1, 7), "closed7");
    EXPECT_EQ(value(1, 12), "row12") << "the owner's store is still its own";
    EXPECT_EQ(sm_zoom_close_all(), 0);
}

TEST_F(Zoom, PuttingASelectedWindowBackClosesTheZoomOverItFirst)
{
    open_form(1, 8, 24, 80);
    SmScreen *owner = sm_cur_screen;
    plain("above", 4, 20);
    ASSERT_EQ(sm_r_window("above", 16, 40), 0);
    SmScreen *above = sm_cur_screen;
    ASSERT_EQ(sm_wselect(0), 0);
    ASSERT_EQ(sm_top_window, owner);
    ASSERT_EQ(sm_zoom(1, 0), 1);
    ASSERT_NE(sm_top_window, owner);
    ASSERT_EQ(sm_o_putfield(1, 7, "zoomed7"), 0);
    EXPECT_EQ(sm_wdeselect(), 0);
    EXPECT_EQ(sm_top_window, above) << "the selected window went back under";
    EXPECT_EQ(sm_base_form, owner);
    EXPECT_EQ(sm_wcount(), 1) << "no zoom window is left";
    EXPECT_FALSE(owner->flags & SCR_ZOOM_OWNER);
    sm_cur_screen = owner;
    EXPECT_EQ(value(1, 7), "zoomed7") << "the zoom handed its data back";
    sm_cur_screen = sm_top_window;
}

TEST_F(Zoom, LeavingPutsTheCursorOnTheOwnersOccurrence)
{
    open_form(1, 8, 24, 80);
    SmScreen *owner = sm_cur_screen;
    ASSERT_EQ(sm_zoom(1, 15), 1);
    EXPECT_EQ(sm_zoom_leave(), 1);
    EXPECT_EQ(sm_cur_screen, owner);
    ASSERT_NE(owner->current_element, nullptr);
    EXPECT_EQ(sm_occ_display_no(owner->current_element), 15);
    EXPECT_EQ(sm_zoom_leave(), 0);
}

TEST_F(Zoom, SynchronisedArraysSideBySideOrOneAtATime)
{
    sm_option(ZM_SC_OPTIONS, 16); // parallel
    open_form(3, 8, 24, 80);
    SmWidget *second = sm_fld_array_desc(11)->widget;
    ASSERT_EQ(sm_zoom(1, 0), 1);
    SmScreen *zoom = sm_cur_screen;
    EXPECT_EQ(zoom->element_count, 3 * 20 + 1) << "three columns of the rows that fit";
    // Field numbers run row by row across the columns: field 2 is the second column's first.
    EXPECT_EQ(sm_zoom_view_widget(second), zoom->elements[1]->widget);
    EXPECT_EQ(sm_zoom_owner_widget(zoom->elements[1]->widget), second);
    EXPECT_EQ(zoom->elements[3]->widget, zoom->elements[0]->widget);
    sm_zoom_close_all();
    sm_rmformlist();
    images.clear();
    names.clear();

    // Three arrays of 30 columns on a 60-column display do not fit side by side.
    open_form(3, 30, 24, 100);
    sm_display_set_size(24, 60);
    ASSERT_EQ(sm_zoom(1, 0), 1);
    EXPECT_EQ(sm_cur_screen->element_count, 20 + 1) << "the zoomed array alone";
}

TEST_F(Zoom, SteppingOutHoldsTheZoomAsideAndItComesBackOnTheZoomedField)
{
    open_form(1, 8, 24, 80);
    SmScreen *owner = sm_cur_screen;
    ASSERT_EQ(sm_zoom(1, 15), 1);
    SmScreen *zoom = sm_cur_screen;
    const int zoom_number = zoom->window_id;
    ASSERT_EQ(sm_o_putfield(1, 15, "typed15"), 0);
    EXPECT_EQ(sm_zoom_step_out(), 1);
    EXPECT_EQ(sm_cur_screen, owner);
    EXPECT_EQ(sm_top_window, owner);
    EXPECT_FALSE(window_on_stack(zoom_number)) << "held aside, off the stack";
    EXPECT_TRUE(owner->flags & SCR_ZOOM_OWNER) << "but still open";
    ASSERT_NE(owner->current_element, nullptr);
    EXPECT_EQ(sm_occ_display_no(owner->current_element), 15);
    EXPECT_EQ(value(1, 15), "typed15") << "the owner has the data while the zoom is aside";
    ASSERT_EQ(sm_o_putfield(1, 16, "owner16"), 0);
    EXPECT_EQ(sm_zoom_step_out(), 0) << "nothing more to step out of";

    EXPECT_EQ(sm_zoom_unwind(), 1);
    EXPECT_EQ(sm_cur_screen, zoom);
    EXPECT_EQ(sm_top_window, zoom);
    EXPECT_EQ(sm_occ_display_no(zoom->current_element), 15);
    EXPECT_EQ(value(1, 16), "owner16") << "the zoom sees what the owner wrote meanwhile";
    EXPECT_EQ(sm_zoom_unwind(), 0);
    EXPECT_EQ(sm_zoom_close_all(), 1);
    EXPECT_EQ(sm_cur_screen, owner);
}

// A message steps out of open zoom windows to their owner while it is shown and lets the zoom
// come back afterwards, unless the current screen keeps its cursor hidden (flag 0x800); the
// reset forms clear that flag for the message and set it again afterwards.
SmScreen *screen_at_message = nullptr;
std::uint32_t hidden_at_message = 0;
int message_seen(int, SmMsgPair *)
{
    screen_at_message = sm_cur_screen;
    hidden_at_message = sm_cur_screen ? sm_cur_screen->flags & SCR_HIDDEN : 0;
    return 1;
}

TEST_F(Zoom, MessagesStepOutOfTheZoomUnlessTheScreenKeepsItsCursorHidden)
{
    open_form(1, 8, 24, 80);
    SmScreen *owner = sm_cur_screen;
    ASSERT_EQ(sm_zoom(1, 15), 1);
    SmScreen *zoom = sm_cur_screen;
    sm_install_one(SM_HOOK_MESSAGE, SM_FUNC(message_seen));
    struct Case {
        void (*show)(const char *);
        bool hidden;
        SmScreen *seen;
    } cases[] = {
        {sm_emsg, false, owner},
        {sm_emsg, true, zoom},
        {sm_qui_msg, true, zoom},
        {sm_err_reset, true, owner},
        {sm_quiet_err, true, owner},
        {sm_err_reset, false, owner},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "hidden " << c.hidden);
        if (c.hidden)
            zoom->flags |= SCR_HIDDEN;
        else
            zoom->flags &= ~static_cast<std::uint32_t>(SCR_HIDDEN);
        screen_at_message = nullptr;
        c.show("%MtSaved.");
        EXPECT_EQ(screen_at_message, c.seen);
        EXPECT_EQ(sm_cur_screen, zoom) << "the zoom is back";
        EXPECT_EQ(zoom->flags & SCR_HIDDEN, c.hidden ? SCR_HIDDEN : 0u) << "the flag as it was";
    }
    zoom->flags &= ~static_cast<std::uint32_t>(SCR_HIDDEN);
    sm_install_one(SM_HOOK_MESSAGE, nullptr);
}

TEST_F(Zoom, StepsOutToAFieldTheZoomDoesNotShowCloseIt)
{
    open_form(1, 8, 24, 80);
    SmScreen *owner = sm_cur_screen;
    ASSERT_EQ(sm_zoom(1, 3), 1);
    ASSERT_EQ(sm_o_putfield(1, 3, "kept3"), 0);
    ASSERT_EQ(sm_zoom_step_out(), 1);
    ASSERT_EQ(sm_gofield(11), 0); // the plain field below the array
    EXPECT_EQ(sm_zoom_unwind(), 1);
    EXPECT_EQ(sm_cur_screen, owner);
    EXPECT_FALSE(owner->flags & SCR_ZOOM_OWNER);
    EXPECT_EQ(sm_zoom_close_all(), 0);
    EXPECT_EQ(value(1, 3), "kept3");
}

TEST_F(Zoom, AnotherWindowOpenedOrTheOwnerClosedClosesTheZoomFirst)
{
    open_form(1, 8, 24, 80);
    SmScreen *owner = sm_cur_screen;
    plain("other", 4, 12);
    ASSERT_EQ(sm_zoom(1, 0), 1);
    ASSERT_EQ(sm_o_putfield(1, 2, "typed2"), 0);
    ASSERT_EQ(sm_r_window("other", 3, 3), 0);
    EXPECT_EQ(sm_top_window->below, owner) << "the zoom closed before the window opened";
    EXPECT_FALSE(owner->flags & SCR_ZOOM_OWNER);
    ASSERT_EQ(sm_close_window(), 0);
    EXPECT_EQ(value(1, 2), "typed2");

    // A held-aside zoom closes with its owner.
    plain("owner2", 14, 40);
    ASSERT_EQ(sm_r_window("owner2", 1, 1), 0);
    ASSERT_EQ(sm_close_window(), 0);
    ASSERT_EQ(sm_cur_screen, owner);
    ASSERT_EQ(sm_zoom(1, 0), 1);
    ASSERT_EQ(sm_zoom_step_out(), 1);
    EXPECT_EQ(sm_zoom_window_change(nullptr), 1);
    EXPECT_EQ(sm_top_window, owner);
    EXPECT_EQ(sm_zoom_close_all(), 0);
}

TEST_F(Zoom, AZoomWithinAZoomWidensAColumnAndZoomingAgainGoesBack)
{
    open_wide_form();
    SmScreen *owner = sm_cur_screen;
    ASSERT_EQ(sm_o_putfield(11, 4, "second column, fourth row"), 0);

    // Side by side they are too wide to widen both: the first is widened, the second not.
    ASSERT_EQ(sm_zoom(1, 0), 1);
    SmScreen *level1 = sm_cur_screen;
    ASSERT_EQ(level1->element_count, 2 * 20 + 1);
    EXPECT_EQ(level1->elements[0]->widget->length, 40);
    EXPECT_EQ(level1->elements[1]->widget->length, 8);
    // ZOOM on the second column opens a level showing it alone, widened.
    ASSERT_EQ(sm_zoom(2, 4), 1);
    SmScreen *level2 = sm_cur_screen;
    ASSERT_NE(level2, level1);
    EXPECT_TRUE(level2->flags & SCR_ZOOM_WINDOW);
    EXPECT_EQ(level2->elements[0]->widget->length, 40);
    EXPECT_EQ(value(1, 4), "second column, fourth row");
    ASSERT_EQ(sm_o_putfield(1, 5, "typed in the second level"), 0);
    // ZOOM in the one-column level goes back to the level below instead of opening another.
    ASSERT_EQ(sm_zoom(1, 0), 1);
    EXPECT_EQ(sm_cur_screen, level1);
    EXPECT_EQ(sm_zoom_close_all(), 1);
    EXPECT_EQ(sm_cur_screen, owner);
    EXPECT_EQ(value(11, 5), "typed in the second level");
}

// ZOOM pressed again and again: a one-column level goes back to the several-column level and
// stays open beneath it; ZOOM on that column again raises it instead of opening another.
TEST_F(Zoom, ZoomingBackAndForthRaisesTheLevelsThatAreOpenAlready)
{
    open_wide_form();
    struct Step {
        int field, occurrence, result;
        const char *current; // levels named in the order they open
        size_t zoom_windows;
    };
    const Step steps[] = {
        {1, 0, 1, "first", 1},  // the owner's arrays side by side, the first widened
        {2, 4, 1, "second", 2}, // the second column alone, widened
        {1, 0, 1, "first", 2},  // back, the second level kept beneath
        {2, 0, 1, "second", 2}, // the second column again: raised, not opened
        {1, 0, 1, "first", 2},
        {1, 0, 0, "first", 2}, // the widened first column has nothing more to show
        {4, 0, 1, "second", 2},
    };
    std::map<std::string, SmScreen *> levels;
    for (const Step &step : steps) {
        ASSERT_EQ(sm_zoom(step.field, step.occurrence), step.result) << step.current;
        SmScreen *now = sm_cur_screen;
        auto known = levels.find(step.current);
        if (known == levels.end()) {
            for (const auto &[name, window] : levels)
                EXPECT_NE(now, window) << step.current << " is a new level, not " << name;
            levels[step.current] = now;
        } else {
            EXPECT_EQ(now, known->second) << step.current;
        }
        EXPECT_EQ(sm_top_window, now) << step.current;
        EXPECT_EQ(zoom_windows().size(), step.zoom_windows) << step.current;
    }
}

// Whichever level is typed in, the others and the owner see it, also after the level the
// others were opened over has closed.
TEST_F(Zoom, DataTypedInAnyLevelReachesTheOtherLevelsAndTheOwner)
{
    open_wide_form();
    SmScreen *owner = sm_cur_screen;
    SmWidget *second = sm_fld_array_desc(11)->widget;
    ASSERT_EQ(sm_zoom(1, 0), 1);
    SmScreen *level1 = sm_cur_screen;
    ASSERT_EQ(sm_zoom(2, 4), 1);
    SmScreen *level2 = sm_cur_screen;
    ASSERT_EQ(sm_o_putfield(1, 5, "typed in level 2"), 0);
    ASSERT_EQ(sm_zoom(level2->current_field, 0), 1);
    ASSERT_EQ(sm_cur_screen, level1);
    EXPECT_EQ(value(2, 5), "typed in level 2") << "the second column of level 1";
    EXPECT_EQ(sm_zoom_owner_widget(level1->current_element->widget), second) << "the cursor on the column shown";
    EXPECT_EQ(sm_occ_display_no(level1->current_element), 4);
    ASSERT_EQ(sm_o_putfield(2, 6, "typed in level 1"), 0);

    // Leaving level 1 on its second column: level 2 shows that column and takes the cursor.
    EXPECT_EQ(sm_zoom_leave(), 1);
    ASSERT_EQ(sm_cur_screen, level2);
    EXPECT_EQ(zoom_windows().size(), 1u);
    EXPECT_EQ(sm_zoom_owner_widget(level2->elements[0]->widget), second) << "level 2 now stands over the owner";
    EXPECT_EQ(sm_zoom_view_widget(second), level2->elements[0]->widget);
    EXPECT_EQ(value(1, 6), "typed in level 1");
    ASSERT_EQ(sm_o_putfield(1, 7, "typed after level 1 closed"), 0);

    EXPECT_EQ(sm_zoom_close_all(), 1);
    ASSERT_EQ(sm_cur_screen, owner);
    EXPECT_FALSE(owner->flags & SCR_ZOOM_OWNER);
    EXPECT_EQ(value(11, 5), "typed in level 2");
    EXPECT_EQ(value(11, 6), "typed in level 1");
    EXPECT_EQ(value(11, 7), "typed after level 1 closed");
}

// Back from the owner, the level that shows the owner's field is raised; the others stay.
TEST_F(Zoom, ComingBackFromTheOwnerRaisesTheLevelShowingItsField)
{
    open_wide_form();
    SmScreen *owner = sm_cur_screen;
    ASSERT_EQ(sm_zoom(1, 0), 1);
    SmScreen *level1 = sm_cur_screen;
    ASSERT_EQ(sm_zoom(2, 4), 1);
    SmScreen *level2 = sm_cur_screen;
    ASSERT_EQ(sm_zoom_step_out(), 1);
    ASSERT_EQ(sm_cur_screen, owner);
    EXPECT_EQ(sm_occ_display_no(owner->current_element), 4);
    EXPECT_EQ(owner->current_element->widget, sm_fld_array_desc(11)->widget);
    ASSERT_EQ(sm_o_gofield(1, 3), 0); // the first array, which only level 1 shows
    ASSERT_EQ(sm_o_putfield(1, 3, "typed in the owner"), 0);
    EXPECT_EQ(sm_zoom_unwind(), 1);
    ASSERT_EQ(sm_cur_screen, level1);
    EXPECT_EQ(sm_top_window, level1);
    EXPECT_EQ(sm_occ_display_no(level1->current_element), 3);
    EXPECT_EQ(value(1, 3), "typed in the owner");
    EXPECT_EQ(zoom_windows(), (std::vector<SmScreen *>{level1, level2}));
}

// Closing the newest level while the cursor is out on the owner brings the zoom back first:
// the level's window is closed, the one below it is current again.
TEST_F(Zoom, ClosingTheTopLevelWhileTheZoomIsAsideClosesItsWindow)
{
    open_wide_form();
    ASSERT_EQ(sm_zoom(1, 0), 1);
    SmScreen *level1 = sm_cur_screen;
    ASSERT_EQ(sm_zoom(2, 4), 1);
    ASSERT_EQ(sm_o_putfield(1, 4, "typed in level 2"), 0);
    ASSERT_EQ(sm_zoom_step_out(), 1);
    ASSERT_TRUE(zoom_windows().empty()) << "held aside";
    EXPECT_EQ(sm_zoom_close_top(), 1);
    EXPECT_EQ(zoom_windows(), std::vector<SmScreen *>{level1});
    EXPECT_EQ(sm_cur_screen, level1);
    EXPECT_EQ(value(2, 4), "typed in level 2");
}

// A column that is not widened shifts to keep the cursor on the same character of the data.
TEST_F(Zoom, TheCursorKeepsItsPlaceInTheDataOfAShiftingColumn)
{
    for (const int offset : {3, 20, 39}) {
        open_wide_form();
        sm_option(ZM_SC_OPTIONS, ZM_SCROLL); // every occurrence, at the arrays' own width
        sm_option(ZM_SH_OPTIONS, 0);
        ASSERT_EQ(sm_o_off_gofield(1, 2, offset), 0);
        ASSERT_EQ(sm_sh_off(), offset);
        ASSERT_EQ(sm_zoom(sm_cur_screen->current_element->field_no, 0), 1);
        SmScreen *zoom = sm_cur_screen;
        ASSERT_EQ(zoom->current_element->widget->length, 8) << "not widened";
        EXPECT_EQ(sm_occ_display_no(zoom->current_element), 2);
        EXPECT_EQ(sm_sh_off(), offset);
        EXPECT_EQ(sm_zoom_close_all(), 1);
        sm_rmformlist();
        images.clear();
        names.clear();
    }
}

// The zoom window is a dialog window that stays where it opened, below the owner's cursor,
// moved up only as far as its rows need.
TEST_F(Zoom, TheZoomWindowIsADialogOpenedBelowTheCursor)
{
    struct Case {
        int display_rows;
        int row; // display row of the zoom window; -1: just below the owner's cursor
    };
    for (const Case c : {Case{60, -1}, Case{24, 0}}) {
        open_form(1, 8, c.display_rows, 80);
        SmScreen *owner = sm_cur_screen;
        const int cursor_row = owner->cursor_row + owner->display_row_offset;
        const int cursor_column = owner->cursor_col + owner->display_col_offset;
        ASSERT_EQ(sm_zoom(1, 0), 1);
        SmScreen *zoom = sm_cur_screen;
        EXPECT_TRUE(zoom->flags & SCR_DIALOG);
        EXPECT_EQ(zoom->view_first_row + zoom->display_row_offset, c.row < 0 ? cursor_row + 1 : c.row)
            << c.display_rows;
        EXPECT_EQ(zoom->view_first_col + zoom->display_col_offset, cursor_column) << c.display_rows;
        EXPECT_EQ(sm_zoom_close_all(), 1);
        sm_rmformlist();
        images.clear();
        names.clear();
    }
}

} // namespace

TEST_F(Zoom, AZoomColumnKeepsItsArraysDoubleClickStringButNotEveryEdit)
{
    open_form(1, 8, 24, 80);
    SmWidget *array = sm_fld_array_desc(1)->widget;
    ASSERT_EQ(edit_set_str(array, 101, "^probe"), 0);
    ASSERT_EQ(edit_set_str(array, 41, "a_submenu"), 0); // not a zoom column's business
    ASSERT_EQ(sm_zoom(1, 0), 1);
    SmWidget *column = sm_cur_screen->current_element->widget;
    ASSERT_NE(column, array);
    const char *kept = edit_text_raw(column->head.ext, 101);
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(kept, "^probe");
    EXPECT_EQ(edit_text_raw(column->head.ext, 41), nullptr);
}

TEST_F(Zoom, TheZoomWindowTakesTheZoomBorderSettingUnlessItSaysNoBorder)
{
    open_form(1, 8, 24, 80);
    SmScreen *owner = sm_cur_screen;
    owner->border_attr = 0x0107;
    sm_option(ZW_BORDATT, 0x4084);
    struct Case {
        int style;
        bool bordered;
    };
    for (const Case c : {Case{1, true}, Case{3, true}, Case{0xFFFE, false}}) {
        sm_option(ZW_BORDSTYLE, c.style);
        ASSERT_EQ(sm_zoom(1, 0), 1);
        SmScreen *zoom = sm_cur_screen;
        ASSERT_NE(zoom, owner);
        EXPECT_EQ((zoom->style & 0x80) != 0, c.bordered) << c.style;
        if (c.bordered) {
            EXPECT_EQ(zoom->style & 0x0f, c.style);
            EXPECT_EQ(zoom->border_attr, 0x4084u);
        } else {
            EXPECT_EQ(zoom->border_attr, owner->border_attr) << "the owner's, as without a setting";
        }
        EXPECT_EQ(sm_zoom_close_all(), 1);
        ASSERT_EQ(sm_cur_screen, owner);
    }
}

TEST_F(Zoom, AZoomColumnKeepsPresentationFlagsButNotItsArraysPosition)
{
    open_form(1, 8, 24, 80);
    SmWidget *array = sm_fld_array_desc(1)->widget;
    struct Case {
        int flag;
        const char *text;
        bool kept;
    };
    // The column is as wide as its array and shows more elements than it.
    const Case cases[] = {{15, "40", false}, {16, "12", false}, {14, "96", false}, {13, "200", true}, {30, "x", true}};
    for (const Case &c : cases)
        ASSERT_EQ(pi_flag_set(array, c.flag, 1, c.text), 0);
    ASSERT_EQ(pi_flag_set(array, 130, 1, nullptr), 0);
    ASSERT_EQ(sm_zoom(1, 0), 1);
    SmWidget *column = sm_cur_screen->current_element->widget;
    ASSERT_NE(column, array);
    for (const Case &c : cases) {
        const char *kept = pi_flag_get(obj_chain(column), c.flag, nullptr);
        if (c.kept) {
            EXPECT_STREQ(kept, c.text) << c.flag;
        } else {
            EXPECT_EQ(kept, nullptr) << c.flag;
        }
    }
    int set = 0;
    pi_flag_get(obj_chain(column), 130, &set);
    EXPECT_EQ(set, 1) << "the packed bit flags";
}

namespace {

// While the box is up: whether a zoom window was on the stack.
bool zoom_under_box = true;
int answer_box(int wait)
{
    if (wait == 0)
        return 0;
    zoom_under_box = false;
    for (SmScreen *w = sm_top_window; w; w = w->below)
        if (w->flags & SCR_ZOOM_WINDOW)
            zoom_under_box = true;
    return XMIT;
}

TEST_F(Zoom, AMessageBoxLeavesTheZoomForItsOwnerAndZoomsAgainAfterwards)
{
    const std::string library = std::string(VNT_TEST_BINARY_DIR) + "/data/system/vntrun4.lib";
    const int number = sm_l_open_syslib(library.c_str());
    ASSERT_GT(number, 0) << library;
    open_form(1, 8, 24, 80);
    SmScreen *owner = sm_cur_screen;
    ASSERT_EQ(sm_zoom(1, 15), 1);
    sm_display_set_active(1);
    sm_key_reset();
    sm_key_device(answer_box);
    EXPECT_EQ(sm_message_box("Filed.", "", SM_MB_OK, nullptr), SM_IDOK);
    sm_key_device(nullptr);
    sm_display_set_active(0);
    sm_l_close(number);
    EXPECT_FALSE(zoom_under_box);
    ASSERT_EQ(zoom_windows().size(), 1u);
    EXPECT_EQ(sm_cur_screen, zoom_windows()[0]);
    int occurrence = 0, shift = 0;
    EXPECT_EQ(sm_zoom_skip(sm_cur_screen, &occurrence, &shift), owner);
    EXPECT_EQ(occurrence, 15); // on the occurrence the zoom showed
}

} // namespace

// On a terminal whose display flags have bit 0 the zoom window keeps a wider margin.
TEST_F(Zoom, TheMarginIsWiderOnATerminalThatAsksForIt)
{
    open_form(1, 8, 24, 80);
    ASSERT_EQ(sm_zoom(1, 0), 1);
    const int narrow = sm_cur_screen->cols;
    sm_zoom_close_all();
    sm_video_string_set(52, "\x01", 1);
    ASSERT_EQ(sm_zoom(1, 0), 1);
    EXPECT_EQ(sm_cur_screen->cols, narrow + 2);
    sm_zoom_close_all();
    sm_video_string_set(52, nullptr, 0);
}

namespace {
std::vector<std::pair<int, long>> list_requests;
int record_list_requests(int request, long argument, void *)
{
    if (request == PI_CTL_HOLD_LIST_CHANGES_2 || request == PI_CTL_ROWS_COUNT_CHANGED)
        list_requests.push_back({request, argument});
    return 0;
}
} // namespace

// Syncing the levels gives each the same scroll position; a presentation driver hears of the
// change, the batch held around it.
TEST_F(Zoom, SyncingTheLevelsScrollsThemTogetherAndTellsThePresentation)
{
    open_form(1, 8, 24, 80);
    SmScreen *owner = sm_cur_screen;
    ASSERT_EQ(sm_array_scroll(1, 3, -1), 0);
    ASSERT_EQ(sm_zoom(1, 0), 1);
    list_requests.clear();
    pi_set_control_hook(record_list_requests);
    EXPECT_EQ(sm_zoom_close_all(), 1);
    pi_set_control_hook(nullptr);
    ASSERT_EQ(sm_cur_screen, owner);
    EXPECT_EQ(sm_fld_array_desc(1)->store.first_displayed, 1) << "the position the zoom showed";
    // (The owner's count given back afterwards is announced by its store.)
    ASSERT_GE(list_requests.size(), 3u);
    using Requests = std::vector<std::pair<int, long>>;
    const Requests first(list_requests.begin(), list_requests.begin() + 3);
    const Requests expected{{PI_CTL_HOLD_LIST_CHANGES_2, 1}, {PI_CTL_ROWS_COUNT_CHANGED, 1}, {PI_CTL_HOLD_LIST_CHANGES_2, 0}};
    EXPECT_EQ(first, expected);
}

// Zoom: which fields zoom, the size of the zoom window, data written in the zoom window found
// in the owner's array after the zoom closes, and synchronised arrays side by side or, when
// they do not fit, one at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_support.h"
#include "manager/array_scroll.h"
#include "manager/zoom.h"
#include "vnt/sm_field.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"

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

} // namespace

// The presentation-reset byte: a screen that carries 1 loses the position and size flags of all
// its objects when it is read and again before it is written; with 0 they are kept.
#include <gtest/gtest.h>

#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/sm_kfile.h"

namespace {

SmScreen *screen_with_flags(int reset)
{
    SmScreen *s = screen_new(nullptr, 6, 20);
    s->pi_reset = static_cast<unsigned char>(reset);
    screen_elements_reserve(s, 1);
    SmWidget *w = widget_new(s, 1, 1, 1, 1, 0, 0, 5, 0);
    SmLabel *label = label_insert(s, 3, 1, "Note", 7);
    SmArea *area = area_insert(s, 4, 0, 5, 10, 7);
    EXPECT_TRUE(w && label && area);
    EXPECT_EQ(pi_flag_set(s, 13, 0, "40"), 0);
    EXPECT_EQ(pi_flag_set(w, 16, 0, "12"), 0);
    EXPECT_EQ(pi_flag_set(w, 3, 0, "kept"), 0); // not a position flag
    EXPECT_EQ(pi_flag_set(label, 15, 0, "7"), 0);
    EXPECT_EQ(pi_flag_set(area, 37, 0, "9"), 0);
    return s;
}

SmScreen *written_and_read(SmScreen *s)
{
    KFILE *file = kw_mem_new();
    EXPECT_EQ(screen_write(s, file, 0), 0);
    kw_seek(file, 0, SEEK_SET);
    SmScreen *read = nullptr;
    EXPECT_EQ(screen_file_load(file, &read), 0);
    kw_close(file, 0);
    return read;
}

} // namespace

TEST(PresentationReset, ClearsPositionFlagsOfEveryObjectWhenSet)
{
    for (int reset : {0, 1}) {
        SCOPED_TRACE(reset);
        SmScreen *s = screen_with_flags(reset);
        SmScreen *read = written_and_read(s);
        ASSERT_NE(read, nullptr);
        SmWidget *w = read->elements[0]->widget;
        const bool kept = reset == 0;
        EXPECT_EQ(pi_flag_get(read->head.ext, 13, nullptr) != nullptr, kept);
        EXPECT_EQ(pi_flag_get(w->head.ext, 16, nullptr) != nullptr, kept);
        EXPECT_EQ(pi_flag_get(read->labels->head.ext, 15, nullptr) != nullptr, kept);
        EXPECT_EQ(pi_flag_get(read->areas->head.ext, 37, nullptr) != nullptr, kept);
        EXPECT_STREQ(pi_flag_get(w->head.ext, 3, nullptr), "kept");
        // Saving cleared the flags of the screen in memory too.
        EXPECT_EQ(pi_flag_get(s->elements[0]->widget->head.ext, 16, nullptr) != nullptr, kept);
        screen_free(read);
        screen_free(s);
    }
}

// Groups, table views and synchronised groups are objects of the screen too.
TEST(PresentationReset, ReachesGroupsTableViewsAndSynchronisedGroups)
{
    SmScreen *s = screen_with_flags(1);
    SmGroup *group = group_new(s, 0);
    SmTableView *view = table_view_new(s);
    SyncGroup *sync = sync_group_new(s);
    ASSERT_TRUE(group && view && sync);
    for (void *object : std::initializer_list<void *>{group, view, sync})
        ASSERT_EQ(pi_flag_set(object, 16, 0, "3"), 0);
    pi_flags_reset_screen(s);
    EXPECT_EQ(pi_flag_get(group->head.ext, 16, nullptr), nullptr);
    EXPECT_EQ(pi_flag_get(view->head.ext, 16, nullptr), nullptr);
    EXPECT_EQ(pi_flag_get(sync->head.ext, 16, nullptr), nullptr);
    screen_free(s);
}

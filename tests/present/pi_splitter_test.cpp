// Splitter windows through the recording driver: frames read from screen-file records by the
// splitter module, a form standing in for the presented screen, and the layer's hook in front
// of the module's.
#include "tests/manager/splitter_support.h"
#include "tests/present/present_support.h"

#include "manager/windows/splitter.h"
#include "present/core/pi_ext.h"
#include "present/core/pi_globals.h"
#include "present/layout/pi_splitter.h"
#include "present/sync/pi_sync.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_splitter.h"

namespace {

using splitter_test::edits;
using splitter_test::put_record;

// The presented screen's form, as far as splitters need one.
struct FakeForm {
    ExtRecord ext;
    void *driver_object;
    SmScreen *screen;
    std::uint32_t state;
};

std::vector<std::string> &ops()
{
    static std::vector<std::string> list;
    return list;
}

// The kept hook of the tests: notes what reaches it.
std::vector<std::string> &kept_calls()
{
    static std::vector<std::string> list;
    return list;
}
int kept_hook(int code, long argument, void *)
{
    kept_calls().push_back(std::to_string(code) + " " + std::to_string(argument));
    return 7;
}

class PiSplitters : public PresentTest {
protected:
    void SetUp() override
    {
        PresentTest::SetUp();
        saved_steps = pi_sync_steps();
        saved_hook = sm_splitter_set_hook(nullptr);
        ops().clear();
        kept_calls().clear();
        start_recording();
        pi_sync_steps().form_state = [](void *form) { return &static_cast<FakeForm *>(form)->state; };
        pi_globals()->form_screen = [](void *form) { return static_cast<FakeForm *>(form)->screen; };
        // The driver's splitter operations, by the name of the frame they are for.
        for (int op : {PI_OP_SPLITTER_CREATE, PI_OP_SPLITTER_PANES, PI_OP_SPLITTER_RELEASE, PI_OP_SPLITTER_DESTROY,
                       PI_OP_SPLITTER_SYNC, PI_OP_SPLITTER_APPLY})
            pi_record_on(op, [op](intptr_t argument, void *data) {
                auto *split = static_cast<PiSplit *>(data);
                ops().push_back(pi_record_op_name(op).substr(15) + " " + obj_name(split->splitter) +
                                (op == PI_OP_SPLITTER_RELEASE ? " " + std::to_string(argument) : ""));
                return 0;
            });
        pi_splitter_install();
        screen = screen_new("frames", 10, 40);
        // A whole form record, zeroed past the fields the test sets: once the form module has
        // made a form, freeing the screen frees this one as a form too.
        form = reinterpret_cast<FakeForm *>(pi_ext_new(PI_REC_FORM, sizeof(PiForm)));
        form->screen = screen;
        form->state = PI_FORM_CREATED;
        qi_screen_ext_add(screen, &form->ext);

        KFILE *file = kw_mem_new();
        put_record(file, 2, 1, 2, edits("outer"));
        put_record(file, 1, 0, 0, edits("left", 17, "inner"));
        put_record(file, 1, 0, 1, edits("right"));
        put_record(file, 2, 2, 1, edits("inner"));
        put_record(file, 1, 0, 0, edits("top"));
        put_record(file, 1, 1, 0, edits("bottom"));
        kw_seek(file, 0, SEEK_SET);
        const long size = kw_size(file);
        BinRecordHeader header{};
        while (kw_seek(file, 0, SEEK_CUR) < size && kw_bin_read_header(file, &header) == 0) {
            SmSplitterFileArgs args{file, &header, screen};
            ASSERT_EQ(sm_splitter_get_hook()(SM_SPLITTER_READ_RECORD, 0, &args), 0);
            kw_seek(file, header.start + header.length, SEEK_SET);
        }
        kw_close(file, 0);
        ASSERT_EQ(sm_splitter_get_hook()(3, 0, screen), 0); // nested frames linked to their panes
        outer = sm_splitter_list(screen, false)->first;
        inner = outer->next;
        ASSERT_NE(inner, nullptr);
        ASSERT_EQ(inner->parent_pane, split_frame_pane(outer, 0, 0));
    }
    void TearDown() override
    {
        screen_free(screen); // frees the frames through the hooks, then the form record
        pi_splitter_uninstall();
        sm_splitter_set_hook(saved_hook);
        pi_globals()->form_screen = nullptr;
        pi_sync_steps() = saved_steps;
        PresentTest::TearDown();
    }
    static int hook(int code, long argument, void *data) { return sm_splitter_get_hook()(code, argument, data); }

    SmScreen *screen = nullptr;
    FakeForm *form = nullptr;
    SplitFrame *outer = nullptr;
    SplitFrame *inner = nullptr;
    PiSyncSteps saved_steps{};
    SmSplitterHook saved_hook = nullptr;
};

TEST_F(PiSplitters, ANestedSplitterIsBuiltAfterItsParentAndReleasedBeforeIt)
{
    EXPECT_EQ(hook(PI_SPLIT_FORM_OPENED, 0, form), 0);
    const std::vector<std::string> built = {"CREATE outer", "PANES outer", "CREATE inner", "PANES inner"};
    EXPECT_EQ(ops(), built);
    EXPECT_EQ(pi_split_of(inner)->form, form);
    EXPECT_NE(pi_reg_find(form, PI_REG_PLACE), nullptr); // the layout follows the placement

    ops().clear();
    EXPECT_EQ(hook(PI_SPLIT_FREED, 0, outer), 0);
    const std::vector<std::string> released = {"RELEASE inner 0", "DESTROY inner", "RELEASE outer 0",
                                               "DESTROY outer"};
    EXPECT_EQ(ops(), released);
    EXPECT_EQ(pi_split_of(outer), nullptr);
    EXPECT_EQ(pi_split_of(inner), nullptr);
}

TEST_F(PiSplitters, AFrameMadeBeforeTheFormHasAWindowIsBuiltWhenTheWindowIsMade)
{
    form->state = 0;
    EXPECT_EQ(hook(PI_SPLIT_CREATED, 0, outer), 0);
    EXPECT_TRUE(ops().empty());
    form->state = PI_FORM_CREATED;
    EXPECT_EQ(hook(PI_SPLIT_FORM_OPENED, 0, form), 0);
    EXPECT_EQ(ops().size(), 4u);
    // A frame made while the window exists is built at once; one already built is left alone.
    ops().clear();
    EXPECT_EQ(hook(PI_SPLIT_FORM_OPENED, 0, form), 0);
    EXPECT_TRUE(ops().empty());
    hook(PI_SPLIT_FREED, 1, inner);
    ops().clear();
    EXPECT_EQ(hook(PI_SPLIT_CREATED, 0, inner), 0);
    EXPECT_EQ(ops(), (std::vector<std::string>{"CREATE inner", "PANES inner"}));
    // Without a form there is nothing to build it in.
    qi_screen_ext_remove(screen, &form->ext);
    EXPECT_EQ(hook(PI_SPLIT_CREATED, 0, outer), -2);
    qi_screen_ext_add(screen, &form->ext);
}

TEST_F(PiSplitters, ARefusedSplitterLeavesNoRecord)
{
    struct Case {
        const char *name;
        int operation;
        int answer;
        int expected;
    };
    const Case cases[] = {
        {"window object refused", PI_OP_SPLITTER_CREATE, 1, -1},
        {"panes refused", PI_OP_SPLITTER_PANES, -4, -4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pi_record_clear_log();
        const int answer = c.answer;
        pi_record_on(c.operation, [answer](intptr_t, void *) { return answer; });
        EXPECT_EQ(pi_splitter_build(form, inner), c.expected);
        EXPECT_EQ(pi_split_of(inner), nullptr);
        EXPECT_EQ(lines_of("PI_OP_SPLITTER_DESTROY").size(), 1u);
        pi_record_on(c.operation, [](intptr_t, void *) { return 0; });
    }
}

TEST_F(PiSplitters, AFrameAnnouncedFreedThroughACopyLosesItsRecord)
{
    ASSERT_EQ(hook(PI_SPLIT_FORM_OPENED, 0, form), 0);
    // As a change of rows does: the frame as it was, announced before it changes.
    const ExtRecord *record = &pi_split_of(inner)->ext;
    SplitFrame before = *inner;
    EXPECT_EQ(hook(PI_SPLIT_FREED, 0, &before), 0);
    for (const ExtRecord *left = inner->head.ext; left; left = left->next)
        ASSERT_NE(left, record) << "the frame still holds the freed record";
    EXPECT_EQ(hook(PI_SPLIT_CREATED, 0, inner), 0);
    EXPECT_NE(pi_split_of(inner), nullptr);
}

TEST_F(PiSplitters, SizesAndPlacementReachTheDriver)
{
    EXPECT_EQ(hook(PI_SPLIT_SIZES_UPDATE, 0, outer), -1); // nothing presented yet
    ASSERT_EQ(hook(PI_SPLIT_FORM_OPENED, 0, form), 0);
    ops().clear();
    EXPECT_EQ(hook(PI_SPLIT_SIZES_UPDATE, 0, outer), 0);
    EXPECT_EQ(hook(PI_SPLIT_SIZES_STORED, 0, inner), 0);
    EXPECT_EQ(ops(), (std::vector<std::string>{"SYNC outer", "APPLY inner"}));
    // The placement registered by the build lays the splitter out at the next sync.
    pi_record_clear_log();
    pi_sync();
    EXPECT_EQ(lines_of("PI_OP_SPLITTER_RELAYOUT").size(), 1u);
}

TEST_F(PiSplitters, OtherCodesReachTheKeptHookUnchanged)
{
    pi_splitter_uninstall();
    sm_splitter_set_hook(kept_hook);
    pi_splitter_install();
    EXPECT_EQ(hook(12, 3, screen), 7);
    EXPECT_EQ(hook(105, 1, inner), 7);
    EXPECT_EQ(hook(PI_SPLIT_FORM_PLACED, 0, form), 0); // the layer's own
    EXPECT_EQ(kept_calls(), (std::vector<std::string>{"12 3", "105 1"}));
    pi_splitter_uninstall();
    EXPECT_EQ(sm_splitter_get_hook(), kept_hook);
    sm_splitter_set_hook(nullptr);
    pi_splitter_install(); // the module's own hook goes under the layer's again
}

} // namespace

// The control loop end to end, headless: the sample application's screens opened by the loop,
// keys played through the recording I/O hook, and a probe bound to a key that records the
// window stack, the form stack and the display image at that moment.
#include "tests/manager/qel_support.h"

#include "vnt/sm_field.h"
#include "vnt/sm_qel.h"

using qel_test::QelFixture;
using Names = std::vector<std::string>;

namespace {

struct Snapshot {
    Names windows;
    Names forms;
    std::vector<std::string> lines;
};
std::vector<Snapshot> snapshots;

int probe(const char *)
{
    Snapshot shot;
    shot.windows = QelFixture::stack_names();
    for (FormStackNode *node = qel_state().oldest; node; node = node->newer)
        shot.forms.push_back(node->opened);
    sm_flush();
    for (int line = 0; line < 24; line++)
        shot.lines.push_back(sm_display_shown_text(line));
    snapshots.push_back(shot);
    return 0;
}

struct ControlLoop : QelFixture {
    void SetUp() override
    {
        QelFixture::SetUp();
        snapshots.clear();
        FuncEntry entry{"probe", SM_FUNC(probe), SM_LANG_C, 0, 0, 0};
        int count = 1;
        sm_install(SM_LIST_PROTO, &entry, &count);
        ASSERT_EQ(sm_putqctrl(SM_PF(11), "^probe", 1), 0);
    }
};

} // namespace

TEST_F(ControlLoop, KeysOpenWindowsAndFormsAndEscGoesBackToTheFormBefore)
{
    using namespace qel_test;
    press({kF11, kF2, kF11, kEsc, kF11, kF3, kF11, kF2, kF11, kEsc, kEsc, kF11});
    EXPECT_EQ(sm_qtop("vnmain"), 0);
    ASSERT_EQ(snapshots.size(), 6u);
    struct Expected {
        Names windows, forms;
    } expected[] = {
        {{"vnmain"}, {"vnmain"}},
        {{"vnmain", "vnfind"}, {"vnmain"}},
        {{"vnmain"}, {"vnmain"}},
        {{"vnnotes"}, {"vnmain", "vnnotes"}},
        {{"vnnotes", "vnfind"}, {"vnmain", "vnnotes"}},
        {{"vnmain"}, {"vnmain"}},
    };
    for (std::size_t i = 0; i < snapshots.size(); i++) {
        EXPECT_EQ(snapshots[i].windows, expected[i].windows) << "probe " << i;
        EXPECT_EQ(snapshots[i].forms, expected[i].forms) << "probe " << i;
    }
    // The display shows the find window over the form, then the notes form alone.
    // The find window opens at the cursor, in the form's first field: on the line below it.
    EXPECT_NE(snapshots[1].lines[4].find("Find patient"), std::string::npos) << snapshots[1].lines[4];
    EXPECT_NE(snapshots[1].lines[3].find("Smith"), std::string::npos) << snapshots[1].lines[3];
    EXPECT_NE(snapshots[1].lines[20].find("F2 find"), std::string::npos) << snapshots[1].lines[20];
    EXPECT_NE(snapshots[3].lines[3].find("First visit."), std::string::npos) << snapshots[3].lines[3];
    EXPECT_NE(snapshots[5].lines[3].find("Smith"), std::string::npos) << snapshots[5].lines[3];
    // The input ended: the loop emptied the form stack on its way out.
    EXPECT_EQ(qel_state().newest, nullptr);
}

TEST_F(ControlLoop, AFirstFormThatCannotOpenEndsTheRunWithoutTheLoop)
{
    using namespace qel_test;
    press({kF11});
    EXPECT_LT(sm_qtop("nosuch"), 0);
    EXPECT_TRUE(snapshots.empty()); // no key was read
    EXPECT_EQ(sm_top_window, nullptr);
}

TEST_F(ControlLoop, TheFormShowsTheNameItWasOpenedUnder)
{
    using namespace qel_test;
    press({kF11, kF3, kF11});
    EXPECT_EQ(sm_qtop("vnmain"), 0);
    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_NE(snapshots[0].lines[1].find("Form: vnmain"), std::string::npos) << snapshots[0].lines[1];
    EXPECT_NE(snapshots[1].lines[1].find("Form: vnnotes"), std::string::npos) << snapshots[1].lines[1];
}

TEST_F(ControlLoop, AControlStringHandedOverRunsAsTheKeyQctl)
{
    using namespace qel_test;
    ASSERT_EQ(sm_ctrl_hook_qctl("&vnfind"), 0);
    EXPECT_STREQ(sm_getqctrl(QCTL, 1), "&vnfind");
    press({kF11, kEsc, kF11, kEsc});
    sm_ungetkey(QCTL);
    EXPECT_EQ(sm_qtop("vnmain"), 0);
    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(snapshots[0].windows, (Names{"vnmain", "vnfind"}));
    EXPECT_EQ(snapshots[1].windows, (Names{"vnmain"}));
    // Esc on the only form closed it and ended the loop.
    EXPECT_EQ(sm_top_window, nullptr);
}

TEST_F(ControlLoop, AModalControlStringRunsUntilTheWindowsItOpenedAreClosed)
{
    using namespace qel_test;
    ASSERT_EQ(sm_r_form("vnmain"), 0);
    press({kF11, kEsc, kF6});
    EXPECT_EQ(sm_ctrl_hook_run("&vnfind"), 0);
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0].windows, (Names{"vnmain", "vnfind"}));
    EXPECT_EQ(stack_names(), Names{"vnmain"});
    EXPECT_EQ(qel_state().loop_floor, -1);
    // The run ended as soon as its window closed: the next key is still there.
    EXPECT_EQ(sm_getkey(), SM_PF(6));
    // A key without a binding runs nothing.
    EXPECT_EQ(sm_ctrl_hook_query(SM_PF(12)), -1);
}

TEST_F(ControlLoop, TheAutoControlStringRunsWhenAScreenComesToTheTopAndGroupsItsWindows)
{
    using namespace qel_test;
    ASSERT_EQ(sm_putqctrl(AUTO_KEY, "^probe", 1), 0);
    press({kF2, kEsc});
    EXPECT_EQ(sm_qtop("vnmain"), 0);
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(snapshots[0].windows, (Names{"vnmain"}));
    EXPECT_EQ(snapshots[1].windows, (Names{"vnmain", "vnfind"}));
    EXPECT_EQ(snapshots[2].windows, (Names{"vnmain"}));
}

namespace {

int groups_seen[2];
int auto_for_main(const char *)
{
    return sm_cur_screen && sm_cur_screen->name == std::string("vnmain") ? 1 : 0;
}

int record_groups(const char *)
{
    groups_seen[0] = sm_base_form ? sm_base_form->window_group_id : -2;
    groups_seen[1] = sm_top_window ? sm_top_window->window_group_id : -2;
    return probe(nullptr);
}

} // namespace

TEST_F(ControlLoop, WindowsOpenedByAFormsAutoStringCloseWithItsGroup)
{
    using namespace qel_test;
    FuncEntry entries[] = {{"auto_for_main", SM_FUNC(auto_for_main), SM_LANG_C, 0, 0, 0},
                           {"record_groups", SM_FUNC(record_groups), SM_LANG_C, 0, 0, 0}};
    int count = 2;
    sm_install(SM_LIST_PROTO, entries, &count);
    ASSERT_EQ(sm_putqctrl(AUTO_KEY, "^(1=&vnfind)auto_for_main", 1), 0);
    ASSERT_EQ(sm_putqctrl(SM_PF(11), "^record_groups", 1), 0);
    press({kF11, kEsc, kF11});
    EXPECT_EQ(sm_qtop("vnmain"), 0);
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0].windows, (Names{"vnmain", "vnfind"}));
    EXPECT_GE(groups_seen[0], 0);
    EXPECT_EQ(groups_seen[0], groups_seen[1]);
    // Esc in the window closed the whole group, the form with it, and so the application.
    EXPECT_EQ(sm_top_window, nullptr);
}

namespace {

int stays(const char *) { return 0; }

} // namespace

// A window whose EXIT control string calls a function that cannot run (its script is missing or
// damaged) still closes: nothing else could close it. A function that runs and answers that the
// window stays keeps it.
TEST_F(ControlLoop, AWindowWhoseExitFunctionCannotRunStillCloses)
{
    using namespace qel_test;
    FuncEntry entry{"stays", SM_FUNC(stays), SM_LANG_C, 0, 0, 0};
    int count = 1;
    sm_install(SM_LIST_PROTO, &entry, &count);
    for (const char *exit : {"missing_exit", "stays"}) {
        SCOPED_TRACE(exit);
        register_source(std::string("exit_") + exit,
                        std::string("screen height=4 width=30\n"
                                    "label start_row=1 start_column=1 text=\"A window\"\n"
                                    "control_string key=259 text=\"^(1=^qm_exit)") +
                            exit + "\"\n");
    }
    ASSERT_EQ(sm_putqctrl(SM_PF(10), "&exit_missing_exit", 1), 0);
    ASSERT_EQ(sm_putqctrl(SM_SPF(1), "&exit_stays", 1), 0);
    // Its window over the form, Esc (the message that the function is missing is
    // acknowledged), then the other window over the form, Esc that keeps it.
    press({kF10, kF11, kEsc, " ", kF11, kShiftF1, kEsc, kF11});
    EXPECT_EQ(sm_qtop("vnmain"), 0);
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(snapshots[0].windows, (Names{"vnmain", "exit_missing_exit"}));
    EXPECT_EQ(snapshots[1].windows, (Names{"vnmain"}));
    EXPECT_EQ(snapshots[2].windows, (Names{"vnmain", "exit_stays"}));
}

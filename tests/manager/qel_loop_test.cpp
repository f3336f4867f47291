// The control loop end to end, headless: the sample application's screens opened by the loop,
// keys played through the recording I/O hook, and a probe bound to a key that records the
// window stack, the form stack and the display image at that moment.
#include "tests/manager/qel_support.h"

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
        shot.forms.push_back(node->name);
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
        ASSERT_EQ(sm_putqctrl(SM_PF(5), "^probe", 1), 0);
    }
};

} // namespace

TEST_F(ControlLoop, KeysOpenWindowsAndFormsAndEscGoesBackToTheFormBefore)
{
    using namespace qel_test;
    press({kF5, kF2, kF5, kEsc, kF5, kF3, kF5, kF2, kF5, kEsc, kEsc, kF5});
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
    EXPECT_NE(snapshots[1].lines[1].find("Find patient"), std::string::npos) << snapshots[1].lines[1];
    EXPECT_NE(snapshots[1].lines[11].find("female"), std::string::npos) << snapshots[1].lines[11];
    EXPECT_NE(snapshots[3].lines[3].find("First visit."), std::string::npos) << snapshots[3].lines[3];
    EXPECT_NE(snapshots[5].lines[3].find("Smith"), std::string::npos) << snapshots[5].lines[3];
    // The input ended: the loop emptied the form stack on its way out.
    EXPECT_EQ(qel_state().newest, nullptr);
}

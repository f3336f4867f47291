// Splitters read from and written to screen files through the splitter hook: frames and their
// panes built from records, written back in row order, found, walked and freed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "manager/windows/splitter.h"
#include "tests/manager/splitter_support.h"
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

// Feeds splitter records to the splitter hook and checks the frames and panes it builds, then
// shows forms inside panes on a terminal. In the first half records go into a memory file,
// read_all hands their headers to the hook, and the result hangs on the screen as a list of
// frames. The second half registers such a screen, opens it and follows the windows that appear
// for its panes, partly through hooks that note a request and pass it on. The installed hook is
// shared by the whole program, so both fixtures save it and put it back.
struct Splitters : ::testing::Test {
    SmScreen *screen = nullptr;
    KFILE *file = nullptr;
    SmSplitterHook before = nullptr;

    void SetUp() override
    {
        // Clearing the hook first makes the result of installing predictable: 1 when the place was
        // free, 0 when a hook is already set.
        before = sm_splitter_set_hook(nullptr);
        ASSERT_EQ(sm_splitter_install(), 1);
        EXPECT_EQ(sm_splitter_install(), 0) << "a hook is there";
        screen = screen_new("frames", 10, 40);
        file = kw_mem_new();
    }
    void TearDown() override
    {
        // The file is still null if the first check in SetUp failed, because a failed ASSERT
        // leaves that function early. The screen is freed before the older hook returns, while the
        // hook that built its splitters is still in place.
        if (file)
            kw_close(file, 0);
        screen_free(screen);
        sm_splitter_set_hook(before);
    }
    // Reads every record of the file into the screen; the hook's answers in order.
    std::vector<int> read_all(KFILE *from, SmScreen *into)
    {
        std::vector<int> answers;
        kw_seek(from, 0, SEEK_SET);
        const long size = kw_size(from);
        BinRecordHeader header{};
        // Seeking by 0 from the current place gives the position without moving, so the loop ends
        // at the end of the file or at a header that cannot be read.
        while (kw_seek(from, 0, SEEK_CUR) < size && kw_bin_read_header(from, &header) == 0) {
            SmSplitterFileArgs args{from, &header, into};
            answers.push_back(sm_splitter_hook(SM_SPLITTER_READ_RECORD, 0, &args));
            // Goes to the end of the record by its header, however much of it the hook has read. A
            // refused record therefore does not throw the reading of the next one off.
            kw_seek(from, header.start + header.length, SEEK_SET);
        }
        return answers;
    }
    // May be nullptr on a screen without splitters, so the tests check it before following first.
    SplitList *list() { return sm_splitter_list(screen, false); }
};

} // namespace

TEST_F(Splitters, APaneRecordBeforeAnySplitterIsRefused)
{
    // A pane belongs to the frame read before it. With no frame there is nowhere to put it, and
    // the refusal leaves no list behind on the screen.
    put_record(file, 1, 0, 0, edits("p"));
    EXPECT_EQ(read_all(file, screen), std::vector<int>{-1});
    EXPECT_EQ(list(), nullptr);
}

TEST_F(Splitters, FramesWithoutPanesAndPanesOutsideTheFrameAreRefused)
{
    put_record(file, 2, 0, 3, edits("none"));
    put_record(file, 2, 2, 0, edits("none"));
    // The one valid frame has rows 0 to 1 and columns 0 to 2. Row 2 and column 3 are the first
    // places outside, 255 is the largest a byte can hold, and (1, 2) is the last place inside. The
    // refused records before and between do not stop later ones from being taken.
    put_record(file, 2, 2, 3, edits("grid"));
    put_record(file, 1, 2, 0, edits("below"));
    put_record(file, 1, 0, 3, edits("right"));
    put_record(file, 1, 255, 255, edits("far"));
    put_record(file, 1, 1, 2, edits("last"));
    put_record(file, 7, 0, 0, edits("other"));
    EXPECT_EQ(read_all(file, screen), (std::vector<int>{-1, -1, 0, -1, -1, -1, 0, -1}));
    ASSERT_NE(list(), nullptr);
    SplitFrame *frame = list()->first;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->next, nullptr);
    EXPECT_STREQ(obj_name(split_frame_pane(frame, 1, 2)), "last");
}

TEST_F(Splitters, EditsRunningPastTheRecordAreRefused)
{
    std::vector<unsigned char> broken = {40, 1, 'x', 'y'}; // claims 40 bytes, has 4, no end
    // A 1 x 1 frame is valid by itself, so the refusal can come from the edit run alone. The check
    // below lets an empty list exist but no frame in it.
    put_record(file, 2, 1, 1, broken);
    EXPECT_EQ(read_all(file, screen), std::vector<int>{-1});
    EXPECT_TRUE(list() == nullptr || list()->first == nullptr);
}

TEST_F(Splitters, ATwoByThreeSplitterIsWrittenAsOneAndSixRecordsInRowOrderAndReadBackEqual)
{
    put_record(file, 2, 2, 3, edits("grid"));
    const char *names[] = {"a", "b", "c", "d", "e", "f"};
    // Index i maps to row i / 3 and column i % 3, so 5 is (1, 2) and 2 is (0, 2). The same mapping
    // is used to check the copy.
    for (int i = 5; i >= 0; i--) // out of order on purpose: the writer orders them
        put_record(file, 1, i / 3, i % 3, edits(names[i]));
    ASSERT_EQ(read_all(file, screen), std::vector<int>(7, 0));
    KFILE *out = kw_mem_new();
    // The header is null because it is an input for reading; when writing, the record headers come
    // from the writer.
    SmSplitterFileArgs args{out, nullptr, screen};
    ASSERT_EQ(sm_splitter_hook(SM_SPLITTER_WRITE_RECORDS, 0, &args), 0);
    kw_seek(out, 0, SEEK_SET);
    std::vector<std::string> written;
    BinRecordHeader header{};
    const long size = kw_size(out);
    while (kw_seek(out, 0, SEEK_CUR) < size && kw_bin_read_header(out, &header) == 0) {
        unsigned char place[2] = {};
        // The two bytes after the header are the place, or the size for a frame, in the order
        // put_record writes them. The edits behind them are skipped here and checked through the
        // copy.
        kw_read(out, place, 2);
        written.push_back(std::to_string(header.type) + ":" + std::to_string(header.subtype) + " " +
                          std::to_string(place[0]) + "," + std::to_string(place[1]));
        kw_seek(out, header.start + header.length, SEEK_SET);
    }
    EXPECT_EQ(written, (std::vector<std::string>{"41:2 2,3", "41:1 0,0", "41:1 0,1", "41:1 0,2", "41:1 1,0",
                                                  "41:1 1,1", "41:1 1,2"}));
    // Reading into a second screen keeps the original splitters out of the comparison. TearDown
    // knows nothing of this screen or of out, so the test releases both.
    SmScreen *copy = screen_new("copy", 10, 40);
    EXPECT_EQ(read_all(out, copy), std::vector<int>(7, 0));
    SplitList *copied = sm_splitter_list(copy, false);
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->first, nullptr);
    EXPECT_STREQ(obj_name(copied->first), "grid");
    EXPECT_EQ(copied->first->rows, 2);
    EXPECT_EQ(copied->first->cols, 3);
    for (int i = 0; i < 6; i++)
        EXPECT_STREQ(obj_name(split_frame_pane(copied->first, i / 3, i % 3)), names[i]) << i;
    kw_close(out, 0);
    screen_free(copy);
}

namespace {

// Returning 0 lets the walk go on to the next object. The kind is noted with the name because
// frames (17) and panes (18) come through the same callback.
int note_walk(int kind, void *object, void *data)
{
    static_cast<std::vector<std::string> *>(data)->push_back(std::to_string(kind) + " " + obj_name(object));
    return 0;
}

} // namespace

TEST_F(Splitters, NestedSplittersAreLinkedFoundWalkedAndFreedIntoTheirParentPane)
{
    put_record(file, 2, 1, 2, edits("outer"));
    put_record(file, 1, 0, 0, edits("left", 17, "inner"));
    put_record(file, 1, 0, 1, edits("right", 17, "missing"));
    put_record(file, 2, 2, 1, edits("inner"));
    put_record(file, 1, 0, 0, edits("top"));
    put_record(file, 1, 1, 0, edits("bottom"));
    ASSERT_EQ(read_all(file, screen), std::vector<int>(6, 0));
    // Linking is a request of its own after the reading: "left" names "inner" three records before
    // that frame exists, so the name cannot be resolved as the pane is read.
    EXPECT_EQ(sm_splitter_hook(3, 0, screen), 0);
    SplitFrame *outer = list()->first;
    SplitFrame *inner = outer->next;
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(split_frame_pane(outer, 0, 0)->content, inner);
    EXPECT_EQ(inner->parent_pane, split_frame_pane(outer, 0, 0));
    EXPECT_EQ(split_frame_pane(outer, 0, 1)->content, nullptr) << "names no splitter: stays empty";
    void *found = nullptr;
    ObjFindRequest find{screen, "bottom", &found};
    sm_splitter_hook(5, 0, &find);
    EXPECT_EQ(found, split_frame_pane(inner, 1, 0));
    std::vector<std::string> seen;
    int result = 0;
    ObjWalkRequest walk{screen, note_walk, &seen, &result};
    EXPECT_EQ(sm_splitter_hook(10, 0, &walk), 0);
    // Frames come in list order, each followed by its panes. The pane "left" is missing because it
    // holds a splitter, and "inner" is reported as a frame of its own.
    EXPECT_EQ(seen, (std::vector<std::string>{"17 outer", "18 right", "17 inner", "18 top", "18 bottom"}));
    // Deleting the inner frame must also undo the link from its parent pane, or content would
    // point to freed memory. The pane was called "left" before and ends up with the name "top".
    EXPECT_EQ(sm_splitter_hook(105, 1, inner), 0);
    EXPECT_EQ(list()->first, outer);
    EXPECT_EQ(outer->next, nullptr);
    SplitPane *parent = split_frame_pane(outer, 0, 0);
    EXPECT_EQ(parent->content, nullptr);
    EXPECT_STREQ(obj_name(parent), "top") << "the parent pane takes the first pane's edits";
}

// ---- Pane forms in a terminal ----

#include "display_support.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_setup.h"

namespace {

// Puts framesets on a real window stack. The base fixture sets up the display, and the splitter
// hook is installed on top of it.
struct PaneForms : display_test::DisplayFixture {
    SmSplitterHook before = nullptr;
    void SetUp() override
    {
        DisplayFixture::SetUp();
        before = sm_splitter_set_hook(nullptr);
        sm_splitter_install();
    }
    void TearDown() override
    {
        // The display is taken down while the splitter hook is still installed, and the older hook
        // returns last, in the reverse order of SetUp.
        DisplayFixture::TearDown();
        sm_splitter_set_hook(before);
    }
    // A form of one row and two panes showing the forms left and right (and one naming a
    // form that does not exist, which stays empty).
    void frameset(const char *missing = nullptr)
    {
        // The pane forms have to be registered under the names that the content edits use, because
        // they are looked up when the frameset opens. Kind 0 marks content that is a form, as 17
        // marks a splitter in the tests above.
        plain("left", 5, 20);
        plain("right", 5, 20);
        SmScreen *frames = screen_new(nullptr, 10, 40);
        frames->default_attr = 7;
        KFILE *file = kw_mem_new();
        put_record(file, 2, 1, missing ? 3 : 2, edits("split"));
        put_record(file, 1, 0, 0, edits("p_left", 0, "left"));
        put_record(file, 1, 0, 1, edits("p_right", 0, "right"));
        if (missing)
            put_record(file, 1, 0, 2, edits("p_none", 0, missing));
        kw_seek(file, 0, SEEK_SET);
        BinRecordHeader header{};
        const long size = kw_size(file);
        while (kw_seek(file, 0, SEEK_CUR) < size && kw_bin_read_header(file, &header) == 0) {
            SmSplitterFileArgs args{file, &header, frames};
            ASSERT_EQ(sm_splitter_hook(SM_SPLITTER_READ_RECORD, 0, &args), 0);
            kw_seek(file, header.start + header.length, SEEK_SET);
        }
        kw_close(file, 0);
        register_screen("frames", frames);
    }
};

} // namespace

TEST_F(PaneForms, PaneFormsOpenAsSiblingWindowsAtTheTopLeftOverTheirFrameset)
{
    frameset("nowhere");
    ASSERT_EQ(sm_r_form("frames"), 0);
    EXPECT_EQ(stack_names(), (std::vector<std::string>{"frames", "right+", "left+"}))
        << "the panes are visited from the last; a form that cannot open leaves its pane empty";
    SmScreen *frames = sm_base_form;
    SplitList *list = sm_splitter_list(frames, false);
    ASSERT_NE(list, nullptr);
    SplitPane *left = split_frame_pane(list->first, 0, 0);
    // "left" is opened last and so is on top, which makes it the current screen. Its pane points
    // to that very window, while the pane for "nowhere" stays without content.
    EXPECT_EQ(left->content, sm_cur_screen);
    EXPECT_EQ(split_frame_pane(list->first, 0, 2)->content, nullptr);
    for (SmScreen *w = frames->above; w; w = w->above) {
        EXPECT_EQ(w->display_row_offset, 0) << w->name;
        EXPECT_EQ(w->display_col_offset, 0) << w->name;
    }
    // Reloading a pane closes its form and opens the one its edit names again.
    EXPECT_EQ(sm_splitter_hook(SPLIT_HOOK_PANE_FORM, 0, left), 0);
    EXPECT_EQ(stack_names().size(), 3u);
    EXPECT_NE(left->content, nullptr);
}

TEST_F(PaneForms, TheFamilyOfAPaneFormIsRaisedTogether)
{
    frameset();
    ASSERT_EQ(sm_r_form("frames"), 0);
    SmScreen *frames = sm_base_form;
    SmScreen *window = sm_cur_screen;
    // The window variable is both input and output: the pane form "left" goes in and "right" comes
    // back. It has to be set again before the second request, which starts from the frameset and
    // gets the same answer.
    EXPECT_EQ(sm_splitter_hook(12, 0, &window), 0);
    EXPECT_STREQ(window->name, "right") << "the family's first window without splitters";
    window = frames;
    EXPECT_EQ(sm_splitter_hook(12, 0, &window), 0);
    EXPECT_STREQ(window->name, "right");
    EXPECT_EQ(sm_splitter_hook(11, 0, nullptr), 1);
    EXPECT_EQ(stack_names().size(), 3u);
    SmScreen *lone = nullptr;
    // Without a window to start from there is no family, and the answer is -1.
    EXPECT_EQ(sm_splitter_hook(12, 0, &lone), -1);
}

namespace {

// The pane request each opened window saw when the splitter hook was told of its opening.
std::vector<std::pair<std::string, int>> opened_into_pane;

// The splitter hook hears request 3 twice as a screen opens: with 0 before its entry
// processing and with 1 when the opening is done (the panes open then).
std::vector<long> opening_arguments;
// Stands in for the splitter hook and passes each request on, so panes still open as usual. The
// note is made before passing on: the panes open inside that call, and noting afterwards would
// list "right" and "left" ahead of "frames".
int note_pane_request(int code, long argument, void *data)
{
    if (code == 3 && data) {
        opening_arguments.push_back(argument);
        WindowOpenBlock *b = open_params_block();
        // The request is sampled when the opening is done. No open block counts as 0, a plain
        // opening.
        if (argument == 1)
            opened_into_pane.emplace_back(static_cast<SmScreen *>(data)->name, b ? b->into_pane : 0);
    }
    return sm_splitter_hook(code, argument, data);
}

} // namespace

TEST_F(PaneForms, OnlyPaneFormsOpenAsWindowsIntoAPane)
{
    frameset();
    plain("other", 3, 10);
    sm_splitter_set_hook(note_pane_request);
    struct Case {
        const char *what;
        std::function<void()> open;
        std::vector<std::pair<std::string, int>> seen;
    };
    // The cases share one session and depend on their order. The first opens the frameset, the
    // next two put windows over it, and the last reloads a pane of the frameset, which is still
    // the base form.
    const Case cases[] = {
        {"the frameset and its pane forms", [] { ASSERT_EQ(sm_r_form("frames"), 0); },
         {{"frames", 0}, {"right", 1}, {"left", 1}}},
        {"a window opened after the panes", [] {
             // Cleared inside the case so that the list holds the two calls for "other" and not
             // those of the frameset opened before it.
             opening_arguments.clear();
             ASSERT_EQ(sm_r_window("other", 1, 1), 0);
             EXPECT_EQ(opening_arguments, (std::vector<long>{0, 1}));
         }, {{"other", 0}}},
        {"a sibling window", [] { sm_setsibling(); ASSERT_EQ(sm_r_window("other", 2, 2), 0); }, {{"other", 0}}},
        {"a reloaded pane", [] {
             SplitPane *left = split_frame_pane(sm_splitter_list(sm_base_form, false)->first, 0, 0);
             ASSERT_EQ(sm_splitter_hook(SPLIT_HOOK_PANE_FORM, 0, left), 0);
         }, {{"left", 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        opened_into_pane.clear();
        c.open();
        EXPECT_EQ(opened_into_pane, c.seen);
        WindowOpenBlock *b = open_params_block();
        EXPECT_TRUE(!b || !b->into_pane) << "the request ends with the opening";
    }
}

namespace {

// For each pane form whose opening the splitter hook hears of (before its entry processing),
// the pane it is already linked to.
std::vector<std::pair<std::string, bool>> linked_at_start;
// Notes the state at argument 0, before entry processing, which is the moment a form could first
// ask where it is shown.
int note_link_at_start(int code, long argument, void *data)
{
    if (code == 3 && argument == 0 && data) {
        auto *screen = static_cast<SmScreen *>(data);
        auto *link = reinterpret_cast<SplitAttachment *>(ext_find(screen->head.ext, EXT_SPLIT_ATTACH));
        // The link must hold in both directions: the form knows a pane, and that pane's content is
        // the form. A form without an attachment, such as the frameset itself, gives false.
        linked_at_start.emplace_back(screen->name, link && link->pane && link->pane->content == screen);
    }
    return sm_splitter_hook(code, argument, data);
}

} // namespace

// A pane form starts up already linked to its pane, so that its entry processing knows where
// it is shown; an opening its caller does not take over finishes as before.
TEST_F(PaneForms, APaneFormIsLinkedToItsPaneBeforeItStartsUp)
{
    frameset();
    sm_splitter_set_hook(note_link_at_start);
    linked_at_start.clear();
    ASSERT_EQ(sm_r_form("frames"), 0);
    EXPECT_EQ(linked_at_start, (std::vector<std::pair<std::string, bool>>{
                                   {"frames", false}, {"right", true}, {"left", true}}));
    // The current screen is "left", the last pane form opened. Its opening was held back until the
    // link was made, so the entered flag shows that it was then carried through to the end.
    EXPECT_TRUE(sm_cur_screen->flags & SCR_ENTERED) << "the pane form was finished";
    EXPECT_FALSE(open_params_finish_deferred());
    SplitPane *left = split_frame_pane(sm_splitter_list(sm_base_form, false)->first, 0, 0);
    linked_at_start.clear();
    // Reloading must go the same way as the first opening: linked before entry processing, then
    // finished. The list is cleared first so that it holds this one opening.
    ASSERT_EQ(sm_splitter_hook(SPLIT_HOOK_PANE_FORM, 0, left), 0);
    EXPECT_EQ(linked_at_start, (std::vector<std::pair<std::string, bool>>{{"left", true}}));
    EXPECT_TRUE(left->content && (static_cast<SmScreen *>(left->content)->flags & SCR_ENTERED));
}

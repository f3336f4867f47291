// The synchronisation pass: registry categories run in their fixed order, forms in a flush are
// left alone by a pass entered from inside a driver operation (their entries wait for the next
// pass instead of being lost), deferred updates go before those registered meanwhile, and the
// closing steps run in order after the categories.
#include "tests/present/present_support.h"

#include "present/core/pi_control.h"
#include "present/core/pi_globals.h"
#include "present/input/pi_inq.h"
#include "present/sync/pi_sync.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_memory.h"

namespace {

// A form as far as the pass sees one: a state word and a name for the record of events.
struct FakeForm {
    // The pass gets the address of this word through form_state, so the bits it sets and clears
    // appear here and the tests can check them afterwards.
    std::uint32_t state;
    const char *name;
};

std::vector<std::string> &events()
{
    static std::vector<std::string> list;
    return list;
}

void note(const char *what, void *form)
{
    // Without a form only the word itself is recorded, which is how the closing steps and the
    // frame's status line appear in the list.
    events().push_back(std::string(what) + (form ? std::string(" ") + static_cast<FakeForm *>(form)->name : ""));
}

// The steps that would act on real forms are replaced by functions that write to the event list,
// so a FakeForm is enough for a pass. A test then registers entries, runs pi_sync and compares the
// list.
class PiSync : public PresentTest {
protected:
    void SetUp() override
    {
        PresentTest::SetUp();
        // The steps live in one shared structure, so they are copied before the first replacement
        // and put back in TearDown.
        saved = pi_sync_steps();
        events().clear();
        start_recording();
        PiSyncSteps &steps = pi_sync_steps();
        steps.form_state = [](void *form) { return &static_cast<FakeForm *>(form)->state; };
        steps.hide = [](void *form) { note("hide", form); };
        steps.open = [](void *form) {
            note("open", form);
            // Later categories look at this bit. Without it, a form opened by the pass would not
            // go on to be shown in the same pass.
            static_cast<FakeForm *>(form)->state |= PI_FORM_CREATED;
        };
        steps.show = [](void *form) { note("show", form); };
        steps.close = [](void *form, std::int32_t) { note("close", form); };
        steps.update[PI_UPD_WINDOW] = [](void *form) {
            note("update", form);
            return 0;
        };
    }
    void TearDown() override
    {
        // The real steps return before the base class tears down, so nothing that runs there can
        // reach the recording functions.
        pi_sync_steps() = saved;
        events().clear();
        PresentTest::TearDown();
    }
    PiSyncSteps saved{};
};

// The entries are registered in an order other than the one they must run in. A form without a
// window gets no hide event, for hide comes before open. A detached form gets no event at all, yet
// its entries are used up.
TEST_F(PiSync, OneFormRunsItsCategoriesInCategoryOrder)
{
    struct Case {
        const char *name;
        std::uint32_t state;
        std::vector<int> registered;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a form with a window", PI_FORM_CREATED, {PI_REG_SHOW, PI_REG_UPDATE, PI_REG_HIDE},
         {"hide f", "update f", "show f"}},
        {"a form opened by the pass", 0, {PI_REG_SHOW, PI_REG_OPEN, PI_REG_HIDE}, {"open f", "show f"}},
        {"a closing form", PI_FORM_CREATED | PI_FORM_DETACHED, {PI_REG_SHOW, PI_REG_UPDATE, PI_REG_HIDE},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        events().clear();
        FakeForm form{c.state, "f"};
        for (int category : c.registered)
            ASSERT_EQ(pi_reg_add(&form, category), 0);
        pi_sync();
        EXPECT_EQ(events(), c.expected);
        // The pass marks a form while working on it. A bit left set would make later passes treat
        // the form as busy.
        EXPECT_EQ(form.state & (PI_FORM_IN_SYNC | PI_FORM_APPLYING), 0u);
        // The form is a local of this loop, so an entry that stayed in the registry would point to
        // a dead object in the next case.
        for (int category = 0; category < PI_REG_CATEGORIES; category++)
            EXPECT_EQ(pi_reg_first(category), nullptr);
    }
}

TEST_F(PiSync, AnUpdateIsBracketedAsABatch)
{
    FakeForm form{PI_FORM_CREATED, "f"};
    pi_reg_add(&form, PI_REG_UPDATE);
    pi_sync();
    const std::vector<std::string> batch = lines_of("PI_OP_FORM_BATCH");
    // The count is checked fatally because both elements are read next: 1 opens the batch and 0
    // closes it.
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[0], "PI_OP_FORM_BATCH 1");
    EXPECT_EQ(batch[1], "PI_OP_FORM_BATCH 0");
}

// A driver operation of the outer pass registers more work for the form it is flushing and
// synchronises again, as a window procedure may.
TEST_F(PiSync, AnInnerPassLeavesTheFlushedFormAloneAndItsEntriesRunAtTheNextPass)
{
    // The form is static so that the handler can name it without a capture, and it is assigned
    // anew below so that a repeated run starts from the same state.
    static FakeForm form;
    form = FakeForm{PI_FORM_CREATED, "f"};
    static bool once;
    once = true;
    pi_record_on(PI_OP_FORM_BATCH, [](intptr_t argument, void *) {
        // Argument 1 is the start of the batch, when the form is already being flushed. The flag
        // limits this to one time, since the update left for the next pass opens a batch as well
        // and would register work again.
        if (argument == 1 && once) {
            once = false;
            pi_reg_add(&form, PI_REG_UPDATE);
            pi_reg_add(&form, PI_REG_DESTROY);
            pi_sync();
            EXPECT_TRUE(events().empty()) << "the inner pass touched the form being flushed";
        }
        return 0;
    });
    pi_reg_add(&form, PI_REG_UPDATE);
    pi_sync();
    EXPECT_EQ(events(), std::vector<std::string>{"update f"});
    // Both entries must have outlived the outer pass too, not just the inner one.
    EXPECT_NE(pi_reg_first(PI_REG_UPDATE), nullptr);
    EXPECT_NE(pi_reg_first(PI_REG_DESTROY), nullptr);
    pi_sync();
    // The list was not emptied, so the first "update f" belongs to the earlier pass. The second
    // pass adds one update and then the close, since destroying comes after updating.
    const std::vector<std::string> expected = {"update f", "update f", "close f"};
    EXPECT_EQ(events(), expected);
    EXPECT_EQ(pi_reg_first(PI_REG_DESTROY), nullptr);
}

// In the first pass the busy form's update is put off, and the show step then registers one for
// another form. In the second pass the older entry has to come first, so "update busy" stands
// before "update later".
TEST_F(PiSync, DeferredUpdatesRunBeforeThoseRegisteredMeanwhile)
{
    static FakeForm busy, shown, later;
    busy = FakeForm{PI_FORM_CREATED | PI_FORM_APPLYING, "busy"};
    shown = FakeForm{PI_FORM_CREATED, "shown"};
    later = FakeForm{PI_FORM_CREATED, "later"};
    pi_sync_steps().show = [](void *form) {
        note("show", form);
        // After the updates of this pass: the busy form's update has been deferred.
        pi_reg_add(&later, PI_REG_UPDATE);
        // With the bit cleared the form is no longer busy, so the next pass can run the update
        // that was put off.
        busy.state &= ~PI_FORM_APPLYING;
    };
    pi_reg_add(&busy, PI_REG_UPDATE);
    pi_reg_add(&shown, PI_REG_SHOW);
    pi_sync();
    EXPECT_EQ(events(), std::vector<std::string>{"show shown"});
    pi_sync_steps().show = nullptr;
    pi_sync();
    const std::vector<std::string> expected = {"show shown", "update busy", "update later"};
    EXPECT_EQ(events(), expected);
}

// The caret step runs after the categories, when the deferred entry has been set aside but the
// pass has not ended. Dropping the form's entries at that moment has to reach this one too, or it
// would come back with a pointer to a form that is gone.
TEST_F(PiSync, AFormFreedWhileItsEntryIsDeferredLeavesNoEntryBehind)
{
    static FakeForm form;
    form = FakeForm{PI_FORM_CREATED | PI_FORM_APPLYING, "f"};
    static bool dropped;
    dropped = false;
    pi_sync_steps().caret_update = [] {
        if (!dropped) {
            dropped = true;
            pi_reg_drop_all(&form); // the form goes away before the pass ends
        }
    };
    pi_reg_add(&form, PI_REG_UPDATE);
    pi_sync();
    EXPECT_EQ(pi_reg_first(PI_REG_UPDATE), nullptr);
    EXPECT_TRUE(events().empty());
}

TEST_F(PiSync, ClosingStepsRunInOrderAfterTheCategories)
{
    PiSyncSteps &steps = pi_sync_steps();
    steps.flush_menus = [] { note("menus", nullptr); };
    steps.show_message_box = [] { note("message box", nullptr); };
    steps.activate_top = [] { note("activate", nullptr); };
    steps.scroll_into_view = [] { note("scroll", nullptr); };
    steps.caret_update = [] { note("caret", nullptr); };
    FakeForm form{PI_FORM_CREATED, "f"};
    pi_reg_add(&form, PI_REG_SHOW);
    pi_sync();
    const std::vector<std::string> expected = {"show f", "menus", "message box", "activate", "scroll", "caret"};
    EXPECT_EQ(events(), expected);
    // The driver gets this operation once in each pass, so its count can serve as a count of
    // passes.
    EXPECT_EQ(lines_of("PI_OP_TOOLBAR_IDLE").size(), 1u);

    // While input waits, a prepared message box waits too.
    events().clear();
    // A waiting key holds back the message box alone; the other four steps run in the same order
    // as before.
    pi_inq_put('x');
    pi_sync();
    const std::vector<std::string> without_box = {"menus", "activate", "scroll", "caret"};
    EXPECT_EQ(events(), without_box);
}

// The form's range is sent before the frame's. A range is first column, pending count and line, so
// {3, 2} appears as "range 3+2". The handler does not read the line, which may therefore be null
// here.
TEST_F(PiSync, StatusTextsReachTheDriverAndAreClearedWhenTaken)
{
    pi_record_on(PI_OP_STATUS_TEXT, [](intptr_t, void *data) {
        auto *request = static_cast<PiStatusTextRequest *>(data);
        auto *status = static_cast<PiStatusRange *>(request->status);
        note(("range " + std::to_string(status->first) + "+" + std::to_string(status->pending)).c_str(), request->form);
        return 0; // the driver has shown the change
    });
    static PiStatusRange form_status;
    form_status = PiStatusRange{3, 2, nullptr};
    pi_sync_steps().form_status = [](void *) { return &form_status; };
    PiStatusRange &global = pi_globals()->present->status;
    global = PiStatusRange{0, 5, nullptr};
    FakeForm form{PI_FORM_CREATED, "f"};
    pi_reg_add(&form, PI_REG_STATUS);
    pi_sync();
    const std::vector<std::string> expected = {"range 3+2 f", "range 0+5"};
    EXPECT_EQ(events(), expected);
    // Both fields go back to 0, so the next change starts a new range and does not widen the old
    // one.
    EXPECT_EQ(form_status.pending, 0);
    EXPECT_EQ(form_status.first, 0);
    EXPECT_EQ(global.pending, 0);

    // Nothing pending: nothing sent. The update-now request still paints the status line.
    EXPECT_EQ(pi_control_hook(PI_CTL_UPDATE_NOW, 0, nullptr), 0);
    EXPECT_EQ(events().size(), 2u);
    EXPECT_EQ(lines_of("PI_OP_STATUS_PAINT"), std::vector<std::string>{"PI_OP_STATUS_PAINT 0"});
}

// Two empty events are queued. The driver is asked for events three times, because the last call
// finds none and ends the loop, while passes number 1 + 2 = 3.
TEST_F(PiSync, TheSyncRequestSynchronisesAfterEachPump)
{
    pi_record_script([] {});
    pi_record_script([] {});
    EXPECT_EQ(pi_control_hook(PI_CTL_SYNC, 0, nullptr), 0);
    // The first pass, the top form, then a pass after each of the two events.
    EXPECT_EQ(lines_of("PI_OP_TOOLBAR_IDLE").size(), 3u);
    EXPECT_EQ(lines_of("PI_OP_TOP_FORM").size(), 1u);
    EXPECT_EQ(lines_of("PI_OP_EVENTS").size(), 3u);
}

TEST_F(PiSync, ACallbackEntryCallsItsRoutineWithTheForm)
{
    static void (*routine)(void *) = [](void *form) { note("callback", form); };
    FakeForm form{PI_FORM_CREATED, "f"};
    pi_reg_add(&form, PI_REG_CALLBACK);
    // The entry holds the address of the variable containing the routine, not the routine itself.
    // That variable is static, so the address stays good for as long as the entry needs it.
    pi_reg_first(PI_REG_CALLBACK)->data = &routine;
    pi_sync();
    EXPECT_EQ(events(), std::vector<std::string>{"callback f"});
}

} // namespace

namespace {

// The window id in the destroy entry is compared with that of the current text. With 7 as the
// current window, closing 7 leaves 0, while closing 8 or an entry with id 0 leaves 7.
TEST_F(PiSync, ClosingAWindowForgetsTheCurrentTextOfThatWindowOnly)
{
    struct Case {
        std::int32_t closed;
        std::int32_t left;
    } cases[] = {{7, 0}, {8, 7}, {0, 7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.closed);
        // Set again for each case, because the first one clears it.
        pi_current_text() = PiCurrentText{7, 3, 1};
        FakeForm form{PI_FORM_CREATED, "f"};
        ASSERT_EQ(pi_reg_add(&form, PI_REG_DESTROY), 0);
        pi_reg_find(&form, PI_REG_DESTROY)->window_id = c.closed;
        pi_sync();
        EXPECT_EQ(pi_current_text().window_id, c.left);
    }
}

} // namespace

// The event chain with levels of our own: C functions as hook function and transaction model
// that record what they are given, script procedures as handlers, the model-event stack, the
// checks the answers ask for.
#include "tests/tm/tm_support.h"

namespace tm_test {
namespace {

// Sends events through the manager's chain of hook, transaction model and common model, and checks
// who is called, in which order and with what result. The two fake levels add a line to calls()
// and then answer from their own map, so a test sets the answers first, sends an event and
// compares the joined list. The list and both maps are statics shared by the tests, which is why
// SetUp empties them. chain() has to run before a test that expects the fakes to be reached; the
// script and stack tests open the screen themselves.
std::vector<std::string> &calls()
{
    static std::vector<std::string> list;
    return list;
}

// What each fake level answers, by event; TM_PROCEED when not given.
std::map<int, int> &hook_answers()
{
    static std::map<int, int> answers;
    return answers;
}

// Kept apart from the hook's map so that the hook can pass an event on while the model takes the
// same one.
std::map<int, int> &model_answers()
{
    static std::map<int, int> answers;
    return answers;
}

int answer_of(const std::map<int, int> &answers, int event)
{
    // find, not operator[]: the map is const, and a lookup must not add an entry that would answer
    // 0 in place of TM_PROCEED.
    auto found = answers.find(event);
    return found == answers.end() ? TM_PROCEED : found->second;
}

int fake_hook(int event)
{
    // Recorded before the answer is looked up, so an event this level passes on still shows in the
    // list.
    calls().push_back(std::string("hook ") + sm_tm_event_name(event));
    int answer = answer_of(hook_answers(), event);
    // Limits the self-push to three for the whole process, since SetUp does not reset it. If the
    // manager stopped dropping the copy, the test would fail on its call list rather than run
    // forever.
    static int pushes = 0;
    if (answer == TM_OK && event == TM_SAVE) {
        // Broken into two events, to be handled in this order.
        sm_tm_push_model_event(TM_POST_SAVE2);
        // Pushed last and so popped first: the stack turns SAVE2, SAVE1 into SAVE1, SAVE2.
        sm_tm_push_model_event(TM_POST_SAVE1);
    } else if (answer == TM_OK && event == TM_SELECT && pushes++ < 3) {
        sm_tm_push_model_event(TM_SELECT); // itself again: a loop
    }
    return answer;
}

int fake_model(int event)
{
    calls().push_back(std::string("model ") + sm_tm_event_name(event));
    return answer_of(model_answers(), event);
}

class TmEvents : public TmTest {
protected:
    void SetUp() override
    {
        TmTest::SetUp();
        calls().clear();
        hook_answers().clear();
        model_answers().clear();
    }

    // The drug table view current, its hook and model our C functions.
    void chain()
    {
        // The functions are installed before the view becomes current, because the pointers
        // asserted below are expected to be resolved by then. Only the model's name is set here;
        // the hook's name has to come with the drug view.
        install({"drug_hook(i)", SM_FUNC(fake_hook), SM_LANG_C, 0, 0, 0});
        install({"fake_model(i)", SM_FUNC(fake_model), SM_LANG_C, 0, 0, 0});
        open("tmtree");
        TmTransaction *t = start("main");
        t->model = "fake_model";
        ASSERT_EQ(sm_tm_curinfo_store(TM_TV_NAME_CREATE, "drug", 0), 0);
        ASSERT_NE(t->current->hook_fn, nullptr);
        ASSERT_NE(t->current->model_fn, nullptr);
    }
};

TEST_F(TmEvents, NamesAndCodes)
{
    EXPECT_EQ(sm_tm_event("tm_select"), TM_SELECT);
    // Leading blanks and the words after the name are ignored, and case does not matter.
    EXPECT_EQ(sm_tm_event("  TM_POST_SAVE1 rest"), TM_POST_SAVE1);
    EXPECT_EQ(sm_tm_event("TM_NOSUCH"), 0);
    // A code without a name gives its number as text. The loop below relies on this to tell named
    // codes from unnamed ones.
    EXPECT_STREQ(sm_tm_event_name(9999), "9999");
    EXPECT_STREQ(sm_tm_event_name(TM_CLEAR_SEL_COUNT_FLAG), "TM_CLEAR_SEL_COUNT_FLAG");
    // Every named event is found by its name.
    int named = 0;
    for (int code = 1; code <= 1052; code++) {
        std::string name = sm_tm_event_name(code);
        if (name != std::to_string(code)) {
            named++;
            EXPECT_EQ(sm_tm_event(name.c_str()), code) << name;
        }
    }
    // A fixed count, so adding or removing an event name in the range 1 to 1052 means changing it
    // here as well.
    EXPECT_EQ(named, 86);
}

TEST_F(TmEvents, EachLevelInTurnUntilOneHandlesIt)
{
    chain();
    model_answers()[TM_PRE_SELECT] = TM_OK;
    EXPECT_EQ(sm_tm_trans_model(TM_PRE_SELECT), 0);
    EXPECT_EQ(ksl_test::joined(calls()), "hook TM_PRE_SELECT|model TM_PRE_SELECT");
    // The model answered TM_OK, so the chain stopped there and the previous level is the model,
    // not the common model.
    EXPECT_EQ(sm_tm_inquire(TM_PREVIOUS_HOOK_IN_USE), TM_MODEL_PREV_IN_USE);
    EXPECT_STREQ(sm_tm_pinquire(TM_PREVIOUS_HOOK), "fake_model");
    // Not handled by either: the common model gets it and takes it (it has nothing to do).
    calls().clear();
    sm_tm_trans_model(TM_POST_SELECT);
    EXPECT_EQ(ksl_test::joined(calls()), "hook TM_POST_SELECT|model TM_POST_SELECT");
    EXPECT_EQ(sm_tm_inquire(TM_PREVIOUS_HOOK_IN_USE), TM_COMMON_PREV_IN_USE);
    // TM_START and TM_FINISH reach all three even when handled.
    calls().clear();
    hook_answers()[TM_START] = TM_OK;
    model_answers()[TM_START] = TM_OK;
    sm_tm_trans_model(TM_START);
    EXPECT_EQ(ksl_test::joined(calls()), "hook TM_START|model TM_START");
    EXPECT_EQ(sm_tm_inquire(TM_PREVIOUS_HOOK_IN_USE), TM_COMMON_PREV_IN_USE) << "the common model came last";
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_REQUEST), TM_START);
}

TEST_F(TmEvents, PushedEventsFollowInOrderButNotTheEventItself)
{
    chain();
    // The two pushed events are answered too; otherwise they would go on to the model and add
    // model lines to the list.
    hook_answers()[TM_SAVE] = TM_OK;
    hook_answers()[TM_POST_SAVE1] = TM_OK;
    hook_answers()[TM_POST_SAVE2] = TM_OK;
    sm_tm_trans_model(TM_SAVE);
    EXPECT_EQ(ksl_test::joined(calls()), "hook TM_SAVE|hook TM_POST_SAVE1|hook TM_POST_SAVE2");
    // The previous event is the last one handled, a pushed one, not the TM_SAVE that was asked
    // for.
    EXPECT_EQ(sm_tm_inquire(TM_PREVIOUS_EVENT), TM_POST_SAVE2);
    // A handler pushing the event it handles: the copy is dropped with DM_TM_EVENT_LOOP.
    calls().clear();
    hook_answers()[TM_SELECT] = TM_OK;
    ksl_test::shown().clear();
    sm_tm_trans_model(TM_SELECT);
    EXPECT_EQ(ksl_test::joined(calls()), "hook TM_SELECT");
    EXPECT_EQ(messages(), sm_msg_get(DM_TM_EVENT_LOOP));
    // The dropped copy is off the stack as well, so it cannot turn up in a later request.
    EXPECT_EQ(sm_tm_pop_model_event(), 0);
}

TEST_F(TmEvents, TheStackKeepsTheNewestThirtyOne)
{
    open("tmtree");
    start("main");
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, dir_.file("tm.log").c_str()), 0);
    // One push more than the stack holds: event 32 pushes out event 1, the oldest, and the loss is
    // logged as a warning. The next entry number 2 shows that just one report was written.
    for (int event = 1; event <= 32; event++)
        sm_tm_push_model_event(event);
    EXPECT_EQ(sm_tm_error_next(), 2);
    EXPECT_STREQ(sm_tm_error_text(1), sm_msg_get(DM_MAX_DEPTH));
    EXPECT_EQ(sm_tm_error_severity(1), TM_WARNING);
    for (int event = 32; event >= 2; event--)
        EXPECT_EQ(sm_tm_pop_model_event(), event);
    EXPECT_EQ(sm_tm_pop_model_event(), 0);
    // Pushing 0 cannot be told from an empty stack, since 0 is also the answer when nothing is
    // left.
    sm_tm_push_model_event(0);
    EXPECT_EQ(sm_tm_pop_model_event(), 0);
}

TEST_F(TmEvents, CheckingOneRowAfterTwo)
{
    chain();
    recording::Engine &e = connected("rec");
    (void)e;
    // The result of a database call is set by hand: no error, two rows. The checks read these two
    // variables, so no statement has to be run.
    dm_stvar_ltofield(DM_SV_RETCODE, 1, 0);
    dm_stvar_ltofield(DM_SV_ROWCOUNT, 1, 2);
    model_answers()[TM_SELECT] = TM_CHECK_ONE_ROW;
    sm_tm_trans_model(TM_SELECT);
    // The model's answer makes the manager send TM_TEST_ONE_ROW down the chain. Both fakes pass it
    // on, the check behind them finds two rows, and the failure goes round as TM_NOTE_FAILURE.
    EXPECT_EQ(ksl_test::joined(calls()),
              "hook TM_SELECT|model TM_SELECT|hook TM_TEST_ONE_ROW|model TM_TEST_ONE_ROW|"
              "hook TM_NOTE_FAILURE|model TM_NOTE_FAILURE");
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);
    std::string text = sm_tm_pinquire(TM_MSG_TEXT);
    EXPECT_EQ(text, sm_msg_get(DM_TM_ONE_ROW)) << "the first failure's text stays";
    // The status check alone.
    dm_stvar_ltofield(DM_SV_ROWCOUNT, 1, 1);
    EXPECT_EQ(sm_tm_dbi_checker(TM_TEST_ONE_ROW), 0);
    dm_stvar_ltofield(DM_SV_ROWCOUNT, 1, 0);
    EXPECT_EQ(sm_tm_dbi_checker(TM_TEST_SOME_ROWS), -1);
    dm_stvar_ltofield(DM_SV_RETCODE, 1, DM_NO_MORE_ROWS);
    // Running out of rows is an end, not an error, so the plain error test passes although the
    // return code is not 0.
    EXPECT_EQ(sm_tm_dbi_checker(TM_TEST_ERROR), 0);
}

TEST_F(TmEvents, ScriptHandlers)
{
    // The hook is declared to return a string, which is the wrong kind of answer for an event
    // handler.
    module("hooks", "string proc drug_hook(event)\ncall emit(event)\nreturn \"text\"\n"
                    "proc script_model(event)\ncall emit(\"model \" ## event)\nreturn -2\n");
    ASSERT_EQ(make_public("hooks"), 0);
    open("tmtree");
    TmTransaction *t = start("main");
    t->model = "script_model";
    ASSERT_EQ(sm_tm_curinfo_store(TM_TV_NAME_CREATE, "drug", 0), 0);
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, dir_.file("tm.log").c_str()), 0);
    sm_tm_trans_model(TM_NEW);
    // A text answer is reported and counts as handled.
    EXPECT_EQ(out(), "13");
    // Only the hook's own output, 13, came out. A line starting with "model" would mean that the
    // text answer had been taken as "not handled".
    EXPECT_STREQ(sm_tm_error_text(1), sm_msg_get(DM_TM_CALL_TYPE));
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);
    // A model named nowhere on TM_START: the missing-model message with the event.
    t->model = "no_such_model";
    t->current->model_name = "no_such_model";
    // The current view holds a model name of its own beside the transaction's, so both are
    // changed. Without a hook name, the model is the one lookup left to fail.
    t->current->hook_name = "";
    sm_tm_trans_model(TM_START);
    std::string last = sm_tm_error_text(sm_tm_error_next() - 1);
    // rfind from position 0 compares just the beginning, so more text may follow the table view's
    // name.
    EXPECT_EQ(last.rfind(std::string(sm_msg_get(DM_TM_NO_MODEL)) + ": no_such_model event TM_START table view drug", 0),
              0u) << last;
}

TEST_F(TmEvents, RequestsHandledByNamedFunctions)
{
    module("handlers", "proc sel_fn\nreturn 0\nproc upd_fn\nreturn 5\n");
    ASSERT_EQ(make_public("handlers"), 0);
    open("tmtree");
    start("main");
    EXPECT_EQ(sm_tm_handling(DM_SEL_FUNC_NAME), -2) << "no current table view";
    sm_tm_curinfo_store(TM_TV_NAME_CREATE, "visit", 0);
    SmTableView *visit = tm_find_view_object("visit");
    // Still -2 with a current view: it has no select handling set yet, so the request is not one
    // for a named function.
    EXPECT_EQ(sm_tm_handling(DM_SEL_FUNC_NAME), -2);
    tm_tag_set(visit, DM_SELECT_HANDLING, "Nothing", 0);
    EXPECT_EQ(sm_tm_handling(DM_SEL_FUNC_NAME), 0);
    tm_tag_set(visit, DM_SELECT_HANDLING, "Invoke", 0);
    EXPECT_EQ(sm_tm_handling(DM_CONTINUE_FUNC_NAME), 0) << "no continue function: done";
    tm_tag_set(visit, DM_SEL_FUNC_NAME, "sel_fn", 0);
    EXPECT_EQ(sm_tm_handling(DM_SEL_FUNC_NAME), 0);
    EXPECT_EQ(sm_tm_handling(DM_SAVE_FUNC_NAME), 0) << "nothing saved by a function";
    tm_tag_set(visit, DM_UPDATE_HANDLING, "Invoke", 0);
    tm_tag_set(visit, DM_UPD_FUNC_NAME, "upd_fn", 0);
    // The function's 5 is not passed back: the caller gets -1 and the 5 is kept as the
    // transaction's status.
    EXPECT_EQ(sm_tm_handling(DM_UPD_FUNC_NAME), -1);
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), 5);
    std::string text = sm_tm_pinquire(TM_MSG_TEXT);
    EXPECT_EQ(text, "");
}

} // namespace
} // namespace tm_test

// Delivering an event: to the table view's hook function, then the transaction model, then the
// common model, until one handles it (TM_START and TM_FINISH reach all three); handlers queue
// further events on the model-event stack, which is emptied before the delivery ends.
#include "tm/events/tm_events.h"

#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "ksl/calls/ksl_call.h"
#include "ksl/calls/ksl_engine.h"
#include "tm/errors/tm_errors.h"
#include "tm/trans/tm_trans.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_ksl.h"

namespace {

// The stack is a ring in which 0 marks a free slot, which is why 0 cannot be pushed as an event.
constexpr int kStackSlots = 31;
int stack[kStackSlots] = {};
// Index of the newest event. Pushing moves it down and popping moves it up, both wrapping round
// the ring.
int position = 0;
const char *kChain = "tmsubs: sm_tm_trans_model";
const char *kHookCall = "tmsubs: hook_call";

int chain_item(int number)
{
    int value = 0;
    sm_tm_curinfo_get(number, nullptr, &value);
    return value;
}

std::string chain_text(int number)
{
    std::string text;
    sm_tm_curinfo_get(number, &text, nullptr);
    return text;
}

// Gives handlers the occurrence and cursor values through status variables. Every variable is
// attempted even after one fails; a failure is reported once and makes hook_call skip the handler.
bool set_status_variables()
{
    std::string sel = chain_text(TM_SV_SELECT_CURSOR), save = chain_text(TM_SAVE_CURSOR);
    int failures = 0;
    failures += dm_stvar_ltofield(DM_SV_TM_OCC, 1, chain_item(TM_OCC)) != 0;
    failures += dm_stvar_ltofield(DM_SV_TM_OCC_TYPE, 1, chain_item(TM_OCC_TYPE)) != 0;
    failures += dm_stvar_ltofield(DM_SV_TM_POCC, 1, chain_item(TM_PARENT_OCC)) != 0;
    failures += dm_stvar_putfield(DM_SV_TM_SEL_CURSOR, 1, sel.c_str()) != 0;
    failures += dm_stvar_putfield(DM_SV_TM_SAVE_CURSOR, 1, save.c_str()) != 0;
    if (failures)
        sm_tm_msg_count_error(kHookCall, DM_TM_INTERNAL, -1);
    return failures == 0;
}

} // namespace

// A failed call answers -1 and leaves the failure's message number in the result.
int ksl_call_failure(int status, const KslResult &result)
{
    if (status == -1 && result.type == KSL_TYPE_INT && result.integer)
        return static_cast<int>(result.integer);
    return status;
}

namespace {

// Runs a handler written as a script function. A handler that ran with an integer answer goes
// through sm_tm_checker just like a compiled one.
void call_script(int level, int event, const std::string &name, const std::string &description)
{
    // The event travels as a quoted argument: name "f" and event 12 make the call "f `12` ".
    std::string call = name + " `" + std::to_string(event) + "` ";
    KslResult result; // any type: a text answer is told apart below
    int failure = ksl_call_failure(ksl_call_by_name(call.c_str(), &result), result);
    if (failure) {
        // A handler that could not be run has handled nothing, so clearing the level lets the
        // event pass on to the next one.
        sm_tm_curinfo_store(TM_HOOK_IN_USE, nullptr, 0);
        if (failure == SM_MALLOC) {
            sm_tm_command_emsgset(kHookCall, DM_TM_ERR_MALLOC);
        } else if ((failure == SM_NOFILE || failure == SM_NOFUNC) && (event == TM_START || event == TM_FINISH)) {
            // At start and finish a missing handler gets a message naming the hook or model that
            // was not found; at other events it falls to the general report below.
            std::string text = tm_msg_text(level == TM_UHOOK_IN_USE ? DM_TM_NO_HOOK : DM_TM_NO_MODEL) + ":" +
                               description;
            if (text.size() > 253)
                text.resize(253);
            sm_tm_command_msgset(kChain, -1, TM_EMSG, text.c_str());
        } else {
            sm_tm_msg_count_error(kHookCall, DM_TM_GENERAL, failure);
            std::string own = tm_msg_text(failure);
            // A failure without a text in the message files passes null instead of an empty
            // message.
            sm_tm_command_msgset(kChain, -1, TM_EMSG, own.empty() ? nullptr : own.c_str());
        }
        return;
    }
    if (result.type == KSL_TYPE_INT) {
        sm_tm_checker(static_cast<int>(result.integer));
    } else {
        sm_tm_msg_error(kHookCall, DM_TM_CALL_TYPE);
        sm_tm_command_errset(kHookCall, DM_TM_ERR_GENERAL);
    }
}

} // namespace

// The level stored here doubles as the "handled" flag: it stays set unless the level has no
// handler name, its script call fails, or the handler answers TM_PROCEED. sm_tm_trans_model reads
// it to decide whether to go on.
void hook_call(int level, int event)
{
    sm_tm_curinfo_store(TM_HOOK_IN_USE, nullptr, level);
    std::string name = chain_text(TM_HOOK);
    if (name.empty()) {
        sm_tm_curinfo_store(TM_HOOK_IN_USE, nullptr, 0);
        return;
    }
    if (!set_status_variables())
        return;
    std::string view = chain_text(TM_TV_NAME);
    std::string description = std::string(" ") + name + " event " + sm_tm_event_name(event) + " table view " + view;
    std::string trace = std::string(tm_level_label(level)) + description;
    if (TmDebugHook hook = tm_debug_hook())
        hook(11, TM_DBG_ENTER, trace.c_str());
    TmTransaction *t = tm_current_transaction();
    TmTableViewRec *rec = t ? t->current : nullptr;
    // A compiled function is preferred; without one, for instance when there is no current record,
    // the name is called as a script.
    TmModelFn function = level == TM_COMMON_IN_USE ? dm_common_model
                         : level == TM_UHOOK_IN_USE ? (rec ? rec->hook_fn : nullptr)
                                                    : (rec ? rec->model_fn : nullptr);
    if (function)
        sm_tm_checker(function(event));
    else
        call_script(level, event, name, description);
    // The debugger hook is asked for again, so a handler that changed it while running is
    // respected.
    if (TmDebugHook hook = tm_debug_hook())
        hook(11, TM_DBG_EXIT, trace.c_str());
}

void tm_events_reset() { sm_tm_clear_model_events(); }

// TM_OK leaves the level set, which ends the chain for this event, and TM_PROCEED clears it. The
// other answers also count as handled but queue a follow-up event for sm_tm_trans_model to
// deliver.
int sm_tm_checker(int answer)
{
    switch (answer) {
    case TM_OK: return 0;
    case TM_PROCEED: sm_tm_curinfo_store(TM_HOOK_IN_USE, nullptr, 0); return 0;
    case TM_FAILURE: return sm_tm_push_model_event(TM_NOTE_FAILURE);
    case TM_CHECK: return sm_tm_push_model_event(TM_TEST_ERROR);
    case TM_CHECK_ONE_ROW: return sm_tm_push_model_event(TM_TEST_ONE_ROW);
    case TM_CHECK_SOME_ROWS: return sm_tm_push_model_event(TM_TEST_SOME_ROWS);
    case TM_UNSUPPORTED: return sm_tm_push_model_event(TM_NOTE_UNSUPPORTED);
    default:
        // An unknown answer is treated as a failure: it is reported with its number, then a
        // failure event is queued.
        sm_tm_msg_count_error("tmsubs: sm_tm_checker", DM_BAD_ARGS, answer);
        sm_tm_command_emsgset("tmsubs: sm_tm_checker", DM_TM_ERR_ARGS);
        return sm_tm_push_model_event(TM_NOTE_FAILURE);
    }
}

extern "C" {

int sm_tm_trans_model(int event)
{
    if (!tm_current_transaction())
        return 0;
    sm_tm_curinfo_store(TM_CURRENT_REQUEST, nullptr, event);
    // Clearing the previous level and event keeps the first event of this request from looking
    // like a repeat of the last request's final one.
    sm_tm_curinfo_store(TM_PREVIOUS_HOOK_IN_USE, nullptr, 0);
    sm_tm_curinfo_store(TM_PREVIOUS_EVENT, nullptr, 0);
    // The transaction is checked on each round, since a handler may have ended it.
    while (event != 0 && tm_current_transaction()) {
        // An event that directly follows itself is reported and not delivered. A handler that
        // answers TM_CHECK to TM_TEST_ERROR queues TM_TEST_ERROR again, and this test stops the
        // circle.
        if (event == chain_item(TM_PREVIOUS_EVENT)) {
            sm_tm_msg_emsg(kChain, DM_TM_EVENT_LOOP);
        } else {
            bool all = event == TM_START || event == TM_FINISH;
            hook_call(TM_UHOOK_IN_USE, event);
            if (chain_item(TM_HOOK_IN_USE) == 0 || all)
                hook_call(TM_MODEL_IN_USE, event);
            if (chain_item(TM_HOOK_IN_USE) == 0 || all)
                hook_call(TM_COMMON_IN_USE, event);
        }
        // Multiplying by 4 turns a level's "in use" value into its "previous in use" value, the
        // form sm_tm_failure_message compares with.
        sm_tm_curinfo_store(TM_PREVIOUS_HOOK_IN_USE, nullptr, chain_item(TM_HOOK_IN_USE) * 4);
        sm_tm_curinfo_store(TM_PREVIOUS_EVENT, nullptr, event);
        // The newest event comes out first, so follow-ups queued by a handler are delivered before
        // older ones still waiting.
        event = sm_tm_pop_model_event();
    }
    return sm_tm_inquire(TM_STATUS);
}

int sm_tm_push_model_event(int event)
{
    if (event == 0) {
        sm_tm_error("tmsubs: sm_tm_push_model_event", tm_msg_text(DM_BAD_ARGS).c_str(), nullptr, TM_WARNING);
        return 0;
    }
    // From position 0 the step down gives (0 + 31 - 1) % 31 = 30, so the ring wraps without a
    // negative index.
    position = (position + kStackSlots - 1) % kStackSlots;
    // All 31 slots are taken, and the slot reached is the oldest event's. The push still goes
    // ahead after the warning and overwrites it.
    if (stack[position] != 0)
        sm_tm_error("tmsubs: sm_tm_push_model_event", tm_msg_text(DM_MAX_DEPTH).c_str(), nullptr, TM_WARNING);
    stack[position] = event;
    return 0;
}

int sm_tm_pop_model_event(void)
{
    int event = stack[position];
    if (event == 0)
        return 0;
    // The slot must return to 0, or a later push would take it for occupied and an empty stack
    // would not read as empty.
    stack[position] = 0;
    position = (position + 1) % kStackSlots;
    return event;
}

int sm_tm_clear_model_events(void)
{
    for (int &slot : stack)
        slot = 0;
    position = 0;
    return 0;
}

} // extern "C"

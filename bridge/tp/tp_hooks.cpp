// XA transactions, monitor commands and database engines' requests over the transaction-event
// hook (vnt/sm_middleware.h) and the transaction-monitor hook (vnt/sm_tmhook.h), and the two
// forwarders the engine libraries get beside them. The runtime fills none of the four slots;
// with them empty everything answers as vnt/sm_xa.h says, and nothing is shown.
#include "bridge/tp/tp_monitor.h"
#include "vnt/sm_middleware.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"
#include "vnt/sm_tmhook.h"
#include "vnt/sm_xa.h"
#include "vnt/sm_memory.h"

#include <cstdio>
#include <cstring>

namespace {

// Requests go to the event hook first; when it is missing or answers 0, the monitor hook or an
// application property settles them. Only sm_tp_exec skips the event hook and goes straight to the
// monitor. Begin, commit and rollback all run through sm_xa_command, which folds the monitor's
// results into one code. The timeout and the two forwarder slots are plain globals shared by all
// callers.
constexpr int kHandled = 1;
constexpr int kNoMonitor = -1;
constexpr int kNoMonitorExec = -2;
constexpr int kNotInTransaction = 7;
constexpr int kStatusGoesOn = 11;
constexpr int kMessageMost = 255;

int xa_timeout;
SmTpForward3 forward_3;
SmTpForward2 forward_2;

// The event step every XA function takes first: true with *answer when the hook decided.
bool event_decides(int code, int integer, void *pointer, int *answer)
{
    // A hook result of 1 becomes the answer 0, any other nonzero result is the answer as it
    // stands, and 0 means undecided. *answer is written only when the function returns true.
    SmMiddlewareHook hook = sm_get_middleware_hook();
    if (!hook)
        return false;
    int result = hook(code, integer, pointer);
    if (result == 0)
        return false;
    *answer = result == kHandled ? 0 : result;
    return true;
}

// The monitor's request with a text it reads only.
int monitor(SmTmHook hook, int request, const char *text)
{
    return hook(request, const_cast<char *>(text));
}

int app_int(int prop) { return sm_prop_get_int(PR_APPLICATION, prop); }

const char *sm_xa_message(int code, int prop)
{
    if (SmMiddlewareHook hook = sm_get_middleware_hook()) {
        const char *text = nullptr;
        if (hook(code, 0, &text) != 0) {
            // The hook claimed the question but gave no text: the answer is null and the property
            // is not consulted.
            if (!text)
                return nullptr;
            char *buffer = sm_scratch_buf();
            // Copied so that the result does not depend on the hook's own storage; the precision
            // cuts the text at 255 characters.
            std::snprintf(buffer, SM_SCRATCH_SIZE, "%.*s", kMessageMost, text);
            return buffer;
        }
    }
    return sm_prop_get_str(PR_APPLICATION, prop);
}

} // namespace

extern "C" int sm_tp_exec(const char *text)
{
    SmTmHook hook = sm_tm_get_hook();
    return hook ? monitor(hook, SM_TM_COMMAND, text) : kNoMonitorExec;
}

extern "C" int tp_engine_request(const char *text)
{
    int answer = 0;
    if (event_decides(SM_MW_ENGINE_REQUEST, 0, const_cast<char *>(text), &answer))
        return answer;
    SmTmHook hook = sm_tm_get_hook();
    // Without a monitor this answers 0, where sm_tp_exec answers -2.
    return hook ? monitor(hook, SM_TM_ENGINE_REQUEST, text) : 0;
}

extern "C" int sm_xa_command(int event, const char *text)
{
    int answer = 0;
    if (event_decides(event, 0, nullptr, &answer))
        return answer;
    SmTmHook hook = sm_tm_get_hook();
    if (!hook)
        return kNoMonitor;
    int rc = monitor(hook, SM_TM_COMMAND, text);
    // Negative results and those from 10 up go to the caller unchanged, and 0 to 2 count as
    // success. That leaves 3 to 9: with a result of 5 and 120 in the property, the caller gets
    // 120. A property of 0 turns into -1, so the exception cannot pass for success.
    if (rc < 0 || rc >= 10)
        return rc;
    if (rc <= 2)
        return 0;
    // An exception: its code, which the monitor's integration left in the property.
    int code = app_int(PR_TP_EXC_CODE);
    return code == 0 ? kNoMonitor : code;
}

extern "C" int sm_xa_begin(void)
{
    char text[128];
    std::snprintf(text, sizeof text, "XA_BEGIN TIMEOUT %d", xa_timeout);
    return sm_xa_command(SM_MW_XA_BEGIN, text);
}

extern "C" int sm_xa_commit(void) { return sm_xa_command(SM_MW_XA_COMMIT, "XA_COMMIT"); }
extern "C" int sm_xa_rollback(void) { return sm_xa_command(SM_MW_XA_ROLLBACK, "XA_ROLLBACK"); }

extern "C" int sm_xa_commit_return(int value)
{
    int answer = 0;
    if (event_decides(SM_MW_XA_COMMIT_RETURN, value, nullptr, &answer))
        return answer;
    return sm_prop_set_int(PR_APPLICATION, PR_TP_COMMIT_RETURN, value);
}

extern "C" int sm_xa_set_timeout(int seconds)
{
    int answer = 0;
    if (event_decides(SM_MW_XA_SET_TIMEOUT, seconds, nullptr, &answer))
        return answer;
    if (!sm_tm_get_hook())
        return kNoMonitor;
    // Reached only when a monitor is installed and the event hook left the call undecided. The
    // value takes effect with the next sm_xa_begin, which writes it into the command text.
    xa_timeout = seconds;
    return 0;
}

extern "C" int sm_xa_status(void)
{
    // The hook's answer is returned raw here: a status of 1 stays 1, where event_decides would
    // make it 0.
    if (SmMiddlewareHook hook = sm_get_middleware_hook())
        if (int answer = hook(SM_MW_XA_STATUS, 0, nullptr))
            return answer;
    return app_int(PR_TP_TRAN_STATUS);
}

extern "C" int sm_xa_in_tran(void)
{
    if (SmMiddlewareHook hook = sm_get_middleware_hook()) {
        // 7 settles it as no transaction, and 0 or 11 leaves it to the level property; any other
        // status counts as being in one.
        int answer = hook(SM_MW_XA_STATUS, 0, nullptr);
        if (answer == kNotInTransaction)
            return 0;
        if (answer != 0 && answer != kStatusGoesOn)
            return 1;
    }
    return app_int(PR_TP_TRAN_LEVEL);
}

extern "C" const char *sm_xa_err_msg(void) { return sm_xa_message(SM_MW_XA_ERR_MSG, PR_TP_EXC_MSG); }
extern "C" const char *sm_xa_mon_err_msg(void) { return sm_xa_message(SM_MW_XA_MON_ERR_MSG, PR_TP_MON_EXC_MSG); }

extern "C" int tp_forward_3(intptr_t a, intptr_t b, intptr_t c) { return forward_3 ? forward_3(a, b, c) : -1; }
extern "C" int tp_forward_2(intptr_t a, intptr_t b) { return forward_2 ? forward_2(a, b) : -1; }

extern "C" SmTpForward3 sm_tp_set_forward_3(SmTpForward3 slot)
{
    SmTpForward3 previous = forward_3;
    forward_3 = slot;
    return previous;
}

extern "C" SmTpForward2 sm_tp_set_forward_2(SmTpForward2 slot)
{
    SmTpForward2 previous = forward_2;
    forward_2 = slot;
    return previous;
}

void tp_hooks_reset()
{
    xa_timeout = 0;
    forward_3 = nullptr;
    forward_2 = nullptr;
}

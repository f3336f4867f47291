// State of the message display (see msg_state.h).
//
// The cached prefix is a private copy owned here: it is replaced only after its successor was
// copied, so a failed copy never leaves a dangling or missing prefix.
#include "foundation/messages/msg_state.h"

#include "vnt/sm_memory.h"

namespace {

int in_error;
int suppressed;
int no_interaction;
int startup_quiet;
char *quiet_prefix;
SmMsgErrorHook error_hook;

} // namespace

int msg_in_error() { return in_error; }

int msg_set_in_error(int value)
{
    int previous = in_error;
    in_error = value;
    return previous;
}

int msg_no_interaction() { return no_interaction; }

int msg_set_no_interaction(int value)
{
    int previous = no_interaction;
    no_interaction = value;
    return previous;
}

int sm_startup_quiet() { return startup_quiet; }

int sm_startup_quiet_set(int value)
{
    int previous = startup_quiet;
    startup_quiet = value;
    return previous;
}

int msg_suppressed() { return suppressed; }

int msg_set_suppressed(int value)
{
    int previous = suppressed;
    suppressed = value;
    return previous;
}

const char *msg_quiet_prefix()
{
    return quiet_prefix ? quiet_prefix : sm_msg_get(SM_ERROR);
}

int msg_set_quiet_prefix(const char *text)
{
    char *copy = nullptr;
    if (text) {
        copy = sm_strdup(text);
        if (!copy)
            return -2;
    }
    sm_ffree(quiet_prefix);
    quiet_prefix = copy;
    return 0;
}

SmMsgErrorHook msg_error_hook() { return error_hook; }

extern "C" SmMsgErrorHook sm_set_msg_hook(SmMsgErrorHook hook)
{
    SmMsgErrorHook previous = error_hook;
    error_hook = hook;
    return previous;
}

// Message lookup. Until message files are loaded every text is missing, and a missing text
// shows its class and index so that the user can still report which message it was.
#include "vnt/sm_messages.h"

#include <cstdio>

#include "vnt/sm_memory.h"
#include "manager/errout.h"

extern "C" const char *sm_msg_get(int number)
{
    char *text = sm_scratch_buf();
    std::snprintf(text, SM_SCRATCH_SIZE, "<%d-%d>", SM_MSG_CLASS(number), SM_MSG_INDEX(number));
    return text;
}

// Without a message line, a quiet message goes to the error output.
extern "C" void sm_fqui_msg(const char *text)
{
    sm_err_print(text, 1);
}

// Message lookup. Until message files are loaded every text is missing, and a missing text
// shows its class and index so that the user can still report which message it was.
#include "vnt/sm_messages.h"

#include <cstdio>

#include "vnt/sm_memory.h"

extern "C" const char *sm_msg_get(int number)
{
    char *text = sm_scratch_buf();
    std::snprintf(text, SM_SCRATCH_SIZE, "<%d-%d>", SM_MSG_CLASS(number), SM_MSG_INDEX(number));
    return text;
}

// Inquiries about objects of the current screen by name or number: sm_gp_inquire (groups) and
// sm_name (field names).
//
// Both read the current screen's group table and field names. The screen record does not
// carry those tables yet, so a screen has no group and no named field; the answers below are
// what the inquiries give for such a screen, and grow with the record.
#include "vnt/sm_options.h"

#include "vnt/sm_memory.h"

extern "C" int sm_gp_inquire(const char *group, int code)
{
    // GP_FLAGS and GP_NOCCS answer for a group of the current screen; without a current
    // screen, or for a name that is no group, or for another code, the answer is -1.
    (void)group;
    (void)code;
    return -1;
}

extern "C" const char *sm_name(int field)
{
    // Empty when the number is not a field of the current screen or the field has no name.
    (void)field;
    char *name = sm_scratch_buf();
    name[0] = '\0';
    return name;
}

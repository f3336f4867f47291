// The measure of a script name (see name_length.h).
#include "screen/objects/name_length.h"

#include "vnt/sm_memory.h"

namespace {

// Counts bytes up to the first blank, control character, DEL or other punctuation; "ab_1 x" gives
// 4, the terminating zero ends the count, null gives 0.
bool script_name_char(unsigned char c)
{
    if (c == '$' || c == '.' || c == '_')
        return true;
    return c > ' ' && !sm_ispunct(c) && c != 0x7f;
}

} // namespace

extern "C" int ksl_name_length(const char *text)
{
    if (!text)
        return 0;
    int length = 0;
    while (script_name_char(static_cast<unsigned char>(text[length])))
        length++;
    return length;
}

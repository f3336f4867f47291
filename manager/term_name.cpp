// Terminal name storage: at most SM_TERM_NAME_MAX characters and always NUL-terminated.
#include "manager/term_name.h"

#include <cstring>

namespace {
char term_name[SM_TERM_NAME_MAX + 1];
} // namespace

const char *sm_term_name(void) { return term_name; }

void sm_term_name_set(const char *name)
{
    size_t length = name ? strnlen(name, SM_TERM_NAME_MAX) : 0;
    std::memcpy(term_name, name ? name : "", length);
    term_name[length] = '\0';
}

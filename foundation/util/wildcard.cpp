// File-name wildcards: * matches any run of characters (none included), ? exactly one, every
// other character itself, with case (callers lower the case first where names ignore it).
//
// After each * the following literal run is tried at each later position of the name; the
// first place it fits is kept, since a later * can absorb whatever the run skipped. Only the
// run that ends the pattern must end with the name. Work is at most the product of the two
// lengths, whatever the pattern.
#include "vnt/sm_regex.h"

extern "C" int sm_wild_step(const char **name, const char **pattern)
{
    const char *n = *name, *p = *pattern;
    int answer;
    for (;;) {
        if (*p == '\0') {
            answer = 0;
            break;
        }
        if (*p == '*') {
            p++;
            answer = 1;
            break;
        }
        if (*n == '\0' || (*p != '?' && *p != *n)) {
            answer = -1;
            break;
        }
        n++;
        p++;
    }
    *name = n;
    *pattern = p;
    return answer;
}

extern "C" int sm_wild_match(const char *name, const char *pattern)
{
    if (!name || !pattern)
        return -1;
    int step = sm_wild_step(&name, &pattern);
    if (step != 1)
        return step == 0 && *name == '\0' ? 0 : -1;
    for (;;) {
        // Here the pattern stands just after a *.
        while (*pattern == '*')
            pattern++;
        if (*pattern == '\0')
            return 0;
        for (const char *start = name;; start++) {
            const char *n = start, *p = pattern;
            step = sm_wild_step(&n, &p);
            if (step == 1) {
                name = n;
                pattern = p;
                break;
            }
            if (step == 0 && *n == '\0')
                return 0;
            if (*start == '\0')
                return -1;
        }
    }
}

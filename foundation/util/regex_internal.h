// Shared inside the regular-expression module: the decoded view of a compiled form.
#ifndef VNT_FOUNDATION_UTIL_REGEX_INTERNAL_H
#define VNT_FOUNDATION_UTIL_REGEX_INTERNAL_H

#include <vector>

#include "vnt/sm_regex.h"

namespace vnt_regex {

// One element of a compiled form, its bytes already checked.
struct Element {
    int kind;                       // RE_LITERAL ... RE_END
    int flags;                      // the operation byte's high bits
    int operand;                    // literal character or group number
    const unsigned char *class_record; // RE_CLASS: first, last, bitmap bytes
    int minimum, maximum;           // RE_INTERVAL
};

// Decodes a compiled form of at most length bytes (never more than SM_RE_MAX); answers the
// bytes used up to and including the end byte, or -1 when the form is malformed.
int decode(const unsigned char *compiled, int length, std::vector<Element> *elements);

} // namespace vnt_regex

#endif

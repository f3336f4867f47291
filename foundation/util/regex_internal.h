// Shared inside the regular-expression module: the decoded view of a compiled form.
#ifndef VNT_FOUNDATION_UTIL_REGEX_INTERNAL_H
#define VNT_FOUNDATION_UTIL_REGEX_INTERNAL_H

#include "vnt/sm_regex.h"

namespace vnt_regex {

// One element of a compiled form, its bytes already checked.
struct Element {
    unsigned char kind;    // RE_LITERAL ... RE_END
    unsigned char flags;   // the operation byte's high bits
    unsigned char operand; // literal character or group number
    unsigned char minimum, maximum; // RE_INTERVAL
    const unsigned char *class_record; // RE_CLASS: first, last, bitmap bytes
};

// Every element takes at least one byte, so a form holds at most this many.
constexpr int kMaxElements = SM_RE_MAX;

// Decodes a compiled form of at most length bytes (never more than SM_RE_MAX) into elements
// (room for kMaxElements, or null to check only); answers the bytes used up to and including
// the end byte, or -1 when the form is malformed. *count receives the elements decoded.
int decode(const unsigned char *compiled, int length, Element *elements, int *count);

// Whether a character is a member of a class record as the matcher reads it (negation is
// already in the stored bitmap).
inline bool class_contains(const unsigned char *class_record, unsigned char c)
{
    unsigned first = class_record[0], last = class_record[1];
    unsigned byte = c >> 3u;
    if (first > last || last > 31 || byte < first || byte > last)
        return false;
    return ((class_record[2 + byte - first] >> (c & 7u)) & 1u) != 0;
}

} // namespace vnt_regex

#endif

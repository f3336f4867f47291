// Word-wrapped text in arrays: the workers behind the sm_gwrap, sm_pwrap and sm_ww_ families.
// Each needs a reference to an element of a word-wrapped array; on any other reference the
// reads and writes answer 0 and the length -1. An offset of -1 means the start of the
// reference's occurrence (line).
#pragma once

#include "screen/field/field_ref.h"

// Presentation request: a write replaced a range of a wrapped text ({element, start, end, count}).

int fref_ww_read(const FieldRef *ref, char *buffer, int size, int offset);
int fref_ww_write(FieldRef *ref, const char *text, int length, int offset);
// Clears the array first when the reference is at occurrence 0 or 1, then writes the text
// without its trailing blanks at the start of the reference's occurrence.
int fref_ww_put(FieldRef *ref, const char *text);
int fref_ww_length(const FieldRef *ref);
// Deletes the text beyond the first `length` characters; 0, or -1 when it is no wrapped text or
// the store refused.
int fref_ww_truncate(FieldRef *ref, int length);
int fref_ww_gwrap(char *buffer, const FieldRef *ref, int size);

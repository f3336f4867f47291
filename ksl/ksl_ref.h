// What a parsed reference names, read and written for the script engine: the field references
// of the screen objects decide what a name denotes (local and module KSL variables, fields of
// the qualified or current screen, @-variables, global KSL variables); a plain name that none
// of them knows reads as its script constant.
#pragma once

#include <string>

#include "vnt/sm_calc.h"

struct FieldRef;

// Makes the field reference of a parsed reference for the occurrence the text runs for (used
// when the reference has no subscript). The RefSpec is not changed. Null when nothing resolves;
// release a result with fref_release(ref, 0).
FieldRef *ksl_ref_make(const RefSpec *ref, FieldRef *out, int occurrence, int mode);
// The text a reference names, its substring applied (at most 255 characters per occurrence):
// 0, SM_FNUM when it names nothing, or a property error's message.
int ksl_ref_get(const RefSpec *ref, int occurrence, std::string *out);
// Writes the whole value a reference names: 0, SM_FNUM (nothing resolves, or a constant), or a
// property error's message.
int ksl_ref_put(const RefSpec *ref, int occurrence, const std::string &text);
// True when the name denotes a field or variable in the context.
bool ksl_ref_names_data(const RefSpec *ref, int occurrence);
// The number of open windows.
int ksl_window_count();

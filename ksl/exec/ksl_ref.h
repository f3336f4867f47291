// What a parsed reference names, read and written for the script engine: the field references
// of the screen objects decide what a name denotes (local and module KSL variables, fields of
// the qualified or current screen, @-variables, global KSL variables); a plain name that none
// of them knows reads as its script constant.
#pragma once

#include <string>
#include <string_view>

#include "vnt/sm_calc.h"

struct FieldRef;
struct KslVar;

// The current frame's local or module variable a reference names, when it is one: a plain name
// without qualifier, property or element subscript, which the field-reference builder would
// resolve to that variable first. *occurrence gets the occurrence (1 for none). Null otherwise,
// and for an occurrence past the variable's end (the full path reports that).
KslVar *ksl_ref_frame_variable(const RefSpec *ref, int *occurrence);
// An occurrence's text as a field reference reads it (cut at a NUL and at the variable's length,
// trailing blanks dropped): its length.
int ksl_var_read(const KslVar *var, int occurrence, std::string *out);
// The same text where the occurrence holds it, not copied: good until the occurrence changes.
std::string_view ksl_var_view(const KslVar *var, int occurrence);
// Stores a text as a field reference writes it (cut at a NUL and at the variable's length): the
// number of characters stored.
int ksl_var_write(KslVar *var, int occurrence, const char *text);
// Writes the digits of a whole number, as ksl_var_write would write them, and keeps its
// reading when the variable holds them all.
void ksl_var_write_whole(KslVar *var, int occurrence, long long n);

// Makes the field reference of a parsed reference for the occurrence the text runs for (used
// when the reference has no subscript). The RefSpec is not changed. Null when nothing resolves;
// release a result with fref_release(ref, 0).
FieldRef *ksl_ref_make(const RefSpec *ref, FieldRef *out, int occurrence, int mode);
// The text a reference names, its substring applied (at most 255 characters per occurrence):
// 0, SM_FNUM when it names nothing, or a property error's message.
int ksl_ref_get(const RefSpec *ref, int occurrence, std::string *out);
// The same, with the amount edit of the field the text came from (null for none): the raw edit
// record, valid while the field's screen stays as it is, for ksl_strip_amount.
int ksl_ref_get_amount(const RefSpec *ref, int occurrence, std::string *out, const void **amount_edit);
// The same for a reference that names no variable of the frame (ksl_ref_frame_variable said so).
int ksl_ref_get_other(const RefSpec *ref, int occurrence, std::string *out, const void **amount_edit);
// The amount edit record of a field reference's widget, or null.
const void *ksl_field_amount_edit(const FieldRef *field);
// Removes the currency symbol, separators and sign forms of an amount text in place, by the
// amount edit record (ksl_field_amount_edit); nothing without one.
void ksl_strip_amount(char *text, const void *amount_edit);
// Writes the whole value a reference names: 0, SM_FNUM (nothing resolves, or a constant), or a
// property error's message.
int ksl_ref_put(const RefSpec *ref, int occurrence, const std::string &text);
// True when the name denotes a field or variable in the context.
bool ksl_ref_names_data(const RefSpec *ref, int occurrence);
// The number of open windows.
int ksl_window_count();

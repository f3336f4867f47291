// ksl/builtins/ owns what the engine gives scripts beside its statements: the @-functions of
// expressions (calc_at.cpp), script file I/O (ksl_fio.cpp) and script values as OLE
// Automation arguments (this header).
//
// Script values as OLE Automation arguments: an argument written in a script is evaluated and
// written into an argument slot of the variant type a method's type information asks for, and
// values a method returned through by-reference arguments are written back into the script's
// fields. Fields and arrays go whole: an array becomes a one-dimensional SAFEARRAY and comes
// back occurrence by occurrence.
//
// A slot is the storage of one argument: for VT_BYREF it holds a pointer to the storage; for
// VT_VARIANT it is a VARIANT; for VT_ARRAY it holds a SAFEARRAY pointer (null for a new one). A
// BSTR already in a slot is freed before a new one is stored, so slots start out zeroed.
#pragma once

#include <cstddef>

#include "vnt/sm_calc.h"

// Evaluates the argument at *text (moving past it) and writes it into slot as vt: 0 or a
// message number; an empty argument (the text is at "," or ends) is SM_FNUM.
int ksl_arg_to_variant(const char **text, int vt, void *slot);
// Evaluates the argument at *text into *out as KSL runs it: a writable field or variable stays a
// reference, an object id an object, anything else a plain value; 0 with *text moved past it,
// or a message number (*out then empty). An empty argument (the text at "," or its end) is 0
// with no value (KSL_EMPTY) and the text where it was.
int ksl_arg_read(const char **text, KslValue *out);
// How many values a reference passes whole: 1 when it names one occurrence, else the most
// occurrences its field or variable has; 0 when it names nothing.
int ksl_ref_occurrences(const RefSpec *ref);
// Writes an evaluated value (also a reference or an object) into slot as vt: 0 or a message.
int ksl_value_to_variant(KslValue *value, int vt, void *slot);
// Writes the automation value in slot, of type vt, into the field or array the reference
// names: 0 or a message number.
int ksl_variant_to_field(int vt, void *slot, RefSpec *ref);
// Evaluates the argument text and, when it is a reference, writes slot into it the same way.
int ksl_arg_from_variant(int vt, void *slot, const char **text);
// Adds the element size of vt to *offset.
void ksl_variant_size(int vt, std::size_t *offset);

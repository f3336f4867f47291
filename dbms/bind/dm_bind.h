// dbms/bind/ owns the bind variables of a cursor's statement: the scan of its SQL text that
// finds the markers and rewrites them for the engine, and the USING values of an execution
// (literals, numbers, fields, @-variables, before-image values, "##" joins, binary and blob
// variables), converted to the engine's value forms and handed over one by one. A value taken
// from a field is only ever handed to the engine as a bound value, never into SQL text.
#pragma once

#include <string>

#include "vnt/dm.h"

// Whether empty numeric values bind as "0" (dm_convert_empty).
bool dm_convert_empty_on();

// The text a field reference gives for binding: a given occurrence alone, otherwise the
// texts of every occurrence in use joined by one blank. null_value: the reference holds its
// null text (every occurrence of it, for the whole array).
struct FieldRef;
std::string dm_field_bind_text(FieldRef *ref, bool *null_value);

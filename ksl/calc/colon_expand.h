// Colon expansion: a colon followed by a reference in a text is replaced by the value of what
// the reference names. The script scanner's measure of a name is the screen model's
// (screen/objects/name_length.h).
#pragma once

#include "screen/objects/name_length.h"
#include "vnt/sm_calc.h"

#include <cstddef>
#include <functional>
#include <string>

extern "C" {

// The database-interface hook's request for the ":+" and ":=" prefixes: the hook receives the
// expanded value (never spliced into SQL by the expander) and may replace it by a bound
// parameter marker or a quoted literal.
#define SM_DB_COLON_VALUE 2
typedef struct ColonHookRecord {
    char *text;         // in: the value; out: the replacement (a new text when changed)
    int length;         // in and out: the length of text
    int free_text;      // out: the hook allocated text with sm_fmalloc; the expander frees it
    const char *before; // the value as expanded, before the hook
    int before_length;
    RefSpec *ref;       // the reference the value came from
    int kind;           // 0 for ":+", 1 for ":="
} ColonHookRecord;

// Expands the references of text for a field number and occurrence: count is the most colons
// to examine (negative: all, scanning from the end), start the position of the first colon
// examined when count is not negative. Answers 0 or a message number; *out receives a new
// text (free with sm_ffree) or null when nothing changed. On an error *out is null and, for
// colon_expand_range, *error_pos points at the error in text.
int colon_expand_range(char **out, const char *text, int field, int occurrence, int count,
                       int start, const char **error_pos);
int colon_expand(char **out, const char *text, int field, int occurrence, int count,
                 int start);

} // extern "C"

// Receives each value colon expansion is about to put into a text: the value (to rewrite in
// place), the text being expanded and the position and length of the reference there (the text
// before it is still the caller's own, the text after it already expanded). 0, or a message
// number that ends the expansion.
using ColonValueFilter = std::function<int(std::string &value, const std::string &text,
                                           std::size_t at, std::size_t length)>;
// Expands every reference of text (as colon_expand with count -1) into out, handing each value
// to the filter first; a value marked for rescanning ("*") is expanded in full before the
// filter sees it and is not scanned again. 0, or a message number.
int colon_expand_filtered(std::string &out, const char *text, int field, int occurrence,
                          const ColonValueFilter &filter);

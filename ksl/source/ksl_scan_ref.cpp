// The text scanners that read references: a field or variable reference in a statement text is
// parsed by the expression evaluator's reference parser and resolved by the field references
// of the screen objects, in the current frame's field and occurrence. Also the window token of
// the window statements.
#include <cstring>

#include "ksl/exec/ksl_exec.h"
#include "ksl/exec/ksl_ref.h"
#include "ksl/source/ksl_script.h"
#include "screen/field/field_text.h"
#include "vnt/sm_memory.h"

namespace {

// The field and occurrence in which references are resolved; both are 0 when no frame is running.
void frame_context(int *field, int *occurrence)
{
    *field = 0;
    *occurrence = 0;
    if (KslFrame *frame = ksl_current_frame()) {
        *field = frame->context_field;
        *occurrence = frame->context_occurrence;
    }
}

// Allows "$", "." and "_" and other bytes that are neither punctuation, blank nor control
// characters.
bool window_name_char(unsigned char c)
{
    if (c == '$' || c == '.' || c == '_')
        return true;
    return c > ' ' && !sm_ispunct(c) && c != 0x7f;
}

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A plain name standing alone (up to a blank or the end) that names a variable of the frame:
// its text as the reference parser and the field reference would give it, and its length; 0
// for anything else, which the full parse then reads.
int plain_variable_value(const char *text, std::string *out)
{
    const char *p = text;
    // Tests ASCII ranges directly; a name with other letters is left to the full parse.
    if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || *p == '_'))
        return 0;
    while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_')
        p++;
    std::size_t length = static_cast<std::size_t>(p - text);
    // The limit of 31 leaves room for the NUL in name. A name followed directly by other
    // characters, as in "a[2]", is more than a plain variable and is left to the full parse.
    if ((*p && !is_blank(*p)) || length > 31)
        return 0;
    KslFrame *frame = ksl_current_frame();
    if (!frame)
        return 0;
    char name[32];
    std::memcpy(name, text, length);
    name[length] = '\0';
    KslVar *var = ksl_var_lookup_name(frame, name);
    // Returning 0 lets the full parse try the name again, for instance as a field.
    if (!var || var->values.empty())
        return 0;
    ksl_var_read(var, 1, out);
    return static_cast<int>(length);
}

} // namespace

// Tries a quoted text or number first, then a plain variable, then a full reference. Returns the
// characters consumed, or -1.
int ksl_scan_value(const char *text, std::string *out)
{
    int n = scan_text_value(text, out);
    // An unclosed quote fails here at once instead of being tried as a reference.
    if (n >= 0 || *text == '"' || *text == '\'' || *text == '`')
        return n;
    if (int n = plain_variable_value(text, out))
        return n;
    int field = 0, occurrence = 0;
    frame_context(&field, &occurrence);
    RefSpec ref{};
    const char *p = text;
    const char *at = nullptr;
    // A parse that succeeds without moving has read nothing and counts as a failure.
    if (calc_parse_ref(&ref, &p, field, occurrence, CALC_SPACE_ENDS, &at) != 0 || p == text)
        return -1;
    if (ksl_ref_get(&ref, occurrence, out) != 0)
        return -1;
    return static_cast<int>(p - text);
}

// Returns 1 and moves the cursor, or returns 0 and leaves it where it was.
int parse_field_ref(const char **cursor, FieldRef *out, int mode)
{
    int field = 0, occurrence = 0;
    frame_context(&field, &occurrence);
    RefSpec ref{};
    const char *p = *cursor;
    const char *at = nullptr;
    if (calc_parse_ref(&ref, &p, field, occurrence, CALC_SPACE_ENDS, &at) != 0)
        return 0;
    if (!ksl_ref_make(&ref, out, occurrence, mode))
        return 0;
    // The substring bounds are copied separately, as field_ref_text applies them when the text is
    // read.
    out->substring_start = ref.substring_start;
    out->substring_length = ref.substring_length;
    *cursor = p;
    return 1;
}

// The caller owns the result and releases it with sm_ffree. Text after the reference is ignored;
// null means no memory or no valid reference.
FieldRef *new_field_ref(const char *text, int mode)
{
    auto *ref = static_cast<FieldRef *>(sm_fmalloc(sizeof(FieldRef)));
    if (!ref)
        return nullptr;
    const char *p = text;
    if (!parse_field_ref(&p, ref, mode)) {
        sm_ffree(ref);
        return nullptr;
    }
    return ref;
}

FieldRef *field_ref_from_text(const char *text, int mode) { return new_field_ref(text, mode); }

// Returns the text's length, or -1 for a null reference or a failed read.
int field_ref_text(const FieldRef *ref, std::string *out)
{
    out->clear();
    char buffer[512];
    if (!ref)
        return -1;
    int length = fref_get_text(buffer, ref);
    if (length < 0)
        return -1;
    out->assign(buffer, static_cast<std::size_t>(length));
    // The start counts from 1: "abcdef" with start 3 and length 2 gives "cd". A start beyond the
    // end gives empty text, and a length of 0 keeps the whole tail.
    if (ref->substring_start > 0) {
        std::size_t start = static_cast<std::size_t>(ref->substring_start) - 1;
        out->erase(0, std::min(start, out->size()));
        if (ref->substring_length > 0 && out->size() > static_cast<std::size_t>(ref->substring_length))
            out->resize(static_cast<std::size_t>(ref->substring_length));
    }
    // Applied after the substring, so a part taken from beyond position 255 is still reachable.
    if (out->size() > 255)
        out->resize(255);
    return static_cast<int>(out->size());
}

// "#n" returns the number with an empty name; "*" or a name returns 0 with the name filled. The
// name therefore tells "#0" from a named window. -1 means failure, with the cursor unmoved.
int parse_window_token(const char **cursor, std::string *name)
{
    const char *p = *cursor;
    name->clear();
    if (*p == '#') {
        p++;
        bool back = *p == '-';
        if (back)
            p++;
        if (*p < '0' || *p > '9')
            return -1;
        long n = 0;
        while (*p >= '0' && *p <= '9') {
            // Holds n below 1000000 while long digit runs are still consumed.
            if (n < 100000)
                n = n * 10 + (*p - '0');
            p++;
        }
        // "#-n" counts back from the number of windows: with 3 of them "#-1" gives 2, and "#-4"
        // falls below 0 and is refused.
        if (back)
            n = ksl_window_count() - n;
        if (n < 0)
            return -1;
        *cursor = p;
        return static_cast<int>(n);
    }
    if (*p == '*') {
        name->assign("*");
        *cursor = p + 1;
        return 0;
    }
    const char *start = p;
    // Stops after 256 characters and leaves the cursor there, even inside a longer name.
    while (window_name_char(static_cast<unsigned char>(*p)) && p - start < 256)
        p++;
    if (p == start)
        return -1;
    name->assign(start, static_cast<std::size_t>(p - start));
    *cursor = p;
    return 0;
}

// Reads a number, or a reference whose text is then read as one: a variable holding "12" gives 12,
// and text without digits gives 0. On failure it returns -1 with the cursor unmoved, so callers
// should compare the cursor, as parse_signed_int_list does.
long scan_int_or_ref(const char **cursor)
{
    const char *p = *cursor;
    while (*p == ' ' || *p == '\t')
        p++;
    if (*p == '+' || *p == '-' || (*p >= '0' && *p <= '9'))
        return scan_int(cursor);
    std::string value;
    int n = ksl_scan_value(p, &value);
    if (n <= 0)
        return -1;
    *cursor = p + n;
    const char *text = value.c_str();
    return scan_int(&text);
}

// The regular-expression compiler and the check of compiled forms.
//
// The compiled form is a run of elements, each an operation byte (kind in the low four bits,
// flags above) and its operands, closed by the end byte. Its size is bounded where each
// element begins: any element (and any * or interval) must begin below byte 251, a class,
// which is assembled in full (34 bytes) before its bitmap is trimmed, below byte 217. So the
// end byte lands at byte 252 at the latest and the whole form never passes 253 bytes, the
// output area every caller provides. The compiler reads each pattern character once and never
// goes back, so every pattern ends in time linear in its length.
#include <cstring>

#include "foundation/util/regex_internal.h"

namespace {

// Both limits compare the offset where an element would begin, not where it ends. A literal or
// group mark begun at byte 250 fills 250 and 251, leaving 252 for the end byte. A class begun at
// byte 216 can take one operation byte plus 34 record bytes, ending at 250.
constexpr int kElementLimit = 251;
constexpr int kClassLimit = 217;
constexpr int kGroups = 9;

// State of one compilation, used once and then discarded. The pattern offset i is not held here:
// run() owns it and passes it by reference, and a method that succeeds leaves it on the first
// character it did not consume.
struct Compiler {
    const unsigned char *pattern;
    unsigned char *out;
    int used = 0;
    // Offset of that element's operation byte, or -1 at the start and after a group mark. It
    // always names the last element written, so interval() can append its operands at the end of
    // the form.
    int repeatable = -1; // where the element that * or an interval may follow begins
    int groups_opened = 0;
    int open_group = -1;
    // Set at the closing mark, so a back reference inside its own group, as in \(a\1\), is
    // refused.
    bool closed[kGroups] = {};
    int error_at = 0;

    // Returns the code it is given, so callers can record the offset and leave in one statement.
    int fail(int code, size_t at)
    {
        error_at = static_cast<int>(at);
        return code;
    }

    // Writes two bytes and does not advance the pattern offset; run() and escape() do that
    // themselves.
    int literal(unsigned char c, int flags, size_t at)
    {
        if (used >= kElementLimit)
            return fail(RE_E_FULL, at);
        repeatable = used;
        out[used++] = static_cast<unsigned char>(RE_LITERAL | flags);
        out[used++] = c;
        return 0;
    }

    int class_element(size_t &i);
    int interval(size_t &i);
    int escape(size_t &i);
    int run();
};

// Gathers the members in a full 32-byte bitmap, then stores it trimmed. A backslash has no special
// meaning here, and a ] directly after [ or [^ is a member rather than the end.
int Compiler::class_element(size_t &i)
{
    size_t open_at = i;
    if (used >= kClassLimit)
        return fail(RE_E_FULL, open_at);
    size_t j = i + 1;
    bool negated = pattern[j] == '^';
    if (negated)
        j++;
    unsigned char record[2 + 32] = {};
    unsigned char *bitmap = record + 2;
    int previous = -1; // the member a following minus may start a range from
    if (pattern[j] == ']') {
        sm_re_class_add(']', bitmap);
        previous = ']';
        j++;
    }
    for (;;) {
        unsigned char c = pattern[j];
        if (c == '\0')
            return fail(RE_E_CLASS_OPEN, open_at);
        if (c == ']')
            break;
        // A minus makes a range only between two members; in "[a-]" or "[-a]" it falls through and
        // is added as itself.
        if (c == '-' && previous >= 0 && pattern[j + 1] != '\0' && pattern[j + 1] != ']') {
            // The counter is an int, so a range ending at 255 terminates. A reversed range such as
            // "[c-a]" adds nothing here, which leaves just the c added earlier.
            for (int member = previous; member <= pattern[j + 1]; member++)
                sm_re_class_add(member, bitmap);
            previous = -1; // "a-c-e": the second minus is a literal
            j += 2;
            continue;
        }
        sm_re_class_add(c, bitmap);
        previous = c;
        j++;
    }
    if (negated) {
        for (int b = 0; b < 32; b++)
            bitmap[b] = static_cast<unsigned char>(~bitmap[b]);
        bitmap[0] &= 0xfe; // character 0 never matches: it ends every text
    }
    // The trimming must come after the inversion, since inverting changes which bitmap bytes are
    // needed. The size covers the two bounds and the bitmap bytes kept.
    int size = sm_re_class_first(record);
    repeatable = used;
    out[used++] = static_cast<unsigned char>(RE_CLASS | (negated ? RE_NEGATED : 0));
    std::memcpy(out + used, record, static_cast<size_t>(size));
    used += size;
    i = j + 1;
    return 0;
}

// Reads \{m\}, \{m,\} or \{m,n\} with i on the backslash. The two bounds are appended straight
// after the element they repeat, and a flag in its operation byte announces them.
int Compiler::interval(size_t &i)
{
    size_t at = i;
    // Unlike a star, an interval with nothing to repeat is an error, not a literal. A second
    // interval on one element is refused because the form has room for one pair of bounds.
    if (repeatable < 0 || (out[repeatable] & RE_INTERVAL))
        return fail(RE_E_INTERVAL_WHERE, at);
    if (used >= kElementLimit)
        return fail(RE_E_FULL, at);
    // -1 means no digit seen yet, which keeps a missing bound distinct from an explicit 0.
    int values[2] = {-1, -1};
    int part = 0;
    size_t j = i + 2;
    for (;;) {
        unsigned char c = pattern[j];
        if (c == '\0')
            return fail(RE_E_INTERVAL_OPEN, j);
        if (c == '\\') {
            if (pattern[j + 1] != '}')
                return fail(RE_E_INTERVAL_OPEN, j);
            j += 2;
            break;
        }
        if (c == ',') {
            if (part == 1)
                return fail(RE_E_INTERVAL_COMMA, j);
            if (values[0] < 0)
                return fail(RE_E_INTERVAL_CHAR, j); // the minimum is required
            part = 1;
            j++;
            continue;
        }
        if (c < '0' || c > '9')
            return fail(RE_E_INTERVAL_CHAR, j);
        // "12" gives 1, then 1 x 10 + 2 = 12. Checking after each digit keeps the value within a
        // byte and stops long digit runs from overflowing.
        int value = (values[part] < 0 ? 0 : values[part]) * 10 + (c - '0');
        if (value > 255)
            return fail(RE_E_INTERVAL_BIG, j);
        values[part] = value;
        j++;
    }
    if (values[0] < 0)
        return fail(RE_E_INTERVAL_CHAR, i + 2);
    int minimum = values[0];
    // \{3\} gives 3 and 3, \{3,\} gives 3 and RE_UNBOUNDED, \{3,5\} gives 3 and 5.
    int maximum = part == 0 ? minimum : (values[1] < 0 ? RE_UNBOUNDED : values[1]);
    if (maximum < minimum)
        return fail(RE_E_INTERVAL_ORDER, at);
    out[repeatable] |= RE_INTERVAL;
    out[used++] = static_cast<unsigned char>(minimum);
    out[used++] = static_cast<unsigned char>(maximum);
    i = j;
    return 0;
}

// Handles the backslash pairs. interval() moves i past its own closing \} and so returns directly;
// the other cases share the two-character step at the end.
int Compiler::escape(size_t &i)
{
    size_t at = i;
    unsigned char c = pattern[i + 1];
    if (c == '\0')
        return fail(RE_E_BACKSLASH, at);
    if (c == '{')
        return interval(i);
    if (c == '(') {
        if (open_group >= 0)
            return fail(RE_E_NESTED, at);
        if (groups_opened == kGroups)
            return fail(RE_E_GROUPS, at);
        if (used >= kElementLimit)
            return fail(RE_E_FULL, at);
        out[used++] = RE_GROUP_START;
        // Groups are numbered from 0 in the form, so \1 in the pattern refers to operand 0.
        out[used++] = static_cast<unsigned char>(groups_opened);
        open_group = groups_opened++;
        // With nothing to repeat, a star right after a group mark is compiled as a literal star.
        repeatable = -1;
    } else if (c == ')') {
        if (open_group < 0)
            return fail(RE_E_NO_GROUP, at);
        if (used >= kElementLimit)
            return fail(RE_E_FULL, at);
        out[used++] = RE_GROUP_END;
        out[used++] = static_cast<unsigned char>(open_group);
        closed[open_group] = true;
        open_group = -1;
        repeatable = -1;
    } else if (c >= '1' && c <= '9') {
        int group = c - '1';
        if (!closed[group])
            return fail(RE_E_BACKREF, at);
        if (used >= kElementLimit)
            return fail(RE_E_FULL, at);
        repeatable = used;
        out[used++] = RE_BACKREF;
        out[used++] = static_cast<unsigned char>(group);
    } else {
        int code = literal(c, RE_ESCAPED, at);
        if (code)
            return code;
    }
    i += 2;
    return 0;
}

int Compiler::run()
{
    size_t i = 0;
    while (pattern[i]) {
        unsigned char c = pattern[i];
        int code = 0;
        // A star sets a flag on the element already written, so "a**" compiles to the same bytes
        // as "a*". At the start of the pattern it falls through to literal().
        if (c == '*' && repeatable >= 0) {
            // A star changes no byte count, but it still must begin inside the form.
            if (used >= kElementLimit)
                return fail(RE_E_FULL, i);
            out[repeatable] |= RE_STAR;
            i++;
            continue;
        }
        if (c == '\\') {
            code = escape(i);
        } else if (c == '[') {
            code = class_element(i);
        } else if (c == '.') {
            if (used >= kElementLimit)
                return fail(RE_E_FULL, i);
            repeatable = used;
            out[used++] = RE_ANY;
            i++;
        } else {
            code = literal(c, 0, i);
            i++;
        }
        if (code)
            return code;
    }
    // No limit check is needed: the limits above leave this byte free.
    out[used++] = RE_END;
    return 0;
}

} // namespace

// Returns 0 or an RE_E_ code. A null pattern compiles as an empty one, giving just the end byte
// and length 1. On failure the length stays 0, though the output may already hold part of a form.
extern "C" int sm_re_compile(const char *pattern, unsigned char *output, int *length,
                             int *error_position)
{
    int unused_length = 0, unused_position = 0;
    if (!length)
        length = &unused_length;
    if (!error_position)
        error_position = &unused_position;
    *length = 0;
    *error_position = 0;
    if (!output)
        return RE_E_FULL;
    Compiler compiler;
    compiler.pattern = reinterpret_cast<const unsigned char *>(pattern ? pattern : "");
    compiler.out = output;
    int code = compiler.run();
    if (code) {
        *error_position = compiler.error_at;
        return code;
    }
    *length = compiler.used;
    return 0;
}

namespace vnt_regex {

// Returns the bytes used through the end byte, or -1 for a malformed form; bytes after the end
// byte are ignored. The count includes the end element and stays 0 on failure, when elements may
// already be partly filled. The caller's array needs room for every element, the end one included.
int decode(const unsigned char *compiled, int length, Element *elements, int *count)
{
    int decoded = 0;
    if (count)
        *count = 0;
    if (!compiled || length <= 0)
        return -1;
    if (length > SM_RE_MAX)
        length = SM_RE_MAX;
    int at = 0;
    while (at < length) {
        Element element{};
        int op = compiled[at++];
        element.kind = static_cast<unsigned char>(op & RE_KIND_MASK);
        element.flags = static_cast<unsigned char>(op & ~RE_KIND_MASK);
        switch (element.kind) {
        case RE_END:
            if (elements)
                elements[decoded] = element;
            if (count)
                *count = decoded + 1;
            return at;
        case RE_ANY:
            break;
        case RE_LITERAL:
        case RE_GROUP_START:
        case RE_GROUP_END:
        case RE_BACKREF:
            if (at >= length)
                return -1;
            element.operand = compiled[at++];
            // A literal may be any byte, but a group number must be 0 to 8.
            if (element.kind != RE_LITERAL && element.operand >= kGroups)
                return -1;
            break;
        case RE_CLASS: {
            if (at + 2 > length)
                return -1;
            int first = compiled[at], last = compiled[at + 1];
            // Bounds 12 and 15 mean four bitmap bytes follow, so the record takes six. The pair 32
            // and 31 stands for a class with no bitmap bytes stored.
            int stored = (first == 32 && last == 31) ? 0 : last - first + 1;
            if (stored != 0 && (first > 31 || last > 31 || last < first))
                return -1;
            if (at + 2 + stored > length)
                return -1;
            // Points into the compiled form rather than copying, so the form must outlive the
            // decoded elements.
            element.class_record = compiled + at;
            at += 2 + stored;
            break;
        }
        default:
            return -1;
        }
        // The bounds follow the element's own operands, in the order interval() appends them.
        if (element.flags & RE_INTERVAL) {
            if (at + 2 > length)
                return -1;
            element.minimum = compiled[at];
            element.maximum = compiled[at + 1];
            at += 2;
        }
        if (elements)
            elements[decoded] = element;
        decoded++;
    }
    return -1; // no end byte within the form
}

} // namespace vnt_regex

// Runs the decoder without storing elements, so the check and the decoding accept exactly the same
// forms.
extern "C" int sm_re_check(const unsigned char *compiled, int length)
{
    return vnt_regex::decode(compiled, length, nullptr, nullptr);
}

// Colon expansion: every ":reference" of a text is replaced by the value of what it names.
// The scan runs from the end of the text towards its start, so a replacement never moves the
// references still to be expanded; "::" and "\\:" stand for a colon. The reference after the
// colon is parsed by the expression evaluator's reference parser and read through the field
// references of the screen objects (KSL variables, fields of any qualified screen, @-variables,
// script constants). The "+" and "=" prefixes hand the value to the database-interface hook
// (request 2), which binds or quotes it for SQL; without a hook they only expand.
#include "ksl/calc/colon_expand.h"

#include "ksl/exec/ksl_ref.h"
#include "screen/field/field_array.h"
#include "screen/field/field_text.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_startup.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kMessageMalloc = 32769;
constexpr int kMaxPieceLength = 255;
constexpr long kMaxReplacement = 0x7fffff;
constexpr unsigned kQel5NullFieldColonExp = 0x20; // PR_QEL5_NULL_FLD_COLON_EXP
// How deep "*" may rescan values inside values: a value that names itself would rescan forever.
constexpr std::size_t kMaxRescanDepth = 32;

struct Expansion {
    std::string replacement;
    int consumed = 0;     // characters from the colon on that the replacement replaces
    bool rescan = false;  // "*": expand references inside the value too
    int error_offset = 0; // from the colon
};

// One occurrence's text, cut by the reference's substring.
std::string piece_of(const RefSpec &ref, std::string text)
{
    if (ref.substring_start > 1)
        text.erase(0, std::min(text.size(), static_cast<std::size_t>(ref.substring_start) - 1));
    std::size_t keep = ref.substring_length > 0 ? static_cast<std::size_t>(ref.substring_length)
                                                : static_cast<std::size_t>(kMaxPieceLength);
    if (text.size() > keep)
        text.resize(keep);
    return text;
}

// The value of a reference: one occurrence when a subscript names it, else every occurrence
// joined by single blanks, empty ones left out.
int reference_value(RefSpec &ref, int occurrence, std::string &out)
{
    out.clear();
    RefSpec whole = ref;
    whole.substring_start = 0;
    whole.substring_length = -1;
    FieldRef field;
    if (!ksl_ref_make(&whole, &field, occurrence, FREF_INQUIRE)) {
        // nothing but a script constant is left
        std::string text;
        if (ksl_ref_get(&whole, occurrence, &text) != 0)
            return SM_FNUM;
        out = piece_of(ref, text);
        return 0;
    }
    int last = 1;
    if (ref.subscript_kind == 0 && !(field.flags & FREF_OCC_GIVEN) &&
        (fref_is_element(&field) || fref_kind(&field) == FREF_VARIABLE)) {
        // The occurrences in use; every occurrence where the application asks for empty ones.
        last = (pr_qel5_word() & kQel5NullFieldColonExp) ? fref_max_occurs(&field) : fref_num_occurs(&field);
    }
    fref_release(&field, 0);
    if (last <= 1)
        last = 1;
    bool each = last > 1;
    long total = 0;
    for (int k = 1; k <= last; k++) {
        RefSpec one = whole;
        if (each) {
            one.subscript_kind = 8;
            one.occurrence = k;
        }
        std::string text;
        if (ksl_ref_get(&one, occurrence, &text) != 0) {
            if (each)
                break;
            return SM_FNUM;
        }
        std::string piece = piece_of(ref, text);
        if (piece.empty())
            continue;
        total += static_cast<long>(piece.size()) + 1;
        if (total >= kMaxReplacement)
            break;
        out += piece;
        out += ' ';
    }
    if (!out.empty())
        out.pop_back();
    return 0;
}

// Hands the expanded value to the database-interface hook for the "+" and "=" prefixes.
int through_hook(RefSpec &ref, int kind, Expansion &out)
{
    SmDbHook hook = sm_db_hook();
    if (!hook)
        return 0;
    std::string before = out.replacement;
    ColonHookRecord record{};
    record.text = before.data();
    record.length = static_cast<int>(before.size());
    record.before = before.c_str();
    record.before_length = static_cast<int>(before.size());
    record.ref = &ref;
    record.kind = kind;
    int status = hook(SM_DB_COLON_VALUE, 0, &record);
    if (status != 0)
        return status;
    if (record.text != before.data() || record.length != static_cast<int>(before.size())) {
        if (!record.text)
            out.replacement.clear();
        else
            out.replacement.assign(record.text, static_cast<std::size_t>(record.length < 0 ? 0 : record.length));
    }
    if (record.free_text && record.text && record.text != before.data())
        sm_ffree(record.text);
    return 0;
}

// Parses and fetches the reference at text[colon].
int expand_one(const char *colon, int field, int occurrence, Expansion &out)
{
    const char *p = colon + 1;
    bool bracketed = false;
    int hook_kind = -1;
    for (;; p++) {
        if (*p == '*') {
            out.rescan = true;
        } else if (*p == '+' || *p == '=') {
            if (hook_kind >= 0) {
                out.error_offset = static_cast<int>(p - colon);
                return SM_FNUM;
            }
            hook_kind = *p == '+' ? 0 : 1;
        } else if (*p == '(') {
            bracketed = true;
            p++;
            break;
        } else {
            break;
        }
    }
    if (!*p) {
        out.error_offset = static_cast<int>(p - colon);
        return SM_FNUM;
    }
    RefSpec ref{};
    const char *at = nullptr;
    const char *start = p;
    int status = calc_parse_ref(&ref, &p, field, occurrence, bracketed ? 0 : CALC_SPACE_ENDS, &at);
    if (status != 0) {
        out.error_offset = static_cast<int>((at ? at : start) - colon);
        return status;
    }
    if (ref.substring_start > kMaxPieceLength) {
        out.consumed = 0; // left as written
        return 0;
    }
    if (bracketed) {
        if (*p != ')') {
            out.error_offset = static_cast<int>(p - colon);
            return SM_MISSPARENS;
        }
        p++;
    }
    if (reference_value(ref, occurrence, out.replacement) != 0) {
        out.error_offset = static_cast<int>(start - colon);
        return SM_FNUM;
    }
    out.consumed = static_cast<int>(p - colon);
    if (hook_kind >= 0)
        return through_hook(ref, hook_kind, out);
    return 0;
}

// The scan behind every entry point: expands text into work; a filter, when given, receives
// each value (after a rescan the value with its own references expanded) and may rewrite it;
// such a value is never scanned again. 0 or a message number.
int expand_into(std::string &work, bool &changed, const char *text, int field, int occurrence,
                int count, int start, const char **error_pos, const ColonValueFilter *filter)
{
    work = text;
    changed = false;
    long pos = count < 0 ? static_cast<long>(work.size()) - 1 : start;
    if (pos >= static_cast<long>(work.size()))
        pos = static_cast<long>(work.size()) - 1;
    int examined = 0;
    // Starts of the values being rescanned, innermost last: a colon at or after the last one
    // lies in a value that a rescan inserted.
    std::vector<long> rescans;
    // The scan changes the text only at or after the character before the colon it examines
    // and then moves left of it, so the text before pos is still the caller's own.
    while (pos >= 0 && (count < 0 || examined < count)) {
        while (!rescans.empty() && pos < rescans.back())
            rescans.pop_back();
        if (work[static_cast<std::size_t>(pos)] != ':') {
            pos--;
            continue;
        }
        examined++;
        if (pos > 0 && (work[pos - 1] == ':' || work[pos - 1] == '\\')) {
            work.erase(static_cast<std::size_t>(pos - 1), 1);
            changed = true;
            pos -= 2;
            continue;
        }
        char after = work[static_cast<std::size_t>(pos) + 1];
        if (after == ' ' || after == '\t' || after == '\n' || after == '"' || after == '\'' ||
            after == '`' || after == '{' || after == '\0') {
            pos--;
            continue;
        }
        Expansion expansion;
        int error = expand_one(work.c_str() + pos, field, occurrence, expansion);
        if (error) {
            if (error_pos) {
                // After a rescan the position may lie in inserted text: clamp to the caller's.
                std::size_t at = static_cast<std::size_t>(pos + expansion.error_offset);
                std::size_t length = std::strlen(text);
                *error_pos = text + (at < length ? at : length);
            }
            return error;
        }
        if (expansion.consumed == 0) {
            pos--;
            continue;
        }
        if (filter) {
            if (expansion.rescan) {
                std::string inner;
                bool inner_changed = false;
                if (int status = expand_into(inner, inner_changed, expansion.replacement.c_str(),
                                             field, occurrence, -1, 0, nullptr, nullptr))
                    return status;
                expansion.replacement = inner;
                expansion.rescan = false;
            }
            if (int status = (*filter)(expansion.replacement, work, static_cast<std::size_t>(pos),
                                       static_cast<std::size_t>(expansion.consumed)))
                return status;
        }
        if (expansion.rescan && rescans.size() >= kMaxRescanDepth) {
            if (error_pos)
                *error_pos = text + std::min(static_cast<std::size_t>(pos), std::strlen(text));
            return SM_FNUM;
        }
        work.replace(static_cast<std::size_t>(pos), static_cast<std::size_t>(expansion.consumed),
                     expansion.replacement);
        changed = true;
        if (expansion.rescan && !expansion.replacement.empty())
            rescans.push_back(pos);
        if (expansion.rescan) {
            pos += static_cast<long>(expansion.replacement.size()) - 1;
            count = -1;
        } else {
            pos--;
        }
    }
    return 0;
}

} // namespace

extern "C" {

int colon_expand_range(char **out, const char *text, int field, int occurrence, int count,
                       int start, const char **error_pos)
{
    if (out)
        *out = nullptr;
    if (!out || !text || !*text || (count < 0 && !std::strchr(text, ':')))
        return 0;
    std::string work;
    bool changed = false;
    if (int status = expand_into(work, changed, text, field, occurrence, count, start, error_pos, nullptr))
        return status;
    if (!changed)
        return 0;
    *out = sm_strdup(work.c_str());
    return *out ? 0 : kMessageMalloc;
}

int colon_expand(char **out, const char *text, int field, int occurrence, int count, int start)
{
    return colon_expand_range(out, text, field, occurrence, count, start, nullptr);
}

} // extern "C"

int colon_expand_filtered(std::string &out, const char *text, int field, int occurrence,
                          const ColonValueFilter &filter)
{
    out.clear();
    if (!text)
        return 0;
    bool changed = false;
    try {
        return expand_into(out, changed, text, field, occurrence, -1, 0, nullptr, &filter);
    } catch (const std::bad_alloc &) {
        return kMessageMalloc;
    }
}

// What a field reference gives a bind variable or a literal: the text of one occurrence, or
// of every occurrence in use joined by a blank (a word-wrapped array: its whole text, as it
// wraps), and whether that is the field's null value.
#include <cstring>
#include <string>
#include <vector>

#include "dbms/bind/dm_bind.h"
#include "screen/field/field_array.h"
#include "screen/field/field_inquire.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_wrap.h"
#include "screen/field/field_text.h"

namespace {

std::string occurrence_text(const FieldRef *ref)
{
    char buffer[512];
    int length = fref_get_text(buffer, ref);
    if (length < 0)
        return {};
    return std::string(buffer, static_cast<size_t>(length));
}

} // namespace

std::string dm_field_bind_text(FieldRef *ref, bool *null_value)
{
    *null_value = false;
    bool has_null = fref_null_text(ref) != nullptr;
    if ((ref->flags & FREF_OCC_GIVEN) || fref_kind(ref) > FREF_OFFSCREEN) {
        *null_value = has_null && fref_is_null(ref) == 1;
        return *null_value ? std::string() : occurrence_text(ref);
    }
    // A word-wrapped array is one text, wrapped over its occurrences: taken whole, as written.
    if (fref_kind(ref) <= FREF_OFFSCREEN && fref_ww_length(ref) >= 0) {
        int start = ref->occurrence;
        std::string text;
        int length = fref_set_occ(ref, 1, FREF_READ) ? fref_ww_length(ref) : -1;
        if (length > 0) {
            std::vector<char> buffer(static_cast<size_t>(length) + 1);
            int got = fref_ww_gwrap(buffer.data(), ref, length + 1);
            text.assign(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
        }
        fref_set_occ(ref, start > 0 ? start : 1, FREF_READ);
        *null_value = has_null && text.empty();
        return text;
    }
    int used = fref_num_occurs(ref);
    int most = fref_max_occurs(ref);
    if (most < 1) {
        *null_value = has_null && fref_is_null(ref) == 1;
        return *null_value ? std::string() : occurrence_text(ref);
    }
    if (used < 1)
        used = 1;
    if (used > most)
        used = most;
    std::string joined;
    bool all_null = has_null;
    int start = ref->occurrence;
    for (int k = 1; k <= used; k++) {
        if (!fref_set_occ(ref, k, FREF_READ))
            break;
        if (!(has_null && fref_is_null(ref) == 1))
            all_null = false;
        if (k > 1)
            joined += ' ';
        joined += occurrence_text(ref);
    }
    fref_set_occ(ref, start > 0 ? start : 1, FREF_READ);
    *null_value = all_null;
    return all_null ? std::string() : joined;
}

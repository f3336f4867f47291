// The script engine's reads and writes of references. Resolution is the field-reference
// builder's (screen/field): it already knows the order of the scopes, so the engine adds only
// what it alone owns, the script constants, which a plain name reaches when nothing else does.
#include "ksl/exec/ksl_ref.h"

#include <charconv>
#include <cstring>

#include "ksl/exec/ksl_exec.h"
#include "screen/objects/open_screens.h"
#include "property/core/pr_request.h"
#include "vnt/sm_prop.h"
#include "screen/field/field_number.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "vnt/sm_edit_keys.h"

namespace {

// Gate for the constant fallback in ksl_ref_get_other. A constant counts as having a single
// occurrence, so a name without a subscript or with occurrence 1 or less passes, while occurrence
// 2 is refused and the read ends in SM_FNUM.
bool plain_name(const RefSpec *ref)
{
    return ref->kind == REF_NAME && ref->qualifier_kind == 0 && ref->property_id == 0 &&
           ref->object_id == 0 && (ref->subscript_kind == 0 ||
                                   (ref->subscript_kind == 8 && ref->occurrence <= 1));
}

// Cuts the text in place by a start that counts from 1; a start of 0 or less means no substring
// was asked for. With "ABCDEF", start 3 and length 2, the erase leaves "CDEF" and the resize "CD".
// A length of 0 or less keeps everything from the start on.
void apply_substring(const RefSpec *ref, std::string *text)
{
    if (ref->substring_start <= 0)
        return;
    std::size_t start = static_cast<std::size_t>(ref->substring_start) - 1;
    // A start past the end gives an empty text, not an error.
    if (start >= text->size()) {
        text->clear();
        return;
    }
    text->erase(0, start);
    if (ref->substring_length > 0 && static_cast<std::size_t>(ref->substring_length) < text->size())
        text->resize(static_cast<std::size_t>(ref->substring_length));
}

} // namespace

KslVar *ksl_ref_frame_variable(const RefSpec *ref, int *occurrence)
{
    // The field-reference builder asks the frame's variables first for exactly these
    // references: a plain name, unqualified, by occurrence or without a subscript.
    if (ref->kind != REF_NAME || ref->qualifier_kind != 0 || ref->property_id > 0 ||
        ref->object_id > 0 || ref->name[0] == '\0' || ref->name[0] == '@')
        return nullptr;
    int k = 0;
    if (ref->subscript_kind == 8)
        k = ref->occurrence;
    else if (ref->subscript_kind != 0)
        return nullptr;
    KslFrame *frame = ksl_current_frame();
    if (!frame || k < 0)
        return nullptr;
    KslVar *var = ksl_var_lookup_name(frame, ref->name);
    if (!var)
        return nullptr;
    // Occurrence 0, written or from a missing subscript, means the first one.
    if (k == 0)
        k = 1;
    // With k at least 1 here, this also refuses a variable that holds no values. ksl_var_view and
    // ksl_var_write index values[occurrence - 1] unchecked and rely on this test.
    if (static_cast<std::size_t>(k) > var->values.size())
        return nullptr; // the builder answers nothing: the slow path says why
    *occurrence = k;
    return var;
}

std::string_view ksl_var_view(const KslVar *var, int occurrence)
{
    // As a field reference reads it: up to a NUL and the variable's length, no trailing blanks.
    ksl_var_settle_text(var, occurrence);
    // Taken only after the settling above, because ksl_var_write_whole may have left the digits
    // unwritten.
    const std::string &value = var->values[static_cast<std::size_t>(occurrence) - 1];
    std::size_t limit = value.size() < static_cast<std::size_t>(var->length) ? value.size()
                                                                             : static_cast<std::size_t>(var->length);
    const char *data = value.data();
    const void *nul = std::memchr(data, '\0', limit);
    // For length 6 and the value "AB", two blanks, a NUL and "X", end starts at 4 and the blanks
    // bring it down to 2.
    std::size_t end = nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - data) : limit;
    while (end > 0 && data[end - 1] == ' ')
        end--;
    return std::string_view(data, end);
}

int ksl_var_read(const KslVar *var, int occurrence, std::string *out)
{
    std::string_view text = ksl_var_view(var, occurrence);
    out->assign(text.data(), text.size());
    return static_cast<int>(text.size());
}

// The occurrence must already be in range. Text beyond the variable's length is dropped without an
// error; only the returned count shows it.
int ksl_var_write(KslVar *var, int occurrence, const char *text)
{
    std::size_t n = strnlen(text, static_cast<std::size_t>(var->length));
    std::string &slot = var->values[static_cast<std::size_t>(occurrence) - 1];
    slot.assign(text, n);
    // A number kept for the old text no longer matches the new one.
    ksl_var_forget_reading(var, occurrence);
    return static_cast<int>(n);
}

namespace {

// The number of characters of n written in decimal, its sign included.
std::size_t digits_of(long long n)
{
    // Negating in unsigned arithmetic keeps the lowest long long valid, whose magnitude does not
    // fit the signed type.
    unsigned long long magnitude = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    // Starts with the first digit and the sign: -120 goes 2, 3, 4.
    std::size_t count = n < 0 ? 2 : 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        count++;
    }
    return count;
}

} // namespace

// Takes one of two paths: a number that fits the variable and is small enough is kept as a reading
// with its text left pending; any other is written as text at once and its reading dropped.
void ksl_var_write_whole(KslVar *var, int occurrence, long long n)
{
    constexpr long long kPendingLimit = 1000000000000000LL; // 15 digits: exact as a double
    std::size_t at = static_cast<std::size_t>(occurrence) - 1;
    // The longest long long, -9223372036854775808, has 20 characters, so a variable at least that
    // long needs no digit count.
    constexpr int kLongestDigits = 20;
    if (n > -kPendingLimit && n < kPendingLimit &&
        (var->length >= kLongestDigits || digits_of(n) <= static_cast<std::size_t>(var->length))) {
        // The digits are written when something reads the text.
        ksl_var_note_whole(var, occurrence, n);
        // From here the stored text may lag behind the number, so code that reads values directly
        // must call ksl_var_settle_text first, as ksl_var_view does.
        var->readings[at].text_pending = true;
        return;
    }
    char digits[24];
    auto length = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
    // Cuts on the right, as a text write does: 12345 in a variable of length 3 becomes "123".
    if (length > static_cast<std::size_t>(var->length))
        length = static_cast<std::size_t>(var->length);
    var->values[at].assign(digits, length);
    ksl_var_forget_reading(var, occurrence);
}

namespace {

// A property reference: the item a subscript or the property index names, else the whole.
int property_get(const RefSpec *ref, std::string *out)
{
    if (ref->object_id <= 0)
        return SM_FNUM;
    const char *text;
    // The property index wins over an occurrence subscript; property_put chooses in the same
    // order, so a value is read back from where it was written.
    if (ref->property_index > 0)
        text = sm_prop_get_m_str(ref->object_id, ref->property_id, ref->property_index);
    else if (ref->subscript_kind == 8 && ref->occurrence > 0)
        text = sm_prop_get_x_str(ref->object_id, ref->occurrence, ref->property_id);
    else
        text = sm_prop_get_str(ref->object_id, ref->property_id);
    if (!text)
        return pr_error_msg_no(sm_prop_error());
    out->assign(text);
    return 0;
}

int property_put(const RefSpec *ref, const std::string &text)
{
    if (ref->object_id <= 0)
        return SM_FNUM;
    int status;
    if (ref->property_index > 0)
        status = sm_prop_set_m_str(ref->object_id, ref->property_id, ref->property_index, text.c_str());
    else if (ref->subscript_kind == 8 && ref->occurrence > 0)
        status = sm_prop_set_x_str(ref->object_id, ref->occurrence, ref->property_id, text.c_str());
    else
        status = sm_prop_set_str(ref->object_id, ref->property_id, text.c_str());
    // Only a negative status is a failure.
    return status < 0 ? pr_error_msg_no(status) : 0;
}

} // namespace

FieldRef *ksl_ref_make(const RefSpec *ref, FieldRef *out, int occurrence, int mode)
{
    RefSpec copy = *ref; // the builder notes its result in the RefSpec
    // The copy starts without a result noted by an earlier resolution.
    copy.field_ref = nullptr;
    return fref_from_parse(&copy, out, occurrence, mode);
}

int ksl_ref_get(const RefSpec *ref, int occurrence, std::string *out)
{
    return ksl_ref_get_amount(ref, occurrence, out, nullptr);
}

const void *ksl_field_amount_edit(const FieldRef *field)
{
    SmElement *element = fref_element(field);
    if (!element || !element->widget)
        return nullptr;
    return edit_find_raw(element->widget->head.ext, CURRED);
}

void ksl_strip_amount(char *text, const void *amount_edit)
{
    if (!text || !amount_edit)
        return;
    // The edit record is {whole length, key, data}; the formatter wants its data padded.
    const auto *record = static_cast<const unsigned char *>(amount_edit);
    unsigned char amount[AMT_SIZE] = {};
    // The length byte counts itself and the key, so a record of 10 has 8 data bytes. The copy
    // stops at AMT_SIZE - 1, which keeps at least one zero byte at the end.
    int length = record[0] - 2;
    if (length > 0)
        std::memcpy(amount, record + 2, static_cast<std::size_t>(length < AMT_SIZE - 1 ? length : AMT_SIZE - 1));
    strip_amount(text, amount);
}

// Tries the frame's variable first, which avoids building a field reference. The occurrence passed
// in matters only on the other path; a variable uses the slot its own subscript gave.
int ksl_ref_get_amount(const RefSpec *ref, int occurrence, std::string *out, const void **amount_edit)
{
    int slot = 0;
    if (KslVar *var = ksl_ref_frame_variable(ref, &slot)) {
        if (amount_edit)
            *amount_edit = nullptr;
        ksl_var_read(var, slot, out);
        apply_substring(ref, out);
        return 0;
    }
    return ksl_ref_get_other(ref, occurrence, out, amount_edit);
}

int ksl_ref_get_other(const RefSpec *ref, int occurrence, std::string *out, const void **amount_edit)
{
    // Cleared up front so that a failing return leaves no stale text or amount edit with the
    // caller.
    out->clear();
    if (amount_edit)
        *amount_edit = nullptr;
    if (ref->property_id > 0) {
        if (int status = property_get(ref, out))
            return status;
        apply_substring(ref, out);
        return 0;
    }
    FieldRef field;
    if (ksl_ref_make(ref, &field, occurrence, FREF_READ)) {
        char buffer[512];
        int length = fref_get_text(buffer, &field);
        // Must be fetched before the release, since it is reached through the field reference.
        if (amount_edit)
            *amount_edit = ksl_field_amount_edit(&field);
        // Released before the length is tested, so the failing path gives the reference back too.
        fref_release(&field, 0);
        if (length < 0)
            return SM_FNUM;
        out->assign(buffer, static_cast<std::size_t>(length));
        apply_substring(ref, out);
        return 0;
    }
    // Reached only when the builder resolved nothing, so a field or variable hides a constant of
    // the same name.
    if (plain_name(ref)) {
        if (const char *constant = ksl_const_lookup(ref->name)) {
            out->assign(constant);
            apply_substring(ref, out);
            return 0;
        }
    }
    return SM_FNUM;
}

// Follows the order of the reads, but without the constants, and ignores any substring in the
// reference: the whole value is replaced.
int ksl_ref_put(const RefSpec *ref, int occurrence, const std::string &text)
{
    if (ref->property_id > 0)
        return property_put(ref, text);
    int slot = 0;
    if (KslVar *var = ksl_ref_frame_variable(ref, &slot)) {
        ksl_var_write(var, slot, text.c_str());
        return 0;
    }
    FieldRef field;
    if (!ksl_ref_make(ref, &field, occurrence, FREF_WRITE))
        return SM_FNUM;
    int status = fref_put_text(&field, text.c_str());
    fref_release(&field, 0);
    // Every failed field write becomes SM_FNUM, whereas property errors keep their own message.
    return status < 0 ? SM_FNUM : 0;
}

// Asks only the builder and never the constant table, then releases the reference at once.
bool ksl_ref_names_data(const RefSpec *ref, int occurrence)
{
    FieldRef field;
    if (!ksl_ref_make(ref, &field, occurrence, FREF_INQUIRE))
        return false;
    fref_release(&field, 0);
    return true;
}

int ksl_window_count()
{
    int count = 0;
    for (SmScreen *s = sm_top_window; s; s = s->below)
        count++;
    return count;
}

// The values of one result column written into consecutive occurrences of its target: each
// engine value converted by its fetch type (numbers, text, hexadecimal digits, amounts and
// dates through the engine), an empty text written as one blank so that it differs from NULL,
// repeated values left empty under UNIQUE, and the occurrence marked valid or validated when
// the field asks for it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/fetch/dm_fetch.h"
#include "screen/field/field_array.h"
#include "screen/field/field_inquire.h"
#include "screen/field/field_number.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/field/field_wrap.h"
#include "screen/objects/edit_list.h"
#include "screen/rules/rules.h"
#include "vnt/sm_date.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_rules.h"

namespace {

// The property codes of DM_SETVALID and DM_SELVALIDATE, read through the reader the
// transaction manager installs (the properties are its own, kept with the widget).
constexpr int kPropSetValid = 145;
constexpr int kPropSelValidate = 195;
DmColumnPropReader prop_reader = nullptr;

bool property_says_yes(FieldRef *ref, int code)
{
    SmElement *element = fref_element(ref);
    if (!element || !prop_reader)
        return false;
    const char *text = prop_reader(element->widget, code, 0);
    return text && (text[0] == 'y' || text[0] == 'Y');
}

void after_put(FieldRef *ref)
{
    if (property_says_yes(ref, kPropSetValid))
        fref_bitop(ref, BIT_SET, SM_NBIT_VALIDED, 1);
    if (property_says_yes(ref, kPropSelValidate))
        fref_validate(ref, 0);
}

int target_kind(FieldRef *ref) { return fref_number_format(ref, nullptr, nullptr) & 0x1f; }

bool wrapped(FieldRef *ref) { return fref_is_element(ref) && attrs_wrapped(ref->attrs); }

void put_text(FieldRef *ref, const std::string &text)
{
    int kind = target_kind(ref);
    if (wrapped(ref)) {
        fref_ww_put(ref, text.c_str());
    } else if (kind == 17) {
        fref_amt_format(ref, text.c_str());
    } else {
        fref_put_text(ref, text.empty() ? " " : text.c_str());
    }
}

void put_number(DmColumn *column, FieldRef *ref, double value)
{
    if (column->format) {
        std::string format = std::string(column->format).substr(0, 80) + "f";
        fref_put_double(ref, value, format.c_str());
        return;
    }
    char text[64];
    switch (target_kind(ref)) {
    case 3: case 4: case 5: case 6:
        std::snprintf(text, sizeof text, "%-.0f", value);
        fref_put_text(ref, text);
        return;
    case 7: case 8: case 17:
        fref_put_double(ref, value, nullptr);
        return;
    default: break;
    }
    std::snprintf(text, sizeof text, "%40.10f", value);
    std::string out = text;
    out.erase(0, out.find_first_not_of(' '));
    if (out.find('.') != std::string::npos) {
        out.erase(out.find_last_not_of('0') + 1);
        if (!out.empty() && out.back() == '.')
            out.pop_back();
    }
    fref_put_text(ref, out.c_str());
}

// The engine's date value as text in the target's date format, or "y%0f"; false when the
// engine left the record unchanged (the target is then cleared).
// The date format of a date-time field: its system date edit (two flag bytes, then the
// format) or its user date edit; empty for any other target.
std::string date_format(FieldRef *ref)
{
    SmElement *element = fref_element(ref);
    if (!element)
        return "";
    if (const unsigned char *record = edit_find_raw(element->widget->head.ext, SDATETIME)) {
        int length = record[0] - 4; // length and key bytes, then the two flag bytes
        if (length > 0)
            return std::string(reinterpret_cast<const char *>(record) + 4,
                               strnlen(reinterpret_cast<const char *>(record) + 4, length));
    }
    const char *user = edit_text_raw(element->widget->head.ext, UDATETIME);
    return user ? user : "";
}

bool date_text(FieldRef *ref, const char *value, std::string *out)
{
    DmEngine *e = dm_current_engine();
    int record[9];
    for (int &field : record)
        field = SM_DATE_UNSET;
    record[5] = SM_DATE_YEAR_UNSET;
    int original[9];
    std::memcpy(original, record, sizeof record);
    e->req_text = const_cast<char *>(value);
    e->req_arg = record;
    dm_callsup(DM_REQ_VALUE_TO_DATE);
    e->req_text = nullptr;
    if (std::memcmp(original, record, sizeof record) == 0)
        return false;
    SmDateTime date{record[0], record[1], record[2], record[3], record[4], record[5], 0, 0, 0};
    long days = sm_date_to_days(&date);
    date.wday = static_cast<int>((days + 1) % 7); // 1 January 1753 was a Monday
    SmDateTime first_of_year{0, 0, 0, 1, 0, date.year, 0, 0, 0};
    date.yday = static_cast<int>(days - sm_date_to_days(&first_of_year));
    date.isdst = record[8] == SM_DATE_UNSET ? 0 : record[8];
    std::string format = date_format(ref);
    const char *made = sm_udtime(&date, format.empty() ? "y%0f" : format.c_str());
    *out = made ? made : "";
    return true;
}

std::string hex_text(const char *value, int length)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < length; i++) {
        auto byte = static_cast<unsigned char>(value[i]);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xf];
    }
    return out;
}

// Whether the value repeats the previous one of a UNIQUE column (and remembers it if not).
bool repeated(DmColumn *column, const char *value)
{
    int size = (column->fetch_type & 0x1f) == 2 || (column->fetch_type & 0x1f) == 11
                   ? static_cast<int>(strnlen(value, column->stride)) + 1
                   : column->stride;
    if (column->previous && std::memcmp(column->previous, value, size) == 0)
        return true;
    std::free(column->previous);
    column->previous = static_cast<char *>(std::calloc(1, column->stride + 1));
    if (column->previous)
        std::memcpy(column->previous, value, size);
    return false;
}

int put_one(DmColumn *column, FieldRef *ref, const char *value, int row)
{
    DmEngine *e = dm_current_engine();
    int fetch = column->fetch_type & 0x1f;
    double number = 0;
    bool is_number = true;
    switch (fetch) {
    case 3: case 6: { int v; std::memcpy(&v, value, sizeof v); number = v; break; }
    case 4: { unsigned v; std::memcpy(&v, value, sizeof v); number = v; break; }
    case 5: { short v; std::memcpy(&v, value, sizeof v); number = v; break; }
    case 12: number = static_cast<unsigned char>(*value); break;
    case 7: { float v; std::memcpy(&v, value, sizeof v); number = v; break; }
    case 8: { double v; std::memcpy(&v, value, sizeof v); number = v; break; }
    default: is_number = false; break;
    }
    if (is_number) {
        put_number(column, ref, number);
        return 0;
    }
    std::string text;
    if (fetch == 11 || fetch == 20) {
        if (target_kind(ref) == 13) {
            e->req_arg = const_cast<char *>(value);
            e->req_length = column->row_lengths ? column->row_lengths[row] : column->value_length;
            dm_callsup(DM_REQ_BINARY_FETCHED);
            int offset = fetch == 20 && e->value_offset > 0 ? e->value_offset : 0;
            if (offset > column->value_length)
                offset = column->value_length;
            // The engine's count never reaches past the value's own bytes.
            int bytes = e->req_length;
            if (bytes < 0 || bytes > column->value_length - offset)
                bytes = column->value_length - offset;
            text = hex_text(value + offset, bytes);
            fref_put_text(ref, text.c_str());
            return 0;
        }
        text.assign(value, strnlen(value, column->value_length));
    } else if (fetch == 17) {
        e->req_arg = const_cast<char *>(value);
        e->req_text = const_cast<char *>(value);
        e->req_length = 0;
        dm_callsup(DM_REQ_AMOUNT_TEXT);
        text = e->req_text ? e->req_text : "";
        if (e->req_length != 0)
            std::free(e->req_text);
        e->req_text = nullptr;
        fref_amt_format(ref, text.c_str());
        return 0;
    } else if (fetch == 18) {
        if (!date_text(ref, value, &text)) {
            fref_put_text(ref, "");
            return 0;
        }
        fref_put_text(ref, text.c_str());
        return 0;
    } else if (fetch == 21) {
        return 0;
    } else {
        text.assign(value, strnlen(value, column->stride));
    }
    if ((column->type & 0x1f) == 8) {
        const char *p = text.c_str();
        put_number(column, ref, std::strtod(p, nullptr));
        return 0;
    }
    put_text(ref, text);
    return 0;
}

// Values into a binary variable from its occurrence `occurrence` on: a NULL clears the
// occurrence; otherwise the engine counts the value's bytes (request 54), held to the room of
// the value and to the variable's length.
int put_binary_values(DmColumn *column, const char *name, int occurrence, int rows)
{
    DmEngine *e = dm_current_engine();
    int most = dm_bin_max_occur(name);
    int room = dm_bin_length(name);
    for (int row = 0; row < rows; row++) {
        int k = occurrence + row;
        if (k > most)
            break;
        dm_bin_delete_occur(name, k);
        if (column->nulls && column->nulls[row] < 0)
            continue;
        const char *value = column->values + static_cast<long>(row) * column->stride;
        int offset = e->value_offset > 0 ? e->value_offset : 0;
        if (offset > column->stride)
            offset = column->stride;
        int available = (column->row_lengths ? column->row_lengths[row] : column->stride - offset);
        if (available > column->stride - offset)
            available = column->stride - offset;
        e->req_arg = const_cast<char *>(value);
        e->req_length = available;
        dm_callsup(DM_REQ_BINARY_FETCHED);
        e->req_arg = nullptr;
        int bytes = e->req_length;
        if (bytes < 0 || bytes > available)
            bytes = available;
        if (bytes > room)
            bytes = room;
        auto *data = static_cast<char *>(dm_bin_create_occur(name, k));
        if (!data)
            return SM_MALLOC;
        std::memcpy(data, value + offset, static_cast<size_t>(bytes));
        dm_bin_set_dlength(name, k, bytes);
    }
    return 0;
}

} // namespace

int dm_put_column_values(DmColumn *column, int occurrence, int rows)
{
    if (column->target_kind == DM_TARGET_BLOB)
        return 0;
    if (column->target_kind == DM_TARGET_BINARY) {
        if (!column->values || column->stride <= 0)
            return 0;
        return put_binary_values(column, dm_var_target(column)->name, occurrence, rows);
    }
    FieldRef *ref = dm_field_target(column);
    if (!ref || !column->values || column->stride <= 0)
        return 0;
    int given = (ref->flags & FREF_OCC_GIVEN) ? ref->occurrence : 0;
    for (int row = 0; row < rows; row++) {
        int k = given ? given : occurrence + row;
        if (given && row > 0)
            break;
        // A word-wrapped text target takes the whole value at its first occurrence.
        if (!fref_set_occ(ref, wrapped(ref) ? 1 : k, FREF_WRITE))
            break;
        const char *value = column->values + static_cast<long>(row) * column->stride;
        if (column->nulls && column->nulls[row] < 0) {
            fref_put_text(ref, "");
            after_put(ref);
            continue;
        }
        if ((column->unique & 0x1) && repeated(column, value)) {
            fref_put_text(ref, "");
            after_put(ref);
            continue;
        }
        put_one(column, ref, value, row);
        after_put(ref);
    }
    return 0;
}

DmColumnPropReader dm_set_column_prop_reader(DmColumnPropReader reader)
{
    DmColumnPropReader previous = prop_reader;
    prop_reader = reader;
    return previous;
}

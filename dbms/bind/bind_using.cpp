// The USING values of an execution: "name = value" or bare values (never mixed), each one or
// more parts joined by "##": a quoted literal, a number, @BI(field)[n], a field or @-variable,
// a binary or a blob variable. Each value is converted to the engine's form and the variables
// are bound in order with request 26. Literals keep their full length, however long.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbms/bind/dm_bind.h"
#include "dbms/blob/dm_blob_internal.h"
#include "dbms/sql/dm_sql_internal.h"
#include "dbms/statement/dm_statement_internal.h"
#include "ksl/source/ksl_script.h"
#include "vnt/dm_bi.h"
#include "screen/field/field_array.h"
#include "screen/field/field_inquire.h"
#include "screen/field/field_number.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/field/field_wrap.h"
#include "screen/objects/edit_list.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_messages.h"

namespace {

bool convert_empty = false;

// A value converted for binding.
struct Converted {
    int kind = DM_BIND_LITERAL;
    int type = 2;
    bool null_value = false;
    std::string bytes;
    std::string date_format;
    void *blob = nullptr;
    // A field's room: its length and occurrences (the buffer an output variable gets).
    int field_length = 0;
    int field_occurrences = 0;
};

std::string trim(const std::string &text)
{
    size_t a = text.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    size_t b = text.find_last_not_of(" \t\r\n");
    return text.substr(a, b - a + 1);
}

bool is_quote(char c) { return c == '\'' || c == '"' || c == '`'; }

// Splits at a separator outside quotes and brackets; false on an unterminated quote.
bool split(const std::string &text, const std::string &separator, std::vector<std::string> &out)
{
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (is_quote(c)) {
            size_t k = i + 1;
            while (k < text.size() && text[k] != c)
                k += text[k] == '\\' && k + 1 < text.size() ? 2 : 1;
            if (k >= text.size())
                return false;
            i = k;
        } else if (c == '(' || c == '[') {
            depth++;
        } else if ((c == ')' || c == ']') && depth > 0) {
            depth--;
        } else if (depth == 0 && text.compare(i, separator.size(), separator) == 0) {
            out.push_back(text.substr(start, i - start));
            start = i + separator.size();
            i = start - 1;
        }
    }
    out.push_back(text.substr(start));
    return true;
}

// A quoted literal: a backslash before a quote, a colon or a backslash is dropped.
int literal(const std::string &part, Converted &out)
{
    char quote = part[0];
    std::string text;
    size_t i = 1;
    for (; i < part.size() && part[i] != quote; i++) {
        if (part[i] == '\\' && i + 1 < part.size() && std::strchr("\"':\\`", part[i + 1]))
            i++;
        text += part[i];
    }
    if (i >= part.size())
        return SM_QUOTE;
    if (!trim(part.substr(i + 1)).empty())
        return DM_BIND_VAR;
    out.bytes = text;
    return 0;
}

int number(const std::string &part, Converted &out)
{
    for (char c : part)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return DM_BIND_VAR;
    out.type = part.find('.') != std::string::npos ? 8 : 3;
    out.bytes = part;
    return 0;
}

std::string date_format_of(const FieldRef *ref)
{
    const SmElement *element = fref_element(ref);
    if (!element)
        return {};
    for (int key : {SDATETIME, UDATETIME}) {
        const unsigned char *record = edit_find_raw(element->widget->head.ext, key);
        if (record && record[0] > 2) {
            std::string format(reinterpret_cast<const char *>(record + 2), static_cast<size_t>(record[0] - 2));
            format.resize(strnlen(format.c_str(), format.size()));
            return format;
        }
    }
    return {};
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A name with an optional "[n]" occurrence (binary and blob variables).
void name_and_occurrence(const std::string &part, std::string &name, int &occurrence)
{
    size_t bracket = part.find('[');
    name = part.substr(0, bracket);
    occurrence = 1;
    // An occurrence that does not read as a number is none (0): the variable gives no value.
    if (bracket != std::string::npos && !dm_read_int(std::string_view(part).substr(bracket + 1), &occurrence))
        occurrence = 0;
}

// A field's text as the value to bind, by the field's data kind: hexadecimal digits become the
// bytes they spell, a date keeps the field's format for the engine's conversion, a number loses
// its amount editing. A NULL value has no text (a hexadecimal field's NULL binds as binary).
int field_value(FieldRef *ref, const std::string &text, Converted &out)
{
    if (out.null_value) {
        if (out.type == 13)
            out.type = 20;
        return 0;
    }
    if (out.type == 13) {
        std::string digits = trim(text);
        if (digits.size() % 2)
            return DM_BIND_VAR;
        for (size_t i = 0; i < digits.size(); i += 2) {
            int high = hex_digit(digits[i]), low = hex_digit(digits[i + 1]);
            if (high < 0 || low < 0)
                return DM_BIND_VAR;
            out.bytes += static_cast<char>(high * 16 + low);
        }
        out.type = 20;
    } else if (out.type == 18) {
        out.date_format = date_format_of(ref);
        out.bytes = text;
    } else if (out.type != 2 && out.type != 19) {
        unsigned char amount_buffer[AMT_SIZE];
        out.bytes = dm_plain_number(text, fref_amount_format(ref, amount_buffer));
    } else {
        out.bytes = text;
    }
    return 0;
}

int reference(const std::string &part, bool final_part, Converted &out)
{
    std::string name;
    int occurrence = 1;
    name_and_occurrence(part, name, occurrence);
    if (dm_bin_exists(name.c_str())) {
        if (!final_part)
            return SM_MISMATCH;
        out.kind = DM_BIND_BINARY;
        out.type = 20;
        const char *data = static_cast<const char *>(dm_bin_get_occur(name.c_str(), occurrence));
        if (!data) {
            out.null_value = true;
            return 0;
        }
        int length = dm_bin_get_dlength(name.c_str(), occurrence);
        int most = dm_bin_length(name.c_str());
        out.bytes.assign(data, static_cast<size_t>(length < most ? length : most));
        return 0;
    }
    if (dm_blob_exists(name.c_str())) {
        if (!final_part)
            return SM_MISMATCH;
        out.kind = DM_BIND_BLOB;
        out.type = 21;
        return dm_blob_ready(name.c_str(), occurrence, &out.blob) ? DM_BIND_VAR : 0;
    }
    FieldRef ref;
    fref_init(&ref);
    const char *p = part.c_str();
    if (!parse_field_ref(&p, &ref, FREF_READ))
        return SM_NONAME;
    if (*p) {
        fref_release(&ref, 0);
        return SM_NONAME;
    }
    bool variable = fref_kind(&ref) == FREF_VARIABLE;
    out.kind = variable ? 5 : fref_kind(&ref);
    out.field_length = ref.length;
    out.field_occurrences = (ref.flags & FREF_OCC_GIVEN) ? 1 : fref_max_occurs(&ref);
    if (out.field_occurrences < 1)
        out.field_occurrences = 1;
    out.type = variable ? 2 : fref_number_format(&ref, nullptr, nullptr) & 0x1f;
    if (out.type == 0)
        out.type = 2;
    std::string text = dm_field_bind_text(&ref, &out.null_value);
    int status = field_value(&ref, text, out);
    fref_release(&ref, 0);
    return status;
}

// @BI(field)[n] and @bi(field)[n]: the value the transaction manager's before-image holds for
// the field, of row n, or of deleted row n when written -n. The field decides the value's type
// and its null text, as for the field's own value; a word-wrapped field's image is its whole
// text (kept with its first row), and no other array has an image of its whole.
int before_image(const std::string &part, Converted &out)
{
    size_t close = part.find(")[");
    if (close == std::string::npos || close <= 4)
        return DM_BAD_ARGS;
    size_t p = close + 2;
    if (p < part.size() && part[p] == '-')
        p++;
    size_t digits = p;
    while (p < part.size() && std::isdigit(static_cast<unsigned char>(part[p])))
        p++;
    if (p == digits || p >= part.size() || part[p] != ']' || p + 1 != part.size() || p - digits > 9)
        return DM_BAD_ARGS;
    std::string field = trim(part.substr(4, close - 4));
    int occurrence = 0;
    dm_read_int(std::string_view(part).substr(close + 2), &occurrence); // at most nine digits, checked above
    int kind = occurrence < 0 ? 2 : 1;
    int number = 0;
    if (field.size() > 1 && field[0] == '#' && (!dm_read_int(std::string_view(field).substr(1), &number) || number < 1))
        return SM_NONAME;
    FieldRef ref;
    fref_init(&ref);
    if (field.empty() || !fref_make(&ref, number > 0 ? nullptr : field.c_str(), number, 0, 1, FREF_READ)) {
        fref_release(&ref, 0);
        return SM_NONAME;
    }
    bool wrapped = fref_kind(&ref) <= FREF_OFFSCREEN && fref_ww_length(&ref) >= 0;
    if (occurrence == 0 && !wrapped) {
        fref_release(&ref, 0);
        return DM_NOTSUPPORTED;
    }
    if (wrapped && kind == 1)
        occurrence = 1;
    out.kind = fref_kind(&ref) == FREF_VARIABLE ? 5 : fref_kind(&ref);
    out.type = out.kind == 5 ? 2 : fref_number_format(&ref, nullptr, nullptr) & 0x1f;
    if (out.type == 0)
        out.type = 2;
    out.field_length = ref.length;
    out.field_occurrences = 1;
    std::string text = dm_bi_value(number > 0 ? nullptr : field.c_str(), number, occurrence, kind);
    // A value that is the field's null value binds as NULL.
    if (const char *null_text = fref_null_text(&ref))
        out.null_value = text_is_null(null_text, text.c_str(), static_cast<int>(text.size()), ref.attrs) != 0;
    int status = field_value(&ref, out.null_value ? std::string() : text, out);
    fref_release(&ref, 0);
    return status;
}

int convert_part(const std::string &raw, bool final_part, Converted &out)
{
    std::string part = trim(raw);
    if (part.empty())
        return DM_BIND_VAR;
    if (is_quote(part[0]))
        return literal(part, out);
    if (std::isdigit(static_cast<unsigned char>(part[0])) || part[0] == '+' || part[0] == '-' ||
        part[0] == '.')
        return number(part, out);
    if (part.compare(0, 4, "@BI(") == 0 || part.compare(0, 4, "@bi(") == 0)
        return before_image(part, out);
    return reference(part, final_part, out);
}

int check_bind(DmEngine *e, DmBindVar *b)
{
    e->req_arg = b;
    return dm_callsup(DM_REQ_CHECK_BIND);
}

// Puts a converted value into the variable, in the engine's form.
int store(DmEngine *e, DmBindVar *b, Converted &value)
{
    b->ref_kind = value.kind;
    b->type = value.type | (b->type & DM_BIND_OUTPUT) | (value.null_value ? DM_BIND_NULL : 0);
    if (value.kind == DM_BIND_BLOB) {
        b->value = value.blob;
        b->length = 0;
        e->req_arg = b;
        return dm_callsup(DM_REQ_BIND_BLOB);
    }
    bool output = (b->type & DM_BIND_OUTPUT) != 0;
    // A NULL value has no buffer, except an output variable, which the engine writes into.
    if (value.null_value && !output)
        return 0;
    int type = value.type;
    if (type == 18 && !(b->type & DM_BIND_OUTPUT)) {
        std::string converted;
        if (int status = dm_date_convert(DM_REQ_DATE_TO_VALUE, value.bytes.c_str(), value.date_format.c_str(), &converted))
            return status;
        value.bytes = converted;
    } else if (type != 2 && type != 19 && type != 20 && type != 21 && value.bytes.empty() &&
               convert_empty && ((type >= 3 && type <= 10) || type == 12)) {
        value.bytes = "0";
    }
    // Binary values sit behind the engine's value offset; texts keep their terminator.
    int offset = type == 20 ? e->value_offset : 0;
    size_t size = static_cast<size_t>(offset) + value.bytes.size() + (type == 20 ? 0 : 1);
    if (output && value.field_length > 0) {
        size_t room = static_cast<size_t>(value.field_length) * static_cast<size_t>(value.field_occurrences) + 1;
        if (room > size)
            size = room;
        b->occurs = value.field_occurrences;
    }
    char *buffer = static_cast<char *>(std::calloc(1, size ? size : 1));
    if (!buffer)
        return SM_MALLOC;
    b->value = buffer;
    b->owned = 1;
    b->length = static_cast<int>(type == 20 ? value.bytes.size() : value.bytes.size() + 1);
    if (output)
        b->length = static_cast<int>(size) - offset;
    // The engine checks the variable, and may ask for a longer buffer: the value is then copied
    // into one of that length. A field's value is checked once its buffer is sized and again
    // once it is filled; any other value once, filled.
    auto check = [&]() {
        int wanted = b->length;
        if (int status = check_bind(e, b))
            return status;
        if (b->length > wanted) {
            char *longer = static_cast<char *>(std::calloc(1, static_cast<size_t>(b->length + offset)));
            if (!longer)
                return SM_MALLOC;
            std::memcpy(longer, b->value, size);
            std::free(b->value);
            b->value = longer;
            size = static_cast<size_t>(b->length + offset);
        }
        return 0;
    };
    bool field = value.kind != DM_BIND_LITERAL && value.kind != DM_BIND_BINARY && value.kind != DM_BIND_BLOB &&
                 value.kind != 5;
    if (field)
        if (int status = check())
            return status;
    std::memcpy(static_cast<char *>(b->value) + offset, value.bytes.data(), value.bytes.size());
    if (int status = check())
        return status;
    if (type == 20) {
        e->req_arg = b->value;
        e->req_length = b->length;
        if (int status = dm_callsup(DM_REQ_BINARY_BIND))
            return status;
        b->length = e->req_length;
    }
    return 0;
}

// One USING value: its parts converted and, when joined, bound as one text.
int convert_value(DmEngine *e, DmBindVar *b, const std::string &text)
{
    std::vector<std::string> parts;
    if (!split(text, "##", parts))
        return SM_QUOTE;
    Converted value;
    if (parts.size() == 1) {
        if (int status = convert_part(parts[0], true, value))
            return status;
    } else {
        std::string joined;
        for (const std::string &part : parts) {
            Converted piece;
            if (int status = convert_part(part, false, piece))
                return status;
            if (piece.type == 18) {
                std::string converted;
                if (int status = dm_date_convert(DM_REQ_DATE_TO_VALUE, piece.bytes.c_str(), piece.date_format.c_str(), &converted))
                    return status;
                piece.bytes = converted;
            }
            joined += piece.bytes;
        }
        value.bytes = joined;
    }
    return store(e, b, value);
}

bool name_then_equals(const std::string &value, std::string &name, std::string &rest)
{
    size_t i = 0;
    while (i < value.size() && (std::isalnum(static_cast<unsigned char>(value[i])) || value[i] == '_' || value[i] == '$'))
        i++;
    if (i == 0)
        return false;
    size_t k = value.find_first_not_of(" \t", i);
    if (k == std::string::npos || value[k] != '=' || (k + 1 < value.size() && value[k + 1] == '='))
        return false;
    name = value.substr(0, i);
    rest = value.substr(k + 1);
    return true;
}

int bind_all(DmEngine *e, DmCursor *c, const char *text)
{
    std::vector<std::string> values;
    if (!split(text, ",", values))
        return SM_QUOTE;
    int form = -1; // 0 bare, 1 named
    DmBindVar *next_bare = c->binds;
    int given = 0;
    for (const std::string &raw : values) {
        std::string value = trim(raw), name, rest;
        bool named = name_then_equals(value, name, rest);
        if (form >= 0 && form != (named ? 1 : 0))
            return DM_BIND_VAR;
        form = named ? 1 : 0;
        DmBindVar *target = nullptr;
        if (named) {
            // An engine with bare markers keeps no SQL names: the name as written decides.
            for (DmBindVar *b = c->binds; b && !target; b = b->next)
                if (name == (e->bind_names_kept ? b->sql_name : (b->orig_name ? b->orig_name : "")))
                    target = b;
        } else {
            target = next_bare;
            rest = value;
        }
        if (!target || target->bound)
            return DM_BIND_VAR;
        if (!named)
            next_bare = target->next;
        target->bound = 1;
        given++;
        if (int status = convert_value(e, target, rest))
            return status;
    }
    if (given != c->bind_count)
        return DM_BIND_COUNT;
    int index = 1;
    for (DmBindVar *b = c->binds; b; b = b->next, index++) {
        if (!b->bound)
            return DM_BIND_VAR;
        e->req_index = index;
        e->req_arg = b;
        if (int status = dm_callsup(DM_REQ_BIND))
            return status;
    }
    return 0;
}

} // namespace

bool dm_convert_empty_on() { return convert_empty; }

int dm_convert_empty(int flag)
{
    int previous = convert_empty ? 1 : 0;
    convert_empty = flag != 0;
    return previous;
}

int dm_bind_using(const char *text)
{
    DmEngine *e = dm_current_engine();
    DmCursor *c = e ? e->cur_cursor : nullptr;
    if (!c)
        return DM_NO_CURSOR;
    const char *p = text;
    while (p && (*p == ' ' || *p == '\t'))
        p++;
    if (!p || !*p) {
        if (c->bind_count > 0 && !(c->flags & DM_CURSOR_MORE_RESULTS))
            return DM_BIND_COUNT;
        return 0;
    }
    dm_bind_reset(c->binds);
    int status = bind_all(e, c, p);
    if (status != 0)
        dm_bind_reset(c->binds);
    return status;
}

// Widget properties of formatting: which kind of formatting a field uses, the fields of its
// amount format (edit 47), its check digit (edit 15) and its date and time format (edit 46,
// or 45 for a date the system fills in, with the update frequency in edit 57).
//
// Amount format, 17 data bytes (screen/field/field_number.h): selector (the numeric_type
// value plus 1, 0 for the custom type 10), fill, unused, zero format, empty format, rounding,
// decimal symbol, minimum and maximum decimals, thousands separator, currency placement and a
// currency symbol of up to 5 characters.
#include "property/handlers/pr_widget.h"

#include "screen/field/field_number.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/manager_slots.h"
#include "screen/rules/rules.h"
#include "vnt/sm_date.h"
#include "vnt/sm_field.h"
#include "vnt/sm_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Amount, check digit, user date and system date edits, looked up by these numbers in the widget's
// edit list.
constexpr int kAmountKey = 47, kCheckKey = 15, kUserDateKey = 46, kSystemDateKey = 45;
constexpr int kFrequencyKey = 57;
// Both numeric_type and date_format answer 10 for custom; 0 to 9 name the predefined kinds.
constexpr int kCustomType = 10;
// Counted on the text as given: 251 characters plus the 4 bytes a date record adds make 255, the
// most a one-byte length can hold.
constexpr int kCustomFormatLimit = 251;

// Stops at the first zero byte or at length, whichever comes first, so the data need not be
// terminated.
std::string stored_text(const unsigned char *data, int length)
{
    int n = 0;
    while (n < length && data[n])
        n++;
    return std::string(reinterpret_cast<const char *>(data), static_cast<std::size_t>(n));
}

bool has_edit(SmWidget *widget, int key) { return edit_find_raw(widget->head.ext, key) != nullptr; }

// No data and length 0 ask for removal. pr_wf_formatting_set calls this for keys the widget may
// not have, so a missing edit must not come back negative.
int delete_edit(SmWidget *widget, int key) { return edit_put(widget, key, -1, 0, nullptr, 0); }

// False means no amount edit, with the buffer left all zero.
bool read_amount(SmWidget *widget, unsigned char amount[AMT_SIZE])
{
    // Clearing first leaves zeros in the tail when the stored record is shorter than AMT_SIZE.
    std::memset(amount, 0, AMT_SIZE);
    const unsigned char *record = edit_find_raw(widget->head.ext, kAmountKey);
    if (!record)
        return false;
    // The first byte counts itself and the key byte: a full record of 17 data bytes says 19. Data
    // starts at offset 2.
    int length = record[0] - 2;
    std::memcpy(amount, record + 2, static_cast<std::size_t>(length < AMT_SIZE ? length : AMT_SIZE));
    return true;
}

// Works on a copy so that forcing the last byte to zero does not change the caller's buffer.
int store_amount(SmWidget *widget, const unsigned char amount[AMT_SIZE])
{
    unsigned char copy[AMT_SIZE];
    std::memcpy(copy, amount, AMT_SIZE);
    copy[AMT_SIZE - 1] = 0; // the currency symbol stays terminated
    return edit_put(widget, kAmountKey, -1, 0, copy, AMT_SIZE) < 0 ? PR_E_MALLOC : 0;
}

// What formatting 4 starts with: selector 1 (numeric_type 0), two decimals, comma separators and a
// dollar sign on the left.
int store_default_amount(SmWidget *widget)
{
    unsigned char amount[AMT_SIZE] = {};
    amount[AMT_SELECTOR] = 1;
    amount[AMT_FILL] = ' ';
    amount[AMT_ROUNDING] = '.';
    amount[AMT_DECIMAL] = '.';
    amount[AMT_MIN] = 2;
    amount[AMT_MAX] = 2;
    amount[AMT_SEPARATOR] = ',';
    amount[AMT_POSITION] = 'l';
    amount[AMT_CURRENCY] = '$';
    amt_format_defaults(amount);
    return store_amount(widget, amount);
}

// The date record: its key, clock flag and format text.
struct DateRecord {
    // 46 or 45 once read; it goes into the record's key byte, so changing it turns a user date
    // into a system date or back.
    int key = 0;
    // 'y' reads as clock_type 0, any other character as 1.
    char clock = 'n';
    // The internal form, such as "%3f" for predefined format 3, not the names a user types.
    std::string format;
};

// Tries 46 before 45, so the user date wins if both exist. When neither does, the caller's record
// stays untouched and pr_wf_date_set fills it.
bool read_date(SmWidget *widget, DateRecord *date)
{
    for (int key : {kUserDateKey, kSystemDateKey}) {
        int length = 0;
        const unsigned char *data = edit_find_nth(widget->head.ext, key, -1, 1, &length);
        if (!data)
            continue;
        date->key = key;
        date->clock = length > 0 ? static_cast<char>(data[0]) : 'n';
        date->format = length > 1 ? stored_text(data + 1, length - 1) : std::string();
        return true;
    }
    return false;
}

// The number must be 0 to 9, as it becomes a single digit: 3 gives "%3f".
std::string predefined(int n) { return std::string("%") + static_cast<char>('0' + n) + "f"; }

// The number of a predefined format text, else of the format whose name it is, else 10.
int format_number(const std::string &format)
{
    // Exactly three characters, so "%3f" gives 3 while a longer format that merely starts that way
    // counts as custom.
    if (format.size() == 3 && format[0] == '%' && format[1] >= '0' && format[1] <= '9' && format[2] == 'f')
        return format[1] - '0';
    // The names are compared whole and with case: "Default 4" gives 4, "default 4" gives 10.
    for (int n = 0; n < 10; n++)
        if (format == "Default " + std::to_string(n))
            return n;
    return kCustomType;
}

int store_date(SmWidget *widget, const DateRecord &date)
{
    unsigned char records[EDIT_RECORD_MAX + 2];
    // Length, key and clock bytes plus the text's terminator: "%0f" takes 3 + 4 = 7 bytes.
    std::size_t length = date.format.size() + 4;
    if (length > EDIT_RECORD_MAX)
        return PR_E_RANGE;
    records[0] = static_cast<unsigned char>(length);
    records[1] = static_cast<unsigned char>(date.key);
    records[2] = static_cast<unsigned char>(date.clock);
    std::memcpy(records + 3, date.format.c_str(), date.format.size() + 1);
    // A zero after the record ends the run handed to edit_set_paired.
    records[length] = 0;
    // The key argument is 46 even when the record's own key byte says 45. read_date looks for 46
    // first, so a switch to the system date shows only if the old 46 record is replaced too.
    return edit_set_paired(widget, kUserDateKey, records) < 0 ? PR_E_MALLOC : 0;
}

// Clears the timer of each element by field number; on a screen open for editing it does nothing.
void stop_timers(SmWidget *widget)
{
    SmScreen *screen = widget->head.owner;
    if (screen->flags & SCR_EDITING)
        return;
    for (int i = 0; i < widget->element_count; i++)
        manager_fld_timer_clear(screen->window_id, widget->first[i].field_no);
}

// The counterpart of stop_timers, with the same exemption for screens being edited; each element
// gets the same interval.
void start_timers(SmWidget *widget, int interval)
{
    SmScreen *screen = widget->head.owner;
    if (screen->flags & SCR_EDITING)
        return;
    for (int i = 0; i < widget->element_count; i++)
        manager_fld_timer_set(screen->window_id, widget->first[i].field_no, interval);
}

// Decides the starting date format (3 instead of 0), whether placement is refused without a
// currency symbol, and whether a date set skips refilling the fields.
bool interactive(const PropRequest *request) { return (request->flags & PR_REQ_INTERACTIVE) != 0; }

} // namespace

int pr_wf_formatting_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (pr_widget_wrapped(widget))
        return PR_E_PROP;
    // Either date edit answers 1, and is tested before the amount edit, which answers 4.
    if (has_edit(widget, kUserDateKey) || has_edit(widget, kSystemDateKey))
        return pr_answer_int(request, 1);
    if (has_edit(widget, kAmountKey))
        return pr_answer_int(request, 4);
    // An edit mask has no edit record here; it shows in the character class of the first element,
    // which may be missing.
    if (widget->type == WT_DYNAMIC_LABEL && widget->first && (widget->first->bits[0] & B0_CLASS) == CLASS_EDMASK)
        return pr_answer_int(request, 2);
    return pr_answer_int(request, 0);
}

int pr_wf_formatting_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int value = request->ival;
    // The kinds exclude each other, so the old records go before the new one is made. The update
    // frequency goes with the date it belonged to.
    for (int key : {kUserDateKey, kSystemDateKey, kFrequencyKey, kAmountKey})
        if (delete_edit(widget, key) < 0)
            return PR_E_MALLOC;
    if (widget->type == WT_DYNAMIC_LABEL) {
        // Any value but 2 resets the class to 0, so a label leaving the edit mask kind does not
        // keep reporting 2.
        if (int error = widget_set_char_class(widget, value == 2 ? CLASS_EDMASK : 0))
            return error;
        // The class is all that kind 2 stores. On other widget types 2 falls through to the switch
        // and is refused.
        if (value == 2)
            return 0;
    }
    switch (value) {
    case 0: return 0;
    case 1: {
        DateRecord date;
        date.key = kUserDateKey;
        // "%3f" for an interactive request, "%0f" otherwise, the same choice pr_wf_date_set makes
        // for a new record.
        date.format = predefined(interactive(request) ? 3 : 0);
        return store_date(widget, date);
    }
    case 4: return store_default_amount(widget);
    default: return PR_E_PROP_VAL;
    }
}

int pr_wf_numeric_get(PropRequest *request)
{
    unsigned char amount[AMT_SIZE];
    if (!read_amount(pr_widget(request), amount))
        return PR_E_PROP;
    // The descriptor's param is the offset of the property's byte within the amount data.
    int offset = request->desc->param;
    int byte = amount[offset];
    switch (request->prop) {
    // The selector is stored one higher: 1 reads as type 0, 4 as type 3, and 0 as the custom type
    // 10.
    case PR_NUMERIC_TYPE: return pr_answer_int(request, byte == 0 ? kCustomType : byte - 1);
    case PR_CURRENCY_SYMBOL:
        return pr_answer_str(request, stored_text(amount + AMT_CURRENCY, AMT_SIZE - AMT_CURRENCY).c_str());
    case PR_PLACEMENT:
        // Without a currency symbol there is nothing to place, so interactive requests and sets
        // get PR_E_NO_SET; a plain read still gets the stored value.
        if (!amount[AMT_CURRENCY] && (interactive(request) || (request->flags & PR_REQ_SETTING)))
            return PR_E_NO_SET;
        return pr_answer_int(request, byte == 'm' ? 1 : byte == 'r' ? 2 : 0);
    case PR_FILL_CHARACTER: {
        char one[2] = {static_cast<char>(byte), '\0'};
        return pr_answer_str(request, one);
    }
    // Stored the other way round: a zero byte means yes. empty_format below is stored straight.
    case PR_ZERO_FORMAT: return pr_answer_flag(request, byte == 0);
    case PR_EMPTY_FORMAT: return pr_answer_flag(request, byte != 0);
    default: return pr_answer_int(request, byte);
    }
}

int pr_wf_numeric_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    unsigned char amount[AMT_SIZE];
    // Changes a field of an existing format only; formatting 4 has to create the record first. The
    // record is written back at the end, so a refused value leaves the stored one as it was.
    if (!read_amount(widget, amount))
        return PR_E_PROP;
    int value = request->ival;
    // Never null, so the cases below can read text[0]; it is zero for a missing or empty string.
    const char *text = request->type == PR_TYPE_STR && request->sval ? request->sval : "";
    // Taken from the stored selector, before this request changes anything.
    bool custom = amount[AMT_SELECTOR] == 0;
    switch (request->prop) {
    case PR_NUMERIC_TYPE:
        if (value < 0 || value > kCustomType)
            return PR_E_PROP_VAL;
        // The reverse of the getter: 10 is stored as 0, 3 as 4.
        amount[AMT_SELECTOR] = static_cast<unsigned char>(value == kCustomType ? 0 : value + 1);
        // Must follow the selector change, since the call sees the type only through the record.
        amt_format_defaults(amount);
        break;
    case PR_ROUNDING: {
        // Accepts a string, of which the first character counts, or the character code as a
        // number: "+" and 43 are the same.
        int c = request->type == PR_TYPE_STR ? text[0] : value;
        if (c != '+' && c != '-' && c != '.')
            return PR_E_PROP_VAL;
        amount[AMT_ROUNDING] = static_cast<unsigned char>(c);
        break;
    }
    // An empty text means a space, so a zero fill byte is not stored.
    case PR_FILL_CHARACTER: amount[AMT_FILL] = static_cast<unsigned char>(text[0] ? text[0] : ' '); break;
    case PR_ZERO_FORMAT: amount[AMT_ZERO_EMPTY] = value ? 0 : 1; break;
    case PR_EMPTY_FORMAT: amount[AMT_FORMAT_EMPTY] = static_cast<unsigned char>(value); break;
    default: {
        // The remaining fields belong to the custom type only.
        if (!custom)
            return PR_E_PROP_VAL;
        switch (request->prop) {
        case PR_DECIMAL_SYMBOL: {
            int c = request->type == PR_TYPE_STR ? text[0] : value;
            if (c != ',' && c != '.')
                return PR_E_PROP_VAL;
            amount[AMT_DECIMAL] = static_cast<unsigned char>(c);
            break;
        }
        case PR_THOUSAND_SEP: {
            int c = request->type == PR_TYPE_STR ? text[0] : value;
            // Zero, which an empty string also gives, means no separator.
            if (c != 0 && c != ' ' && c != '\'' && c != ',' && c != '.')
                return PR_E_PROP_VAL;
            amount[AMT_SEPARATOR] = static_cast<unsigned char>(c);
            break;
        }
        case PR_CURRENCY_SYMBOL: {
            std::size_t length = std::strlen(text);
            // Five characters leave the last byte of the record for the terminator store_amount
            // forces.
            if (length > 5)
                return PR_E_PROP_VAL;
            // Clears the old symbol first, or changing "USD" to "$" would leave "$SD".
            std::memset(amount + AMT_CURRENCY, 0, AMT_SIZE - AMT_CURRENCY);
            std::memcpy(amount + AMT_CURRENCY, text, length);
            // With no symbol left, placement goes back to left.
            if (length == 0)
                amount[AMT_POSITION] = 'l';
            break;
        }
        case PR_PLACEMENT:
            if (value < 0 || value > 2)
                return PR_E_PROP_VAL;
            // 0, 1 and 2 pick 'l', 'm' and 'r', as the getter decodes them.
            amount[AMT_POSITION] = static_cast<unsigned char>("lmr"[value]);
            break;
        case PR_MIN_DECIMALS:
        case PR_MAX_DECIMALS: {
            // Decimals must fit beside the currency symbol and two more positions: a data length
            // of 10 with "$" leaves 7, a length of 4 with "USD" gives -1, taken as 0. The limit is
            // then that room or 9, whichever is smaller.
            int room = widget_data_length(widget) -
                       static_cast<int>(std::strlen(reinterpret_cast<char *>(amount + AMT_CURRENCY))) - 2;
            if (room < 0)
                room = 0;
            if (value < 0 || value > (room < 9 ? room : 9))
                return PR_E_PROP_VAL;
            amount[request->prop == PR_MIN_DECIMALS ? AMT_MIN : AMT_MAX] = static_cast<unsigned char>(value);
            break;
        }
        default: return PR_E_PROP;
        }
    }
    }
    return store_amount(widget, amount);
}

namespace {

// Check digits belong to plain fields, single-line texts, combo boxes and multi-line texts
// that are not word-wrapped.
bool check_digit_widget(const SmWidget *widget)
{
    switch (widget->type) {
    case WT_FIELD:
    case WT_SINGLE_LINE_TEXT:
    case WT_COMBO_BOX: return true;
    case WT_MULTILINE_TEXT: return !pr_widget_wrapped(widget);
    default: return false;
    }
}

} // namespace

int pr_wf_check_digit_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (!check_digit_widget(widget))
        return PR_E_OBJ_TYPE;
    const unsigned char *record = edit_find_raw(widget->head.ext, kCheckKey);
    // Counts from the start of the raw record, length and key bytes included, unlike the amount
    // offsets, which count from the data.
    int offset = request->desc->param;
    // Without the edit, check_digit itself reads 0, meaning none; its companion property does not
    // exist.
    if (!record)
        return request->prop == PR_CHECK_DIGIT ? pr_answer_int(request, 0) : PR_E_PROP;
    int length = record[0];
    char digits[3] = {0, 0, 0};
    // Takes at most two characters and stays inside the record. A padded " 7" works, since atoi
    // skips the space.
    for (int i = 0; i < 2 && offset + i < length; i++)
        digits[i] = static_cast<char>(record[offset + i]);
    return pr_answer_int(request, std::atoi(digits));
}

int pr_wf_check_digit_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (!check_digit_widget(widget))
        return PR_E_OBJ_TYPE;
    int value = request->ival;
    // Each number has room for two characters.
    if (value < 0 || value > 99)
        return PR_E_PROP_VAL;
    const unsigned char *found = edit_find_raw(widget->head.ext, kCheckKey);
    // The template for a new edit: length 8, the key, then two numbers of two characters and a
    // terminator each, at offsets 2 and 5.
    unsigned char record[8] = {8, kCheckKey, ' ', '0', 0, ' ', '0', 0};
    // Starting from the stored record keeps the number this request does not set.
    if (found && found[0] == 8)
        std::memcpy(record, found, 8);
    // A check_digit of 0 removes the edit, and the companion number with it.
    if (request->prop == PR_CHECK_DIGIT && value == 0)
        return delete_edit(widget, kCheckKey) < 0 ? PR_E_MALLOC : 0;
    if (!found && request->prop != PR_CHECK_DIGIT)
        return PR_E_PROP;
    char digits[4];
    // Padded to two characters: 7 becomes " 7". The copy below takes three bytes so the terminator
    // goes along.
    std::snprintf(digits, sizeof digits, "%2d", value);
    std::memcpy(record + request->desc->param, digits, 3);
    unsigned char run[9];
    std::memcpy(run, record, 8);
    run[8] = 0;
    return edit_set_paired(widget, kCheckKey, run) < 0 ? PR_E_MALLOC : 0;
}

int pr_wf_date_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    DateRecord date;
    if (!read_date(widget, &date)) {
        // A set makes the record; it must reach the setter.
        if (!(request->flags & PR_REQ_SETTING))
            return PR_E_PROP;
        if (request->prop == PR_CUSTOM_FORMAT)
            pr_answer_str(request, "");
        else
            pr_answer_int(request, 0);
        return 1;
    }
    switch (request->prop) {
    case PR_DATE_FORMAT: return pr_answer_int(request, format_number(date.format));
    case PR_SYSTEM_UPDATE: return pr_answer_flag(request, date.key == kSystemDateKey);
    case PR_CLOCK_TYPE: return pr_answer_int(request, date.clock == 'y' ? 0 : 1);
    case PR_FREQUENCY: {
        // Only a date the system fills in has an update frequency.
        if (date.key == kUserDateKey)
            return PR_E_PROP;
        // A system date without the frequency edit reads 0, the value that also switches updating
        // off in the setter.
        const char *text = edit_text_raw(widget->head.ext, kFrequencyKey);
        return pr_answer_int(request, text ? std::atoi(text) : 0);
    }
    default: { // custom_format
        int n = format_number(date.format);
        // A predefined format has no custom text to show; date_format reports it instead.
        if (n != kCustomType)
            return PR_E_PROP_VAL;
        // The placeholder pr_wf_date_set stores when the word cannot be converted; it is answered
        // as it stands, without conversion.
        if (date.format == "Custom")
            return pr_answer_str(request, "Custom");
        char names[SM_SCRATCH_SIZE];
        if (sm_date_fmt_to_names(date.format.c_str(), names) != 0)
            return pr_answer_str(request, date.format.c_str());
        return pr_answer_str(request, names);
    }
    }
}

int pr_wf_date_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    DateRecord date;
    // Without a record the set starts from a user date with a default format; the switch then
    // changes its one field and store_date writes the whole record.
    if (!read_date(widget, &date)) {
        date.key = kUserDateKey;
        date.clock = 'n';
        date.format = predefined(interactive(request) ? 3 : 0);
    }
    int value = request->ival;
    switch (request->prop) {
    case PR_DATE_FORMAT:
        if (value == kCustomType) {
            char stored[SM_SCRATCH_SIZE];
            // Falls back to the bare word when the conversion fails.
            date.format = sm_date_names_to_fmt("Custom", stored) == 0 ? stored : "Custom";
        } else {
            if (int error = pr_range_check(request, 0, 9))
                return error;
            date.format = predefined(value);
        }
        break;
    case PR_SYSTEM_UPDATE:
        date.key = value ? kSystemDateKey : kUserDateKey;
        if (!value) {
            // A user date has no frequency, so the edit and the running timers go when the system
            // date is switched off.
            if (delete_edit(widget, kFrequencyKey) < 0)
                return PR_E_MALLOC;
            stop_timers(widget);
        }
        break;
    case PR_CLOCK_TYPE: date.clock = value ? 'n' : 'y'; break;
    case PR_FREQUENCY:
        if (value == 0) {
            if (delete_edit(widget, kFrequencyKey) < 0)
                return PR_E_MALLOC;
            stop_timers(widget);
            // Returns before store_date, so switching updates off neither creates a date record
            // nor refills the fields.
            return 0;
        }
        if (value < 0)
            return PR_E_PROP_VAL;
        // Kept as decimal text, which the getter reads back with atoi.
        if (edit_set_str(widget, kFrequencyKey, std::to_string(value).c_str()) < 0)
            return PR_E_MALLOC;
        start_timers(widget, value);
        break;
    default: { // custom_format
        const char *text = request->sval ? request->sval : "";
        // Limits the names as typed; store_date checks the converted format again, as its length
        // may differ.
        if (std::strlen(text) > kCustomFormatLimit)
            return PR_E_RANGE;
        char stored[SM_SCRATCH_SIZE];
        if (sm_date_names_to_fmt(text, stored) != 0)
            return PR_E_PROP_VAL;
        date.format = stored;
        break;
    }
    }
    if (int error = store_date(widget, date))
        return error;
    if (date.key == kSystemDateKey && !interactive(request)) {
        // The system fills the cleared elements again.
        PrScreenGuard guard(widget);
        // The guard must live through this loop, because sm_putfield finds its field by number on
        // the current screen.
        for (int i = 0; i < widget->element_count; i++)
            sm_putfield(widget->first[i].field_no, "");
    }
    return 0;
}

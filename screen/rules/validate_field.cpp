// Validation of one field occurrence: the emptiness, fill, mask, range, check-digit, date and
// amount checks driven by the element's bits and the widget's edits, then the field's
// functions in their fixed order (the field-event hook, the CPROG function, the default field
// function, the attached KSL text), the field's math statements, then the transaction
// manager's field hook.
//
// A function may close or replace the current screen; every step after a call first checks
// that the screen it started on is still current (same record, same window id), because the
// element and reference it holds would point into freed memory otherwise.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/options/active_call.h"
#include "foundation/hooks/find_function.h"
#include "screen/rules/script_slots.h"
#include "screen/objects/manager_slots.h"
#include "screen/objects/open_screens.h"
#include "foundation/messages/yes_no_decimal.h"
#include "screen/field/field_array.h"
#include "screen/field/field_inquire.h"
#include "screen/field/field_number.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/ext_chain.h"
#include "screen/rules/rules.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_date.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"

namespace {

RulesDebugHook debug_hook = nullptr;
RulesFieldEventHook field_event_hook = nullptr;
RulesTmFieldHook tm_field_hook = nullptr;

constexpr int kEntryMessage = 32790; // SM_RENTRY

// The screen a validation started on, to tell whether a function closed or replaced it.
struct ScreenMark {
    SmScreen *screen;
    int window_id;
    static ScreenMark now() { return {sm_cur_screen, sm_cur_screen ? sm_cur_screen->window_id : -1}; }
    bool still() const
    {
        return sm_cur_screen && sm_cur_screen == screen && sm_cur_screen->window_id == window_id;
    }
};

bool checkable(const SmWidget *widget, const unsigned char attrs[4])
{
    bool control = widget->type >= WT_PUSH_BUTTON && widget->type <= WT_VERTICAL_SCALE;
    return !control && !(attrs[0] & B0_VALIDED);
}

// Marks and flags as a function sees them: VALIDED and MDT from the element (the array's first
// element for word-wrapped text).
int flags_with_marks(int flags, const FieldRef *ref)
{
    const unsigned char *attrs = ref->attrs;
    if (SmElement *element = fref_element(ref); element && attrs_wrapped(element->bits))
        attrs = element->widget->first->bits;
    flags &= ~(VF_VALIDED | VF_MDT);
    if (attrs[0] & B0_VALIDED)
        flags |= VF_VALIDED;
    if (attrs[0] & B0_MDT)
        flags |= VF_MDT;
    return flags;
}

// The reason of the validation under way (K_KEYS part of its flags): it decides where a refusal
// leaves the cursor.
int refusal_reason = K_OTHER;

struct RefusalReason {
    int saved = refusal_reason;
    explicit RefusalReason(int flags) { refusal_reason = flags & K_KEYS; }
    ~RefusalReason() { refusal_reason = saved; }
    RefusalReason(const RefusalReason &) = delete;
    RefusalReason &operator=(const RefusalReason &) = delete;
};

// True when the cursor already stands on occurrence k (0: the element's own) of field n.
bool cursor_on(int field_no, int occurrence)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !screen->current_element || field_no < 1 || field_no > screen->element_count)
        return false;
    SmElement *current = screen->current_element;
    SmElement *target = screen->elements[field_no - 1];
    if (occurrence == 0)
        return current == target;
    return current->widget == target->widget && element_shown_occurrence(current) == occurrence;
}

int fail_with(int message, int field_no, int occurrence)
{
    rules_goto_refused(field_no, occurrence);
    sm_fquiet_err(message, nullptr);
    return -1;
}

// Digits-only comparison: more significant digits is greater.
int compare_digits(const char *a, const char *b)
{
    auto significant = [](const char *text) {
        std::string digits;
        for (; *text; text++)
            if (std::isdigit(static_cast<unsigned char>(*text)) && !(digits.empty() && *text == '0'))
                digits += *text;
        return digits;
    };
    std::string x = significant(a), y = significant(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

struct SignedDecimal {
    bool negative = false;
    std::string integer; // without leading zeros
    std::string fraction;
    bool zero() const
    {
        return integer.empty() && fraction.find_first_not_of('0') == std::string::npos;
    }
};

SignedDecimal read_decimal(const char *text, int point)
{
    SignedDecimal value;
    while (*text == ' ')
        text++;
    if (*text == '-' || *text == '+')
        value.negative = *text++ == '-';
    while (*text == '0')
        text++;
    while (std::isdigit(static_cast<unsigned char>(*text)))
        value.integer += *text++;
    if (*text == point) {
        text++;
        while (std::isdigit(static_cast<unsigned char>(*text)))
            value.fraction += *text++;
    }
    return value;
}

// Signed decimal comparison without conversion, so that long texts compare exactly.
int compare_numeric(const char *a, const char *b)
{
    int point = sm_decimal_point();
    SignedDecimal x = read_decimal(a, point), y = read_decimal(b, point);
    if (x.zero() && y.zero())
        return 0;
    if (x.zero())
        x.negative = !y.negative; // zero lies between the signs
    if (y.zero())
        y.negative = !x.negative;
    if (x.negative != y.negative)
        return x.negative ? -1 : 1;
    int sign = x.negative ? -1 : 1;
    if (x.integer.size() != y.integer.size())
        return x.integer.size() < y.integer.size() ? -sign : sign;
    if (int c = x.integer.compare(y.integer))
        return c < 0 ? -sign : sign;
    size_t n = std::max(x.fraction.size(), y.fraction.size());
    for (size_t i = 0; i < n; i++) {
        char p = i < x.fraction.size() ? x.fraction[i] : '0';
        char q = i < y.fraction.size() ? y.fraction[i] : '0';
        if (p != q)
            return p < q ? -sign : sign;
    }
    return 0;
}

int compare_by_class(int char_class, const char *a, const char *b)
{
    if (char_class == CLASS_DIGIT)
        return compare_digits(a, b);
    if (char_class == CLASS_NUMERIC)
        return compare_numeric(a, b);
    int c = std::strcmp(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// RANGEL/RANGEH pairs of the edit list, walked in list order from the first of either key.
int range_check(const FieldRef *ref, SmWidget *widget, const char *text, int field_no, int occurrence)
{
    const unsigned char *run = edit_list_data(widget->head.ext);
    const unsigned char *record = run;
    while (*record && record[1] != RANGEL && record[1] != RANGEH)
        record += record[0];
    if (!*record)
        return 0;
    int char_class = ref->attrs[0] & B0_CLASS;
    std::string compared = text;
    unsigned char amount_copy[AMT_SIZE];
    if (char_class == CLASS_ALL) {
        if (const unsigned char *amount = fref_amount_format(ref, amount_copy)) {
            char buffer[257];
            std::snprintf(buffer, sizeof buffer, "%s", text);
            strip_amount(buffer, amount);
            compared = buffer;
            char_class = CLASS_NUMERIC;
        }
    }
    std::string low, high;
    bool have_low = false, have_high = false;
    for (; *record && (record[1] == RANGEL || record[1] == RANGEH); record += record[0]) {
        // The limits may name variables: the lookup colon-expands the record it finds first.
        const unsigned char *converted = edit_list_find(record, record[1]);
        if (!converted)
            converted = record;
        std::string value(reinterpret_cast<const char *>(converted + 2), static_cast<size_t>(converted[0] - 2));
        value = value.c_str(); // up to a terminating NUL
        if (record[1] == RANGEL) {
            low = value;
            have_low = true;
        } else {
            high = value;
            have_high = true;
        }
        if (have_low && have_high) {
            if (compare_by_class(char_class, low.c_str(), compared.c_str()) <= 0 &&
                compare_by_class(char_class, compared.c_str(), high.c_str()) <= 0)
                return 0;
            have_low = have_high = false;
        }
    }
    return fail_with(SM_OUTRANGE, field_no, occurrence);
}

int call_field_entry(FuncEntry *entry, int field_no, const char *text, int occurrence, int flags)
{
    KslArgBlock block{};
    block.word[0] = field_no;
    block.word[1] = reinterpret_cast<std::intptr_t>(text);
    block.word[2] = occurrence;
    block.word[3] = flags;
    return script_invoke(SM_LIST_FIELD, entry, 0, &block);
}

// The default field function (hook 100): through the invoker when it is installed by name,
// else its function is called directly with the field-function arguments.
int call_default_field(int field_no, const char *text, int occurrence, int flags)
{
    int count = -1;
    FuncEntry *entry = sm_install(SM_HOOK_FIELD_DEFAULT, nullptr, &count);
    if (!entry || count <= 0)
        return 0;
    if (entry->name && *entry->name)
        return call_field_entry(entry, field_no, text, occurrence, flags);
    if (!entry->function)
        return 0;
    SmActiveCall outer = sm_active_call_begin_field(field_no, occurrence, flags);
    int r = reinterpret_cast<int (*)(int, const char *, int, int)>(entry->function)(field_no, text, occurrence, flags);
    sm_active_call_end(outer);
    return r;
}

// The cursor position a function's result is judged by.
struct CursorMark {
    SmElement *element;
    int occurrence;
    static CursorMark now()
    {
        SmElement *e = sm_cur_screen ? sm_cur_screen->current_element : nullptr;
        return {e, e ? element_shown_occurrence(e) : 0};
    }
};

// Judges a function's answer: 0 accepted; 1 accepted with the cursor moved; -2 refused with
// the cursor put back on the field; -1 refused elsewhere, or the screen went.
int judge(int answer, const ScreenMark &mark, const CursorMark &before, int field_no, int occurrence)
{
    if (!mark.still())
        return -1;
    if (answer == 0) {
        // Accepted; a function that moved the cursor keeps the field from being marked
        // validated, as the cursor's new field is where the user is taken.
        CursorMark after = CursorMark::now();
        return after.element == before.element && after.occurrence == before.occurrence ? 0 : 1;
    }
    if (answer == 1)
        return 1;
    return rules_goto_refused(field_no, occurrence) == 0 ? -2 : -1;
}

// Calls a named field function (CPROG, FE_CPROG, FX_CPROG) or the default one (name null).
int field_fn_call(const char *name, bool default_hook, int field_no, const char *text, int occurrence,
                  int flags)
{
    SmScreen *screen = sm_cur_screen;
    if (default_hook && screen && (screen->flags & SCR_SYSTEM_WINDOW))
        return 0;
    ScreenMark mark = ScreenMark::now();
    CursorMark before = CursorMark::now();
    int answer;
    if (default_hook) {
        answer = call_default_field(field_no, text, occurrence, flags);
    } else {
        FuncEntry *entry = sm_find_function(SM_LIST_FIELD, name);
        if (!entry)
            return 0;
        answer = call_field_entry(entry, field_no, text, occurrence, flags);
    }
    return judge(answer, mark, before, field_no, occurrence);
}

bool reread(FieldRef *ref, int occurrence, char *text)
{
    if (!fref_set_occ(ref, occurrence, FREF_WRITE))
        return false;
    fref_get_text(text, ref);
    return true;
}

} // namespace

RulesDebugHook rules_set_debug_hook(RulesDebugHook hook)
{
    RulesDebugHook previous = debug_hook;
    debug_hook = hook;
    return previous;
}
RulesFieldEventHook rules_set_field_event_hook(RulesFieldEventHook hook)
{
    RulesFieldEventHook previous = field_event_hook;
    field_event_hook = hook;
    return previous;
}
RulesTmFieldHook rules_set_tm_field_hook(RulesTmFieldHook hook)
{
    RulesTmFieldHook previous = tm_field_hook;
    tm_field_hook = hook;
    return previous;
}

void rules_tell_debugger(int cls, int event, void *data)
{
    if (debug_hook)
        debug_hook(cls, event, data, 0);
}

int rules_tell_field_event(int event, FieldRef *ref, int flags)
{
    return field_event_hook ? field_event_hook(event, ref, flags) : 0;
}

int rules_tell_tm(int event, int flags, int field_no, int occurrence, const char *text)
{
    return tm_field_hook ? tm_field_hook(event, flags, field_no, occurrence, text) : 0;
}

int rules_call_field_function(const char *name, int field_no, const char *text, int occurrence, int flags)
{
    SmScreen *screen = sm_cur_screen;
    if (!name) {
        if (screen && (screen->flags & SCR_SYSTEM_WINDOW))
            return 0;
        return call_default_field(field_no, text, occurrence, flags);
    }
    FuncEntry *entry = sm_find_function(SM_LIST_FIELD, name);
    return entry ? call_field_entry(entry, field_no, text, occurrence, flags) : 0;
}

int range_compare(int char_class, const char *text, const char *low, const char *high)
{
    return compare_by_class(char_class, low, text) <= 0 && compare_by_class(char_class, text, high) <= 0 ? 0 : -1;
}

int rules_goto_refused(int field_no, int occurrence)
{
    // Leaving a field (or a program's check of it) keeps the cursor where the user was typing, so
    // that what is typed next mends the refused value where it stops; a screen checked on
    // transmit takes the user to the entry position of the field in error.
    if (refusal_reason != K_SVAL && cursor_on(field_no, occurrence))
        return 0;
    const int moved = rules_goto(field_no, occurrence, RULES_ENTRY_POSITION);
    // Taken there by the check, the user meets the field as on entering it: a field that shows
    // its text selected on entry does so, and a new value typed replaces the refused one.
    if (moved == 0) {
        manager_field_entered_again();
        if (SmScreen *screen = sm_cur_screen; screen && field_no >= 1 && field_no <= screen->element_count)
            rules_mark_redraw(screen->elements[field_no - 1]);
    }
    return moved;
}

int fref_validate(FieldRef *ref, int flags)
{
    if (!ref || !fref_is_element(ref))
        return -2;
    RefusalReason reason(flags);
    SmElement *element = fref_element(ref);
    SmWidget *widget = element->widget;
    int field_no = element->field_no;
    int occurrence = ref->occurrence;
    if (manager_grid_column_exempt(element))
        return 0; // its grid is validating the row
    if (debug_hook) {
        debug_hook(7, 2, element, 0);
        if (!fref_set_occ(ref, occurrence, FREF_WRITE))
            return -1;
    }
    char text[257];
    fref_get_text(text, ref);
    const bool check = checkable(widget, ref->attrs);
    bool empty = false;
    if (check) {
        int length = static_cast<int>(std::strlen(text));
        if (fref_is_null(ref) == 1)
            empty = true;
        else if (attrs_wrapped(ref->attrs))
            empty = widget_num_occurs(widget) <= 0; // a text is empty when it has no line in use
        else
            empty = !text_has_content(ref->attrs, ref->data ? ref->data : "", ref->data ? ref->length : 0) ||
                    length == 0;
        if (empty && (ref->attrs[0] & B0_REQD))
            return fail_with(kEntryMessage, field_no, occurrence);
        if (!empty && (ref->attrs[1] & B1_FILLED)) {
            if (!fref_filled(ref))
                return fail_with(SM_MUSTFILL, field_no, occurrence);
        }
    }
    const bool has_edits = edit_list_data(widget->head.ext)[0] != 0;
    if (check && has_edits && !(sm_inquire(I_INXFORM) & 0x4)) {
        int char_class = ref->attrs[0] & B0_CLASS;
        if (!empty) {
            int mask_length = 0;
            const unsigned char *mask = nullptr;
            if (char_class == CLASS_FCMASK && (mask = edit_find_sub(widget->head.ext, CCMASK, -1, &mask_length)) &&
                cmask_check(field_no, text, mask, mask_length, 2, occurrence) != 0)
                return -1;
            if ((mask = edit_find_sub(widget->head.ext, FLDCMASK, -1, &mask_length)) &&
                cmask_check(field_no, text, mask, mask_length, 1, occurrence) != 0)
                return -1;
            if (char_class == CLASS_EDMASK) {
                // The reference holds the data characters alone.
                if (mask_data_check(ref) != 0)
                    return fail_with(SM_RX1, field_no, occurrence);
            }
            if (range_check(ref, widget, text, field_no, occurrence) != 0)
                return -1;
            int digit_length = 0;
            if (const unsigned char *digit = edit_find_sub(widget->head.ext, CKDIGIT, -1, &digit_length)) {
                std::string data(reinterpret_cast<const char *>(digit), static_cast<size_t>(digit_length));
                int type = std::atoi(data.c_str());
                int minimum = data.size() > 3 ? std::atoi(data.c_str() + 3) : 0;
                int r;
                int count = -1;
                FuncEntry *hook = sm_install(SM_HOOK_CHECK_DIGIT, nullptr, &count);
                if (hook && count > 0 && hook->function) {
                    KslArgBlock block{};
                    block.word[0] = field_no;
                    block.word[1] = reinterpret_cast<std::intptr_t>(text);
                    block.word[2] = occurrence;
                    block.word[3] = type;
                    block.word[4] = minimum;
                    if (hook->name && *hook->name)
                        r = script_invoke(SM_HOOK_CHECK_DIGIT, hook, 0, &block);
                    else
                        r = reinterpret_cast<int (*)(int, const char *, int, int, int)>(hook->function)(
                            field_no, text, occurrence, type, minimum);
                } else {
                    r = sm_ckdigit(field_no, text, occurrence, type, minimum);
                }
                if (r != 0)
                    return -1;
            }
            const char *format = edit_text_raw(widget->head.ext, SDATETIME);
            if (!format)
                format = edit_text_raw(widget->head.ext, UDATETIME);
            if (format) {
                if (sm_date_field_check(text, field_no, occurrence, format) != 0)
                    return -1;
                if (!reread(ref, occurrence, text))
                    return -1;
            }
            if (const char *lookup = edit_text_raw(widget->head.ext, TABLOOK))
                if (manager_table_lookup_check(field_no, occurrence, text, lookup, widget->length) != 0)
                    return -1;
        }
        unsigned char amount_copy[AMT_SIZE];
        if (const unsigned char *amount = fref_amount_format(ref, amount_copy);
            amount && edit_find_raw(widget->head.ext, CURRED) && (!empty || amount[AMT_FORMAT_EMPTY])) {
            char plain[257];
            std::snprintf(plain, sizeof plain, "%s", text);
            strip_amount(plain, amount);
            char *formatted = amt_apply(plain, amount, ref);
            if (!formatted || static_cast<int>(std::strlen(formatted)) > ref->length)
                return fail_with(SM_AFOVRFLW, field_no, occurrence);
            if (std::strcmp(formatted, text) != 0) {
                if (fref_put_text(ref, formatted) < 0)
                    return fail_with(SM_AFOVRFLW, field_no, occurrence);
            }
            if (!reread(ref, occurrence, text))
                return -1;
        }
    }

    int passed_flags = flags_with_marks(flags, ref);
    ScreenMark mark = ScreenMark::now();
    int running = 0;
    if (field_event_hook) {
        running |= field_event_hook(4, ref, passed_flags);
        if (running < 0 || !mark.still())
            return -1;
        if (!reread(ref, occurrence, text))
            return -1;
    }
    if (const char *name = edit_text_raw(widget->head.ext, CPROG)) {
        running |= field_fn_call(name, false, field_no, text, occurrence, passed_flags);
        if (running < 0 || !mark.still())
            return -1;
        if (!reread(ref, occurrence, text))
            return -1;
    }
    running |= field_fn_call(nullptr, true, field_no, text, occurrence, passed_flags);
    if (running < 0 || !mark.still())
        return -1;
    if (!reread(ref, occurrence, text))
        return -1;
    if (edit_find_raw(widget->head.ext, KSLTEXT)) {
        const unsigned char *run = edit_list_data(widget->head.ext);
        int answer = script_field_text(run, static_cast<std::size_t>(edit_run_length(run)), field_no, text,
                                       occurrence, passed_flags);
        if (!mark.still())
            return -1;
        if (answer != 0) {
            if (answer != 1)
                rules_goto_refused(field_no, occurrence);
            return -1;
        }
        if (sm_o_fldno(field_no, occurrence) <= 0 || !reread(ref, occurrence, text))
            return -1;
    }
    // The functions may have changed the widget: its edits are read through the reference,
    // which the last re-read positioned again.
    SmElement *now = fref_element(ref);
    if (!now)
        return -1;
    if (edit_list_data(now->widget->head.ext)[0] != 0) {
        if (const char *math = edit_text_raw(now->widget->head.ext, CALC)) {
            // The statements may assign to this very field or scroll its array: the reference
            // is positioned again on the occurrence before the validated mark is stored.
            std::string statements(math);
            if (debug_hook)
                debug_hook(7, 3, &field_no, 0);
            if (!mark.still())
                return -1;
            // Field references in the statements are read through the script engine's
            // resolver (the slot installs it on first use).
            if (int message = script_field_calc(field_no, occurrence, statements.c_str()))
                return fail_with(message, field_no, occurrence);
            if (!mark.still() || sm_o_fldno(field_no, occurrence) <= 0 || !reread(ref, occurrence, text))
                return -1;
        }
    }
    if (!mark.still())
        return -1;
    if (tm_field_hook) {
        running |= tm_field_hook(6, passed_flags, field_no, occurrence, text);
        if (running < 0)
            return -1;
    }
    if (running == 1)
        return 0;
    if (!fref_set_occ(ref, occurrence, FREF_WRITE))
        return -1;
    ref->attrs[0] |= B0_VALIDED;
    fref_store(ref, 1);
    return running;
}

int fval_occ(int field_no, int occurrence, int flags)
{
    if (occurrence > 0 && occ_protected(field_no, occurrence, PROT_VALID))
        return 0;
    FieldRef ref;
    fref_init(&ref);
    if (!fref_make(&ref, nullptr, field_no, 0, occurrence, FREF_WRITE))
        return -2;
    if (occurrence == 0 && occ_protected(field_no, 0, PROT_VALID)) {
        fref_release(&ref, 0);
        return 0;
    }
    int result = fref_validate(&ref, flags);
    fref_release(&ref, 0);
    return result;
}

int validate_current_element(int flags)
{
    if (!sm_cur_screen || !sm_cur_screen->current_element)
        return -2;
    ZoomStepOut zoom;
    SmScreen *screen = sm_cur_screen;
    SmElement *element = screen ? screen->current_element : nullptr;
    if (!element)
        return -2;
    int field_no = element->field_no;
    int occurrence = element_shown_occurrence(element);
    int result = fval_occ(field_no, occurrence, flags);
    if (result >= 0 && sm_o_fldno(field_no, occurrence) <= 0)
        return 1;
    // A grid cell that passes has its row validated by the grid.
    if (result >= 0 && manager_grid_fld_validate(field_no, flags) != 0)
        return -1;
    return result;
}

extern "C" {

int sm_ckdigit(int field_no, const char *text, int occurrence, int type, int minimum)
{
    if (type != 10 && type != 11)
        return 0;
    std::string own;
    if (!text) {
        char buffer[257];
        if (sm_o_getfield(buffer, field_no, occurrence) < 0)
            buffer[0] = '\0';
        own = buffer;
        text = own.c_str();
    }
    int sum = 0, digits = 0;
    for (int i = static_cast<int>(std::strlen(text)) - 1; i >= 0; i--) {
        auto c = static_cast<unsigned char>(text[i]);
        if (!std::isdigit(c))
            continue;
        int digit = c - '0';
        int weight;
        if (type == 10)
            weight = digits % 2 == 0 ? 1 : 2;
        else
            weight = digits < 7 ? digits + 1 : 2 + (digits - 7) % 6;
        digits++;
        if (digit == 0)
            continue;
        int product = digit * weight;
        if (type == 10) {
            product %= 9;
            if (product == 0)
                product = 9;
            sum = (sum + product) % 10;
        } else {
            product %= 11;
            if (product == 0)
                product = 11;
            sum = (sum + product) % 11;
        }
    }
    if (digits >= minimum && sum == 0)
        return 0;
    if (field_no > 0)
        fail_with(digits < minimum ? SM_TOO_FEW_DIGITS : SM_CKDIGIT, field_no, occurrence);
    return -1;
}

} // extern "C"

// The send and receive commands: their keyword grammar, reading items from fields, variables
// and expression values, and writing items into targets; also the stepwise receive of the
// report writer.
//
// A send that makes a new bundle builds it off the list and links it only when every item was
// read, so a failed send leaves no partial bundle. A send with APPEND reads its items into a
// bundle of its own too and adds them to the named bundle only when all were read: one that
// fails part-way leaves the bundle exactly as before the call. Item expressions may call
// functions that run bundle commands themselves, so no bundle of the list is held across them:
// the named bundle is looked up again at the end (gone by then: SM_SEND_INVALID_BUNDLE), and a
// new bundle replaces any of its name that appeared meanwhile.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "screen/arrays/array_scroll.h"
#include "screen/bundle/bundle.h"
#include "screen/field/field_array.h"
#include "screen/field/field_text.h"
#include "screen/field/field_wrap.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_field.h"
#include "vnt/sm_memory.h"

namespace {

constexpr int kKeywordMax = 9;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

const char *skip_blanks(const char *p)
{
    while (*p && is_blank(*p))
        ++p;
    return p;
}

// The keyword at *cursor (upper-cased, cut to nine characters) as an index into `words`, -1
// when it is none of them; *cursor moves past the run and the blanks after it.
int read_keyword(const char **cursor, const char *const *words, int count)
{
    char word[kKeywordMax + 1];
    int n = 0;
    const char *p = *cursor;
    while (*p && !is_blank(*p)) {
        if (n < kKeywordMax)
            word[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        ++p;
    }
    word[n] = '\0';
    *cursor = skip_blanks(p);
    for (int i = 0; i < count; i++)
        if (std::strcmp(word, words[i]) == 0)
            return i;
    return -1;
}

// The end of one list entry: the first comma outside quotes and brackets, or the end.
const char *entry_end(const char *p)
{
    int depth = 0;
    char quote = 0;
    for (; *p; ++p) {
        char c = *p;
        if (quote) {
            if (c == '\\' && p[1])
                ++p;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if ((c == ')' || c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (c == ',' && depth == 0) {
            break;
        }
    }
    return p;
}

struct Failure {
    int message = 0;
    const char *position = nullptr;
    void set(int m, const char *at)
    {
        message = m;
        position = m == SM_MALLOC ? nullptr : at;
    }
};

// Evaluates the expression at *cursor (ended by a blank at top level) as a text.
bool eval_text(const char **cursor, std::string &out, Failure &failure)
{
    KslValue value{};
    value.type = KSL_STRING;
    const char *errpos = nullptr;
    const char *start = *cursor;
    int answer = calc_eval(&value, sm_getcurno(), sm_occur_no(), cursor, CALC_SPACE_ENDS, &errpos);
    if (answer > 1) {
        ksl_value_free(&value);
        failure.set(answer, errpos ? errpos : start);
        return false;
    }
    out = value.type == KSL_STRING && value.data.text ? value.data.text : "";
    ksl_value_free(&value);
    *cursor = skip_blanks(*cursor);
    return true;
}

bool operand_end(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == ')' || c == ']' || c == '_'; }
bool operand_start(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '_' || c == '@' || c == '#'; }

// Where two operands stand side by side without an operator between them ("name qty"): the
// entry's first item ends there and what follows is not a separator. -1 when nowhere.
long juxtaposed(const std::string &entry)
{
    char quote = 0;
    int depth = 0;
    for (size_t i = 0; i < entry.size(); i++) {
        char c = entry[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(' || c == '[') {
            ++depth;
        } else if ((c == ')' || c == ']') && depth > 0) {
            --depth;
        } else if (is_blank(c) && depth == 0 && i > 0 && operand_end(entry[i - 1])) {
            size_t j = i;
            while (j < entry.size() && is_blank(entry[j]))
                ++j;
            if (j < entry.size() && operand_start(entry[j]))
                return static_cast<long>(j);
            i = j - 1;
        }
    }
    return -1;
}

// Evaluates the whole text of one entry as a plain value's text.
bool eval_entry_text(const std::string &entry, const char *origin, std::string &out,
                     Failure &failure)
{
    KslValue value{};
    value.type = KSL_STRING;
    const char *cursor = entry.c_str();
    const char *errpos = nullptr;
    int answer = calc_eval(&value, sm_getcurno(), sm_occur_no(), &cursor, CALC_RANGE, &errpos);
    auto at = [&](const char *p) { return origin + (p ? p - entry.c_str() : 0); };
    if (answer > 1) {
        ksl_value_free(&value);
        long side_by_side = juxtaposed(entry);
        if (side_by_side >= 0)
            failure.set(SM_SEND_SYNTAX, origin + side_by_side);
        else
            failure.set(answer, at(errpos));
        return false;
    }
    out = value.type == KSL_STRING && value.data.text ? value.data.text : "";
    ksl_value_free(&value);
    if (*skip_blanks(cursor)) {
        failure.set(SM_SEND_SYNTAX, at(skip_blanks(cursor)));
        return false;
    }
    return true;
}

// Parses a reference at the start of the entry: the offset of what follows it (blanks
// skipped), -1 when the entry does not begin with one.
long parse_ref_prefix(const std::string &entry, RefSpec &parsed)
{
    parsed = RefSpec{};
    const char *cursor = entry.c_str();
    const char *errpos = nullptr;
    if (calc_parse_ref(&parsed, &cursor, sm_getcurno(), sm_occur_no(), CALC_RANGE, &errpos) != 0)
        return -1;
    return skip_blanks(cursor) - entry.c_str();
}

// Parses the entry as one reference covering the whole entry; false when it is not one.
bool parse_whole_ref(const std::string &entry, RefSpec &parsed)
{
    long rest = parse_ref_prefix(entry, parsed);
    return rest >= 0 && entry[static_cast<size_t>(rest)] == '\0';
}

// Whether occurrence k of an element reference exists: within the elements, or held by the
// array's scrolling store.
bool occurrence_exists(const FieldRef *ref, int k)
{
    const SmElement *element = fref_element(ref);
    if (!element)
        return true;
    const SmWidget *widget = element->widget;
    if (!widget->scroll)
        return k <= widget->element_count;
    return k <= widget->element_count || k <= widget->scroll->store.count;
}

// Reads the occurrences a reference names into a new item.
int read_reference(Bundle *bundle, RefSpec &parsed)
{
    if (parsed.subscript_kind == 2)
        return SM_FNUM;
    RefSpec named = parsed;
    int first = 1, last = INT_MAX;
    bool single = false;
    if (named.subscript_kind == 8 || named.subscript_kind == 9) {
        first = named.occurrence;
        if (named.range_end > 0)
            last = named.range_end;
        else
            single = true;
    }
    FieldRef ref;
    if (!fref_from_parse(&named, &ref, 0, FREF_READ))
        return SM_FNUM;
    int result = 0;
    BundleItem *item = bundle_item_add(bundle);
    if (!item) {
        fref_release(&ref, 0);
        return SM_MALLOC;
    }
    char buffer[257];
    if (fref_is_element(&ref) && attrs_wrapped(ref.attrs)) {
        // A word-wrapped field travels as one occurrence holding its whole text.
        int length = fref_ww_length(&ref);
        std::string whole(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
        int got = length > 0 ? fref_ww_read(&ref, whole.data(), length + 1, 0) : 0;
        whole.resize(static_cast<size_t>(got > 0 ? got : 0));
        result = bundle_item_append(item, whole.c_str());
    } else if (single) {
        fref_get_text(buffer, &ref);
        result = bundle_item_append(item, buffer);
    } else {
        if (last != INT_MAX || named.subscript_kind) {
            int in_use = fref_occurrences_in_use(&ref);
            if (in_use < last)
                last = in_use;
        }
        for (int k = first; k <= last && result == 0; k++) {
            if (!occurrence_exists(&ref, k) || !fref_set_occ(&ref, k, FREF_READ))
                break;
            fref_get_text(buffer, &ref);
            result = bundle_item_append(item, buffer);
        }
    }
    fref_release(&ref, 0);
    return result;
}

// The items of a send, from `cursor` to the end of the text.
int read_items(Bundle *bundle, const char *cursor, Failure &failure)
{
    cursor = skip_blanks(cursor);
    if (!*cursor)
        return 0;
    for (;;) {
        const char *start = skip_blanks(cursor);
        const char *end = entry_end(start);
        std::string entry(start, static_cast<size_t>(end - start));
        RefSpec parsed;
        if (!entry.empty() && parse_whole_ref(entry, parsed)) {
            int message = read_reference(bundle, parsed);
            if (message) {
                failure.set(message, start);
                return message;
            }
        } else {
            std::string text;
            if (!eval_entry_text(entry.empty() ? std::string(" ") : entry, start, text, failure))
                return failure.message;
            BundleItem *item = bundle_item_add(bundle);
            int message = item ? bundle_item_append(item, text.c_str()) : SM_MALLOC;
            if (message) {
                failure.set(message, start);
                return message;
            }
        }
        if (!*end)
            return 0;
        cursor = end + 1; // past the comma
    }
}

int run_send(const char *text, Failure &failure)
{
    static const char *const words[] = {"APPEND", "BUNDLE", "DATA"};
    bool seen[3] = {};
    bool append = false;
    std::string name;
    const char *cursor = skip_blanks(text ? text : "");
    const char *data = nullptr;
    const char *bundle_word = cursor;
    while (*cursor) {
        const char *word_start = cursor;
        int k = read_keyword(&cursor, words, 3);
        if (k < 0 || seen[k]) {
            failure.set(SM_SEND_SYNTAX, word_start);
            return failure.message;
        }
        seen[k] = true;
        if (k == 0) {
            append = true;
        } else if (k == 1) {
            bundle_word = word_start;
            if (!eval_text(&cursor, name, failure))
                return failure.message;
        } else {
            data = cursor;
            break;
        }
    }
    if (append && !bundle_find(name.c_str())) {
        failure.set(SM_SEND_INVALID_BUNDLE, bundle_word);
        return failure.message;
    }
    // Without APPEND the old bundle of the name goes at once; the new one joins the list when
    // complete.
    if (Bundle *old = append ? nullptr : bundle_find(name.c_str()))
        bundle_remove(old);
    Bundle *bundle = bundle_new(name.c_str());
    if (!bundle) {
        failure.set(SM_MALLOC, nullptr);
        return SM_MALLOC;
    }
    int message = data ? read_items(bundle, data, failure) : 0;
    Bundle *existing = message ? nullptr : bundle_find(name.c_str());
    if (append && !message) {
        if (existing) {
            bundle_take_items(existing, bundle);
        } else {
            failure.set(SM_SEND_INVALID_BUNDLE, bundle_word);
            message = failure.message;
        }
    }
    if (message || append) {
        bundle_destroy(bundle);
        return message;
    }
    if (existing)
        bundle_remove(existing);
    bundle_link(bundle);
    return 0;
}

// --- Receiving --------------------------------------------------------------------------

// After a receive changed how many occurrences a scrolling array has in use, its store gives
// up the occurrences from the first one that is after the last written one and beyond every
// array of its ring, so the array no longer offers the old tail. Block screens keep theirs.
void drop_store_tail(FieldRef *target, int former, int last_written)
{
    SmElement *element = fref_element(target);
    ScrollRecord *scroll = element ? element->widget->scroll : nullptr;
    SmScreen *screen = fref_screen(target);
    if (!scroll || !scroll->store.store || (screen && (screen->flags & SCR_LDB)))
        return;
    if (fref_occurrences_in_use(target) == former)
        return;
    int from = last_written + 1;
    int ring_in_use = sm_sync_max_occurs(scroll);
    if (from <= ring_in_use)
        from = ring_in_use + 1;
    int held = scroll->store.count;
    if (from >= 1 && from <= held)
        sm_ring_insert_delete(scroll, from, -(held - from + 1));
}

// Writes up to `count` (-1 unbounded) further occurrences of the item into its target from
// the first target occurrence on; answers the number written.
int write_item(BundleItem *item, FieldRef *target, int count)
{
    if (fref_is_element(target) && attrs_wrapped(target->attrs)) {
        // A word-wrapped target is cleared and takes the occurrences as lines of one text.
        std::string joined;
        int written = 0;
        while (item->received < item->occurrences && (count < 0 || written < count)) {
            const char *text = item->data + item->read_offset;
            if (written)
                joined += '\n';
            joined += text;
            item->read_offset += static_cast<int>(std::strlen(text)) + 1;
            item->received++;
            written++;
        }
        if (fref_set_occ(target, 1, FREF_WRITE))
            fref_ww_put(target, joined.c_str());
        return written;
    }
    int former = fref_occurrences_in_use(target);
    int written = 0;
    int k = item->first_target;
    while (item->received < item->occurrences && (count < 0 || written < count) &&
           (item->last_target < 0 || k <= item->last_target)) {
        if (!fref_set_occ(target, k, FREF_WRITE))
            break;
        const char *text = item->data + item->read_offset;
        fref_put_text(target, text);
        item->read_offset += static_cast<int>(std::strlen(text)) + 1;
        item->received++;
        written++;
        k++;
    }
    int last_written = k - 1;
    // A target that held more occurrences keeps none of the old ones after the new data.
    if (former >= 2) {
        int end = item->last_target >= 0 && item->last_target < former ? item->last_target : former;
        for (; k <= end; k++) {
            if (!fref_set_occ(target, k, FREF_WRITE))
                break;
            fref_put_text(target, "");
        }
    }
    drop_store_tail(target, former, last_written);
    return written;
}

struct ReceiveTarget {
    FieldRef *ref;
    int first, last;
    const char *position;
};

// Resolves one target entry. Something after the reference other than the comma is a wrong
// separator: SM_RECEIVE_SYNTAX with *rest_at its offset.
int resolve_target(const std::string &entry, ReceiveTarget &target, long *rest_at)
{
    RefSpec parsed;
    long rest = parse_ref_prefix(entry, parsed);
    if (rest < 0 || parsed.subscript_kind == 2)
        return SM_FNUM;
    if (entry[static_cast<size_t>(rest)]) {
        *rest_at = rest;
        return SM_RECEIVE_SYNTAX;
    }
    target.first = 1;
    target.last = -1;
    if (parsed.subscript_kind == 8 || parsed.subscript_kind == 9) {
        target.first = parsed.occurrence > 0 ? parsed.occurrence : 1;
        if (parsed.range_end > 0)
            target.last = parsed.range_end == INT_MAX ? -1 : parsed.range_end;
        parsed.subscript_kind = 0; // the item is placed from the first occurrence on
    }
    auto *ref = static_cast<FieldRef *>(sm_fmalloc(sizeof(FieldRef)));
    if (!ref)
        return SM_MALLOC;
    if (!fref_from_parse(&parsed, ref, 0, FREF_WRITE)) {
        sm_ffree(ref);
        return SM_FNUM;
    }
    target.ref = ref;
    return 0;
}

// The receive command. With `stepwise` the targets are kept with their items and nothing is
// written.
int run_receive(const char *text, Failure &failure, bool stepwise)
{
    static const char *const words[] = {"KEEP", "BUNDLE", "ITEM", "DATA"};
    bool seen[4] = {};
    bool keep = false;
    std::string name, item_text;
    const char *item_word = nullptr;
    const char *cursor = skip_blanks(text ? text : "");
    const char *data = nullptr;
    while (*cursor) {
        const char *word_start = cursor;
        int k = read_keyword(&cursor, words, 4);
        if (k < 0 || seen[k]) {
            failure.set(SM_RECEIVE_SYNTAX, word_start);
            return failure.message;
        }
        seen[k] = true;
        if (k == 0) {
            keep = true;
        } else if (k == 1) {
            if (!eval_text(&cursor, name, failure))
                return failure.message;
        } else if (k == 2) {
            item_word = word_start;
            if (!eval_text(&cursor, item_text, failure))
                return failure.message;
        } else {
            data = cursor;
            break;
        }
    }
    Bundle *bundle = bundle_find(name.c_str());
    if (!bundle)
        return 0;
    BundleUse use(bundle); // target subscripts may call functions that run bundle commands
    bundle->keep = keep;
    bool consume = !keep && !stepwise;
    int message = 0;
    BundleItem *item = bundle->first;
    if (item_word) {
        long first_item = std::strtol(item_text.c_str(), nullptr, 10);
        if (first_item < 1 || first_item > bundle->item_count) {
            failure.set(SM_RECEIVE_ITEM_NUMBER, item_word);
            message = failure.message;
        } else {
            for (long i = 1; i < first_item; i++) {
                if (consume)
                    bundle_drop_first(bundle);
                else
                    item = item->next;
            }
            if (consume)
                item = bundle->first;
        }
    }
    if (stepwise) {
        bundle->step_limit = ~0u;
        bundle->step_target = bundle->first ? bundle->first->occurrences : 0;
    }
    const char *p = data ? skip_blanks(data) : nullptr;
    while (message == 0 && p && *p) {
        const char *start = p;
        const char *end = entry_end(start);
        std::string entry(start, static_cast<size_t>(end - start));
        if (!item) {
            failure.set(SM_RECEIVE_OVERFLOW, start);
            message = failure.message;
            break;
        }
        ReceiveTarget target{};
        long rest_at = 0;
        message = resolve_target(entry, target, &rest_at);
        if (message) {
            failure.set(message, start + rest_at);
            break;
        }
        item->first_target = target.first;
        item->last_target = target.last;
        item->read_offset = 0;
        item->received = 0;
        if (stepwise) {
            if (item->target)
                fref_release(item->target, 1);
            item->target = target.ref;
            auto limit = static_cast<unsigned>(fref_occurrence_limit(target.ref));
            if (limit < bundle->step_limit)
                bundle->step_limit = limit;
            item = item->next;
        } else {
            write_item(item, target.ref, -1);
            fref_release(target.ref, 1);
            if (consume) {
                bundle_drop_first(bundle);
                item = bundle->first;
            } else {
                item = item->next;
            }
        }
        if (!*end)
            break;
        p = skip_blanks(end + 1);
    }
    if (consume || (message && stepwise && !keep))
        bundle_remove(bundle);
    return message;
}

int answer_of(int message) { return message == 0 ? 0 : message == SM_MALLOC ? -2 : -1; }

} // namespace

int fref_occurrence_limit(const FieldRef *ref)
{
    // Groups and property items have their own maximum too, not only fields and variables.
    int most = fref_max_occurs(ref);
    return most > 0 ? most : 1;
}

int fref_occurrences_in_use(const FieldRef *ref)
{
    int used = fref_num_occurs(ref);
    return used > 0 ? used : 0;
}

extern "C" {

int bundle_send_at(const char *text, const char **error_position)
{
    Failure failure;
    int message = run_send(text, failure);
    bundle_error_set(message);
    if (error_position)
        *error_position = failure.position;
    return message;
}

int bundle_receive_at(const char *text, const char **error_position)
{
    Failure failure;
    int message = run_receive(text, failure, false);
    bundle_error_set(message);
    if (error_position)
        *error_position = failure.position;
    return message;
}

int sm_send(const char *text) { return answer_of(bundle_send_at(text, nullptr)); }

int sm_receive(const char *text) { return answer_of(bundle_receive_at(text, nullptr)); }

int bundle_receive_start(const char *text)
{
    Failure failure;
    int message = run_receive(text, failure, true);
    bundle_error_set(message);
    return answer_of(message);
}

int bundle_receive_step(const char *name)
{
    Bundle *bundle = bundle_find(name);
    if (!bundle) {
        bundle_error_set(SM_SEND_INVALID_BUNDLE);
        return SM_SEND_INVALID_BUNDLE;
    }
    bundle_error_set(0);
    if (!bundle->first || bundle->first->received >= bundle->step_target)
        return 0;
    BundleUse use(bundle);
    int most = 0;
    int count = bundle->step_limit == ~0u ? -1 : static_cast<int>(bundle->step_limit);
    for (BundleItem *item = bundle->first; item; item = item->next) {
        if (!item->target)
            continue;
        int written = write_item(item, item->target, count);
        if (written > most)
            most = written;
    }
    return most;
}

} // extern "C"

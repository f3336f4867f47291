// Copying between the local data block and the current screen: sm_allget (block into screen),
// sm_lstore (screen into block), their one-field forms, and the value conversions between
// date, amount, numeric and null-text fields. Named groups copy their selections position by
// position, as the values a group named as a field reads and writes.
//
// Each occurrence is converted in full before it is written, and written by one field write,
// which either replaces the whole occurrence or leaves it as it was: a write that fails never
// leaves a half-written value. sm_allget answers 0 whatever the writes did (callers rely on it);
// sm_lstore answers -3 when one failed. Entries in state LDB_READ_ONLY are never written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>

#include "screen/arrays/array_scroll.h"
#include "screen/objects/open_screens.h"
#include "screen/bundle/bundle.h"
#include "screen/field/field_array.h"
#include "screen/field/field_inquire.h"
#include "screen/field/field_number.h"
#include "screen/field/field_text.h"
#include "screen/field/field_wrap.h"
#include "vnt/sm_memory.h"
#include "screen/ldb/ldb.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/sm_date.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_ldb.h"

namespace {

// The date/time format of a field (SDATETIME, else UDATETIME), empty when it has none.
std::string date_format(const FieldRef *ref)
{
    const SmElement *element = fref_element(ref);
    if (!element)
        return {};
    for (int key : {SDATETIME, UDATETIME}) {
        const unsigned char *record = edit_find_raw(element->widget->head.ext, key);
        if (record && record[0] > 2) {
            std::string format(reinterpret_cast<const char *>(record + 2),
                               static_cast<size_t>(record[0] - 2));
            format.resize(strnlen(format.c_str(), format.size()));
            return format;
        }
    }
    return {};
}

bool is_numeric_class(const FieldRef *ref) { return fref_char_class(ref->attrs) == CLASS_NUMERIC; }

// The text to write into the target for the source's current occurrence.
std::string converted(FieldRef *source, FieldRef *target)
{
    if (fref_is_null(source) == 1 && fref_null_text(target))
        return {}; // the empty write gives the target its own null text
    char buffer[257];
    fref_get_text(buffer, source);
    std::string text = buffer[0] ? buffer : " ";
    unsigned char source_amount[AMT_SIZE];
    const unsigned char *source_format = fref_amount_format(source, source_amount);
    if (fref_kind(target) == FREF_GROUP) {
        // A group takes the whole number the text holds, amount formatting stripped.
        std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
        if (source_format)
            strip_amount(buffer, source_format);
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(std::strtol(buffer, nullptr, 10)));
        return buffer;
    }
    std::string source_date = date_format(source);
    std::string target_date = date_format(target);
    if (!target_date.empty()) {
        if (source_date.empty()) {
            if (!is_numeric_class(source))
                return text;
            if (sm_days_to_date(std::strtol(text.c_str(), nullptr, 10)) != 0)
                return text;
        } else if (source_date == target_date || sm_date_parse(source_date.c_str(), text.c_str()) != 0) {
            return text;
        }
        if (sm_date_validate() != 0)
            return text;
        const char *made = sm_date_format(target_date.c_str());
        return made ? made : text;
    }
    if (!source_date.empty() && is_numeric_class(target)) {
        if (sm_date_parse(source_date.c_str(), text.c_str()) == 0) {
            long days = sm_date_to_days(sm_date_state());
            if (days >= 0) {
                char number[32];
                std::snprintf(number, sizeof number, "%ld", days);
                return number;
            }
        }
        return text;
    }
    unsigned char target_amount[AMT_SIZE];
    if (fref_amount_format(target, target_amount)) {
        char work[257];
        std::snprintf(work, sizeof work, "%s", text.c_str());
        if (source_format)
            strip_amount(work, source_format);
        else
            fref_strip_amount(target, work, target_amount);
        if (char *made = amt_apply(work, target_amount, target))
            return made;
        return text;
    }
    return text;
}

// The count of occurrences one side offers: what its store holds (its elements when it does
// not scroll) for fields with a character class or a null text, else the occurrences in use.
int side_count(FieldRef *ref)
{
    const SmElement *element = fref_element(ref);
    if (fref_kind(ref) == FREF_GROUP) {
        int selected = fref_num_occurs(ref);
        return selected > 0 ? selected : 0;
    }
    if (!element)
        return 1;
    const SmWidget *widget = element->widget;
    if (fref_char_class(ref->attrs) != CLASS_ALL || fref_null_text(ref))
        return widget->scroll ? widget->scroll->store.count : widget->element_count;
    return fref_occurrences_in_use(ref);
}

// Whether an occurrence holds a character that counts for its class (any non-blank one for
// fields without a class).
bool significant(const FieldRef *ref)
{
    if (!ref->data)
        return false;
    if (fref_char_class(ref->attrs) != CLASS_ALL)
        return text_has_content(ref->attrs, ref->data, ref->length);
    for (int i = 0; i < ref->length && ref->data[i]; i++)
        if (ref->data[i] != ' ')
            return true;
    return false;
}

// Word-wrapped pairs copy the whole text over the old one, the part of a longer old text beyond
// the new length deleted first, in pieces of at most 16384 characters (halved while memory for
// a piece cannot be had), so that a long text needs no copy of itself.
bool copy_wrapped(FieldRef *from, FieldRef *to)
{
    constexpr int kPiece = 16384;
    int length = fref_ww_length(from);
    if (length < 0)
        length = 0;
    if (fref_ww_truncate(to, length) < 0)
        return false;
    int piece = kPiece;
    char *buffer = nullptr;
    while (length > 0 && piece > 0 && !(buffer = static_cast<char *>(sm_fmalloc(static_cast<size_t>(piece) + 1))))
        piece /= 2;
    if (length > 0 && !buffer)
        return false;
    for (int offset = 0; offset < length;) {
        int read = fref_ww_read(from, buffer, std::min(piece, length - offset) + 1, offset);
        if (read <= 0)
            break;
        // A target that holds less keeps what fits, as a whole write would.
        if (fref_ww_write(to, buffer, read, offset) < read)
            break;
        offset += read;
    }
    sm_ffree(buffer);
    return true;
}

// Copies occurrences from `from` to `to` (a field's widget, or a block group on one side);
// `careful` leaves target occurrences the user modified or filled. Answers false when a write
// failed.
bool copy_field(void *from_object, void *to_object, bool careful)
{
    FieldRef from, to;
    fref_init(&from);
    fref_init(&to);
    if (!fref_of_object(&from, from_object, 1, FREF_READ, 0)) {
        fref_release(&from, 0);
        return true;
    }
    if (!fref_of_object(&to, to_object, 1, FREF_WRITE, 0)) {
        fref_release(&from, 0);
        fref_release(&to, 0);
        return true;
    }
    if (attrs_wrapped(from.attrs) && attrs_wrapped(to.attrs)) {
        bool ok = copy_wrapped(&from, &to);
        fref_release(&from, 0);
        fref_release(&to, 0);
        return ok;
    }
    int from_count = side_count(&from);
    int to_count = side_count(&to);
    int n = from_count > to_count ? from_count : to_count;
    int from_max = fref_max_occurs(&from), to_max = fref_max_occurs(&to);
    if (n > from_max)
        n = from_max;
    if (n > to_max)
        n = to_max;
    bool ok = true;
    for (int i = 1; i <= n; i++) {
        if (!fref_set_occ(&to, i, FREF_WRITE) || !fref_set_occ(&from, i, FREF_READ))
            continue;
        if (careful && i <= to_count && ((to.attrs[0] & ATTR_MDT) || significant(&to)))
            continue;
        std::string value = i <= from_count ? converted(&from, &to) : std::string();
        if (fref_put_text(&to, value.c_str()) < 0)
            ok = false;
    }
    fref_release(&from, 0);
    fref_release(&to, 0);
    return ok;
}

// The block object for a screen widget: in the given entry (when it is active) its field of
// the widget's name, else its group of that name; without an entry the bound one.
void *block_object(SmWidget *widget, SmScreen *entry)
{
    if (!entry)
        return ldb_bound_object(widget);
    const char *name = obj_name(widget);
    if (!name || !ldb_is_active(entry))
        return nullptr;
    int n = screen_field_by_name(name, entry);
    if (n > 0)
        return screen_widget_of_field(entry, n);
    int group_no = group_number_by_name(entry, name);
    return group_no > 0 ? entry->groups[group_no] : nullptr;
}

bool read_only_entry(void *block)
{
    SmScreen *owner = obj_head(block)->owner;
    return owner && (owner->flags & SCR_LDB_READ_ONLY);
}

// The block field's occurrences in use for a screen array of the ring (in the given entry,
// else in the first active entry holding its name); -1 when no block field has the name.
int block_count(SmWidget *array, SmScreen *entry)
{
    const char *name = obj_name(array);
    if (!name)
        return -1;
    SmScreen *holder = entry;
    if (ldb_field_lookup(name, &holder) <= 0 || !holder)
        return -1;
    return screen_num_occurs(holder, name);
}

// Before the block is copied into a scrolling screen array, the array's stores are cut so that
// occurrences the block does not fill are not left over from before (nor kept beyond what the
// block and the screen hold), and the view is moved back inside what remains.
void ldb_fit_array(SmWidget *widget, SmScreen *entry)
{
    ScrollRecord *scroll = widget->scroll;
    SmScreen *screen = widget->head.owner;
    if (!scroll || !screen || !array_store_of(scroll))
        return;
    long rows = widget->element_count;
    long most = rows, own = rows;
    ScrollRecord *member = scroll;
    int guard = 0;
    do {
        long count = block_count(member->widget, entry);
        if (count > most)
            most = count;
        if (member == scroll && count > own)
            own = count;
        ScrollStoreRecord *next = member->store.ring;
        SmWidget *next_widget = next ? static_cast<SmWidget *>(next->widget) : nullptr;
        member = next_widget && next_widget->scroll ? next_widget->scroll : scroll;
    } while (member != scroll && ++guard < 4096);
    long held = scroll->store.count;
    long target = (pr_qel7_word() & 0x1u) ? most : held + own - widget_num_occurs(widget);
    // Compared as unsigned numbers: a target below zero never cuts.
    if (static_cast<unsigned long>(target) >= static_cast<unsigned long>(held))
        return;
    long first = target - rows + 1;
    if (static_cast<unsigned long>(scroll->store.first_displayed) > static_cast<unsigned long>(first))
        sm_array_scroll_on(screen, widget_first_field(widget), static_cast<int>(first), -1);
    sm_sync_scroll_to(scroll, static_cast<int>(target));
}

struct CopyWalk {
    SmScreen *entry;
    bool careful;
    bool into_screen;
    bool ok;
};

int copy_named(SmWidget *widget, const char *, void *data)
{
    auto *walk = static_cast<CopyWalk *>(data);
    void *block = block_object(widget, walk->entry);
    if (!block)
        return 0;
    if (walk->into_screen) {
        if (!walk->careful && obj_kind(block) == SM_OBJ_WIDGET && widget->scroll && widget->scroll->increment != 0)
            ldb_fit_array(widget, walk->entry);
        copy_field(block, widget, walk->careful);
    } else if (!read_only_entry(block)) {
        if (!copy_field(widget, block, false))
            walk->ok = false;
    }
    return 0;
}

// Runs the group layer's current-screen operations on a group's own screen.
struct OnScreen {
    SmScreen *kept;
    explicit OnScreen(SmScreen *screen) : kept(sm_cur_screen) { sm_cur_screen = screen; }
    ~OnScreen() { sm_cur_screen = kept; }
};

int selections(SmGroup *group)
{
    OnScreen on(group->head.owner);
    int count = group_selected_count(group->number);
    return count > 0 ? count : 0;
}

void clear_group(SmGroup *group)
{
    OnScreen on(group->head.owner);
    group_clear_selection(group->number);
}

// Selections position by position: value k of `from` into value k of `to`, the values beyond
// from's selections written empty. Answers false when a value could not be written.
bool copy_group(SmGroup *from, SmGroup *to)
{
    int from_count = selections(from);
    int to_count = selections(to);
    int n = from_count > to_count ? from_count : to_count;
    bool ok = true;
    for (int k = 1; k <= n; k++) {
        char value[16] = "";
        if (k <= from_count && group_value_read(from, k, value) < 0)
            value[0] = '\0';
        if (group_value_write(to, k, value) < 0)
            ok = false;
    }
    return ok;
}

// The named groups of the current screen into or from the block's groups of the same names.
bool copy_groups(SmScreen *screen, bool careful, bool into_screen)
{
    bool ok = true;
    for (int g = 1; g < screen->group_count; g++) {
        SmGroup *group = screen->groups[g];
        if (!group || group->head.kind != SM_OBJ_GROUP)
            continue;
        const char *name = obj_name(group);
        if (!name)
            continue;
        if (!into_screen) {
            if (SmGroup *block = ldb_group_lookup(name, true)) {
                clear_group(block);
                if (!copy_group(group, block))
                    ok = false;
            }
            continue;
        }
        if (careful && (group->flags & GP_MODIFIED_BIT))
            continue;
        SmGroup *block = ldb_group_lookup(name, false);
        if (!block)
            continue;
        int kind = group_kind(group);
        if (careful) {
            // A choice already made on the screen stays (a radio group's first member is
            // its resting choice, not one the user made).
            char first[16];
            int value = group_value_read(group, 1, first) > 0 ? std::atoi(first) : 0;
            if (value > 1 || (value == 1 && kind != 1))
                continue;
        } else if (kind != 1) {
            clear_group(group);
        }
        copy_group(block, group);
    }
    return ok;
}

// Clears the binding flag of the current screen for the call and restores it.
struct BindingPause {
    SmScreen *screen;
    std::uint32_t kept;
    explicit BindingPause(SmScreen *s) : screen(s), kept(s ? s->flags & SCR_IN_ENTRY_EXIT : 0)
    {
        if (screen)
            screen->flags &= ~SCR_IN_ENTRY_EXIT;
    }
    ~BindingPause()
    {
        if (screen)
            screen->flags |= kept;
    }
};

// One screen field into or from the block.
int one_field(int careful, SmScreen *entry, bool entry_given, int field_no, const char *name,
              bool into_screen)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return -1;
    SmWidget *widget = name ? screen_widget_by_name(name, screen)
                            : screen_widget_of_field(screen, field_no);
    if (!widget)
        return -1;
    // With the lookup off or nothing loaded no entry is known: that answers first.
    if (!ldb_lookup_enabled())
        return -2;
    if (entry_given && !entry)
        return -4;
    BindingPause pause(screen);
    void *block = block_object(widget, entry);
    if (!block)
        return -2;
    if (into_screen) {
        if (!careful && obj_kind(block) == SM_OBJ_WIDGET && widget->scroll && widget->scroll->increment != 0)
            ldb_fit_array(widget, entry);
        copy_field(block, widget, careful != 0);
        return 0;
    }
    if (read_only_entry(block))
        return 0;
    return copy_field(widget, block, false) ? 0 : -3;
}

} // namespace

extern "C" {

int sm_allget(int careful)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return 0;
    // Once the block has been copied in, the screen's fields stop binding to it.
    screen->flags &= ~SCR_IN_ENTRY_EXIT;
    if (!ldb_lookup_enabled())
        return 0;
    rules_tell_debugger(2, 0, nullptr);
    CopyWalk walk{nullptr, careful != 0, true, true};
    screen_each_named_widget(screen, copy_named, &walk);
    copy_groups(screen, careful != 0, true);
    return 0;
}

int sm_lstore(void)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !ldb_lookup_enabled())
        return 0;
    rules_tell_debugger(2, 9, nullptr);
    BindingPause pause(screen);
    CopyWalk walk{nullptr, false, false, true};
    screen_each_named_widget(screen, copy_named, &walk);
    bool groups_ok = copy_groups(screen, false, false);
    return walk.ok && groups_ok ? 0 : -3;
}

int sm_h_ldb_fld_get(int careful, int handle, int field_no)
{
    return one_field(careful, ldb_entry_of_handle(handle), true, field_no, nullptr, true);
}
int sm_n_ldb_fld_get(int careful, const char *entry, int field_no)
{
    return one_field(careful, ldb_entry_of_name(entry), true, field_no, nullptr, true);
}
int sm_h_ldb_n_fld_get(int careful, int handle, const char *field)
{
    return field ? one_field(careful, ldb_entry_of_handle(handle), true, 0, field, true) : -1;
}
int sm_n_ldb_n_fld_get(int careful, const char *entry, const char *field)
{
    return field ? one_field(careful, ldb_entry_of_name(entry), true, 0, field, true) : -1;
}
int sm_h_ldb_fld_store(int handle, int field_no)
{
    return one_field(0, ldb_entry_of_handle(handle), true, field_no, nullptr, false);
}
int sm_n_ldb_fld_store(const char *entry, int field_no)
{
    return one_field(0, ldb_entry_of_name(entry), true, field_no, nullptr, false);
}
int sm_h_ldb_n_fld_store(int handle, const char *field)
{
    return field ? one_field(0, ldb_entry_of_handle(handle), true, 0, field, false) : -1;
}
int sm_n_ldb_n_fld_store(const char *entry, const char *field)
{
    return field ? one_field(0, ldb_entry_of_name(entry), true, 0, field, false) : -1;
}

int sm_ldb_screen_opened(int careful)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return 0;
    if (screen->flags & SCR_IN_ENTRY_EXIT)
        return sm_allget(careful);
    return 0;
}

} // extern "C"

// Resolving field references: from a field number, a reference text or a parsed reference to
// the one FieldRef that says which occurrence of which field, group or variable is meant.
//
// Names resolve against the screen of the scope (the current screen, a named or numbered open
// window, or every window from the top down), then the local data block, @-variables and KSL
// variables. While a screen's entry or exit processing runs, its named fields bind to the
// same-named fields of the local data block: references to them are made on the block.
#include "screen/field/field_ref.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "screen/rules/script_slots.h"
#include "screen/arrays/array_scroll.h"
#include "screen/objects/open_screens.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/property_slots.h"
#include "screen/field/field_number.h"
#include "screen/field/field_text.h"
#include "screen/ldb/ldb.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_fname.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

namespace {

bool widget_scrolls(const SmWidget *widget) { return widget && widget->scroll; }

int first_shown(const SmWidget *widget)
{
    return widget->scroll->store.first_displayed > 0 ? widget->scroll->store.first_displayed : 1;
}

// The owned copy of a KSL variable's occurrence, which a store writes back through the engine.
FieldRef *fill_ksl_variable(FieldRef *ref, KslVar *var, int occurrence)
{
    if (occurrence <= 0)
        occurrence = 1;
    int max = script_var_occurrences(var);
    if (occurrence > max && max > 0)
        return nullptr;
    auto *copy = static_cast<char *>(sm_fmalloc(256));
    if (!copy)
        return nullptr;
    std::memset(copy, 0, 256);
    const std::string &text = script_var_get(var, occurrence);
    std::memcpy(copy, text.data(), text.size() < 255 ? text.size() : 255);
    int length = script_var_length(var);
    ref->ksl_descriptor = VarDescriptor{0, max > 0 ? max : 1, length, copy, var, 0};
    ref->kind = FREF_VARIABLE;
    ref->occurrence = occurrence;
    ref->length = static_cast<unsigned char>(length);
    ref->data = copy;
    ref->flags |= FREF_OWNS_DATA;
    ref->target = &ref->ksl_descriptor;
    std::memset(ref->attrs, 0, sizeof ref->attrs);
    return ref;
}

// The text and attribute bytes of occurrence k of a scrolling array that no element shows,
// fetched from the array's store into a buffer the reference owns. An occurrence the store does
// not hold yet is marked missing: it reads empty, and a write makes it. False when memory runs
// out.
bool fetch_offscreen(FieldRef *ref, SmWidget *widget, int k)
{
    ScrollStoreRecord *core = array_store_of(widget->scroll);
    if (!core || k > core->count || core->length < 1) {
        ref->flags |= FREF_MISSING;
        return true;
    }
    if (sm_occbuf_blank(ref) < 0)
        return false;
    ScrollOccurrence occurrence{};
    occurrence.occurrence = k;
    occurrence.data = ref->data;
    if (sm_scroll_get_occ(core, &occurrence) < 0) {
        sm_ffree(ref->data);
        ref->data = nullptr;
        ref->flags &= static_cast<std::uint16_t>(~FREF_OWNS_DATA);
        ref->flags |= FREF_MISSING;
        return true;
    }
    std::memcpy(ref->attrs, occurrence.attributes, 4);
    return true;
}

unsigned property_flags(const FieldRef *ref)
{
    return (ref->flags & FREF_BY_ELEMENT) ? PR_ID_ELEMENT : 0;
}

// Item p of a property reference read as text into a buffer the reference owns (p 0: item 1,
// without naming it). An item the object does not have reads empty for a write, has no data
// for an inquiry and is marked missing otherwise. False for any other error of the property
// layer, which stays its last error.
bool fetch_property_item(FieldRef *ref, int p, int mode)
{
    int prop = fref_property_id(ref);
    unsigned flags = property_flags(ref);
    ref->occurrence = p > 0 ? p : 1;
    ref->flags &= static_cast<std::uint16_t>(~(FREF_MISSING | FREF_PROP_OCC));
    ref->length = 255;
    if (p > 1 && prop_max_items(flags, ref->object_id, prop) < p) {
        prop_set_last_error(PR_E_PROP_ITEM);
        return false;
    }
    if (p > 0)
        ref->flags |= FREF_PROP_OCC;
    const char *text = prop_get_str(flags, ref->object_id, ref->item, prop, p);
    if (!text) {
        int error = prop_last_error();
        if (error != PR_E_ITEM && error != PR_E_PROP_ITEM)
            return false;
        if (mode == FREF_INQUIRE)
            return true;
        if (mode != FREF_WRITE) {
            ref->flags |= FREF_MISSING;
            return true;
        }
        text = "";
    }
    auto *buffer = static_cast<char *>(sm_fmalloc(256));
    if (!buffer) {
        prop_set_last_error(SM_MALLOC);
        return false;
    }
    std::memset(buffer, 0, 256);
    std::strncpy(buffer, text, 255);
    ref->data = buffer;
    ref->flags |= FREF_OWNS_DATA;
    return true;
}

// A group reference's value at its occurrence, fetched into a buffer the reference owns: the
// group position of that selection right-aligned in the data length, blanks when fewer items
// are selected. False beyond the group's most occurrences (a group without members still
// names its one empty value) or when memory runs out.
bool fetch_group_value(FieldRef *ref)
{
    auto *group = static_cast<SmGroup *>(ref->target);
    int most = group_max_occurrences(group);
    if (ref->occurrence > (most > 0 ? most : 1))
        return false;
    auto *buffer = static_cast<char *>(sm_fmalloc(static_cast<size_t>(ref->length) + 1));
    if (!buffer)
        return false;
    if (group_value_read(group, ref->occurrence, buffer) < 0) {
        std::memset(buffer, ' ', ref->length);
        buffer[ref->length] = '\0';
    }
    ref->data = buffer;
    ref->flags |= FREF_OWNS_DATA;
    return true;
}

// The lines of a wrapped text are one field: its marks (modified, validated) live in the
// widget's first element, whichever line a reference names.
FieldRef *take_wrapped_marks(FieldRef *ref, const SmWidget *widget)
{
    if (widget->first && attrs_wrapped(widget->first->bits)) {
        std::memcpy(ref->attrs, widget->first->bits, 4);
        ref->element_word = widget->first->spare_word;
    }
    return ref;
}

// Filling a reference from element p at occurrence k (0: the one p shows).
FieldRef *fill_from_element(FieldRef *ref, SmElement *p, int k, int mode)
{
    SmWidget *widget = p->widget;
    if (!widget)
        return nullptr;
    ref->length = static_cast<unsigned char>(widget_length(widget));
    unsigned char kind = FREF_ELEMENT;
    if (widget_scrolls(widget)) {
        if (k > 0) {
            int shown = widget_element_showing(widget, k);
            if (shown < 0)
                return nullptr;
            if (shown > 0)
                p = ref->screen ? ref->screen->elements[shown - 1] : p;
            kind = shown > 0 && mode != FREF_OFFSCREEN_FORM ? FREF_SHOWN : FREF_OFFSCREEN;
        } else {
            k = element_shown_occurrence(p);
            kind = mode != FREF_OFFSCREEN_FORM ? FREF_SHOWN : FREF_OFFSCREEN;
        }
        if (kind == FREF_OFFSCREEN) {
            // The array's occurrences beyond its elements live in its scrolling store; an
            // element whose occurrence is shown still hands out its text in the off-screen form.
            ref->kind = kind | ((ref->screen && (ref->screen->flags & SCR_LDB)) ? FREF_LDB : 0);
            ref->target = p;
            ref->occurrence = k;
            std::memcpy(ref->attrs, p->bits, 4);
            ref->element_word = p->spare_word;
            ref->flags &= ~FREF_MISSING;
            ref->data = nullptr;
            if (mode == FREF_INQUIRE)
                return ref;
            if (widget_element_showing(widget, k) > 0) {
                auto *copy = static_cast<char *>(sm_fmalloc(ref->length + 1));
                if (!copy)
                    return nullptr;
                std::memcpy(copy, p->data, ref->length);
                copy[ref->length] = '\0';
                ref->data = copy;
                ref->flags |= FREF_OWNS_DATA;
                if (fref_strip_mask(ref) < 0)
                    return nullptr;
            } else if (!fetch_offscreen(ref, widget, k)) {
                return nullptr;
            }
            return take_wrapped_marks(ref, widget);
        }
    } else {
        int c = static_cast<int>(p - widget->first) + 1;
        if (k > 0 && k != c) {
            if (k > widget->element_count)
                return nullptr;
            p = widget->first + (k - 1);
        }
        if (k <= 0)
            k = c;
    }
    ref->occurrence = k;
    ref->kind = kind | ((ref->screen && (ref->screen->flags & SCR_LDB)) ? FREF_LDB : 0);
    ref->target = p;
    std::memcpy(ref->attrs, p->bits, 4);
    ref->element_word = p->spare_word;
    ref->data = p->data;
    ref->flags &= ~FREF_OWNS_DATA;
    // The element shows a masked field's data merged with the mask's literals; the reference
    // (like the scrolling store) holds the data characters alone, and storing merges them again.
    if (fref_strip_mask(ref) < 0)
        return nullptr;
    return take_wrapped_marks(ref, widget);
}

// The screen is in its entry or exit processing and is no block screen: its named fields and
// groups bind to the block.
bool screen_binds(const SmScreen *screen)
{
    return screen && (screen->flags & (SCR_IN_ENTRY_EXIT | SCR_LDB)) == SCR_IN_ENTRY_EXIT;
}

// The text of a block field that a screen group binds to becomes the group's value: its whole
// number by the digit rule, written at the start of a blank-filled copy the reference owns.
// False when memory runs out.
bool group_digits_from_field(FieldRef *ref)
{
    char text[257];
    fref_get_text(text, ref);
    char digits[32];
    std::snprintf(digits, sizeof digits, "%ld", int_from_digits(text));
    const size_t length = ref->length;
    auto *copy = static_cast<char *>(sm_fmalloc(length + 1));
    if (!copy)
        return false;
    std::memset(copy, ' ', length);
    copy[length] = '\0';
    size_t n = std::strlen(digits);
    std::memcpy(copy, digits, n < length ? n : length);
    if (ref->flags & FREF_OWNS_DATA)
        sm_ffree(ref->data);
    ref->data = copy;
    ref->flags |= FREF_OWNS_DATA;
    return true;
}

// A bound reference is made on the block object instead (a block field at the same
// occurrence, or a block group), remembering the screen object it stands for; null when the
// object binds to nothing, the reference then being as before.
FieldRef *bind_to_block(FieldRef *ref, void *object, int occurrence, int mode)
{
    void *block = ldb_bound_object(object);
    if (!block)
        return nullptr;
    std::uint16_t kept = ref->flags;
    SmScreen *screen = ref->screen;
    FieldRef *made = nullptr;
    ref->screen = obj_head(block)->owner;
    if (obj_kind(block) == SM_OBJ_WIDGET) {
        auto *widget = static_cast<SmWidget *>(block);
        if (widget->first)
            made = fill_from_element(ref, widget->first, occurrence, mode);
    } else {
        made = fref_of_object(ref, block, occurrence, mode, 0);
    }
    // A screen group bound to a block field reads the whole number the field holds.
    if (made && obj_kind(object) == SM_OBJ_GROUP && obj_kind(block) == SM_OBJ_WIDGET &&
        mode != FREF_INQUIRE && !group_digits_from_field(ref))
        made = nullptr;
    if (made) {
        ref->flags |= kept | FREF_LDB_BOUND;
        ref->bound_object = object;
        return ref;
    }
    fref_release(ref, 0);
    ref->flags = kept;
    ref->screen = screen;
    return nullptr;
}

FieldRef *bind_element(FieldRef *ref, SmScreen *screen, SmElement *p, int k, int mode)
{
    if (!screen_binds(screen) || !p->widget)
        return nullptr;
    return bind_to_block(ref, p->widget, k > 0 ? k : element_shown_occurrence(p), mode);
}

FieldRef *resolve_number(FieldRef *ref, SmScreen *screen, int n, int e, int k, int mode)
{
    if (!screen || n < 1 || n > screen->element_count || !screen->elements[n - 1])
        return nullptr;
    SmElement *p = screen->elements[n - 1];
    if (e > 0) {
        if (!p->widget || e > p->widget->element_count)
            return nullptr;
        p = p->widget->first + (e - 1);
        ref->flags |= FREF_BY_ELEMENT;
    }
    if (k > 0) {
        ref->flags |= FREF_OCC_GIVEN;
    } else if (!widget_scrolls(p->widget) && e > 0) {
        k = e;
    }
    ref->screen = screen;
    if (FieldRef *bound = bind_element(ref, screen, p, k, mode))
        return bound;
    return fill_from_element(ref, p, k, mode);
}

// The window at a stack position counted from the bottom (0) upwards.
SmScreen *window_at(int position)
{
    SmScreen *bottom = sm_top_window;
    int count = 0;
    while (bottom && bottom->below) {
        bottom = bottom->below;
    }
    for (SmScreen *s = bottom; s; s = s->above)
        ++count;
    if (position < 0)
        position += count;
    SmScreen *s = bottom;
    for (int i = 0; s && i < position; ++i)
        s = s->above;
    return position < 0 ? nullptr : s;
}

FieldRef *search_screen(FieldRef *ref, SmScreen *screen, const RefSpec *parsed, int e, int k,
                        int mode)
{
    if (!screen)
        return nullptr;
    if (parsed->kind == REF_FIELD_NUMBER)
        return resolve_number(ref, screen, parsed->field_number, e, k, mode);
    int n = screen_field_by_name(parsed->name, screen);
    if (n == 0) {
        void *object = screen_find_object(parsed->name, screen);
        if (object && obj_kind(object) == SM_OBJ_GROUP && e == 0)
            return fref_of_object(ref, object, k, mode, 1);
        return nullptr;
    }
    return resolve_number(ref, screen, n, e, k, mode);
}

FieldRef *resolve_name_or_number(RefSpec *parsed, FieldRef *ref, int mode, bool script_vars)
{
    int e = 0, k = 0;
    if (parsed->subscript_kind == 8 || parsed->subscript_kind == 9) {
        ref->flags |= FREF_OCC_GIVEN;
        if (parsed->subscript_kind == 9) {
            ref->flags |= FREF_BY_ELEMENT;
            e = parsed->occurrence;
        } else {
            k = parsed->occurrence;
        }
        if (e < 0 || k < 0)
            return nullptr;
    }
    bool by_name = parsed->kind == REF_NAME;
    if (by_name ? parsed->name[0] == '\0' : parsed->field_number == 0)
        return nullptr;
    int scope = parsed->qualifier_kind;
    if (scope & 0x4)
        ref->flags |= FREF_ALL_SCREENS;
    if (scope == 4) {
        if (by_name && parsed->name[0] == '@')
            return nullptr;
        if (!by_name)
            ref->flags |= FREF_BY_NUMBER;
    }
    SmScreen *screen = nullptr;
    switch (scope) {
    case 0: screen = sm_cur_screen; break;
    case 2: screen = screen_find_open(parsed->qualifier_name); break;
    case 4: screen = sm_top_window; break;
    case 8: screen = window_at(parsed->window_number); break;
    case 18: screen = ldb_entry_of_name(parsed->qualifier_name); break;
    // A local-data-block entry by number: its handle, carried in the window-number slot.
    case 24: screen = ldb_entry_of_handle(parsed->window_number); break;
    case 20:
        // Every active entry of the local data block, by name only.
        if (!by_name || e > 0 || parsed->name[0] == '@')
            return nullptr;
        return ldb_resolve(ref, parsed->name, k, mode);
    default: return nullptr;
    }
    RefSpec local = *parsed;
    if (by_name && parsed->name[0] == '@') {
        if (std::strcmp(parsed->name, "@current") == 0) {
            if (!screen || !screen->current_element)
                return nullptr;
            local.kind = REF_FIELD_NUMBER;
            local.field_number = screen->current_element->field_no;
            by_name = false;
        } else {
            if (scope != 0 || e > 0)
                return nullptr;
            return at_var_ref(ref, parsed->name, k > 0 ? k : 1);
        }
    }
    if (script_vars && by_name && scope == 0 && e == 0) {
        if (KslVar *var = script_var_find(parsed->name, true))
            return fill_ksl_variable(ref, var, k);
    }
    for (SmScreen *s = screen; s; s = s->below) {
        if (FieldRef *found = search_screen(ref, s, &local, e, k, mode))
            return found;
        if (scope != 4)
            break;
    }
    if ((scope != 0 && scope != 4) || !by_name || e > 0)
        return nullptr;
    if (FieldRef *block = ldb_resolve(ref, parsed->name, k, mode))
        return block;
    if (scope != 0)
        return nullptr;
    if (KslVar *var = script_var_find(parsed->name, false))
        return fill_ksl_variable(ref, var, k);
    return nullptr;
}

// An object id's widget or group at subscript `sub` (an element number when `element_sub`
// is set or the id names an element, else an occurrence).
FieldRef *resolve_id_node(ObjIdNode *node, int sub, bool element_sub, FieldRef *ref, int mode)
{
    if (!node || !node->object)
        return nullptr;
    void *object = node->object;
    bool element_id = node->flags & PR_ID_ELEMENT;
    if (obj_kind(object) != SM_OBJ_WIDGET) {
        if (element_sub)
            return nullptr;
        return fref_of_object(ref, object, sub, mode, 0);
    }
    auto *widget = static_cast<SmWidget *>(object);
    int e = 0, k = 0;
    if (element_sub || (sub && element_id))
        e = sub;
    else if (sub)
        k = sub;
    else if (element_id)
        e = 1;
    return resolve_number(ref, widget->head.owner, widget_first_field(widget), e, k, mode);
}

FieldRef *resolve_object_id(RefSpec *parsed, FieldRef *ref, int mode)
{
    int sub = parsed->subscript_kind ? parsed->occurrence : 0;
    return resolve_id_node(pr_id_lookup(0, parsed->object_id), sub, parsed->subscript_kind == 9, ref, mode);
}

FieldRef *resolve_parsed(RefSpec *parsed, FieldRef *ref, int default_occurrence, int mode,
                         bool script_vars)
{
    FieldRef *result;
    if (parsed->property_id > 0) {
        if (parsed->object_id <= 0)
            return nullptr;
        ref->kind = FREF_PROPERTY;
        ref->screen = nullptr;
        ref->target = reinterpret_cast<void *>(static_cast<std::intptr_t>(parsed->property_id));
        ref->object_id = parsed->object_id;
        ref->item = parsed->subscript_kind ? parsed->occurrence : 0;
        if (parsed->subscript_kind == 9)
            ref->flags |= FREF_BY_ELEMENT;
        int item = parsed->property_index > 0 ? parsed->property_index : 0;
        result = fetch_property_item(ref, item, mode) ? ref : nullptr;
    } else if (parsed->object_id > 0) {
        result = resolve_object_id(parsed, ref, mode);
    } else {
        result = resolve_name_or_number(parsed, ref, mode, script_vars);
    }
    if (!result)
        return nullptr;
    if (parsed->subscript_kind == 0 && default_occurrence > 0 && !(parsed->qualifier_kind & 0x4) &&
        fref_is_element(result) && fref_max_occurrences(result) > 1)
        result = fref_set_occ(result, default_occurrence, mode);
    if (!result)
        return nullptr;
    result->substring_start = parsed->substring_start;
    result->substring_length = parsed->substring_length;
    parsed->field_ref = result;
    return result;
}

} // namespace

int sm_occbuf_blank(FieldRef *ref)
{
    SmElement *element = fref_kind(ref) == FREF_OFFSCREEN ? fref_element(ref) : nullptr;
    ScrollStoreRecord *core = element && element->widget ? array_store_of(element->widget->scroll) : nullptr;
    if (!core || core->length < 1 || ref->occurrence < 1 || ref->occurrence > core->maximum)
        return -1;
    int size = core->length > ref->length ? core->length : ref->length;
    auto *buffer = static_cast<char *>(sm_fmalloc(static_cast<size_t>(size) + 1));
    if (!buffer)
        return -1;
    std::memset(buffer, ' ', static_cast<size_t>(size));
    buffer[size] = '\0';
    sm_blank_occurrence(core, ref->occurrence, buffer);
    std::memcpy(ref->attrs, core->attributes, 4);
    ref->data = buffer;
    ref->flags |= FREF_OWNS_DATA;
    ref->flags &= static_cast<std::uint16_t>(~FREF_MISSING);
    return 0;
}

int widget_length(const SmWidget *widget)
{
    int length = widget_data_length(widget);
    if (widget->type == WT_RADIO_BUTTON || widget->type == WT_CHECK_BOX)
        length -= 4;
    return length < 0 ? 0 : length;
}

int fref_max_occurrences(const FieldRef *ref)
{
    const SmElement *element = fref_element(ref);
    if (!element || !element->widget)
        return 0;
    if (element->widget->scroll)
        return element->widget->scroll->store.maximum;
    return element->widget->element_count;
}

int group_data_length(const SmGroup *group)
{
    int digits = 1;
    for (int total = group ? group->total_occurrences : 0; total >= 10; total /= 10)
        digits++;
    return digits;
}

int group_max_occurrences(const SmGroup *group)
{
    if (!group)
        return 0;
    return (group->flags & GP_SINGLE_BIT) ? 1 : group->total_occurrences;
}

int element_shown_occurrence(const SmElement *element)
{
    const SmWidget *widget = element->widget;
    int index = static_cast<int>(element - widget->first) + 1;
    if (!widget->scroll)
        return index;
    int occurrence = index + first_shown(widget) - 1;
    const ScrollRecord *scroll = widget->scroll;
    if ((scroll->store.flags & 0x20) && scroll->store.count > 0 && occurrence > scroll->store.count)
        occurrence = (occurrence - 1) % scroll->store.count + 1;
    return occurrence;
}

int widget_element_showing(const SmWidget *widget, int occurrence)
{
    if (occurrence < 1)
        return -1;
    if (!widget->scroll) {
        if (occurrence > widget->element_count)
            return -1;
        return widget->first[occurrence - 1].field_no;
    }
    if (occurrence > widget->scroll->store.maximum)
        return -1;
    int index = occurrence - first_shown(widget);
    // A window that runs past the maximum shows occurrence 1 after the maximum.
    if (index < 0 && widget->scroll->store.maximum > 0)
        index += widget->scroll->store.maximum;
    if (index < 0 || index >= widget->element_count)
        return 0;
    return widget->first[index].field_no;
}

void fref_init(FieldRef *ref) { std::memset(ref, 0, sizeof *ref); }

FieldRef *fref_make(FieldRef *ref, const char *text, int field_no, int element, int occurrence,
                    int mode)
{
    fref_init(ref);
    if (!text || !*text)
        return resolve_number(ref, sm_cur_screen, field_no, element, occurrence, mode);
    RefSpec parsed{};
    const char *cursor = text;
    const char *error = nullptr;
    if (calc_parse_ref(&parsed, &cursor, field_no, 0, 0, &error) != 0 || *cursor != '\0')
        return nullptr;
    if (element > 0 || occurrence > 0) {
        if (parsed.property_id > 0) {
            if (element > 0 || parsed.property_index != 0)
                return nullptr;
            parsed.property_index = occurrence;
        } else {
            if (parsed.subscript_kind != 0)
                return nullptr;
            if (occurrence > 0) {
                parsed.subscript_kind = 8;
                parsed.occurrence = occurrence;
            } else {
                parsed.subscript_kind = 9;
                parsed.occurrence = element;
            }
        }
    }
    FieldRef *result = resolve_parsed(&parsed, ref, 0, mode, false);
    if (!result)
        fref_release(ref, 0);
    return result;
}

FieldRef *fref_make_on_screen(FieldRef *ref, SmScreen *screen, const char *text, int field_no,
                              int element, int occurrence, int mode)
{
    SmScreen *previous = sm_cur_screen;
    if (screen)
        sm_cur_screen = screen;
    FieldRef *result = fref_make(ref, text, field_no, element, occurrence, mode);
    sm_cur_screen = previous;
    return result;
}

FieldRef *fref_from_parse(RefSpec *parsed, FieldRef *ref, int default_occurrence, int mode)
{
    fref_init(ref);
    FieldRef *result = resolve_parsed(parsed, ref, default_occurrence, mode, true);
    if (!result)
        fref_release(ref, 0);
    return result;
}

FieldRef *fref_of_object(FieldRef *ref, void *object, int occurrence, int mode, int binding)
{
    if (!object)
        return nullptr;
    SmScreen *screen = obj_head(object)->owner;
    ref->screen = screen;
    int kind = obj_kind(object);
    if (kind == SM_OBJ_WIDGET) {
        auto *widget = static_cast<SmWidget *>(object);
        if (!widget->first)
            return nullptr;
        if (binding) {
            if (FieldRef *bound = bind_element(ref, screen, widget->first, occurrence, mode))
                return bound;
        }
        return fill_from_element(ref, widget->first, occurrence, mode);
    }
    if (kind == SM_OBJ_GROUP) {
        auto *group = static_cast<SmGroup *>(object);
        if (binding && screen_binds(screen)) {
            if (FieldRef *bound = bind_to_block(ref, group, occurrence > 0 ? occurrence : 1, mode))
                return bound;
        }
        ref->kind = FREF_GROUP | ((screen && (screen->flags & SCR_LDB)) ? FREF_LDB : 0);
        ref->length = static_cast<unsigned char>(group_data_length(group));
        ref->target = group;
        ref->occurrence = occurrence > 0 ? occurrence : 1;
        ref->data = nullptr;
        if (mode == FREF_INQUIRE)
            return ref;
        return fetch_group_value(ref) ? ref : nullptr;
    }
    return nullptr;
}

FieldRef *fref_of_id(FieldRef *ref, int id_flags, int object_id, int occurrence, int mode)
{
    fref_init(ref);
    if (object_id <= 0 || occurrence < 0)
        return nullptr;
    FieldRef *result = resolve_id_node(pr_id_lookup(id_flags & PR_ID_SPACE_MASK, object_id), occurrence, false,
                                       ref, mode);
    if (!result)
        fref_release(ref, 0);
    return result;
}

FieldRef *fref_of_widget(FieldRef *ref, SmWidget *widget, int mode)
{
    return fref_of_widget_elem(ref, widget, 1, mode);
}

FieldRef *fref_of_widget_elem(FieldRef *ref, SmWidget *widget, int occurrence, int mode)
{
    fref_init(ref);
    if (!widget || !widget->first)
        return nullptr;
    ref->screen = widget->head.owner;
    return fill_from_element(ref, widget->first, occurrence, mode);
}

FieldRef *fref_of_element(FieldRef *ref, SmElement *element, int occurrence, int mode)
{
    fref_init(ref);
    if (!element || !element->widget)
        return nullptr;
    ref->screen = element->widget->head.owner;
    return fill_from_element(ref, element, occurrence, mode);
}

FieldRef *fref_set_occ(FieldRef *ref, int occurrence, int mode)
{
    if (!ref || occurrence <= 0)
        return nullptr;
    int kind = fref_kind(ref);
    if (kind == FREF_CONSTANT)
        return occurrence == 1 && mode != FREF_WRITE ? ref : nullptr;
    bool detached = ref->kind & FREF_DETACHED;
    char *kept = nullptr;
    if (detached && (ref->flags & FREF_OWNS_DATA))
        kept = ref->data;
    else if (ref->flags & FREF_OWNS_DATA)
        sm_ffree(ref->data);
    ref->flags &= ~FREF_OWNS_DATA;
    ref->data = nullptr;
    ref->occurrence = occurrence;
    FieldRef *result = nullptr;
    switch (kind) {
    case FREF_ELEMENT:
    case FREF_SHOWN:
    case FREF_OFFSCREEN: {
        auto *element = static_cast<SmElement *>(ref->target);
        result = fill_from_element(ref, element->widget->first, occurrence, mode);
        break;
    }
    case FREF_GROUP:
        result = mode == FREF_INQUIRE || fetch_group_value(ref) ? ref : nullptr;
        break;
    case FREF_PROPERTY: result = fetch_property_item(ref, occurrence, mode) ? ref : nullptr; break;
    case FREF_VARIABLE: {
        auto *desc = static_cast<VarDescriptor *>(ref->target);
        if (occurrence > desc->max_occurrences)
            break;
        if (desc->ksl_var) {
            result = fill_ksl_variable(ref, static_cast<KslVar *>(desc->ksl_var), occurrence);
        } else {
            ref->data = desc->data + (occurrence - 1) * desc->slot_length;
            result = ref;
        }
        break;
    }
    default: break;
    }
    if (detached && kept) {
        if (result) {
            std::memcpy(kept, result->data ? result->data : "", result->length);
            if (result->flags & FREF_OWNS_DATA)
                sm_ffree(result->data);
            result->data = kept;
            result->flags |= FREF_OWNS_DATA;
        } else {
            sm_ffree(kept);
        }
    }
    return result;
}

FieldRef *fref_find_next(FieldRef *ref, int mode)
{
    if (!ref || !(ref->flags & FREF_ALL_SCREENS) || !ref->target)
        return nullptr;
    // Groups are sought again by name, fields by name or by their field number.
    bool group = fref_kind(ref) == FREF_GROUP;
    if (!group && !fref_is_element(ref))
        return nullptr;
    auto *element = group ? nullptr : static_cast<SmElement *>(ref->target);
    int field_no = element ? element->field_no : 0;
    std::string name;
    if (const char *object_name = group ? obj_name(ref->target) : obj_name(element->widget))
        name = object_name;
    if (group && name.empty())
        return nullptr;
    int occurrence = ref->occurrence;
    std::uint16_t kept_flags = ref->flags & (FREF_ALL_SCREENS | FREF_BY_NUMBER);
    // Below the bottom window the walk goes on through the active entries of the local data
    // block (which are linked through the same `below` links).
    auto next_screen = [](SmScreen *s) -> SmScreen * {
        if (!s)
            return nullptr;
        if (s->below || (s->flags & SCR_LDB))
            return s->below;
        return ldb_lookup_enabled() ? ldb_first : nullptr;
    };
    for (SmScreen *s = next_screen(ref->screen); s; s = next_screen(s)) {
        if ((s->flags & SCR_LDB) && !ldb_is_active(s))
            continue;
        if (group) {
            int group_no = group_number_by_name(s, name.c_str());
            if (group_no <= 0)
                continue;
            fref_release(ref, 0);
            fref_init(ref);
            ref->flags = kept_flags;
            if (fref_of_object(ref, s->groups[group_no], occurrence, mode, 0))
                return ref;
            continue;
        }
        int n = (kept_flags & FREF_BY_NUMBER) ? field_no : screen_field_by_name(name.c_str(), s);
        if (n < 1 || n > s->element_count)
            continue;
        fref_release(ref, 0);
        fref_init(ref);
        ref->flags = kept_flags;
        if (resolve_number(ref, s, n, 0, occurrence, mode))
            return ref;
    }
    return nullptr;
}

void fref_release(FieldRef *ref, int free_self)
{
    if (!ref)
        return;
    if (ref->flags & FREF_OWNS_DATA)
        sm_ffree(ref->data);
    ref->flags &= ~FREF_OWNS_DATA;
    ref->data = nullptr;
    if (free_self)
        sm_ffree(ref);
}

SmScreen *fref_screen(const FieldRef *ref)
{
    if (ref->screen)
        return ref->screen;
    if (fref_is_element(ref) && ref->target)
        return static_cast<SmElement *>(ref->target)->widget->head.owner;
    if (fref_kind(ref) == FREF_GROUP && ref->target)
        return static_cast<SmGroup *>(ref->target)->head.owner;
    return sm_cur_screen;
}

SmScreen *screen_find_open(const char *name)
{
    if (!name || !*name)
        return nullptr;
    // Windows match by their base name, directory removed, compared as names are.
    auto base = [](const char *text) {
        const char *slash = std::strrchr(text, '/');
        const char *back = std::strrchr(text, '\\');
        if (back && (!slash || back > slash))
            slash = back;
        return std::string(slash ? slash + 1 : text);
    };
    // A base name also matches in its screen-file form (the screen extension added when it has
    // none): "form" finds a window opened as "form.scr" and the other way round.
    auto expanded = [](const std::string &text) {
        if (text.empty() || text.size() > 256)
            return std::string();
        char *made = fname_make(text.c_str(), nullptr, kw_bin_kind_ext(KW_KIND_SCREEN), FN_DEFAULT_EXT);
        std::string result = made ? made : "";
        sm_ffree(made);
        return result;
    };
    auto same = [](const std::string &a, const std::string &b) {
        return !a.empty() && !b.empty() && sm_name_cmp(a.c_str(), b.c_str()) == 0;
    };
    std::string wanted = base(name);
    std::string wanted_file = expanded(wanted);
    for (SmScreen *s = sm_top_window; s; s = s->below) {
        if (!s->name)
            continue;
        std::string own = base(s->name);
        if (same(own, wanted) || same(own, wanted_file) || same(expanded(own), wanted_file))
            return s;
    }
    return nullptr;
}

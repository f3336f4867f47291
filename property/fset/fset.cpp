// Field settings by code: the preconditions and dispatch of fset_apply, the exported sm_fset
// family, the widget-level entry for the rest of the runtime, and edit records by ED_ code.
//
// A set that fails its checks changes nothing; after a set from outside the screen's element
// table is in field order again.
#include "property/core/manager_slots.h"
#include "property/fset/fset.h"

#include "screen/arrays/array_scroll.h"
#include "screen/objects/manager_slots.h"
#include "screen/objects/open_screens.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/obj_ids.h"
#include "property/fset/fset_layout.h"
#include "screen/objects/pi_flags.h"
#include "screen/field/field_obj.h"
#include "screen/ldb/ldb.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_lifecycle.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/sm_field.h"
#include "vnt/sm_fset.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"

#include <cstring>

namespace {

// A record's key is its code minus this base: 769 addresses key 1 and 827, the last accepted code,
// key 59. The end value itself is out of range.
constexpr int kEditCodeBase = 768;
constexpr int kEditCodeEnd = 828;
constexpr int kEditNamed = 769;
// With three bytes of overhead, 252 characters make a record of 255, the most its one-byte length
// can hold.
constexpr int kEditTextMax = 252;

// The presentation flags that held the old layout are cleared, then the interface is told.
void clear_pi_flags(SmWidget *widget, int first, int second, int code)
{
    pi_flag_set(widget, first, 0, nullptr);
    if (second != first)
        pi_flag_set(widget, second, 0, nullptr);
    PiKindObject which{SM_OBJ_WIDGET, widget};
    pi_control(PI_CTL_PROP_CHANGED_KIND, code, &which);
}

bool grid_column(const SmWidget *widget) { return ext_find(widget->head.ext, EXT_GRID_COLUMN) != nullptr; }
bool scale(const SmWidget *widget)
{
    return widget->type == WT_HORIZONTAL_SCALE || widget->type == WT_VERTICAL_SCALE;
}

// Decides whether the code and value may reach apply_on_screen. It only reads, so a refusal leaves
// everything as it was. The dispatch relies on it: the shift and scroll pointers are used there
// without another null test.
bool precondition(const FieldRef *ref, int code, int value, int internal)
{
    int kind = fref_kind(ref);
    // A group has no single element, so its one permitted code is settled here, before the element
    // and widget are read.
    if (kind == FREF_GROUP)
        return code == FD_SCATTR;
    // The comparison depends on the order of the FREF_ constants: a kind above FREF_OFFSCREEN is
    // refused.
    if (kind > FREF_OFFSCREEN || !fref_element(ref))
        return false;
    // Only the two attribute codes may carry a negative value; for the others the helpers can
    // count on zero or more, on internal calls too.
    if (value < 0 && code != FD_ATTR && code != FD_SCATTR)
        return false;
    SmWidget *widget = fref_element(ref)->widget;
    bool has_shift = ext_find(widget->head.ext, EXT_SHIFT) != nullptr;
    switch (code) {
    case FD_LINE: case FD_COLM:
        // A grid column can be repositioned by an internal call but not from outside.
        return internal || !grid_column(widget);
    case FD_ASIZE: case FD_HOFF: case FD_VOFF: case FD_TASIZE:
        if (!internal && grid_column(widget))
            return false;
        if (scale(widget))
            return false;
        // Zero is refused for a size but passes for an offset: FD_HOFF 0 puts elements edge to
        // edge, while FD_VOFF 0 is turned down later, in fset_move.
        return (code != FD_ASIZE && code != FD_TASIZE) || value != 0;
    case FD_SHLENG:
        return !scale(widget) && value != 0;
    case FD_LENG: case FD_TLENG:
        return value != 0;
    case FD_SHINCR: case FD_SHOFS:
        return has_shift;
    case FD_SCINCR: case FD_SCFLAG: case FD_FELT: case FD_SCOCC:
        return widget->scroll != nullptr;
    case FD_ELINE: return widget->type == WT_VERTICAL_SCALE;
    case FD_ECOLM: return widget->type == WT_HORIZONTAL_SCALE;
    case FD_WIDGET:
        // From outside, a grid column takes only the types the manager approves. The upper limit
        // of the type is tested in fset_widget_type.
        if (!internal && grid_column(widget))
            return manager_grid_column_type_ok(value) != 0;
        return true;
    case FD_ATTR: case FD_SCATTR:
        return true;
    default:
        return false; // FD_ELT, FD_LUID and unknown codes
    }
}

// Carries the attribute value through the untyped data pointer of group_walk.
struct AttrWalk {
    int attribute;
};

// Returns 0 whatever happened to the member, so the result of a group set depends on group_walk
// alone.
int change_member_attr(int field_no, int occurrence, void *data)
{
    occurrence_attr_change(nullptr, field_no, 0, occurrence, static_cast<AttrWalk *>(data)->attribute, 0xffff);
    return 0;
}

// Attribute, scroll, shift and scale-end codes return from inside the switch. Those that change
// the length, size, position or type break out of it and go on to the tab card and table steps at
// the end.
int apply_on_screen(FieldRef *ref, int code, int value, int internal)
{
    if (fref_kind(ref) == FREF_GROUP) {
        auto *group = static_cast<SmGroup *>(ref->target);
        AttrWalk walk{value};
        return group_walk(group->number, change_member_attr, &walk, 0) < 0 ? -1 : 0;
    }
    SmElement *element = fref_element(ref);
    SmWidget *widget = element->widget;
    SmScreen *screen = widget->head.owner;
    // Covers only the flag clearing done here; the layout helpers make their own pi_control calls,
    // also on internal calls.
    bool hook = pi_control_installed() && !internal;
    int result = 0;
    switch (code) {
    case FD_ATTR:
        return sm_chg_attr(element->field_no, value) < 0 ? -1 : 0;
    case FD_SCATTR:
        return occurrence_attr_change(nullptr, element->field_no, 0, ref->occurrence, value, 0xffff) < 0 ? -1 : 0;
    case FD_SHLENG:
        result = fset_data_length(widget, value);
        break;
    case FD_SHINCR: {
        auto *shift = reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
        // The increment is kept in one byte, so a value of 300 is stored as 255.
        shift->increment = fset_position_byte(value);
        return 0;
    }
    case FD_SHOFS: {
        auto *shift = reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
        // sm_oshift is given a distance, not a position: with the offset at 5 and 8 asked for, it
        // gets 3.
        return sm_oshift(element->field_no, value - shift->offset) < 0 ? -1 : 0;
    }
    case FD_SCINCR:
        // Written to every member of the ring, so that arrays scrolling together keep the same
        // increment.
        for (ScrollRecord *member : scroll_ring_members(widget->scroll))
            member->increment = fset_position_byte(value);
        return 0;
    case FD_SCFLAG:
        // Like the increment, the circular bit is kept equal across the ring.
        for (ScrollRecord *member : scroll_ring_members(widget->scroll)) {
            if (value)
                member->store.flags |= SCROLL_CIRCULAR;
            else
                member->store.flags &= static_cast<unsigned char>(~SCROLL_CIRCULAR);
        }
        return 0;
    case FD_FELT:
        return sm_array_scroll_on(screen, element->field_no, value, -1) < 0 ? -1 : 0;
    case FD_SCOCC:
        // Zero counts as a failure here, while the neighbouring calls fail only on a negative
        // result.
        return manager_sc_max(element->field_no, value) <= 0 ? -1 : 0;
    case FD_ELINE:
    case FD_ECOLM:
        return fset_scale_end(widget, code, value);
    case FD_WIDGET:
        result = fset_widget_type(widget, value);
        break;
    case FD_TLENG:
    case FD_LENG: {
        bool button = widget->type == WT_RADIO_BUTTON || widget->type == WT_CHECK_BOX;
        // Radio buttons and check boxes store 4 columns more than the caller counts: a stored
        // length of 10 compares as 6, and fset_length adds the 4 again.
        int shown = widget->length - (button ? 4 : 0);
        bool attached = false;
        // FD_TLENG shortens the display without cutting the data. Outside scales, a field of 20
        // set to 8 first gets a shift record of length 20; fset_length then finds the record and
        // narrows only the shown part. FD_LENG attaches no record, so an unshifted field has its
        // buffers cut to 8.
        if (code == FD_TLENG && value < shown && !ext_find(widget->head.ext, EXT_SHIFT)) {
            if (fset_attach_shift(widget, widget->length, 1) != 0)
                return -1;
            attached = true;
        }
        if (hook)
            clear_pi_flags(widget, 14, 14, 14);
        result = fset_length(widget, value, internal);
        // Only a record attached above is taken off; one the widget already had stays.
        if (result != 0 && attached)
            ext_detach(widget, EXT_SHIFT, true);
        break;
    }
    case FD_TASIZE:
    case FD_ASIZE: {
        bool made_scrolling = false;
        // FD_TASIZE shrinks the array without dropping occurrences. An array of 10 set to 4 first
        // becomes a scrolling array with a maximum of 10, and the resize then leaves 4 on screen
        // with the rest in the store. FD_ASIZE skips this, so the elements past the new count go.
        if (code == FD_TASIZE && !widget->scroll && value < widget->element_count) {
            int flags = widget->type == WT_MULTILINE_TEXT || widget->type == WT_LIST_BOX ? 0x1 : 0;
            if (widget_make_scrolling(widget, widget->element_count, flags, 0) != 0)
                return -1;
            sm_array_save_visible(widget->scroll);
            made_scrolling = true;
        }
        if (hook && (widget->type == WT_LIST_BOX || widget->type == WT_MULTILINE_TEXT))
            clear_pi_flags(widget, 13, 13, 13);
        result = fset_resize(widget, value, internal);
        // A failed resize leaves the array as it was: every occurrence is still on screen.
        if (result != 0 && made_scrolling && widget->scroll)
            sm_scroll_store_release(widget->scroll);
        break;
    }
    case FD_LINE: case FD_COLM: case FD_HOFF: case FD_VOFF:
        result = fset_move(widget, code, value, internal);
        // Here the flags are cleared after the change and only if it worked; the length and size
        // codes clear theirs beforehand.
        if (result == 0 && hook)
            clear_pi_flags(widget, code == FD_LINE ? 16 : code == FD_COLM ? 15 : 17,
                           code == FD_LINE ? 42 : code == FD_COLM ? 41 : 43,
                           code == FD_LINE ? 16 : code == FD_COLM ? 15 : 17);
        break;
    default:
        return -1;
    }
    // A field moved or sized off its card's deck leaves the card.
    if (result == 0 && code != FD_SHLENG && code != FD_WIDGET)
        manager_tabcard_reassign(widget, 0);
    if (result == 0 && !internal && screen)
        screen_refresh_tables(screen);
    return result;
}

// Stores a text (cut to 252 characters) as the record {length + 3, key, text, terminator}; no
// text deletes the key's records.
int store_edit_text(void *object, int key, const char *text)
{
    unsigned char record[kEditTextMax + 4] = {};
    const unsigned char *records = nullptr;
    if (text) {
        std::size_t length = strnlen(text, kEditTextMax);
        // The count includes the length byte, the key and the terminator: "abc" gives 6. The
        // terminator itself comes from the zero fill of the record.
        record[0] = static_cast<unsigned char>(length + 3);
        record[1] = static_cast<unsigned char>(key);
        std::memcpy(record + 2, text, length);
        records = record;
    }
    return edit_set_paired(object, key, records);
}

// Turns a name or number, with an element or occurrence, into a temporary reference, applies the
// code as an outside call and releases the reference whatever the result.
int fset_family(const char *name, int field_no, int element, int occurrence, int code, int value)
{
    FieldRef ref;
    fref_init(&ref);
    // FD_SCATTR changes the referenced occurrence itself and asks for a writable reference; the
    // other codes only need the field to be found.
    int mode = code == FD_SCATTR ? FREF_WRITE : FREF_INQUIRE;
    if (!fref_make(&ref, name, field_no, element, occurrence, mode))
        return -1;
    int result = fset_apply(&ref, code, value, 0);
    fref_release(&ref, 0);
    return result;
}

// Inquiry is enough whichever occurrence is named, because the record belongs to the widget or
// group and not to the occurrence.
int edit_family(const char *name, int field_no, int element, int occurrence, int code, const char *text)
{
    FieldRef ref;
    fref_init(&ref);
    if (!fref_make(&ref, name, field_no, element, occurrence, FREF_INQUIRE))
        return -1;
    int result = edit_set_by_code(&ref, code, text);
    fref_release(&ref, 0);
    return result;
}

} // namespace

int fset_apply(FieldRef *ref, int code, int value, int internal)
{
    if (!ref || !precondition(ref, code, value, internal))
        return -1;
    SmScreen *screen = fref_screen(ref);
    // A reference may have no screen; the current one then stays in place for the call.
    if (!screen)
        screen = sm_cur_screen;
    // Calls such as sm_chg_attr and sm_oshift get a bare field number, so the field's own screen
    // has to be current while they run. The previous screen comes back on success and failure
    // alike.
    SmScreen *previous = screen_set_current(screen);
    int result = apply_on_screen(ref, code, value, internal);
    screen_set_current(previous);
    return result;
}

int fset_widget(SmWidget *widget, int code, int value)
{
    if (!widget || !widget->first)
        return -1;
    SmScreen *screen = widget->head.owner;
    SmScreen *previous = screen_set_current(screen);
    // Kept in a variable so that the restore below is matched to the suppress, even if the change
    // alters the screen's flags.
    bool suppress = screen && !(screen->flags & SCR_NO_GROUP_INDICATORS);
    if (suppress)
        group_indicators_suppress();
    FieldRef ref;
    fref_init(&ref);
    // Stays -1 when no reference can be made; the indicators and the previous screen are still put
    // back.
    int result = -1;
    if (fref_of_widget_elem(&ref, widget, 0, FREF_INQUIRE)) {
        result = fset_apply(&ref, code, value, 1);
        fref_release(&ref, 0);
    }
    if (suppress)
        group_indicators_restore();
    screen_set_current(previous);
    return result;
}

int edit_set_by_code(FieldRef *ref, int code, const char *text)
{
    if (!ref || code < kEditCodeBase || code >= kEditCodeEnd)
        return -1;
    void *object = nullptr;
    int kind = fref_kind(ref);
    if (kind <= FREF_OFFSCREEN && fref_element(ref))
        object = fref_element(ref)->widget;
    else if (kind == FREF_GROUP)
        object = ref->target;
    if (!object)
        return -1;
    if (store_edit_text(object, code - kEditCodeBase, text) != 0)
        return -1;
    // The name index and the LDB depend on this record, so both are brought up to date after it is
    // stored or, with a null text, deleted. Groups are kept out by the kind test.
    if (code == kEditNamed && obj_kind(object) == SM_OBJ_WIDGET) {
        auto *widget = static_cast<SmWidget *>(object);
        ldb_widget_renamed(widget);
        screen_build_name_index(widget->head.owner);
    }
    return 0;
}

// Stores the record and nothing more: code 769 starts no rename steps here, unlike in
// edit_set_by_code.
int edit_set_object_by_code(void *object, int code, const char *text)
{
    if (!object || code < kEditCodeBase || code >= kEditCodeEnd)
        return -1;
    return store_edit_text(object, code - kEditCodeBase, text) != 0 ? -1 : 0;
}

extern "C" {

int sm_fset(int n, int code, int value) { return fset_family(nullptr, n, 0, 0, code, value); }
int sm_o_fset(int n, int k, int code, int value) { return fset_family(nullptr, n, 0, k, code, value); }
int sm_n_fset(const char *name, int code, int value)
{
    // The numbered calls pass a null name to mean "by number", so a null let through here would
    // turn into a lookup of field 0.
    return name ? fset_family(name, 0, 0, 0, code, value) : -1;
}
int sm_e_fset(const char *name, int e, int code, int value)
{
    return name ? fset_family(name, 0, e, 0, code, value) : -1;
}
int sm_i_fset(const char *name, int k, int code, int value)
{
    return name ? fset_family(name, 0, 0, k, code, value) : -1;
}

// The same steps as fset_family, with the reference made from an object id.
int sm_obj_fset(int id_flags, int object_id, int occurrence, int code, int value)
{
    FieldRef ref;
    fref_init(&ref);
    int mode = code == FD_SCATTR ? FREF_WRITE : FREF_INQUIRE;
    if (!fref_of_id(&ref, id_flags, object_id, occurrence, mode))
        return -1;
    int result = fset_apply(&ref, code, value, 0);
    fref_release(&ref, 0);
    return result;
}

int sm_edit_set(int n, int code, const char *text) { return edit_family(nullptr, n, 0, 0, code, text); }
int sm_o_edit_set(int n, int k, int code, const char *text) { return edit_family(nullptr, n, 0, k, code, text); }
int sm_n_edit_set(const char *name, int code, const char *text)
{
    return name ? edit_family(name, 0, 0, 0, code, text) : -1;
}
int sm_e_edit_set(const char *name, int e, int code, const char *text)
{
    return name ? edit_family(name, 0, e, 0, code, text) : -1;
}
int sm_i_edit_set(const char *name, int k, int code, const char *text)
{
    return name ? edit_family(name, 0, 0, k, code, text) : -1;
}
int sm_obj_edit_set(int id_flags, int object_id, int code, const char *text)
{
    FieldRef ref;
    fref_init(&ref);
    // The id is tried as a reference first, so that a renamed widget gets its index rebuilt. An id
    // that yields none falls back to the object itself.
    if (fref_of_id(&ref, id_flags, object_id, 0, FREF_INQUIRE)) {
        int result = edit_set_by_code(&ref, code, text);
        fref_release(&ref, 0);
        return result;
    }
    void *object = pr_id_to_obj(id_flags, object_id);
    // This path bypasses edit_set_by_code, so the code range is tested here.
    if (!object || code < kEditCodeBase || code >= kEditCodeEnd)
        return -1;
    return store_edit_text(object, code - kEditCodeBase, text) != 0 ? -1 : 0;
}

} // extern "C"

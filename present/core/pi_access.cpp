// Screen-manager accessors of the presentation layer (see pi_access.h).
//
// Temporary field references are made and released within one call, with the local data
// block's name look-up switched off so that a field number never resolves to a block entry.
#include "present/core/pi_access.h"

#include "manager/display/sm_display_colours.h"
#include "screen/stores/wrap_engine.h"
#include "manager/display/sm_display_image.h"
#include "manager/input/motion.h"
#include "manager/mouse/mouse_support.h"
#include "manager/term/sm_keys.h"
#include "manager/term/term_attrs.h"
#include "manager/widgets/option_menu.h"
#include "manager/widgets/tab_deck_edit.h"
#include "manager/windows/sm_object_state.h"
#include "manager/windows/window_stack.h"
#include "present/core/pi_screens.h"
#include "screen/field/field_array.h"
#include "screen/field/field_text.h"
#include "screen/field/field_wrap.h"
#include "screen/objects/edit_fields.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "screen/rules/rules.h"
#include "vnt/sm_array.h"
#include "vnt/sm_field.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_ldb.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Bit of the screen's flags that decides which of the two modes qi_mouse_goto_field tries first.
constexpr std::uint32_t kMenuMode = SCR_HAS_QEL_MENU;
constexpr int kEditName = 1;
constexpr int kEditMinimum = 2;
constexpr int kEditMaximum = 3;
constexpr int kEditHelp = 71;
constexpr int kGroupMemberFlag = 0x4;
constexpr int kCustomerDrawnFlag = 152;
constexpr int kMotionMenu = 0x1;
constexpr int kMotionAnyMode = 16;
constexpr int kProtectTab = 2;

// A reference made for one call and released with it.
struct TempRef {
    FieldRef ref{};
    FieldRef *made = nullptr;
    TempRef(SmScreen *screen, const char *name, int field_no, int element, int occurrence, int mode)
    {
        // The field is named by screen and by name or number; going through qi_fref_make keeps the
        // name look-up off while the reference is made.
        made = qi_fref_make(&ref, screen, name, field_no, element, occurrence, mode);
    }
    explicit TempRef(SmElement *element, int occurrence = 0)
    {
        fref_init(&ref);
        // A null element leaves made null, so callers need no test of their own before
        // constructing this. An occurrence of 0 is the default.
        made = element ? fref_of_element(&ref, element, occurrence, FREF_READ) : nullptr;
    }
    ~TempRef()
    {
        // Only a reference that was really made is released; after a failure there is nothing to
        // give back.
        if (made)
            fref_release(made, 0);
    }
    // A copy would carry the same made pointer and release the reference a second time when it is
    // destroyed.
    TempRef(const TempRef &) = delete;
    TempRef &operator=(const TempRef &) = delete;
};

// The screen made current for one call, without any redisplay.
struct CurrentFor {
    explicit CurrentFor(SmScreen *screen) { sm_fake_wselect(screen); }
    // A null screen undoes the selection made by the constructor, so the two calls have to stay
    // paired.
    ~CurrentFor() { sm_fake_wselect(nullptr); }
    CurrentFor(const CurrentFor &) = delete;
    CurrentFor &operator=(const CurrentFor &) = delete;
};

// An element has no direct link to its screen; the way leads through its widget's header. A
// non-null result therefore also proves that the element and its widget exist.
SmScreen *screen_of(const SmElement *element)
{
    return element && element->widget ? element->widget->head.owner : nullptr;
}

const unsigned char *display_table() { return sm_xlate_get(1); }

char translate(const unsigned char *table, char c)
{
    // The cast to unsigned char matters: where char is signed, a byte above 0x7f would give a
    // negative index. Without a table the character passes through unchanged.
    return table ? static_cast<char>(table[static_cast<unsigned char>(c)]) : c;
}

ShiftRecord *shift_record(const SmWidget *widget)
{
    if (!widget)
        return nullptr;
    // Extension records hang on the widget as a chain searched by kind; null means the widget has
    // no such record.
    return reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
}

GroupMember *group_member(const SmWidget *widget)
{
    if (!widget)
        return nullptr;
    return reinterpret_cast<GroupMember *>(ext_find(widget->head.ext, EXT_GROUP_MEMBER));
}

bool wrapped(const SmElement *element) { return element && attrs_wrapped(element->bits); }
bool right_justified(const SmElement *element) { return element && attrs_right_justified(element->bits); }

// Numeric edits are kept as text and converted at each call. A missing widget, a missing edit and
// text that does not start with a number all give 0.0, so callers cannot tell these from a stored
// zero.
double edit_number(SmWidget *widget, int key)
{
    const char *text = widget ? edit_text_raw(widget->head.ext, key) : nullptr;
    return text ? std::strtod(text, nullptr) : 0.0;
}

// The data length of an element's field.
int data_length(const SmElement *element) { return element && element->widget ? widget_length(element->widget) : 0; }

} // namespace

// ---- Field queries ----------------------------------------------------------------------

int qi_field_query(SmScreen *screen, int field_no, int code) { return qi_field_elem_query(screen, field_no, 0, code); }

// Returns -1 when no reference can be made, so a caller that expects a count or a position must
// rule out negative results first.
int qi_field_elem_query(SmScreen *screen, int field_no, int element, int code)
{
    TempRef temp(screen, nullptr, field_no, element, 0, FREF_INQUIRE);
    return temp.made ? sm_widget_inquire(temp.made, code) : -1;
}

int qi_field_bitop(SmScreen *screen, int field_no, int operation, int bit)
{
    // Unlike the queries this makes a reference for writing, because the operation may change the
    // field's bits.
    TempRef temp(screen, nullptr, field_no, 0, 0, FREF_WRITE);
    return temp.made ? fref_bitop(temp.made, operation, bit, 0) : -1;
}

int qi_field_enterable(SmScreen *screen, int field_no, int menu_flag)
{
    if (!screen)
        return 0;
    // The routing bits share the option byte with the motion flags and are masked out, as
    // sm_fld_can_enter is to receive motion flags only.
    int flags = sm_key_option_byte(MOUS) & ~KEY_ROUTE_BITS;
    if (menu_flag)
        flags |= kMotionMenu;
    // sm_fld_can_enter takes no screen argument, so the wanted screen has to be current while it
    // runs.
    CurrentFor current(screen);
    // Field numbers count from 1 here while the entry test counts from 0, hence the subtraction.
    return sm_fld_can_enter(field_no - 1, 0, flags) > 0 ? 1 : 0;
}

// Maps an occurrence to the number of the field that shows it now, or 0 if it is scrolled out of
// view. With occurrence 5 first on screen and 3 elements, occurrences 5 to 7 are visible, and 6
// gives the field number of first[1].
int qi_field_occ_fldno(SmScreen *screen, int field_no, int occurrence)
{
    const int first = qi_field_query(screen, field_no, FD_FELT);
    SmElement *element = pi_screen_field(screen, field_no);
    // The query gives -1 on failure, so testing for a positive value covers both a bad field and
    // an array with nothing shown.
    if (first <= 0 || !element || !element->widget)
        return 0;
    if (occurrence < first || occurrence > first + element->widget->element_count - 1)
        return 0;
    return element->widget->first[occurrence - first].field_no;
}

// Moves the cursor to a clicked field. Returns 1 after the move, and 0 if the window is not the
// current one, the field being left refuses its exit, or the target cannot be entered in either
// menu mode.
int qi_mouse_goto_field(int window_id, int field_no, int occurrence, int motion)
{
    SmScreen *screen = sm_cur_screen;
    // A click can refer to a window that is no longer current; field numbers would then mean other
    // fields, so nothing is done.
    if (!screen || screen->window_id != window_id)
        return 0;
    SmElement *target = nullptr;
    if (occurrence) {
        const int shown = qi_field_occ_fldno(screen, field_no, occurrence);
        target = shown ? pi_screen_field(screen, shown) : nullptr;
    }
    // With an occurrence the element itself is compared, because all elements of an array may be
    // reached through one field number. An occurrence that is not shown has no target and so never
    // counts as current.
    const bool is_current = occurrence ? target && target == screen->current_element
                                       : screen->current_field == field_no;
    // Exit processing runs only when the cursor really leaves its field, and before the target is
    // tested. A target that turns out to be closed therefore still had the old field's exit run.
    if (!is_current && screen->current_element && field_run_exit(0, 1) != 0)
        return 0;
    const int menu_mode = (screen->flags & kMenuMode) ? kMotionMenu : 0;
    int accepted = sm_fld_can_enter(field_no - 1, occurrence, menu_mode | kMotionAnyMode) > 0;
    // The exclusive or flips the menu bit, so the second try asks about the opposite mode. The
    // mode is toggled only when the field can be entered there and not in the present one.
    if (!accepted && sm_fld_can_enter(field_no - 1, occurrence, (menu_mode ^ kMotionMenu) | kMotionAnyMode) > 0) {
        sm_mnutogl(3);
        accepted = true;
    }
    if (!accepted)
        return 0;
    sm_o_off_gofield(field_no, occurrence, motion);
    return 1;
}

int qi_optmenu_refresh(int field_no)
{
    SmElement *element = pi_screen_field(sm_cur_screen, sm_base_fldno(field_no));
    SmWidget *widget = element ? element->widget : nullptr;
    // Only the two widget types that carry an option list qualify; others give -1, while a list
    // that cannot be refreshed gives -2.
    if (!widget || (widget->type != WT_COMBO_BOX && widget->type != WT_OPTION_MENU))
        return -1;
    auto *list = reinterpret_cast<OptionList *>(ext_find(widget->head.ext, EXT_ITEM_LIST));
    // A list that already holds items is left as it is and also reported as -2; only an empty one
    // is rebuilt.
    if (!list || list->count)
        return -2;
    // The old state must be invalidated before the rebuild that follows.
    sm_optmnu_list_invalidate(widget, 1);
    sm_optmnu_build_list(widget, 1);
    return 0;
}

// ---- Field references -------------------------------------------------------------------

FieldRef *qi_fref_make(FieldRef *ref, SmScreen *screen, const char *name, int field_no, int element,
                       int occurrence, int mode)
{
    if (!ref)
        return nullptr;
    // The call returns the former setting, and that value is put back afterwards. Switching the
    // look-up simply on again would break a caller that had it off already.
    const int lookup = sm_dd_able(0);
    FieldRef *made = fref_make_on_screen(ref, screen, name, field_no, element, occurrence, mode);
    sm_dd_able(lookup);
    return made;
}

// Heap variant of qi_fref_make for references that outlive one call. The caller owns the result
// and gives it back through qi_fref_free.
FieldRef *qi_fref_new(SmScreen *screen, const char *name, int field_no, int element, int occurrence, int mode)
{
    auto *ref = static_cast<FieldRef *>(sm_zalloc(sizeof(FieldRef)));
    if (!ref)
        return nullptr;
    fref_init(ref);
    if (!qi_fref_make(ref, screen, name, field_no, element, occurrence, mode)) {
        // Even a failed make is followed by a release before the memory goes, so whatever the
        // reference had picked up is not lost. The earlier fref_init makes this valid at any
        // stage.
        fref_release(ref, 0);
        sm_ffree(ref);
        return nullptr;
    }
    return ref;
}

void qi_fref_free(FieldRef *ref)
{
    if (!ref)
        return;
    // Release comes first because it works on the structure that the next line frees.
    fref_release(ref, 0);
    sm_ffree(ref);
}

SmElement *qi_fref_elem(const FieldRef *ref) { return ref ? fref_element(ref) : nullptr; }
SmWidget *qi_fref_widget(const FieldRef *ref)
{
    SmElement *element = qi_fref_elem(ref);
    return element ? element->widget : nullptr;
}
int qi_fref_occ(const FieldRef *ref) { return ref ? ref->occurrence : 0; }
unsigned qi_fref_attr(const FieldRef *ref)
{
    // The attribute bytes are copied rather than read through a cast pointer, which avoids
    // alignment and aliasing trouble. The word starts at 0, so bytes that are not covered stay
    // clear.
    unsigned word = 0;
    if (ref)
        std::memcpy(&word, ref->attrs, sizeof ref->attrs);
    return word;
}
char *qi_fref_data(const FieldRef *ref) { return ref ? ref->data : nullptr; }
int qi_fref_len_byte(const FieldRef *ref) { return ref ? ref->length : 0; }
int qi_fref_num_occurs(const FieldRef *ref) { return qi_fref_widget(ref) ? widget_num_occurs(qi_fref_widget(ref)) : 0; }

int qi_fref_text_length(FieldRef *ref)
{
    // The occurrence is set again to itself before the text is read. A reference without an
    // occurrence, or one that cannot be set, has length 0.
    if (!ref || ref->occurrence <= 0 || !fref_set_occ(ref, ref->occurrence, FREF_READ))
        return 0;
    char buffer[256];
    const int length = fref_get_text(buffer, ref);
    return length > 0 ? length : 0;
}

const char *qi_fref_group_name(const FieldRef *ref) { return qi_elem_group_name(qi_fref_elem(ref)); }

// ---- Elements ---------------------------------------------------------------------------

SmElement *qi_screen_elem(SmScreen *screen, int field_no, int occurrence)
{
    SmElement *element = pi_screen_field(screen, field_no);
    if (!element || occurrence <= 0)
        return element;
    return qi_desc_elem(element->widget, occurrence);
}

SmElement *qi_desc_elem(SmWidget *widget, int n)
{
    if (!widget || n < 1 || n > widget->element_count)
        return nullptr;
    // The elements of a widget lie in one contiguous array, so position 1 is first[0];
    // qi_elem_index is the inverse and relies on the same layout.
    return &widget->first[n - 1];
}

SmElement *qi_current_elem() { return sm_cur_screen ? sm_cur_screen->current_element : nullptr; }
int qi_elem_fldno(const SmElement *element) { return element ? element->field_no : 0; }
int qi_elem_index(const SmElement *element)
{
    return element && element->widget ? static_cast<int>(element - element->widget->first) + 1 : 0;
}
SmWidget *qi_elem_descriptor(const SmElement *element) { return element ? element->widget : nullptr; }
int qi_elem_row(const SmElement *element) { return element ? element->row : 0; }
int qi_elem_col(const SmElement *element) { return element ? element->col : 0; }
int qi_elem_onscreen_len(const SmElement *element) { return element && element->widget ? element->widget->length : 0; }
int qi_elem_length(const SmElement *element) { return data_length(element); }

int qi_elem_occ_dlength(const SmElement *element, int occurrence)
{
    if (!element)
        return 0;
    SmScreen *screen = screen_of(element);
    if (!screen)
        return 0;
    // The length call knows fields only by number, so the element's own screen is made current for
    // it.
    CurrentFor current(screen);
    return sm_o_dlength(element->field_no, occurrence);
}

int qi_elem_occ_no(const SmElement *element) { return element ? element_occ_no(element) : 0; }

int qi_elem_count(const SmElement *element)
{
    if (!element || !element->widget)
        return 0;
    const SmWidget *widget = element->widget;
    // A scrolling array counts the occurrences in its store, which can differ from the number of
    // elements shown; without scrolling the two are the same.
    return widget->scroll ? widget->scroll->store.count : widget->element_count;
}

int qi_elem_num_occurs(const SmElement *element) { return element && element->widget ? widget_num_occurs(element->widget) : 0; }
unsigned qi_elem_attr(SmElement *element) { return element ? sm_elem_effective_attr(element) : 0; }

// Gives the text to draw for an element or reference, with its attribute in flags. The result may
// be the field's own data, without a terminator, or a scratch buffer, so the caller must neither
// free nor change it. On failure it is null and flags is 0.
const char *qi_elem_value(unsigned *flags, int mode, void *object, int occurrence)
{
    if (flags)
        *flags = 0;
    SmElement *element = nullptr;
    FieldRef *given = nullptr;
    switch (mode) {
    // The two modes without an occurrence discard the one passed in; 0 then means whatever the
    // element or reference holds now.
    case QI_VALUE_ELEMENT: element = static_cast<SmElement *>(object); occurrence = 0; break;
    case QI_VALUE_ELEMENT_OCC: element = static_cast<SmElement *>(object); break;
    case QI_VALUE_REF: given = static_cast<FieldRef *>(object); occurrence = 0; break;
    case QI_VALUE_REF_OCC: given = static_cast<FieldRef *>(object); break;
    default: return nullptr;
    }
    if (given)
        element = fref_element(given);
    if (!element || !element->widget)
        return nullptr;
    const int length = data_length(element);
    const char *text = nullptr;
    int text_length = length;
    unsigned attribute = 0;
    FieldRef made{};
    FieldRef *made_ref = nullptr;
    char *wrap_line = nullptr;
    if (occurrence == 0) {
        text = given ? given->data : element->data;
        if (!given)
            attribute = element->attr;
    } else if (wrapped(element)) {
        FieldRef *ref = given;
        if (!ref) {
            fref_init(&made);
            ref = made_ref = fref_of_element(&made, element, 0, FREF_READ);
        }
        wrap_line = sm_scratch_buf();
        // The buffer is blanked first because the read may deliver less than a whole line, and the
        // full field width is used below.
        std::memset(wrap_line, ' ', 256);
        // Wrapped text is one run of characters, and a line is cut out by its offset: with length
        // 20, occurrence 3 starts at (3 - 1) * 20 = 40. A field of 256 or more would not fit the
        // buffer and stays blank.
        if (ref && length < 256)
            fref_ww_read(ref, wrap_line, length + 1, (occurrence - 1) * length);
        text = wrap_line;
    } else if (const int shown = widget_element_showing(element->widget, occurrence); shown > 0) {
        // An occurrence that is on screen is taken from the element showing it, along with that
        // element's own attribute; no reference is needed.
        SmElement *showing = pi_screen_field(screen_of(element), shown);
        text = showing ? showing->data : nullptr;
        attribute = showing ? showing->attr : 0;
    } else {
        FieldRef *ref = given;
        if (!ref) {
            fref_init(&made);
            ref = made_ref = fref_of_element(&made, element, 0, FREF_READ);
        }
        // An occurrence out of view has to be fetched through a reference. If the caller supplied
        // one, that same reference is moved to the occurrence and is not moved back.
        if (!ref || !fref_set_occ(ref, occurrence, FREF_READ)) {
            if (made_ref)
                fref_release(made_ref, 0);
            return nullptr;
        }
        fref_apply_mask(ref);
        text = ref->data;
        text_length = ref->length;
    }
    if (!text) {
        if (made_ref)
            fref_release(made_ref, 0);
        return nullptr;
    }
    // Zero means that no branch found an attribute, so the effective one of the element is worked
    // out instead.
    if (attribute == 0)
        attribute = sm_elem_effective_attr(element);
    const unsigned char *table = display_table();
    const bool blank = (attribute & SM_ATTR_BLANK) != 0;
    bool blank_shown = false;
    // A copy is needed when characters change, and also for a local reference: its data must not
    // be used after the release below.
    if (blank || table || made_ref || wrap_line) {
        char *copy = wrap_line ? wrap_line : sm_scratch_buf();
        // At most 255 characters are kept, leaving one byte of the 256 for the terminator; a text
        // of 300 is cut to 255.
        const int count = text_length < 255 ? text_length : 255;
        if (blank) {
            // Where data stands the fill character shows, elsewhere a blank.
            const char fill = static_cast<char>(field_fill_char(element));
            // The range from first to last is the part holding data. Right-justified "  123" gives
            // 2 to 5; text of blanks only gives an empty range, so no fill character appears.
            int first = 0, last = count;
            if (right_justified(element))
                while (first < count && text[first] == ' ')
                    first++;
            else
                while (last > 0 && text[last - 1] == ' ')
                    last--;
            // The range was fixed before this loop, which matters for wrapped text, where copy and
            // text are the same buffer.
            for (int i = 0; i < count; i++)
                copy[i] = translate(table, i >= first && i < last ? fill : ' ');
            blank_shown = fill != ' ';
        } else {
            for (int i = 0; i < count; i++)
                copy[i] = translate(table, text[i]);
        }
        copy[count] = 0;
        text = copy;
    }
    // This must stay below the copying, since text may have pointed into the reference until then.
    if (made_ref)
        fref_release(made_ref, 0);
    // Once visible fill characters stand in for the data, the blank attribute is removed, as it
    // would hide them too. With a blank as fill the attribute is kept.
    if (flags)
        *flags = blank_shown ? attribute & ~static_cast<unsigned>(SM_ATTR_BLANK) : attribute;
    return text;
}

int qi_elem_right_justified(const SmElement *element) { return right_justified(element) ? 1 : 0; }
int qi_elem_is_wordwrap(const SmElement *element) { return wrapped(element) ? 1 : 0; }
int qi_elem_has_length_ext(const SmElement *element) { return shift_record(qi_elem_descriptor(element)) ? 1 : 0; }

int qi_elem_shift_offset(const SmElement *element)
{
    const ShiftRecord *shift = shift_record(qi_elem_descriptor(element));
    return shift ? shift->offset : 0;
}

int qi_elem_display_start(const SmElement *element)
{
    // Fields are shown from their first data position: the shift is the whole display offset.
    return qi_elem_shift_offset(element);
}

int qi_field_cursor_offset(const SmElement *element)
{
    return element && element->widget ? element->widget->cursor_offset : -1;
}

int qi_elem_first_data_pos(const SmElement *element)
{
    if (!element)
        return 0;
    const int shift = qi_elem_shift_offset(element);
    const int shown = qi_elem_onscreen_len(element);
    for (int position = 0; position < shown; position++)
        if (!is_mask_literal(element, shift + position))
            return position;
    return 0;
}

int qi_elem_last_data_pos(const SmElement *element)
{
    if (!element)
        return 0;
    // The scan covers only the shown part of the field, which begins at the shift. The result
    // counts from the start of the data: with shift 5, 10 columns shown and a literal in the last,
    // it is 8 + 5 = 13.
    const int shift = qi_elem_shift_offset(element);
    const int shown = qi_elem_onscreen_len(element);
    for (int position = shown - 1; position >= 0; position--)
        if (!is_mask_literal(element, shift + position))
            return position + shift;
    return shift;
}

// Counts how many of length positions from position on hold data rather than punctuation or mask
// literals. Without either restriction that is simply length.
int qi_elem_mask_count(const SmElement *element, int position, int length)
{
    if (!element || !element->widget || length <= 0)
        return 0;
    if (element_class_restricted(element)) {
        const int data_length = widget_length(element->widget);
        int count = 0;
        // Only the start is raised to 0, the end still follows from the given position: position
        // -2 with length 5 looks at 0 to 2. In data "12-34", position 1 and length 3 cover "2-3"
        // and count 2.
        for (int at = std::max(position, 0); at < position + length && at < data_length; at++)
            if (!is_punct_char(static_cast<unsigned char>(element->data[at])))
                count++;
        return count;
    }
    if (!element_edit_mask(element))
        return length;
    // Both ends are converted to data positions, and the literals between them drop out in the
    // subtraction.
    return mask_data_pos(element, position + length) - mask_data_pos(element, position);
}

int qi_group_select(SmScreen *screen, SmElement *element, int count, const int *occurrences)
{
    if (!element || !element->widget || count < 0 || (count > 0 && !occurrences))
        return 0;
    // The depth is noted before selecting so that the end of the call can tell whether its own
    // selection is still in place.
    const int depth = pi_fake_wselect_depth();
    if (screen)
        sm_fake_wselect(screen);
    const int applied = sm_mouse_apply_range(element, BIT_SET, 1, count, occurrences);
    // The selection is undone only if the depth is still above that on entry. Without a screen
    // nothing was selected, and an unconditional undo could take away a caller's selection.
    if (pi_fake_wselect_depth() > depth)
        sm_fake_wselect(nullptr);
    return applied == 1 ? 1 : 0;
}

int qi_elem_default_look(SmElement *element)
{
    SmScreen *screen = screen_of(element);
    if (!screen || !screen->current_field)
        return 0;
    SmElement *current = screen->current_element;
    // While the cursor is on a push button, that button alone has the default look; otherwise the
    // screen's default button has it.
    if (current && current->widget && current->widget->type == WT_PUSH_BUTTON)
        return current == element ? 1 : 0;
    return sm_is_default_button(screen, element) ? 1 : 0;
}

int qi_elem_enabled(SmElement *element)
{
    SmScreen *screen = screen_of(element);
    if (!screen || !element->widget)
        return 0;
    const int type = element->widget->type;
    if (sm_widget_selectable(type))
        return sm_fld_is_selected(screen, element->field_no, element_occ_no(element)) == 1 ? 0 : 1;
    if (type == WT_OPTION_MENU || type == WT_COMBO_BOX)
        return screen_occ_protected(screen, element->field_no, 1, kProtectTab) ? 0 : 1;
    return 1;
}

int qi_elem_active(SmElement *element)
{
    SmScreen *screen = screen_of(element);
    if (!screen)
        return 0;
    // The widget needs no test here because screen_of found the screen through it.
    switch (element->widget->type) {
    case WT_DYNAMIC_LABEL:
    case WT_PUSH_BUTTON:
    case WT_TOGGLE_BUTTON:
    case WT_RADIO_BUTTON:
    case WT_CHECK_BOX:
        // The occurrence the element shows.
        return screen_occ_protected(screen, element->field_no, 0, kProtectTab) ? 0 : 1;
    case WT_OPTION_MENU:
    case WT_COMBO_BOX:
        // A menu or combo box is judged by its first occurrence, whatever it shows at the moment.
        return screen_occ_protected(screen, element->field_no, 1, kProtectTab) ? 0 : 1;
    default:
        return 1;
    }
}

const unsigned char *qi_elem_help_edit(const SmElement *element)
{
    SmWidget *widget = qi_elem_descriptor(element);
    int length = 0;
    return widget ? edit_find_sub(widget->head.ext, kEditHelp, -1, &length) : nullptr;
}

const char *qi_elem_group_name(const SmElement *element)
{
    SmWidget *widget = qi_elem_descriptor(element);
    if (!widget)
        return nullptr;
    GroupMember *member = group_member(widget);
    return member && member->group ? obj_name(member->group) : nullptr;
}

// Returns the place of the first selected element within its group, counted from 1, or 0 if there
// is none. For a group starting at index 4 with a selection at index 6 the result is 3.
int qi_group_first_selected(const SmElement *element, int *occurrence)
{
    if (occurrence)
        *occurrence = 0;
    GroupMember *member = group_member(qi_elem_descriptor(element));
    SmScreen *screen = screen_of(element);
    if (!member || !member->group || !screen)
        return 0;
    const SmGroup *group = member->group;
    // The range of the group is inclusive at both ends, and the screen's element count bounds it
    // as well, so the lookup stays inside the elements array.
    for (int index = group->first_index; index <= group->last_index && index < screen->element_count; index++) {
        SmElement *candidate = screen->elements[index];
        if (candidate && sm_fld_is_selected(screen, candidate->field_no, element_occ_no(candidate)) == 1) {
            if (occurrence)
                *occurrence = element_occ_no(candidate);
            return index - group->first_index + 1;
        }
    }
    return 0;
}

int qi_elem_text_edge(SmElement *element, int length)
{
    if (!element)
        return 0;
    char text[256];
    const int text_length = element_get_text(text, element);
    if (text_length <= 0)
        return 0;
    const char *mask = element_edit_mask(element);
    const bool right = right_justified(element);
    // Without a mask the edge follows from the lengths alone: 4 characters in a field of 10 end at
    // 4, or start at 6 if right-justified.
    if (!mask)
        return right ? length - text_length : text_length;
    const char *data = element->data;
    if (right) {
        for (int position = 0; position < length; position++)
            if (data[position] == text[0])
                return position;
        return length;
    }
    // With a mask the last text character is searched from the right, stepping over trailing
    // literals. For text "12" in data "(12)" with length 4, the '2' is found at index 2 and the
    // edge is 3.
    for (int position = length; position > 0; position--)
        if (data[position - 1] == text[text_length - 1])
            return position;
    return 0;
}

int qi_ww_text_length(SmElement *element)
{
    TempRef temp(element);
    return temp.made && wrapped(element) ? fref_ww_length(temp.made) : 0;
}

namespace {
// Gives the store only if the element wraps, scrolls and has a wrap record. The wrap functions
// below use null as the sign of an ordinary field.
ScrollStoreRecord *wrap_store(const SmElement *element)
{
    if (!wrapped(element) || !element->widget->scroll)
        return nullptr;
    ScrollStoreRecord *store = &element->widget->scroll->store;
    return ww_record(store) ? store : nullptr;
}
} // namespace

int qi_ww_offset_to_line(SmElement *element, int offset, int *line, int *column)
{
    ScrollStoreRecord *store = wrap_store(element);
    if (!store)
        return -2;
    int found = 0;
    // The return value is the column and the line comes back through the pointer; a negative
    // column means the offset was not found. The outputs are then left untouched.
    const int at = ww_offset_to_line(store, offset, &found);
    if (at < 0)
        return -2;
    if (line)
        *line = found;
    if (column)
        *column = at;
    return 0;
}

int qi_elem_cursor_offset(SmElement *element)
{
    ScrollStoreRecord *store = wrap_store(element);
    if (!store)
        return 0;
    // The cursor offset counts within a line, so the offset at which the element's line starts is
    // added to get a position in the whole text.
    return ww_line_offset(store, element_occ_no(element)) + element->widget->cursor_offset;
}

// Pulls a requested caret position back to where text may be entered. The line counts from 0 for
// the caller but from 1 in the wrap store and the occurrence look-up, hence the steps of one in
// both directions.
void qi_caret_pos_adjust(SmElement *element, int *line, int *position)
{
    if (!element || !element->widget || !line || !position)
        return;
    if (ScrollStoreRecord *store = wrap_store(element)) {
        int last = *line + 1;
        const int lines = ww_line_count(store);
        if (last > lines)
            last = lines;
        if (last < 1)
            last = 1;
        const int column = ww_last_col_at(store, last, *position);
        *position = column < 0 ? 0 : column;
        *line = last - 1;
        return;
    }
    // A negative line or the largest int leaves the given element in place; other values choose
    // the element that shows that occurrence. If it is not on screen, both outputs keep their
    // values.
    if (*line >= 0 && *line < 0x7fffffff) {
        const int shown = widget_element_showing(element->widget, *line + 1);
        SmElement *showing = shown > 0 ? pi_screen_field(screen_of(element), shown) : nullptr;
        if (!showing)
            return;
        element = showing;
    }
    const char *data = element->data;
    const int length = data_length(element);
    int at = *position < 0 ? 0 : (*position > length ? length : *position);
    // Right-justified in insert mode: a caret with data before it stays put, otherwise it moves
    // over the blanks to the first character. With data "   12", position 1 becomes 3.
    if (right_justified(element) && sm_inquire(I_INSMODE)) {
        for (int i = 0; i < at; i++)
            if (data[i] != ' ')
                return;
        while (at < length && data[at] == ' ')
            at++;
    } else if (right_justified(element)) {
        int leading = 0;
        while (leading < length && data[leading] == ' ')
            leading++;
        // When overtyping, the caret may stand at most one blank ahead of the data, so "   12"
        // turns position 0 into 2.
        if (at < leading)
            at = leading > 0 ? leading - 1 : 0;
    } else {
        int end = length;
        // Trailing blanks do not count as data: in "ab   " a caret at 4 returns to 2, while one at
        // 1 stays.
        while (end > 0 && data[end - 1] == ' ')
            end--;
        if (at > end)
            at = end; // nothing but blanks follows: back to the end of the data
    }
    *position = at;
}

// ---- Word-wrapped text ------------------------------------------------------------------

namespace {
// One buffer shared by the calls to qi_wrap_text. It grows when needed and is not shrunk;
// wrap_size is its full size including the terminator.
char *wrap_buffer;
int wrap_size;
} // namespace

// Reads wrapped text from position on. On entry length is the most characters wanted, on return
// the number delivered. The text belongs to the shared buffer and lasts until the next call or
// qi_wrap_text_release.
const char *qi_wrap_text(SmElement *element, int position, int *length)
{
    if (!length)
        return nullptr;
    if (*length < 0)
        *length = 0;
    // A request for 10 characters needs 11 bytes. The old contents are of no use, so the buffer is
    // freed and allocated anew rather than resized.
    if (*length + 1 > wrap_size) {
        sm_ffree(wrap_buffer);
        wrap_buffer = static_cast<char *>(sm_fmalloc(static_cast<std::size_t>(*length) + 1));
        if (!wrap_buffer) {
            // The size must go to 0 together with the lost buffer, or the next smaller request
            // would take the null buffer for a usable one.
            wrap_size = 0;
            *length = 0;
            return nullptr;
        }
        wrap_size = *length + 1;
    }
    TempRef temp(element);
    if (!temp.made) {
        *length = 0;
        return nullptr;
    }
    int count = fref_ww_read(temp.made, wrap_buffer, *length + 1, position);
    if (count < 0)
        count = 0;
    // The caller's limit also protects the terminator, which is written at index count.
    if (count > *length)
        count = *length;
    wrap_buffer[count] = 0;
    *length = count;
    if (const unsigned char *table = display_table())
        for (int i = 0; i < count; i++)
            wrap_buffer[i] = translate(table, wrap_buffer[i]);
    return wrap_buffer;
}

void qi_wrap_text_release()
{
    sm_ffree(wrap_buffer);
    wrap_buffer = nullptr;
    // Clearing the size along with the pointer makes the next qi_wrap_text allocate again, so a
    // release is allowed at any time between calls.
    wrap_size = 0;
}

// ---- Widgets ----------------------------------------------------------------------------

int qi_widget_type(const SmWidget *widget) { return widget ? widget->type : 0; }
int qi_widget_elem_count(const SmWidget *widget) { return widget ? widget->element_count : 0; }
int qi_widget_onscreen_len(const SmWidget *widget) { return widget ? widget->length : 0; }
int qi_widget_length(const SmWidget *widget) { return widget ? widget_length(widget) : 0; }
int qi_widget_max_occurs(const SmWidget *widget)
{
    if (!widget)
        return 0;
    // This is the limit of the array, not its present content; for the latter see qi_elem_count.
    return widget->scroll ? widget->scroll->store.maximum : widget->element_count;
}

int qi_widget_hidden(SmWidget *widget)
{
    return widget && (sm_obj_card_hidden(widget) || (widget->ext_mask & WIDGET_HIDDEN_MASK)) ? 1 : 0;
}

int qi_widget_hidden_state(SmWidget *widget)
{
    if (!widget)
        return 3;
    const int state = sm_widget_hidden(widget, -1);
    // 3 stands for "unknown": no widget, or an answer outside 0 to 2.
    return state >= 0 && state <= 2 ? state : 3;
}

int qi_widget_customer_drawn(SmWidget *widget)
{
    // Set beforehand, so that a missing widget, or a flag look-up that writes nothing, reads as
    // not customer-drawn.
    int set = 0;
    if (widget)
        pi_flag_get(widget->head.ext, kCustomerDrawnFlag, &set);
    return set;
}

int qi_widget_multi_select(const SmWidget *widget)
{
    GroupMember *member = group_member(widget);
    // A widget outside a group gives 0 here and in qi_widget_single_select alike, so a 0 from one
    // does not imply a 1 from the other.
    return member && member->group && !(member->group->flags & GP_SINGLE_BIT) ? 1 : 0;
}

int qi_widget_single_select(const SmWidget *widget)
{
    GroupMember *member = group_member(widget);
    return member && member->group && (member->group->flags & GP_SINGLE_BIT) ? 1 : 0;
}

int qi_widget_is_horizontal(const SmWidget *widget)
{
    // The direction is read from the first two elements: different columns mean side by side. A
    // single element has no direction and gives 0.
    return widget && widget->element_count >= 2 && widget->first[0].col != widget->first[1].col ? 1 : 0;
}

double qi_widget_min(SmWidget *widget) { return edit_number(widget, kEditMinimum); }
double qi_widget_max(SmWidget *widget) { return edit_number(widget, kEditMaximum); }
int qi_widget_decimals(SmWidget *widget) { return widget ? widget_decimals(widget) : 0; }

int qi_scale_geometry(const SmWidget *widget, int *horizontal, int *rows, int *columns)
{
    if (!widget || (widget->type != WT_HORIZONTAL_SCALE && widget->type != WT_VERTICAL_SCALE))
        return 0;
    const ElemBounds bounds = sm_fld_bounds(widget);
    if (horizontal)
        *horizontal = widget->type == WT_HORIZONTAL_SCALE ? 1 : 0;
    if (rows)
        *rows = bounds.last_row - bounds.first_row + 1;
    if (columns)
        *columns = bounds.last_col - bounds.first_col + 1;
    return 1;
}

int qi_widget_scroll_flag(const SmWidget *widget) { return widget && widget->scroll ? widget->scroll->store.flags & 1 : 0; }
int qi_widget_shift_flag(const SmWidget *widget)
{
    const ShiftRecord *shift = shift_record(widget);
    return shift ? shift->flags & 1 : 0;
}

void qi_widget_set_anchor(SmElement *element, int occurrence)
{
    // Occurrence 0 is no anchor and is ignored, which keeps the earlier one.
    if (element && element->widget && occurrence != 0)
        element->widget->selection_anchor = occurrence;
}

int qi_widget_anchor(const SmWidget *widget) { return widget ? widget->selection_anchor : 0; }
int qi_elem_size_to_contents(SmElement *element)
{
    return element && element->widget ? sm_obj_size_to_contents(element->widget) : 0;
}

const char *qi_attr1_value(SmWidget *widget) { return widget ? edit_text_raw(widget->head.ext, kEditName) : nullptr; }
int qi_optmenu_no_source(const SmWidget *widget) { return widget && sm_optmnu_has_no_source(widget) ? 1 : 0; }

int qi_optmenu_item_count(SmElement *element)
{
    SmWidget *widget = qi_elem_descriptor(element);
    OptionList *list = widget ? sm_optmnu_build_list(widget, 0) : nullptr;
    return list ? list->count : 0;
}

// The list is borrowed, not owned: it has to stay in existence while the iterator is in use. The
// iterator itself starts zeroed, before the first item.
struct QiOptIterator {
    OptionList *list;
    int current; // 0 before the first item
    int count;
};

QiOptIterator *qi_optmenu_iter_new(SmWidget *widget, int all, int current_only)
{
    // The second argument of the build call is the reverse of all. The list is built before the
    // argument check below, so even a refused request may build it.
    OptionList *list = widget ? sm_optmnu_build_list(widget, all ? 0 : 1) : nullptr;
    if (!list || list->count <= 0)
        return nullptr;
    if (all && current_only)
        return nullptr; // a list without a current item
    auto *iterator = static_cast<QiOptIterator *>(sm_zalloc(sizeof(QiOptIterator)));
    if (!iterator)
        return nullptr;
    // The count is stored now, and qi_optmenu_iter_next tests it together with the live one: items
    // added later are not visited, and a list that has become shorter ends the walk early.
    iterator->list = list;
    iterator->count = list->count;
    return iterator;
}

const char *qi_optmenu_iter_next(QiOptIterator *iterator)
{
    if (!iterator || iterator->count <= 0)
        return nullptr;
    iterator->current++;
    if (iterator->current > iterator->count || iterator->current > iterator->list->count) {
        // The end of the walk frees the iterator. After a null result the caller must not use it
        // again, not even for qi_optmenu_iter_count.
        sm_ffree(iterator);
        return nullptr;
    }
    // current has already been advanced and counts from 1, so the first call returns items[0].
    return iterator->list->items[iterator->current - 1];
}

int qi_optmenu_iter_count(const QiOptIterator *iterator) { return iterator ? iterator->count : 0; }

// ---- Screens and display texts ----------------------------------------------------------

int pi_screen_cur_fldno(SmScreen *screen) { return screen ? screen->current_field : 0; }

SmLabel *qi_label_first(SmScreen *screen) { return screen ? screen->labels : nullptr; }
SmLabel *qi_label_next(SmLabel *label) { return label ? label->next : nullptr; }
int qi_label_count(SmScreen *screen)
{
    int count = 0;
    for (SmLabel *label = qi_label_first(screen); label; label = label->next)
        count++;
    return count;
}

const char *qi_label_text(SmLabel *label)
{
    if (!label)
        return nullptr;
    const unsigned char *table = display_table();
    // With nothing to translate, the label's own text is handed out; otherwise it is a scratch
    // copy. The caller must not free either.
    if (!table || !label->text)
        return label->text;
    char *copy = sm_scratch_buf();
    int i = 0;
    // The copy ends at the label's length, at 255 characters or at a terminator, whichever comes
    // first, so there is room for the closing zero.
    for (; i < label->length && i < 255 && label->text[i]; i++)
        copy[i] = translate(table, label->text[i]);
    copy[i] = 0;
    return copy;
}

int qi_label_length(const SmLabel *label) { return label ? label->length : -2; }
int qi_label_pos(const SmLabel *label, int *row, int *column)
{
    if (!label)
        return -2;
    if (row)
        *row = label->row;
    if (column)
        *column = label->col;
    // Success returns the length, so one call yields position and size; only -2 means there was no
    // label.
    return label->length;
}
unsigned qi_label_attr(const SmLabel *label) { return label ? label->attr : 0; }
int qi_label_is_plain(const SmLabel *label) { return label && label->flags == 0 ? 1 : 0; }
const unsigned char *qi_label_edit(SmLabel *label, int key) { return label ? edit_find(label->head.ext, key) : nullptr; }
int qi_label_size_to_contents(SmLabel *label) { return label ? sm_obj_size_to_contents(label) : 0; }

// ---- Groups and scrolling ---------------------------------------------------------------

int qi_group_query(SmScreen *screen, const char *group, int code)
{
    if (!group)
        return -1;
    // The group is found by name, so the field number is 0 and not used to pick a field.
    TempRef temp(screen, group, 0, 0, 0, FREF_INQUIRE);
    return temp.made ? fref_gp_inquire(temp.made, code) : -1;
}

ScrollRecord *qi_scroll_next(const ScrollRecord *record)
{
    if (!record || !record->store.ring)
        return nullptr;
    // The ring links the records' store parts.
    return reinterpret_cast<ScrollRecord *>(reinterpret_cast<char *>(record->store.ring) - offsetof(ScrollRecord, store));
}

int qi_field_scroll(int field_no, int first_occurrence, int flag)
{
    // -1 stands for the occurrence now shown first, so the array is asked to stay where it is
    // while flag still takes effect.
    if (first_occurrence == -1)
        first_occurrence = qi_field_query(sm_cur_screen, field_no, FD_FELT);
    return sm_array_scroll(field_no, first_occurrence, flag);
}

// Reading and writing field text.
//
// Field data is L bytes, blank-padded and not terminated: a left-justified field holds its
// text at the start, a right-justified one at the end, push and toggle buttons centred;
// variables hold their text NUL-terminated when shorter than the slot. Writes compare the new
// bytes with the old, mark the field modified and for redraw only when they differ.
#include "screen/field/field_text.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "screen/rules/script_slots.h"
#include "screen/arrays/array_scroll.h"
#include "screen/objects/manager_slots.h"
#include "screen/objects/open_screens.h"
#include "screen/objects/property_slots.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/edit_list.h"
#include "screen/rules/rules.h"
#include "vnt/sm_date.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_screen_event.h"

namespace {

SmWidget *fref_widget(const FieldRef *ref)
{
    SmElement *element = fref_element(ref);
    return element ? element->widget : nullptr;
}

// The data of an edit record of the field's widget and its length; null when absent.
const unsigned char *widget_edit(const FieldRef *ref, int key, int *length)
{
    SmWidget *widget = fref_widget(ref);
    if (!widget)
        return nullptr;
    // The record's first byte counts the two bytes ahead of the data as well, so a record starting
    // with 7 carries 5 data bytes. When null is returned, *length is left as the caller set it.
    const unsigned char *record = edit_find_raw(widget->head.ext, key);
    if (!record)
        return nullptr;
    *length = record[0] - 2;
    return record + 2;
}

bool is_punctuation(unsigned char c)
{
    return c != ' ' && !std::isalnum(c);
}

// The reference's copy of the attribute bytes goes back to the element. The element's colour
// stays computed (the copy may predate that); its drawn attribute is computed again, as the
// bits it depends on may have changed.
void store_bits(SmElement *element, const unsigned char *bits)
{
    // Read before the copy below overwrites it. With 0x20 set in the element and 0x51 in the
    // reference's copy, the last byte becomes (0x51 & ~0x60) | 0x20 = 0x31.
    const unsigned char colour_cached = element->bits[3] & 0x20;
    std::memcpy(element->bits, bits, 4);
    element->bits[3] = static_cast<unsigned char>((element->bits[3] & ~0x60) | colour_cached);
}

void mark_changed(FieldRef *ref)
{
    SmElement *element = fref_element(ref);
    if (!element)
        return;
    // Drawn again, with its drawn attribute computed anew.
    element->bits[3] = static_cast<unsigned char>((element->bits[3] & ~0x40) | 0x10);
    element->widget->state |= 0x100;
    if (SmScreen *screen = fref_screen(ref))
        screen->flags |= SCR_WIDGETS_MARKED;
}

// Screens of the local data block are never shown: a store to one, or to a screen field in
// place of one, does no display work.
bool block_store(const FieldRef *ref)
{
    // The kind bit marks a reference that addresses a block object; the flags also cover a bound
    // reference and the screen field that write_unbound writes in place of a read-only entry.
    return (ref->kind & FREF_LDB) || (ref->flags & (FREF_LDB_BOUND | FREF_BLOCK_STORE));
}

// A hidden (BLANK) field may show its text as other characters: the same text written again
// still redraws it.
bool drawn_hidden(const FieldRef *ref)
{
    SmElement *element = fref_element(ref);
    return element && manager_elem_drawn_blank(element);
}

void announce_text_change(const FieldRef *ref)
{
    // Off-screen occurrences and kinds without an element are left out here, so fref_element
    // cannot be null when the announcement is filled in.
    if (fref_kind(ref) > FREF_SHOWN || block_store(ref) || !pi_control_installed())
        return;
    ElementAnnouncement what{fref_element(ref), -1, 0};
    pi_control(PI_CTL_FIELD_CHANGED, 0, &what);
}

void report_change(const FieldRef *ref)
{
    SmElement *element = fref_element(ref);
    if (element)
        sm_screen_event(SM_EVENT_TEXT_SAVED, ref->length, element->field_no, ref->occurrence, element);
}

// write_one and write_unbound call each other, so one of them has to be declared ahead.
int write_one(FieldRef *ref, const char *text);

// A bound reference whose block entry is read-only writes the screen field or group it was
// made for instead, at the same occurrence, still as a store of the block.
int write_unbound(FieldRef *ref, const char *text)
{
    // A second reference is used so that ref still names the block entry when fref_put_text goes
    // on from it with fref_find_next.
    FieldRef own;
    fref_init(&own);
    if (!fref_of_object(&own, ref->bound_object, ref->occurrence, FREF_WRITE, 0)) {
        fref_release(&own, 0);
        return -1;
    }
    // Makes block_store true for the screen field, so store_new saves the text but neither
    // announces it nor marks the element for redraw.
    own.flags |= FREF_BLOCK_STORE;
    int result = write_one(&own, text);
    fref_release(&own, 0);
    return result;
}

// Returns 0 or -1 only, whatever positive value the layers below give; fref_put_text relies on
// this when it combines results. Null or empty text clears an element reference, which may bring
// in its date or null text, while other kinds simply store an empty string.
int write_one(FieldRef *ref, const char *text)
{
    if ((ref->kind & FREF_LDB) && ref->screen && (ref->screen->flags & SCR_LDB_READ_ONLY))
        return (ref->flags & FREF_LDB_BOUND) && ref->bound_object ? write_unbound(ref, text) : -1;
    // A reference's length is an unsigned char, so at most 255 data bytes and the NUL written at
    // work[L] go in here.
    char work[257];
    if (fref_is_element(ref)) {
        if (!text || !*text) {
            if (ref->flags & FREF_MISSING)
                return 0;
            return fref_clear_text(ref, 0, work, 0) < 0 ? -1 : 0;
        }
        // store_new copies the new bytes into ref->data, so an occurrence without a buffer must
        // get one before its text is stored.
        if (!ref->data && sm_occbuf_blank(ref) < 0)
            return -1;
    }
    return fref_store_text(ref, text ? text : "", 0, work) < 0 ? -1 : 0;
}

// The L bytes in work are the field's new data.
int store_new(FieldRef *ref, int system, const char *work)
{
    // Returns 1 when the text was written as a change, 0 when it was already the same or the
    // reference is detached, and -1 for a group. A detached reference changes just its own copy:
    // no modified flag, no report and no redraw.
    int L = ref->length;
    if (ref->kind & FREF_DETACHED) {
        std::memcpy(ref->data, work, static_cast<size_t>(L));
        return 0;
    }
    if (fref_kind(ref) == FREF_GROUP)
        return -1; // group values are kept by the group layer, not here
    std::uint16_t saved_flags = ref->flags;
    // A reference without data counts as different, which also keeps memcmp away from a null
    // pointer.
    bool differs = !ref->data || std::memcmp(ref->data, work, static_cast<size_t>(L)) != 0;
    SmScreen *screen = fref_screen(ref);
    if (differs) {
        report_change(ref);
        // Text stored while the screen is opening leaves the modified and validated bits alone.
        // Otherwise ATTR_MDT is set, and ATTR_VALIDED follows the source: set for a system value
        // such as the date from fref_clear_text, cleared for other text so that it has to be
        // validated again.
        if (!screen || !(screen->flags & SCR_OPENING)) {
            ref->attrs[0] |= ATTR_MDT;
            if (system)
                ref->attrs[0] |= ATTR_VALIDED;
            else
                ref->attrs[0] &= ~ATTR_VALIDED;
        }
    } else if (block_store(ref) || !drawn_hidden(ref)) {
        // The bytes are equal, but fref_store still runs, because the attribute bytes in the
        // reference may differ from those of the element or the stored occurrence. Display 0 keeps
        // it from reporting a change.
        fref_store(ref, 0);
        ref->flags = saved_flags;
        return 0;
    }
    // Told before the copy below, while ref->data still holds the old text.
    announce_text_change(ref);
    std::memcpy(ref->data, work, static_cast<size_t>(L));
    fref_store(ref, 1);
    if (block_store(ref)) {
        ref->flags = saved_flags;
        return 1;
    }
    // Must follow fref_store, which copies the reference's attribute bytes over the element's and
    // would wipe out the redraw bit set here.
    if (fref_kind(ref) <= FREF_SHOWN) {
        mark_changed(ref);
    } else if (SmElement *element = fref_element(ref)) {
        // Not on screen: nothing to redraw, but the data changed.
        element->widget->state |= 0x100;
        if (screen)
            screen->flags |= SCR_WIDGETS_MARKED;
    }
    ref->flags = saved_flags;
    return 1;
}

} // namespace

bool fref_is_button(const FieldRef *ref)
{
    SmWidget *widget = fref_widget(ref);
    return widget && (widget->type == WT_PUSH_BUTTON || widget->type == WT_TOGGLE_BUTTON);
}

// Returns the length of the trimmed text, or -1 for a null reference or an unreadable group value.
// A null buffer just measures; otherwise the buffer needs room for the text and its NUL, up to 256
// bytes for field data.
int fref_get_text(char *buffer, const FieldRef *ref)
{
    if (!ref)
        return -1;
    if (fref_kind(ref) == FREF_GROUP && ref->target) {
        // A group's value is the position of its n-th selection, kept by the group layer.
        char value[16];
        if (group_value_read(static_cast<SmGroup *>(ref->target), ref->occurrence, value) < 0) {
            if (buffer)
                buffer[0] = '\0';
            return -1;
        }
        const char *digits = value;
        while (*digits == ' ')
            ++digits;
        if (buffer)
            std::strcpy(buffer, digits);
        return static_cast<int>(std::strlen(digits));
    }
    // An occurrence that has no data yet reads as empty text, not as a failure.
    if (!ref->data) {
        if (buffer)
            buffer[0] = '\0';
        return 0;
    }
    const char *data = ref->data;
    int end = 0;
    // Stops at a NUL because a variable's text is terminated when shorter than its slot; a full
    // slot has no terminator, so the length is the other bound.
    while (end < ref->length && data[end] != '\0')
        ++end;
    int start = 0;
    bool button = fref_is_button(ref);
    // Blanks are trimmed only on the side where padding goes, since those on the other side belong
    // to the text. The data "  AB  " reads as "  AB" when left-justified, as "AB  " when
    // right-justified and as "AB" on a button.
    if (attrs_right_justified(ref->attrs) || button) {
        while (start < end && data[start] == ' ')
            ++start;
    }
    if (!attrs_right_justified(ref->attrs) || button) {
        while (end > start && data[end - 1] == ' ')
            --end;
    }
    int length = end - start;
    if (buffer) {
        std::memcpy(buffer, data + start, static_cast<size_t>(length));
        buffer[length] = '\0';
    }
    return length;
}

int element_get_text(char *buffer, SmElement *element)
{
    FieldRef ref;
    if (!fref_of_element(&ref, element, 0, FREF_READ))
        return -1;
    int length = fref_get_text(buffer, &ref);
    fref_release(&ref, 0);
    return length;
}

// Returns 0 when every write succeeded and -1 when one failed: write_one gives 0 or -1, and or-ing
// -1 into the result sticks. A failure does not stop the loop. With FREF_ALL_SCREENS the reference
// is moved along by fref_find_next, so afterwards it no longer stands for the first target.
int fref_put_text(FieldRef *ref, const char *text)
{
    if (!ref)
        return -1;
    int result = write_one(ref, text);
    if (ref->flags & FREF_ALL_SCREENS) {
        while (fref_find_next(ref, FREF_WRITE))
            result |= write_one(ref, text);
    }
    return result;
}

// Groups and properties hand the text to their own layers, variables take it as it is, and element
// text is padded to L bytes in work before store_new compares it. work therefore needs L + 1
// bytes. A non-zero system makes changed text count as validated.
int fref_store_text(FieldRef *ref, const char *text, int system, char *work)
{
    int kind = fref_kind(ref);
    if (kind == FREF_CONSTANT)
        return -1;
    if (kind == FREF_GROUP) {
        if (!ref->target)
            return -1;
        return group_value_write(static_cast<SmGroup *>(ref->target), ref->occurrence, text) < 0 ? -1 : 0;
    }
    if (kind == FREF_PROPERTY) {
        // The flag selects which id space object_id is looked up in, and the occurrence is passed
        // on only when the reference was made with one for the property; otherwise the item is 0.
        unsigned flags = (ref->flags & FREF_BY_ELEMENT) ? PR_ID_ELEMENT : 0;
        int item = (ref->flags & FREF_PROP_OCC) ? ref->occurrence : 0;
        return prop_set_str(flags, ref->object_id, ref->item, fref_property_id(ref), item, text);
    }
    int L = ref->length;
    int n = 0;
    // Text longer than the field is cut without an error: "ABCDEF" put into 4 bytes becomes "ABCD"
    // and still counts as stored.
    while (n < L && text[n] != '\0')
        ++n;
    if (kind == FREF_VARIABLE) {
        if (!ref->data)
            return -1;
        // A text that fills the slot gets no terminator, so readers of the slot must stop at its
        // length.
        std::memcpy(ref->data, text, static_cast<size_t>(n));
        if (n < L)
            ref->data[n] = '\0';
        fref_store(ref, 1);
        return 1;
    }
    std::memset(work, ' ', static_cast<size_t>(L));
    work[L] = '\0';
    if (n == L) {
        std::memcpy(work, text, static_cast<size_t>(L));
    } else if (fref_is_button(ref)) {
        // The text's own outer blanks are dropped before centring, and an odd blank goes to the
        // right: " OK " in 7 columns gives length 2 and offset (7 - 2) / 2 = 2, leaving 2 blanks
        // before and 3 after.
        int start = 0, end = n;
        while (start < end && text[start] == ' ')
            ++start;
        while (end > start && text[end - 1] == ' ')
            --end;
        int length = end - start;
        std::memcpy(work + (L - length) / 2, text + start, static_cast<size_t>(length));
    } else if (attrs_right_justified(ref->attrs)) {
        // The padding goes in front: "12" in 5 columns lands at offset 3.
        std::memcpy(work + (L - n), text, static_cast<size_t>(n));
    } else {
        std::memcpy(work, text, static_cast<size_t>(n));
    }
    return store_new(ref, system, work);
}

// Carries the reference's data and attribute bytes to where they are kept: the engine for a KSL
// variable, the element for a shown field, and the array's store for a scrolling occurrence.
// ref->data must already hold the new text. Display 0 leaves out the change report, and for
// wrapped text also the write to the store.
int fref_store(FieldRef *ref, int display)
{
    (void)display;
    int kind = fref_kind(ref);
    if (kind == FREF_VARIABLE) {
        auto *desc = static_cast<VarDescriptor *>(ref->target);
        if (desc && desc->ksl_var) {
            // The slot may be full and unterminated, so strnlen keeps the read within its length.
            std::string text(ref->data, strnlen(ref->data, static_cast<size_t>(ref->length)));
            return script_var_put(static_cast<KslVar *>(desc->ksl_var), ref->occurrence, text);
        }
        return 0;
    }
    SmElement *element = fref_element(ref);
    if (!element)
        return 0;
    bool wrapped = attrs_wrapped(ref->attrs);
    // The change is told before the text is stored, so that what it was can still be read.
    bool told = false;
    if (display && kind != FREF_ELEMENT && kind <= FREF_SHOWN && !wrapped && ref->data && ref->data != element->data &&
        std::memcmp(ref->data, element->data, static_cast<size_t>(ref->length)) != 0) {
        report_change(ref);
        told = true;
    }
    if (kind <= FREF_SHOWN && !wrapped) {
        // A masked field's reference holds the data without the mask's literals, so mask_apply has
        // to merge the two into the element; a plain copy would lose the literals. Without a mask
        // the bytes are copied unless the reference already points at the element's own data.
        if (const char *mask = ref->data ? element_edit_mask(element) : nullptr)
            mask_apply(mask, ref->data, element->data, ref->length, attrs_right_justified(ref->attrs));
        else if (ref->data && ref->data != element->data)
            std::memcpy(element->data, ref->data, ref->length);
        store_bits(element, ref->attrs);
    }
    // Wrapped text keeps its attribute bytes on the widget's first element, and its characters
    // reach the elements through the store and the reload at the end.
    if (wrapped && element->widget->first)
        store_bits(element->widget->first, ref->attrs);
    // An element of an array that does not scroll has no store behind it, so its work is done
    // here.
    if (kind == FREF_ELEMENT || (wrapped && !display))
        return 0;
    if (display && !told)
        report_change(ref);
    ScrollRecord *scroll = element->widget->scroll;
    ScrollStoreRecord *core = array_store_of(scroll);
    // With no store to write to, a shown occurrence still succeeds because its element was updated
    // above; an off-screen one has been kept nowhere and fails.
    if (!core || !ref->data || ref->occurrence < 1)
        return wrapped || kind == FREF_SHOWN ? 0 : -1;
    // The store keeps occurrences of its own length; a shorter reference (a check box's text)
    // leaves the rest of the stored occurrence as it is.
    // A new occurrence grows every array of the ring alike.
    if (ref->occurrence > core->count && sm_sync_set_count(scroll, ref->occurrence) != 0)
        return -1;
    std::vector<char> data(static_cast<size_t>(core->length), ' ');
    ScrollOccurrence occurrence{};
    occurrence.occurrence = ref->occurrence;
    // For a store length of 10 and a reference length of 6, the old occurrence is fetched first so
    // that its last 4 bytes survive the copy below. When it cannot be fetched, a blank occurrence
    // supplies them.
    if (ref->length < core->length) {
        occurrence.data = data.data();
        if (ref->occurrence > core->count || sm_scroll_get_occ(core, &occurrence) < 0)
            sm_blank_occurrence(core, ref->occurrence, data.data());
    }
    std::memcpy(data.data(), ref->data, static_cast<size_t>(ref->length < core->length ? ref->length : core->length));
    occurrence.data = data.data();
    std::memcpy(occurrence.attributes, ref->attrs, 4);
    if (kind == FREF_SHOWN)
        occurrence.attribute = static_cast<int>(element->run_attr & 0xffff);
    int result = sm_scroll_put_occ(core, &occurrence);
    if (result == 0)
        sm_array_note_write(scroll, ref->occurrence);
    // A line of a wrapped text re-wraps the text: every visible line is shown again.
    if (wrapped && result == 0)
        sm_elem_load(element->widget->first);
    return result;
}

// The first character of the answer is a flag and the text proper starts at the second, as
// fref_clear_text reads it. The answer may point into a static string that the next call
// overwrites, so it must be used before then.
const char *fref_null_text(const FieldRef *ref)
{
    static std::string text;
    int length = 0;
    const unsigned char *edit = widget_edit(ref, NULLFLD, &length);
    if (edit && length >= 3) {
        text.assign(reinterpret_cast<const char *>(edit), static_cast<size_t>(length));
        text.resize(strnlen(text.c_str(), text.size()));
        return text.c_str();
    }
    if (!fref_is_element(ref))
        return nullptr;
    if (!edit)
        return nullptr;
    // Reached when the field has a null edit record too short to hold its own text: the general
    // null text from the messages stands in. A field without the record gets null.
    const char *fallback = sm_msg_null_edit();
    return fallback && *fallback ? fallback : nullptr;
}

// Clears the data from position start to the end. Mode 0 stores the result; any other mode only
// leaves the cleared bytes in work, which needs L + 1 bytes. Returns 2 when the system date was
// stored instead, a negative value on failure, and otherwise what the store returned.
int fref_clear_text(FieldRef *ref, int start, char *work, int mode)
{
    int L = ref->length;
    if (mode == 0)
        announce_text_change(ref);
    // Right-justified data has its text at the end, so such a field is cleared whole wherever the
    // clearing was to start.
    if (attrs_right_justified(ref->attrs))
        start = 0;
    if (start > L)
        start = L;
    // Fields limited to digits, letters or both keep their punctuation: clearing "123-45" in a
    // digit field leaves the dash in the fourth column and blanks elsewhere.
    int cls = fref_char_class(ref->attrs);
    bool keep_punct = cls == CLASS_DIGIT || cls == CLASS_ALPHA || cls == CLASS_ALPHNUM;
    const char *data = ref->data;
    auto kept = [&](int i) {
        unsigned char c = data ? static_cast<unsigned char>(data[i]) : ' ';
        return keep_punct && is_punctuation(c) ? static_cast<char>(c) : ' ';
    };
    if (mode == 0) {
        int date_length = 0;
        const unsigned char *date = widget_edit(ref, SDATETIME, &date_length);
        const char *null_text = fref_null_text(ref);
        // The date or null text replaces the whole field, so it may come in only when nothing
        // would be lost before start. Blanks and kept punctuation do not count as content; with
        // start 0 there is nothing to check.
        bool before_blank = true;
        for (int i = 0; i < start && data; ++i) {
            if (data[i] != ' ' && data[i] != kept(i))
                before_blank = false;
        }
        if ((date || null_text) && before_blank) {
            // The date wins when a field has both. It is stored as a system value, so the changed
            // field counts as validated.
            if (date) {
                std::string format(reinterpret_cast<const char *>(date),
                                   static_cast<size_t>(date_length));
                format.resize(strnlen(format.c_str(), format.size()));
                const char *now = sm_sdtime(format.c_str());
                int stored = fref_store_text(ref, now ? now : "", 1, work);
                return stored < 0 ? stored : 2;
            }
            // In wrapped text only the first line shows the null text; the other lines go on to
            // the plain clearing below.
            if (!(attrs_wrapped(ref->attrs) && ref->occurrence != 1)) {
                char built[257];
                char flag = null_text[0];
                const char *body = null_text + 1;
                size_t body_length = std::strlen(body);
                int n = 0;
                // Flag 'y' repeats the text over the whole field: "*-" in 5 columns gives "*-*-*".
                // Any other flag stores it once, cut at L. The length test keeps the modulo from
                // dividing by zero.
                if (flag == 'y' && body_length > 0) {
                    for (; n < L; ++n)
                        built[n] = body[static_cast<size_t>(n) % body_length];
                } else {
                    for (; n < L && body[n]; ++n)
                        built[n] = body[n];
                }
                built[n] = '\0';
                return fref_store_text(ref, built, 0, work);
            }
        }
    }
    // "ABCDEF" cleared from position 2 becomes "AB" and four blanks.
    for (int i = 0; i < L; ++i)
        work[i] = i < start && data ? data[i] : kept(i);
    work[L] = '\0';
    if (mode != 0)
        return 0;
    int result = store_new(ref, 0, work);
    // A field emptied under the cursor takes the cursor back to where entering it puts it.
    SmElement *element = fref_element(ref);
    SmScreen *screen = fref_screen(ref);
    // Done only when the whole field was cleared and it is the screen's current one; clearing from
    // the cursor onwards leaves the cursor where it is.
    if (start == 0 && fref_kind(ref) <= FREF_SHOWN && element && screen && screen->current_element == element) {
        manager_field_entry_offset(element->widget);
        manager_place_cursor(screen, element, element->widget->cursor_offset);
    }
    return result;
}

int field_clear_from_cursor(int mode)
{
    SmScreen *screen = sm_cur_screen;
    SmElement *element = screen ? screen->current_element : nullptr;
    if (!element || !element->widget)
        return -1;
    // The cursor's place in the data is the display offset kept in the widget plus the shift.
    // The reference holds a masked field's data without the mask's literals, which that place
    // counts, so it is mapped to the data position first.
    int position = mask_data_pos(element, manager_input_cursor_pos());
    FieldRef ref;
    // Initialised first because the release below runs even when fref_of_element fails.
    fref_init(&ref);
    int result = -1;
    if (fref_of_element(&ref, element, 0, FREF_WRITE)) {
        char work[257];
        result = fref_clear_text(&ref, position, work, mode);
    }
    fref_release(&ref, 0);
    return result;
}

int element_put_text(SmElement *element, const char *text)
{
    FieldRef ref;
    if (!fref_of_element(&ref, element, 0, FREF_WRITE))
        return -1;
    int result = fref_put_text(&ref, text);
    fref_release(&ref, 0);
    return result;
}

int widget_put_text(SmWidget *widget, int occurrence, const char *text)
{
    FieldRef ref;
    if (!fref_of_widget_elem(&ref, widget, occurrence, FREF_WRITE))
        return -1;
    int result = fref_put_text(&ref, text);
    fref_release(&ref, 0);
    return result;
}

namespace {

// The shared reading path of the getfield and fptr families. A target is named by text or by field
// number, and 0 for element or occurrence means the default.
int get_into(char *buffer, const char *text, int field_no, int element, int occurrence)
{
    FieldRef ref;
    if (!fref_make(&ref, text, field_no, element, occurrence, FREF_READ))
        return -1;
    int length = fref_get_text(buffer, &ref);
    fref_release(&ref, 0);
    return length;
}

char *fptr(const char *text, int field_no, int element, int occurrence)
{
    // The text is returned in the scratch buffer, which the caller does not own and should copy
    // before the buffer is used again. An empty field gives an empty string; null means that the
    // field could not be read.
    char *buffer = sm_scratch_buf();
    std::memset(buffer, 0, 256);
    return get_into(buffer, text, field_no, element, occurrence) < 0 ? nullptr : buffer;
}

int put(const char *name, int field_no, int element, int occurrence, const char *text)
{
    FieldRef ref;
    if (!fref_make(&ref, name, field_no, element, occurrence, FREF_WRITE))
        return -1;
    int result = fref_put_text(&ref, text);
    fref_release(&ref, 0);
    return result;
}

} // namespace

int screen_getfield_by_name(char *buffer, SmScreen *screen, const char *name, int occurrence)
{
    FieldRef ref;
    if (!fref_make_on_screen(&ref, screen, name, 0, 0, occurrence, FREF_READ))
        return -1;
    int length = fref_get_text(buffer, &ref);
    fref_release(&ref, 0);
    return length;
}

int screen_getfield_by_number(char *buffer, SmScreen *screen, int field_no, int occurrence)
{
    FieldRef ref;
    if (!fref_make_on_screen(&ref, screen, nullptr, field_no, 0, occurrence, FREF_READ))
        return -1;
    int length = fref_get_text(buffer, &ref);
    fref_release(&ref, 0);
    return length;
}

int screen_putfield_by_name(SmScreen *screen, const char *name, int occurrence, const char *text)
{
    // sm_i_putfield resolves the name from the current screen, so that is switched for the call
    // and put back whatever the result. A null screen means the current one. The reading
    // counterparts need no switch, as they resolve directly on the screen given.
    SmScreen *previous = sm_cur_screen;
    if (screen)
        sm_cur_screen = screen;
    int result = sm_i_putfield(name, occurrence, text);
    sm_cur_screen = previous;
    return result;
}

int screen_putfield_by_number(SmScreen *screen, int field_no, int occurrence, const char *text)
{
    SmScreen *previous = sm_cur_screen;
    if (screen)
        sm_cur_screen = screen;
    int result = sm_o_putfield(field_no, occurrence, text);
    sm_cur_screen = previous;
    return result;
}

extern "C" {

int sm_getfield(char *buffer, int n) { return get_into(buffer, nullptr, n, 0, 0); }
int sm_o_getfield(char *buffer, int n, int k) { return get_into(buffer, nullptr, n, 0, k); }
int sm_n_getfield(char *buffer, const char *name) { return get_into(buffer, name, 0, 0, 0); }
// Here k is an element number, which for a scrolling array names a place on the screen; in the i_
// and o_ forms it is the occurrence itself, whether or not it is in view.
int sm_e_getfield(char *buffer, const char *name, int k) { return get_into(buffer, name, 0, k, 0); }
int sm_i_getfield(char *buffer, const char *name, int k) { return get_into(buffer, name, 0, 0, k); }

char *sm_fptr(int n) { return fptr(nullptr, n, 0, 0); }
char *sm_o_fptr(int n, int k) { return fptr(nullptr, n, 0, k); }
char *sm_n_fptr(const char *name) { return fptr(name, 0, 0, 0); }
char *sm_e_fptr(const char *name, int k) { return fptr(name, 0, k, 0); }
char *sm_i_fptr(const char *name, int k) { return fptr(name, 0, 0, k); }

int sm_putfield(int n, const char *text) { return put(nullptr, n, 0, 0, text); }
int sm_o_putfield(int n, int k, const char *text) { return put(nullptr, n, 0, k, text); }
int sm_n_putfield(const char *name, const char *text) { return put(name, 0, 0, 0, text); }
int sm_e_putfield(const char *name, int k, const char *text) { return put(name, 0, k, 0, text); }
int sm_i_putfield(const char *name, int k, const char *text) { return put(name, 0, 0, k, text); }

// 0 stands for no current field.
int sm_getcurno(void)
{
    if (!sm_cur_screen || !sm_cur_screen->current_element)
        return 0;
    return sm_cur_screen->current_element->field_no;
}

} // extern "C"

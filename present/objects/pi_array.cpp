// Presentation objects of fields and arrays (see pi_array.h).
//
// Failure paths keep what was shown: a refused array record frees the PiArray, a refused frame
// frees the frame alone, and a refused window of one element leaves the other elements shown.
#include "present/objects/pi_array.h"

#include "manager/display/sm_display_image.h"
#include "manager/term/term_attrs.h"
#include "manager/windows/sm_object_state.h"
#include "present/core/pi_access.h"
#include "present/objects/pi_colors.h"
#include "present/core/pi_ext.h"
#include "present/objects/pi_form.h"
#include "present/core/pi_globals.h"
#include "present/objects/pi_graph.h"
#include "present/input/pi_inq.h"
#include "present/core/pi_screens.h"
#include "present/sync/pi_sync.h"
#include "present/core/pi_units.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "screen/rules/rules.h"
#include "vnt/sm_chart.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr int kPresentationKey = 62;
constexpr int kGroupRadioEdit = 55;
constexpr int kFramedFlag = 147;
// Largest value a signed 16-bit pixel field holds. pixels_or clamps to it before narrowing, and
// pi_array_measure uses it as the maximum size when no limit is given.
constexpr std::int16_t kMaxPixels = 0x7fff;

// Change kinds this module records (the change lists define their meaning).
enum : int {
    kChangeSize = 7,
    kChangeLength = 8,
    kChange10 = 10,
    kChange11 = 11,
    kChange12 = 12,
    kChangeReadOnly = 14,
    kChangeCellRepaint = 16,
    kChangeWholeText = 17,
};

// Null until pi_array_set_change_recorder is called. While it is null, record_change answers 0
// without queuing and pi_obj_release skips its forget call.
PiChangeRecorder change_recorder;
// Optional hooks set from outside through pi_array_neighbours(). A hook may be null, so test it
// before calling.
PiArrayNeighbours neighbours;

SmScreen *form_screen(const PiArray *array) { return array ? pi_form_screen(array->form) : nullptr; }

// One-based position of an element within its widget, taken from the pointer distance to the
// widget's first element, so a widget's elements must lie next to each other in memory. The third
// element is 2 away from the first and gives 3. 0 means there is no element or no widget.
int element_number(const SmElement *element)
{
    return element && element->widget ? static_cast<int>(element - element->widget->first) + 1 : 0;
}

bool editing(SmScreen *screen) { return pi_screen_in_editor(screen) != 0; }

// A null reference answers -1, so a caller may pass on a FieldOf whose reference could not be
// made.
int inquire(FieldRef *ref, int code) { return ref ? sm_widget_inquire(ref, code) : -1; }

// A reference to a field number on a screen, released with it.
struct FieldOf {
    FieldRef ref{};
    // Stays null when the reference could not be made. Users test it before reading the field, and
    // the destructor releases nothing in that case.
    FieldRef *made = nullptr;
    FieldOf(SmScreen *screen, int field_no) { made = qi_fref_make(&ref, screen, nullptr, field_no, 0, 0, FREF_READ); }
    ~FieldOf()
    {
        if (made)
            fref_release(made, 0);
    }
    // A copy would release the same reference a second time.
    FieldOf(const FieldOf &) = delete;
    FieldOf &operator=(const FieldOf &) = delete;
};

// Converts a measure along one axis (vertical 0 or 1) to pixels, or gives the caller's fallback
// when it cannot be converted. Large results are clamped before narrowing: 40000 would otherwise
// wrap to -25536. Pass converted when a measured value has to be told apart from an equal
// fallback.
std::int16_t pixels_or(PiArray *array, const PiMeasure &measure, int vertical, std::int16_t otherwise, bool *converted = nullptr)
{
    int pixels = 0;
    const bool ok = pi_measure_to_pixels(array->form, array, nullptr, &measure, vertical, &pixels) == 0;
    if (converted)
        *converted = ok;
    if (!ok)
        return otherwise;
    return static_cast<std::int16_t>(pixels > kMaxPixels ? kMaxPixels : pixels);
}

// Runs when the array is freed and also before pi_array_take_attrs refills the slots of a living
// array, so each slot is nulled rather than left pointing at freed memory.
void free_strings(PiArray *array)
{
    for (char **slot : {&array->popup_menu, &array->active_pixmap, &array->armed_pixmap, &array->inactive_pixmap}) {
        sm_ffree(*slot);
        *slot = nullptr;
    }
}

// The frame owns its text, which therefore goes first. The pointer is nulled because take_down
// frees the frame and pi_array_free then calls this again, which must find nothing to do.
void free_frame(PiArray *array)
{
    if (!array->frame)
        return;
    sm_ffree(array->frame->text);
    sm_ffree(array->frame);
    array->frame = nullptr;
}

// Frees memory only. It neither tells the driver nor unlinks the record from the widget, so
// callers do both beforehand where they apply. The loop needs the widget for its element count,
// hence the widget must still be alive.
void pi_array_free(PiArray *array)
{
    pi_attr_free(array->attrs);
    free_strings(array);
    free_frame(array);
    if (array->objects && array->widget)
        for (int i = 0; i < array->widget->element_count; i++)
            pi_colors_free(array->objects[i].colours);
    sm_ffree(array->objects);
    sm_ffree(array);
}

// The driver's side of an array going away: element windows and records, the frame, the array
// record.
void take_down(PiArray *array, int destroy)
{
    SmWidget *widget = array->widget;
    // An object that was never set up, or was already released, has a null element and is skipped.
    // pi_obj_destroy finds its object again through the widget's extension chain, so pi_array_hide
    // unlinks the array only after this has run.
    for (int i = 0; widget && i < widget->element_count; i++)
        if (array->objects[i].element)
            pi_obj_destroy(array->objects[i].element, destroy);
    if (array->frame) {
        pi_frame_destroy(array, destroy);
        free_frame(array);
    }
    // pi_array_show creates the driver's array record under the same condition. It is freed last,
    // after the element objects and the frame that belong to it.
    if (array->kind != PI_KIND_NO_WINDOW)
        pi_driver_call(PI_OP_ARRAY_DATA_FREE, 0, array);
}

// A PiArray freed with its widget (the widget goes while still shown).
void free_class_record(ExtRecord *record)
{
    auto *array = reinterpret_cast<PiArray *>(record);
    take_down(array, 1);
    pi_array_free(array);
}

// Runs on each pi_array_new, so the same callbacks are registered repeatedly. The form lookups let
// code that holds only an array, object or frame record reach its form; objects and frames go
// through their array and answer null when they have none.
void register_class()
{
    pi_ext_class_free_register(PI_REC_ARRAY, free_class_record);
    pi_form_part_free_register(PI_FORM_PART_ARRAYS, pi_form_drop_array_regs);
    pi_form_of_register(PI_FORM_OF_ARRAY, [](void *record) { return static_cast<PiArray *>(record)->form; });
    pi_form_of_register(PI_FORM_OF_OBJECT, [](void *record) {
        PiArray *array = static_cast<PiObject *>(record)->array;
        return array ? array->form : nullptr;
    });
    pi_form_of_register(PI_FORM_OF_FRAME, [](void *record) {
        PiArray *array = static_cast<PiFrame *>(record)->owner;
        return array ? array->form : nullptr;
    });
}

// Queues a change against the array's first object, which stands for the whole array. -2 means the
// widget has no array and PI_ERR_NO_WINDOW that the first object has no driver object; otherwise
// the recorder's own answer is passed on.
int record_change(SmWidget *widget, int kind, long value)
{
    PiArray *array = pi_widget_array(widget);
    if (!array)
        return -2;
    PiObject *first = pi_array_first_obj(array);
    if (!first || !first->driver_object)
        return PI_ERR_NO_WINDOW;
    return change_recorder ? change_recorder(first, kind, value) : 0;
}

bool is_grid_column(const SmWidget *widget) { return widget && ext_find(widget->head.ext, EXT_GRID_COLUMN); }

bool customer_drawn(SmWidget *widget) { return qi_widget_customer_drawn(widget) != 0; }

} // namespace

void pi_array_set_change_recorder(PiChangeRecorder recorder) { change_recorder = recorder; }

PiArrayNeighbours &pi_array_neighbours() { return neighbours; }

// ---- Lookups ----------------------------------------------------------------------------

PiArray *pi_widget_array(SmWidget *widget)
{
    return widget ? reinterpret_cast<PiArray *>(pi_ext_find_class(widget->head.ext, PI_REC_ARRAY)) : nullptr;
}

PiObject *pi_obj_of_elem(const SmElement *element)
{
    // The objects run parallel to the widget's elements: element n belongs to objects[n - 1].
    PiArray *array = element ? pi_widget_array(element->widget) : nullptr;
    const int n = element_number(element);
    return array && n > 0 ? &array->objects[n - 1] : nullptr;
}

PiObject *pi_obj_of_widget(const FieldRef *ref)
{
    SmElement *element = ref ? fref_element(ref) : nullptr;
    if (!element)
        return nullptr;
    PiArray *array = pi_widget_array(element->widget);
    // Here the number comes from the reference and not from the element pointer. An answer outside
    // 1 to element_count, including the -1 of a failed inquiry, gives null instead of indexing
    // past the objects.
    const int n = inquire(const_cast<FieldRef *>(ref), FD_ELT);
    if (!array || n < 1 || n > element->widget->element_count)
        return nullptr;
    return &array->objects[n - 1];
}

void *pi_ref_drvobj(const PiObjRef *ref)
{
    if (!ref || !ref->pointer)
        return nullptr;
    // What the pointer means depends on the kind: for 2 it is the PiObject itself, for 3 a form
    // whose field is picked by number. Other kinds have no driver object here.
    if (ref->kind == 2)
        return static_cast<PiObject *>(ref->pointer)->driver_object;
    if (ref->kind == 3) {
        PiObject *obj = pi_obj_of_elem(pi_screen_field(pi_form_screen(static_cast<PiForm *>(ref->pointer)), ref->number));
        return obj ? obj->driver_object : nullptr;
    }
    return nullptr;
}

void pi_obj_set_drvobj(PiObject *obj, void *driver_object)
{
    if (obj)
        obj->driver_object = driver_object;
}
SmElement *pi_obj_elem(const PiObject *obj) { return obj ? obj->element : nullptr; }
int pi_obj_kind(const PiObject *obj) { return obj ? obj->kind : 0; }
int pi_obj_fldno(const PiObject *obj) { return obj && obj->element ? obj->element->field_no : 0; }
void *pi_obj_array_drvobj(const PiObject *obj) { return obj ? pi_ext_drvobj(obj->array) : nullptr; }
// True for the kinds where a single window, held by the first element, shows all the elements.
// pi_obj_needs_window and pi_form_show_registered both depend on this, so a new kind of that sort
// has to be added here.
int pi_obj_shows_array(const PiObject *obj)
{
    return obj && (obj->kind == PI_KIND_LIST_BOX || obj->kind == PI_KIND_MULTILINE_TEXT || obj->kind == PI_KIND_GRID_COLUMN) ? 1 : 0;
}
// Asks the widget's type because the kind cannot tell: horizontal and vertical scales share
// PI_KIND_SCALE.
int pi_obj_is_scale_type10(const PiObject *obj)
{
    return obj && obj->element && obj->element->widget && obj->element->widget->type == WT_HORIZONTAL_SCALE ? 1 : 0;
}

PiArray *pi_array_of(int record_class, void *record)
{
    if (!record)
        return nullptr;
    if (record_class == 2)
        return static_cast<PiObject *>(record)->array;
    if (record_class == 4)
        return pi_widget_array(static_cast<SmWidget *>(record));
    return nullptr;
}

PiObject *pi_array_first_obj(const PiArray *array) { return array ? array->objects : nullptr; }
SmElement *pi_array_first_elem(const PiArray *array) { return array && array->widget ? array->widget->first : nullptr; }
SmWidget *pi_array_descriptor(const PiArray *array) { return array ? array->widget : nullptr; }
double pi_obj_range_min(const PiObject *obj) { return obj && obj->element ? qi_widget_min(obj->element->widget) : 0; }
double pi_obj_range_max(const PiObject *obj) { return obj && obj->element ? qi_widget_max(obj->element->widget) : 0; }
int pi_obj_range_decimals(const PiObject *obj) { return obj && obj->element ? qi_widget_decimals(obj->element->widget) : 0; }

// Gives an element's value padded with blanks to the field's length: "ab" in a field of length 5
// becomes "ab" and three blanks. A value with the blank attribute comes out as blanks only. The
// result lies in the buffer from sm_scratch_buf, so copy it if it has to outlive another use of
// that buffer.
const char *pi_elem_text(int mode, void *object, int occurrence)
{
    SmElement *element = nullptr;
    // Mode 2 hands in a PiObject. Its element and the matching element mode are put in place
    // before qi_elem_value is called; without an element the object becomes null and the result is
    // an empty string.
    if (mode == 2) {
        auto *obj = static_cast<PiObject *>(object);
        element = obj ? obj->element : nullptr;
        mode = QI_VALUE_ELEMENT;
        object = element;
    } else if (mode == QI_VALUE_ELEMENT || mode == QI_VALUE_ELEMENT_OCC) {
        element = static_cast<SmElement *>(object);
    } else if (mode == QI_VALUE_REF || mode == QI_VALUE_REF_OCC) {
        element = object ? fref_element(static_cast<FieldRef *>(object)) : nullptr;
    }
    int length = element && element->widget ? widget_length(element->widget) : 0;
    // Together with the terminator at most 256 bytes of the scratch buffer are written.
    if (length > 255)
        length = 255;
    unsigned flags = 0;
    const char *text = object ? qi_elem_value(&flags, mode, object, occurrence) : nullptr;
    char *buffer = sm_scratch_buf();
    std::memset(buffer, ' ', static_cast<std::size_t>(length));
    if (text && !(flags & SM_ATTR_BLANK))
        // An element's own data is not terminated: read no further than the field is long.
        std::memcpy(buffer, text, strnlen(text, static_cast<std::size_t>(length)));
    buffer[length] = 0;
    return buffer;
}

// Answers one attribute through query->out, whose type follows from the code: a float for 11 and
// 12, a 32-bit unsigned for 15, otherwise a const char pointer. The array's own strings are handed
// out without a copy and last only until its attributes are read again or it is freed. -2 means no
// array or a code not handled here.
int pi_widget_str_attr(PiWidgetAttrQuery *query)
{
    if (!query)
        return -2;
    PiArray *array = nullptr;
    switch (query->record_class) {
    case 1: array = static_cast<PiArray *>(query->pointer); break;
    case 2: array = query->pointer ? static_cast<PiObject *>(query->pointer)->array : nullptr; break;
    case 3: {
        SmElement *element = pi_screen_field(pi_form_screen(static_cast<PiForm *>(query->pointer)), query->number);
        array = element ? pi_widget_array(element->widget) : nullptr;
        break;
    }
    default: break;
    }
    if (!array)
        return -2;
    auto give_text = [query](const char *text) {
        *static_cast<const char **>(query->out) = text;
        return 0;
    };
    const char *own = nullptr;
    switch (query->code) {
    // These two live only in the attribute record, which pi_array_show and pi_array_reread_attrs
    // drop when they finish. Outside those calls the answer is -2.
    case 0:
    case 8:
        if (!array->attrs)
            return -2;
        return give_text(pi_attr_str(array->attrs, query->code));
    case 6: own = array->active_pixmap; break;
    case 7: own = array->armed_pixmap; break;
    case 10: own = array->popup_menu; break;
    case 16: own = array->inactive_pixmap; break;
    case 11: *static_cast<float *>(query->out) = array->horiz_anchor; return 0;
    case 12: *static_cast<float *>(query->out) = array->vert_anchor; return 0;
    case 15: *static_cast<std::uint32_t *>(query->out) = array->pages; return 0;
    default: return -2;
    }
    return give_text(own ? own : pi_attr_str(array->attrs, query->code));
}

// ---- Kinds ------------------------------------------------------------------------------

int qi_widget_kind(SmWidget *widget)
{
    if (!widget)
        return PI_KIND_UNDECIDED;
    SmScreen *screen = widget->head.owner;
    // Tested first, so hidden state 2 wins over grid columns and over the type. In the editor such
    // a widget still gets the kind it would have when visible.
    if (sm_widget_hidden(widget, -1) == 2 && !editing(screen))
        return PI_KIND_NO_WINDOW;
    // Being a grid column outranks the widget's own type, so a push button in a grid gets the grid
    // column kind.
    if (is_grid_column(widget))
        return PI_KIND_GRID_COLUMN;
    switch (widget->type) {
    case WT_DYNAMIC_LABEL: return customer_drawn(widget) ? PI_KIND_DRAWN_LABEL : PI_KIND_STATIC_TEXT;
    case WT_SINGLE_LINE_TEXT: return PI_KIND_SINGLE_LINE_TEXT;
    case WT_MULTILINE_TEXT: return PI_KIND_MULTILINE_TEXT;
    case WT_PUSH_BUTTON: return customer_drawn(widget) ? PI_KIND_DRAWN_BUTTON : PI_KIND_PUSH_BUTTON;
    case WT_TOGGLE_BUTTON: return customer_drawn(widget) ? PI_KIND_DRAWN_BUTTON : PI_KIND_TOGGLE_BUTTON;
    case WT_RADIO_BUTTON: return PI_KIND_RADIO_BUTTON;
    case WT_CHECK_BOX: return PI_KIND_CHECK_BOX;
    case WT_OPTION_MENU: return PI_KIND_OPTION_MENU;
    case WT_LIST_BOX: return PI_KIND_LIST_BOX;
    case WT_HORIZONTAL_SCALE:
    case WT_VERTICAL_SCALE: return PI_KIND_SCALE;
    case WT_COMBO_BOX: return PI_KIND_COMBO_BOX;
    case WT_TAB_CARD: return PI_KIND_NO_WINDOW;
    case WT_ACTIVEX: return PI_KIND_ACTIVEX;
    case WT_NO_POSITION: return editing(screen) ? PI_KIND_STATIC_TEXT : PI_KIND_NO_WINDOW;
    default: return PI_KIND_UNDECIDED;
    }
}

// Chooses a kind from the field's attributes and group when the widget's type did not settle it.
// The order of the tests is the rule: word wrap comes before menu, menu before group membership,
// and only a field that is none of these is judged by whether it can be entered. "none" is static
// text in the editor, where the field must stay visible, and no window elsewhere.
int pi_field_kind(FieldRef *ref)
{
    SmElement *element = ref ? fref_element(ref) : nullptr;
    if (!element || !element->widget)
        return PI_KIND_NO_WINDOW;
    SmScreen *screen = element->widget->head.owner;
    const int none = editing(screen) ? PI_KIND_STATIC_TEXT : PI_KIND_NO_WINDOW;
    int attribute = inquire(ref, FD_SCATTR);
    if (attribute == -1)
        attribute = inquire(ref, FD_ATTR);
    const bool menu = fref_bitop(ref, BIT_TST, SM_NBIT_MENU, 0) == 1;
    const bool enterable = qi_field_enterable(screen, element->field_no, menu ? 1 : 0) != 0;
    if (attrs_wrapped(element->bits))
        return PI_KIND_MULTILINE_TEXT;
    if (menu)
        return enterable ? PI_KIND_PUSH_BUTTON : none;
    auto *member = reinterpret_cast<GroupMember *>(ext_find(element->widget->head.ext, EXT_GROUP_MEMBER));
    if (member && member->group) {
        // A group member without text has nothing to label a button with and gets no window
        // outside the editor.
        char text[256];
        if (fref_get_text(text, ref) <= 0)
            return none;
        // Without this edit on the group its members are toggle buttons. With it, the group's
        // single-choice flag decides between radio buttons and check boxes.
        if (!edit_find_raw(member->group->head.ext, kGroupRadioEdit))
            return PI_KIND_TOGGLE_BUTTON;
        return (member->group->flags & GP_SINGLE_BIT) ? PI_KIND_RADIO_BUTTON : PI_KIND_CHECK_BOX;
    }
    // The test for a positive attribute matters: a failed inquiry leaves -1, which has every bit
    // set and would otherwise read as blank.
    if (!enterable && attribute > 0 && (attribute & SM_ATTR_BLANK))
        return none;
    if (!enterable && fref_bitop(ref, BIT_TST, SM_NBIT_CPROTECT, 0) == 1)
        return PI_KIND_STATIC_TEXT;
    return PI_KIND_SINGLE_LINE_TEXT;
}

// element_number is one-based. Five push buttons need five windows, while a list box of five
// elements needs one, for element 1.
int pi_obj_needs_window(const PiObject *obj, int element_number)
{
    if (!obj || obj->kind == PI_KIND_NO_WINDOW)
        return 0;
    if (pi_obj_shows_array(obj) && element_number != 1)
        return 0;
    return 1;
}

// ---- Life cycle -------------------------------------------------------------------------

PiArray *pi_array_new(PiForm *form, SmWidget *widget, int show)
{
    if (!widget)
        return nullptr;
    register_class();
    auto *array = reinterpret_cast<PiArray *>(pi_ext_new(PI_REC_ARRAY, sizeof(PiArray)));
    if (!array)
        return nullptr;
    // Even a widget without elements gets one zeroed object, so pi_array_first_obj always has
    // something to point at.
    const int count = widget->element_count > 0 ? widget->element_count : 1;
    array->objects = static_cast<PiObject *>(sm_zalloc(sizeof(PiObject) * static_cast<std::size_t>(count)));
    array->attrs = pi_attr_new();
    // The record is not yet attached to the widget, so freeing the pieces is enough.
    if (!array->objects || !array->attrs) {
        pi_attr_free(array->attrs);
        sm_ffree(array->objects);
        sm_ffree(array);
        return nullptr;
    }
    array->form = form;
    array->widget = widget;
    array->x = array->y = -1;
    // pi_array_row_shown takes a negative first row as "not known" and treats the rows as shown.
    array->first_shown_row = -1;
    if (show)
        array->flags |= PI_ARRAY_SHOW_ON_CREATE;
    // From here on pi_widget_array finds the array, and the widget's chain holds it. Whoever frees
    // it while the widget lives has to take it off the chain first.
    qi_widget_ext_add(widget, &array->ext);
    return array;
}

namespace {

// Moves the decoded attributes into the array. Strings change owner: each source pointer is nulled
// after the move, so that freeing the attribute record does not free what the array now holds.
// Needs array->attrs to be set.
void pi_array_take_attrs(PiArray *array, FieldRef *ref)
{
    PiAttrRecord *attrs = array->attrs;
    free_strings(array);
    array->popup_menu = attrs->text_12;
    attrs->text_12 = nullptr;
    array->active_pixmap = attrs->picture;
    attrs->picture = nullptr;
    array->armed_pixmap = attrs->armed_picture;
    attrs->armed_picture = nullptr;
    array->inactive_pixmap = attrs->inactive_picture;
    attrs->inactive_picture = nullptr;
    array->horiz_anchor = attrs->horiz_anchor;
    array->vert_anchor = attrs->vert_anchor;
    // The two flags are copied bit for bit, so the PI_ARRAY_ATTR_FLAG_ values must stay equal to
    // the PI_ATTR_FLAG_ values.
    array->flags = (array->flags & ~(PI_ARRAY_ATTR_FLAG_0 | PI_ARRAY_ATTR_FLAG_1)) |
                   (attrs->flags & (PI_ATTR_FLAG_0 | PI_ATTR_FLAG_1));
    array->pages = 0;
    // Pages are rounded up: a field of length 10 with shifting length 25 gives (25 + 10 - 1) / 10
    // = 3. A shifting length that is shorter or could not be read counts as the plain length and
    // gives 1. 0 means the array does not span pages.
    if (attrs->flags & PI_ATTR_SHIFT_PAGES) {
        const int length = inquire(ref, FD_LENG);
        const int shifting = inquire(ref, FD_SHLENG);
        if (length > 0)
            array->pages = static_cast<std::uint32_t>((std::max(shifting, length) + length - 1) / length);
    }
    array->auto_horiz_resize = attrs->auto_horiz_resize;
    array->auto_vert_resize = attrs->auto_vert_resize;
    if (attrs->flags & PI_ATTR_FRAMED) {
        // When attributes are read again the existing frame is kept and refilled.
        if (!array->frame)
            array->frame = static_cast<PiFrame *>(sm_zalloc(sizeof(PiFrame)));
        if (!array->frame) {
            // Out of memory: the array goes on without a frame, and the attribute record no longer
            // claims one.
            attrs->flags &= ~PI_ATTR_FRAMED;
            return;
        }
        array->frame->owner = array;
        array->frame->border_style = attrs->border_style;
        pi_attr_set_string(&array->frame->text, attrs->text_21);
    }
}

// Works out sizes in pixels, so array->attrs must still be held. A pixel size of -1 means none was
// given, and the override then repeats the converted size. Without limits the minimum is one
// character cell and the maximum the largest 16-bit value.
void pi_array_measure(PiArray *array)
{
    const PiAttrRecord *attrs = array->attrs;
    std::uint16_t cell_width = 0, cell_height = 0;
    pi_form_cell_size(array->form, &cell_width, &cell_height);
    array->width = pixels_or(array, attrs->width, 0, 0);
    array->width_override = attrs->pixel_width != -1 ? attrs->pixel_width : array->width;
    array->height = pixels_or(array, attrs->height, 1, 0);
    array->height_override = attrs->pixel_height != -1 ? attrs->pixel_height : array->height;
    array->min_width = pixels_or(array, attrs->horiz_min_size, 0, static_cast<std::int16_t>(cell_width));
    array->min_height = pixels_or(array, attrs->vert_min_size, 1, static_cast<std::int16_t>(cell_height));
    array->max_width = pixels_or(array, attrs->horiz_max_size, 0, kMaxPixels);
    array->max_height = pixels_or(array, attrs->vert_max_size, 1, kMaxPixels);
}

// The four margins of the array's frame, from attributes 22 and 23.
void pi_array_frame_margins(PiArray *array)
{
    const PiAttrRecord *attrs = array->attrs;
    if (PiFrame *frame = array->frame) {
        // Each attribute serves two sides: 22 gives left and top, 23 right and bottom. It is
        // converted once per axis because a unit may have a different pixel size across and down.
        frame->margin_left = pixels_or(array, attrs->frame_margin_22, 0, 0);
        frame->margin_top = pixels_or(array, attrs->frame_margin_22, 1, 0);
        frame->margin_right = pixels_or(array, attrs->frame_margin_23, 0, 0);
        frame->margin_bottom = pixels_or(array, attrs->frame_margin_23, 1, 0);
    }
}

// Works out position and spacing in pixels, so array->attrs must still be held. Without a start
// column the widget's own bounds count: first column 10 with cells 8 pixels wide gives x = 80.
// Rows work the same way with the cell height.
void pi_array_place(PiArray *array)
{
    const PiAttrRecord *attrs = array->attrs;
    SmWidget *widget = array->widget;
    std::uint16_t cell_width = 0, cell_height = 0;
    pi_form_cell_size(array->form, &cell_width, &cell_height);
    const ElemBounds bounds = sm_fld_bounds(widget);
    array->x = pixels_or(array, attrs->start_column, 0, static_cast<std::int16_t>(cell_width * bounds.first_col));
    array->x_override = attrs->pixel_x;
    // -1 means no pixel position was set. Only then does a start column with a unit mark the
    // position as given; an explicit pixel position goes into the override alone.
    if (array->x_override == -1) {
        array->x_override = array->x;
        if (attrs->start_column.unit != PI_MEASURE_NONE)
            array->flags |= PI_ARRAY_POSITION_GIVEN;
    }
    array->y = pixels_or(array, attrs->start_row, 1, static_cast<std::int16_t>(cell_height * bounds.first_row));
    array->y_override = attrs->pixel_y;
    if (array->y_override == -1) {
        array->y_override = array->y;
        if (attrs->start_row.unit != PI_MEASURE_NONE)
            array->flags |= PI_ARRAY_POSITION_GIVEN;
    }
    if (widget->element_count > 1) {
        // The first two elements tell the direction: different rows mean the array runs down,
        // otherwise it runs across.
        const bool vertical = widget->first[1].row != widget->first[0].row;
        const int axis = vertical ? 1 : 0;
        bool converted = false;
        array->spacing = pixels_or(array, attrs->spacing, axis, 0, &converted);
        // With no usable spacing attribute the gap comes from the layout itself. Elements on rows
        // 3 and 5 leave one row between them; elements of length 10 at columns 0 and 12 leave two
        // columns. The gap is then converted as a character measure.
        if (!converted) {
            const int gap = vertical ? widget->first[1].row - widget->first[0].row - 1
                                     : widget->first[1].col - widget->first[0].col - widget->length;
            PiMeasure characters{static_cast<float>(gap), PI_MEASURE_CHARACTERS};
            array->spacing = pixels_or(array, characters, axis, 0);
        }
    }
    array->spacing_override = attrs->spacing_override != -1 ? attrs->spacing_override
                                                             : static_cast<std::int16_t>(array->spacing);
    pi_array_frame_margins(array);
}

bool has_presentation_edits(SmWidget *widget)
{
    return edit_run_find_raw(edit_list_data(widget->head.ext), kPresentationKey, -1) != nullptr;
}

} // namespace

int pi_obj_widget_kind(const PiObject *obj, SmElement *element)
{
    if (!obj || !element || !element->widget)
        return -1;
    // A nonzero array kind holds for all its elements. With zero, each field is judged on its own
    // by pi_field_kind, so elements of one array may differ.
    if (obj->array && obj->array->kind)
        return obj->array->kind;
    FieldOf field(element->widget->head.owner, element->field_no);
    return pi_field_kind(field.made);
}

// Axis 1 asks about shifting and axis 2 about scrolling. A word-wrapped element answers 0 on axis
// 1 whatever its widget's shift flag says.
int pi_widget_has_scrollbar(const PiObject *obj, int axis)
{
    const SmElement *element = obj ? obj->element : nullptr;
    const SmWidget *widget = element ? element->widget : nullptr;
    if (!widget)
        return 0;
    switch (axis) {
    case 1: return qi_elem_is_wordwrap(element) ? 0 : qi_widget_shift_flag(widget);
    case 2: return qi_widget_scroll_flag(widget);
    default: return 0;
    }
}

int pi_widget_is_plain_optmenu(const PiObject *obj)
{
    const SmWidget *widget = obj && obj->element ? obj->element->widget : nullptr;
    if (!widget || (widget->type != WT_OPTION_MENU && widget->type != WT_COMBO_BOX))
        return 0;
    return qi_optmenu_no_source(widget);
}

int pi_widget_spans_pages(PiObject *obj)
{
    std::uint32_t pages = 0;
    PiWidgetAttrQuery query{15, &pages, 2, obj, 0};
    return pi_widget_str_attr(&query) == 0 && pages != 0 ? 1 : 0;
}

// Fills the element's record and has the driver create its data. An element that needs no window
// keeps its element pointer but gets PI_KIND_NO_WINDOW, so pi_obj_show does not set it up again
// and pi_obj_destroy makes no window call for it. When the driver refuses, the record is left
// filled in and the caller has to clear it.
PiObject *pi_obj_init(PiObject *obj, FieldRef *ref)
{
    SmElement *element = ref ? fref_element(ref) : nullptr;
    PiArray *array = element ? pi_widget_array(element->widget) : nullptr;
    if (!obj || !array)
        return nullptr;
    obj->element = element;
    obj->driver_object = nullptr;
    obj->array = array;
    obj->kind = pi_obj_widget_kind(obj, element);
    if (!pi_obj_needs_window(obj, element_number(element))) {
        obj->kind = PI_KIND_NO_WINDOW;
        return obj;
    }
    if (pi_driver_call(PI_OP_FIELD_DATA_CREATE, 0, obj) != 0)
        return nullptr;
    return obj;
}

// Sets up the element's record on first use, then creates its window. Calling it for an element
// that needs no window is a success. The array must already be attached to the widget, since the
// object is found through it.
int pi_obj_show(FieldRef *ref)
{
    PiObject *obj = pi_obj_of_widget(ref);
    if (!obj)
        return -1;
    bool fresh = false;
    if (!obj->element) {
        // Zeroing the record makes the next attempt start from the beginning, because a null
        // element is what marks an object as not set up.
        if (!pi_obj_init(obj, ref)) {
            *obj = PiObject{};
            return -1;
        }
        fresh = true;
    }
    if (!pi_obj_needs_window(obj, inquire(ref, FD_ELT)))
        return 0;
    if (pi_driver_call(PI_OP_FIELD_CREATE, obj->kind, obj) != 0) {
        // Only a record made by this call is undone; one that existed before is left as it was.
        if (fresh)
            pi_obj_release(obj->element);
        return -1;
    }
    if (pi_obj_shows_array(obj)) {
        // The field counts occurrences from 1 and the driver rows from 0, so a first occurrence of
        // 7 becomes top row 6. An answer of 1 or less needs no call.
        const int first = inquire(ref, FD_FELT);
        if (first > 1)
            pi_driver_call(PI_OP_FIELD_TOP_ROW, first - 1, obj);
    }
    // A new list window knows no selections yet.
    if (obj->kind == PI_KIND_LIST_BOX && neighbours.refresh_selections)
        neighbours.refresh_selections(obj);
    return 0;
}

// Gives up the element's record without touching its window. The order matters: queued changes are
// dropped and the driver frees its data while the object is still filled in, and the record is
// zeroed last. A second call finds no element and does nothing.
void pi_obj_release(SmElement *element)
{
    PiObject *obj = pi_obj_of_elem(element);
    if (!obj || !obj->element)
        return;
    if (change_recorder)
        change_recorder(obj, 0, 0); // kind 0: forget the object's queued changes
    if (obj->driver_object)
        pi_driver_call(PI_OP_FIELD_DATA_FREE, 0, obj);
    pi_colors_free(obj->colours);
    *obj = PiObject{};
}

// Destroys the window first and then releases the data behind it. The destroy argument is only
// passed on to the driver.
void pi_obj_destroy(SmElement *element, int destroy)
{
    PiObject *obj = pi_obj_of_elem(element);
    if (!obj || !obj->element)
        return;
    if (obj->kind != PI_KIND_NO_WINDOW)
        pi_driver_call(PI_OP_FIELD_DESTROY, destroy, obj);
    pi_obj_release(element);
}

// Builds the whole presentation of the widget that owns the field: record, attributes, kind, the
// driver's array data, sizes, frame, element windows, and finally the position. Returns 0, -1 when
// there is no widget or no memory, or the driver's own refusal code, which callers must not assume
// to be -1.
int pi_array_show(PiForm *form, int field_no, int show)
{
    SmScreen *screen = pi_form_screen(form);
    FieldOf field(screen, field_no);
    SmElement *element = field.made ? fref_element(field.made) : nullptr;
    SmWidget *widget = element ? element->widget : nullptr;
    if (!widget)
        return -1;
    PiArray *array = pi_array_new(form, widget, show);
    if (!array)
        return -1;
    // Without presentation edits the record keeps the values pi_attr_new gave it.
    if (has_presentation_edits(widget))
        pi_attr_decode(array->attrs, edit_list_data(widget->head.ext), screen);
    pi_array_take_attrs(array, field.made);
    array->kind = qi_widget_kind(widget);
    if (array->kind != PI_KIND_NO_WINDOW) {
        if (int refused = pi_driver_call(PI_OP_ARRAY_DATA_CREATE, 0, array)) {
            // Unlinked before it is freed, or the widget's chain would keep pointing at freed
            // memory.
            qi_widget_ext_remove(widget, &array->ext);
            pi_array_free(array);
            return refused;
        }
    }
    pi_array_measure(array);
    if (array->frame && array->kind != PI_KIND_NO_WINDOW) {
        if (int refused = pi_frame_create(array)) {
            free_frame(array);
            pi_attr_free(array->attrs);
            array->attrs = nullptr;
            return refused;
        }
        // Opens a batch around the creation of the element windows; the call with 0 after the loop
        // closes it. Both depend on the frame being there, so keep the two conditions in step.
        pi_driver_call(PI_OP_FORM_BATCH, 1, form);
    }
    for (int i = 0; i < widget->element_count; i++) {
        FieldOf each(screen, widget->first[i].field_no);
        if (each.made)
            pi_obj_show(each.made); // one element refused leaves the others shown
    }
    if (array->kind == PI_KIND_GRID_COLUMN)
        array->flags |= PI_ARRAY_GRID_COLUMN;
    if (array->frame)
        pi_driver_call(PI_OP_FORM_BATCH, 0, form);
    sm_chart_find(widget, 0); // charts that draw this widget's data draw again
    // Placing still reads the attribute record, so it comes before the record is dropped. Later
    // changes have the attributes decoded anew by pi_array_reread_attrs.
    pi_array_place(array);
    pi_attr_free(array->attrs);
    array->attrs = nullptr;
    if (neighbours.caret_note)
        neighbours.caret_note(PI_CARET_ARRAY_SHOWN, nullptr); // the caret may now have a window to sit in
    if (TabCard *card = obj_card(widget); card && card->deck && card->deck->area)
        pi_graph_mark_dirty(card->deck->area, PI_GRAPH_UPD_DECK);
    return 0;
}

// The driver's side goes first, while the elements can still find their objects through the
// widget; then the record is unlinked, then freed. Pointers to the array or its objects are
// invalid afterwards.
void pi_array_hide(SmWidget *widget, int destroy)
{
    PiArray *array = pi_widget_array(widget);
    if (!array)
        return;
    sm_chart_find(widget, 0);
    take_down(array, destroy);
    qi_widget_ext_remove(widget, &array->ext);
    pi_array_free(array);
}

int pi_form_show_arrays(PiForm *form)
{
    SmScreen *screen = pi_form_screen(form);
    if (!screen)
        return -1;
    for (int field_no = 1; field_no <= screen->element_count; field_no++) {
        SmElement *element = screen->elements[field_no - 1];
        // An array is handled once, at its first element: a widget holding fields 4 to 6 is shown
        // at field 4 and passed over at 5 and 6. The first negative result ends the loop, and
        // arrays shown before it stay.
        if (element && element->widget && element == element->widget->first)
            if (pi_array_show(form, field_no, 1) < 0)
                return -1;
    }
    return 0;
}

void pi_form_hide_arrays(PiForm *form, int destroy)
{
    SmScreen *screen = pi_form_screen(form);
    if (!screen)
        return;
    for (int field_no = 1; field_no <= screen->element_count; field_no++) {
        SmElement *element = screen->elements[field_no - 1];
        if (element && element->widget && element == element->widget->first)
            pi_array_hide(element->widget, destroy);
    }
}

// Decodes the widget's edits into a temporary record and refreshes the array's strings, sizes and
// position from it. The kind is not worked out again and no relayout is requested; both are left
// to the caller. When memory runs out the array keeps its earlier values.
void pi_array_reread_attrs(PiArray *array)
{
    if (!array || !array->widget)
        return;
    SmScreen *screen = form_screen(array);
    FieldOf field(screen, array->widget->first->field_no);
    pi_attr_free(array->attrs);
    array->attrs = pi_attr_new();
    if (!array->attrs)
        return;
    pi_attr_decode(array->attrs, edit_list_data(array->widget->head.ext), screen);
    pi_array_take_attrs(array, field.made);
    pi_array_measure(array);
    pi_array_place(array);
    pi_attr_free(array->attrs);
    array->attrs = nullptr;
}

// Picks the cheapest way to apply a changed attribute: rereading alone, a relayout, or tearing the
// array down and registering it again. The last one frees the array, so callers must not use their
// pointer after this returns.
void pi_array_attr_changed(PiArray *array, int attribute)
{
    if (!array || !array->widget)
        return;
    SmWidget *widget = array->widget;
    if (widget->type == WT_TAB_CARD) {
        if (attribute == 28)
            record_change(widget, kChangeWholeText, 0);
        return;
    }
    if (attribute == 13 || attribute == 14) {
        record_change(widget, kChangeSize, 0);
        pi_form_mark_pending(array->form, PI_FORM_PENDING_RELAYOUT);
    }
    pi_array_reread_attrs(array);
    // Writes the pixel value just computed back to the widget as another attribute, then rereads
    // so that the array's fields take it into account before the relayout.
    auto write_pixels = [&](int flag, int value) {
        pi_flag_set(widget, flag, 0, std::to_string(value).c_str());
        pi_array_reread_attrs(array);
        pi_form_mark_pending(array->form, PI_FORM_PENDING_RELAYOUT);
    };
    switch (attribute) {
    // Rereading has already taken these in; 13 and 14 were also marked for relayout above.
    case 13: case 14: case 62: case 63: case 64: case 65: case 157: case 158:
        return;
    case 15: write_pixels(41, array->x); return;
    case 16: write_pixels(42, array->y); return;
    case 17:
        write_pixels(43, array->spacing);
        if (neighbours.pitch_align) {
            neighbours.pitch_align(array, 2);
            pi_form_mark_pending(array->form, PI_FORM_PENDING_RELAYOUT);
        }
        return;
    case 18: case 19: case 145: case 146: case 159:
        pi_form_mark_pending(array->form, PI_FORM_PENDING_RELAYOUT);
        return;
    case 257:
        array->kind = qi_widget_kind(widget);
        [[fallthrough]];
    default:
        // An attribute not listed above rebuilds the array. The nonzero argument makes the request
        // register the widget again after removing it.
        pi_array_request(PI_CTL_ARRAY_UNREGISTER, 1, widget);
        return;
    }
}

int pi_array_show_on_create(const PiArray *array) { return array && (array->flags & PI_ARRAY_SHOW_ON_CREATE) ? 1 : 0; }

// ---- Deferred creation ------------------------------------------------------------------

int pi_array_register(SmWidget *widget)
{
    PiForm *form = widget ? pi_screen_form(widget->head.owner) : nullptr;
    if (!form || !(form->state & PI_FORM_CREATED))
        return 0; // the form creates all its arrays itself when its window is built
    // Registered here as well as in register_class, because a form can get a list of widgets
    // before the first PiArray exists.
    pi_form_part_free_register(PI_FORM_PART_ARRAYS, pi_form_drop_array_regs);
    if (pi_form_list_add(&form->arrays_to_create, widget) != 0)
        return -1;
    // Nothing is created yet; the form is put down for an update, whose steps create and then show
    // the listed arrays.
    return pi_reg_add(form, PI_REG_UPDATE);
}

int pi_array_unregister(SmWidget *widget)
{
    PiForm *form = widget ? pi_screen_form(widget->head.owner) : nullptr;
    if (form)
        pi_form_list_remove(&form->arrays_to_create, widget);
    PiArray *array = pi_widget_array(widget);
    if (!array)
        return 0;
    // Read before pi_array_hide frees the array, since the form is still needed for the relayout.
    PiForm *owner = array->form;
    pi_array_hide(widget, 0);
    pi_form_mark_pending(owner, PI_FORM_PENDING_RELAYOUT);
    return 0;
}

int pi_form_create_registered(PiForm *form)
{
    int created = 0;
    if (!form)
        return 0;
    // The list stays: the arrays' windows are shown later, by pi_form_show_registered.
    PiFormList pending = form->arrays_to_create;
    // The list is moved to a local copy first. Each widget popped is added back to the form's
    // list, so popping from that same list would never come to an end.
    form->arrays_to_create = PiFormList{};
    while (auto *widget = static_cast<SmWidget *>(pi_form_list_pop(&pending))) {
        // A widget that already has an array or has no elements is not created, but it still goes
        // back on the list. Passing 0 leaves PI_ARRAY_SHOW_ON_CREATE unset until
        // pi_form_show_registered sets it.
        if (widget->first && !pi_widget_array(widget) && pi_array_show(form, widget->first->field_no, 0) == 0)
            created++;
        pi_form_list_add(&form->arrays_to_create, widget);
    }
    return created;
}

void pi_form_show_registered(PiForm *form)
{
    if (!form)
        return;
    while (auto *widget = static_cast<SmWidget *>(pi_form_list_pop(&form->arrays_to_create))) {
        PiArray *array = pi_widget_array(widget);
        // Creation failed for this widget. It has been taken off the list and is not tried again
        // unless it is registered anew.
        if (!array)
            continue;
        array->flags |= PI_ARRAY_SHOW_ON_CREATE;
        // A list box with ten elements has one window, in its first object, and gets one call; ten
        // push buttons get up to ten.
        const int count = pi_obj_shows_array(pi_array_first_obj(array)) ? 1 : widget->element_count;
        for (int i = 0; i < count; i++)
            if (array->objects[i].element && array->objects[i].kind != PI_KIND_NO_WINDOW)
                pi_driver_call(PI_OP_FIELD_UNHIDE, 0, &array->objects[i]);
    }
}

void pi_form_drop_array_regs(PiForm *form)
{
    if (form)
        pi_form_list_drop(&form->arrays_to_create);
}

// The create step has to run before the show step, because the latter empties the list both work
// from.
void pi_array_steps_install()
{
    PiSyncSteps &steps = pi_sync_steps();
    steps.update[PI_UPD_CREATE_ARRAYS] = [](void *form) { return pi_form_create_registered(pi_form_checked(form)); };
    steps.update[PI_UPD_SHOW_ARRAYS] = [](void *form) {
        pi_form_show_registered(pi_form_checked(form));
        return 0;
    };
}

// ---- Fitting ----------------------------------------------------------------------------

int pi_array_fit_rows(int rows, SmWidget *widget)
{
    PiArray *array = pi_widget_array(widget);
    PiObject *first = pi_array_first_obj(array);
    if (!first)
        return rows;
    // These kinds answer 0 whatever number of rows is asked for.
    if (first->kind == PI_KIND_OPTION_MENU || first->kind == PI_KIND_COMBO_BOX)
        return 0;
    if (first->kind == PI_KIND_NO_WINDOW)
        return rows;
    int row_height;
    if (pi_obj_shows_array(first)) {
        // The window system answers the height itself (negative when it has none).
        const int answer = pi_driver_call(PI_OP_FIELD_ROW_HEIGHT, first->kind, first);
        // A negative answer becomes 0, which the check below turns into "keep the rows asked for".
        // Otherwise only the low 16 bits carry the height.
        row_height = answer < 0 ? 0 : answer & 0xffff;
    } else {
        PiPairRecord pair{first, 0, 0};
        if (pi_driver_call(PI_OP_FIELD_SIZE, 0, &pair) != 0)
            return rows;
        // A negative spacing counts as none.
        row_height = pair.y + (array->spacing >= 0 ? array->spacing : 0);
    }
    if (row_height <= 0)
        return rows;
    std::uint16_t cell_width = 0, cell_height = 0;
    pi_form_cell_size(array->form, &cell_width, &cell_height);
    // Compares the room the rows take in character cells with the real row height. Ten rows of
    // 16-pixel cells are 160 pixels; at 20 pixels a row 8 fit. Smaller rows never give more than
    // was asked for: at 10 pixels 16 would fit, and the answer stays 10.
    return std::min(rows, rows * cell_height / row_height);
}

int pi_array_fit_columns(int columns, SmWidget *widget)
{
    PiArray *array = pi_widget_array(widget);
    PiObject *first = pi_array_first_obj(array);
    if (!first || first->kind == PI_KIND_NO_WINDOW)
        return columns;
    PiMeasure one{1.0f, PI_MEASURE_CHARACTERS};
    int character = 0;
    if (pi_measure_to_pixels(array->form, array, nullptr, &one, 0, &character) != 0 || character == 0)
        return columns;
    std::uint16_t cell_width = 0, cell_height = 0;
    pi_form_cell_size(array->form, &cell_width, &cell_height);
    // The same reckoning across: 40 columns of 8-pixel cells are 320 pixels, which hold 32
    // characters of 10 pixels. The character width comes from the array's own measure and not from
    // the form's cell.
    return std::min(columns, columns * cell_width / character);
}

// ---- Visible rows and hidden state ------------------------------------------------------

int pi_array_row_shown(PiArray *array, int index)
{
    if (!array || !array->widget)
        return 0;
    if (array->flags & PI_ARRAY_GRID_COLUMN) {
        const ScrollRecord *scroll = array->widget->scroll;
        // first_displayed counts from 1 and index from 0. With first_displayed 5 and three
        // elements on screen, indexes 4 to 6 are shown. Without a scroll record the first row is
        // 0.
        const int first = (scroll ? scroll->store.first_displayed : 1) - 1;
        return index >= first && index < first + array->widget->element_count ? 1 : 0;
    }
    // The driver is asked once and the answer is kept until pi_array_forget_shown_rows. The first
    // row is reset before the call, so if nothing is stored through pi_array_set_shown_rows it
    // stays -1 and the row counts as shown.
    if (!(array->flags & PI_ARRAY_ROWS_KNOWN)) {
        array->flags |= PI_ARRAY_ROWS_KNOWN;
        array->first_shown_row = -1;
        PiObject *first = pi_array_first_obj(array);
        pi_driver_call(PI_OP_FIELD_SCROLL_POS, first ? first->kind : 0, first);
    }
    if (array->first_shown_row < 0)
        return 1;
    return index >= array->first_shown_row && index < array->first_shown_row + array->shown_row_count ? 1 : 0;
}

void pi_array_set_shown_rows(PiObject *obj, int first, int count)
{
    if (!obj || !obj->array)
        return;
    obj->array->flags |= PI_ARRAY_ROWS_KNOWN;
    obj->array->first_shown_row = first;
    obj->array->shown_row_count = count;
}

// Call this when the visible rows may have moved; the next pi_array_row_shown then asks the driver
// again.
void pi_array_forget_shown_rows(PiObject *obj)
{
    if (obj && obj->array)
        obj->array->flags &= ~PI_ARRAY_ROWS_KNOWN;
}

int pi_obj_is_hidden(PiObject *obj)
{
    if (!obj || !obj->element || !obj->element->widget)
        return 0;
    SmWidget *widget = obj->element->widget;
    SmScreen *screen = widget->head.owner;
    // In the editor the widget's own hidden state is ignored and only that of the screen counts.
    if (editing(screen))
        return pi_screen_is_hidden(screen);
    if (qi_widget_hidden(widget))
        return 1;
    unsigned flags = 0;
    FieldOf field(screen, obj->element->field_no);
    if (field.made)
        qi_elem_value(&flags, QI_VALUE_REF, field.made);
    // For radio buttons and check boxes a blank value attribute hides the window. Other kinds keep
    // their window.
    if ((obj->kind == PI_KIND_RADIO_BUTTON || obj->kind == PI_KIND_CHECK_BOX) && (flags & SM_ATTR_BLANK))
        return 1;
    return pi_screen_is_hidden(screen);
}

// Accepts two kinds of reference: 2 for a PiObject, whose screen is found through its array and
// form, and 15 for a screen with a field number. When no screen can be found the answer is -2.
int pi_put_pkt_4131(int value, const PiObjRef *ref)
{
    if (!ref || !ref->pointer)
        return -2;
    SmScreen *screen = nullptr;
    int field_no = 0;
    if (ref->kind == 2) {
        auto *obj = static_cast<PiObject *>(ref->pointer);
        screen = obj->array ? pi_form_screen(obj->array->form) : nullptr;
        field_no = pi_obj_fldno(obj);
    } else if (ref->kind == 15) {
        screen = static_cast<SmScreen *>(ref->pointer);
        field_no = ref->number;
    }
    if (!screen)
        return -2;
    return pi_put_pkt_4131_at(screen, field_no, 0, value);
}

// ---- Control requests -------------------------------------------------------------------

int pi_array_request(int request, long argument, SmWidget *widget)
{
    switch (request) {
    case PI_CTL_ARRAY_REGISTER:
        return pi_array_register(widget);
    case PI_CTL_ARRAY_UNREGISTER: {
        // A widget going away is sent here too: it leaves the list of arrays to create even
        // when it has no presentation yet, or the next synchronisation would find it freed.
        const bool presented = pi_widget_array(widget) != nullptr;
        // Frees the array when there is one, which is why its presence was noted beforehand for
        // the answer below.
        pi_array_unregister(widget);
        if (argument)
            return pi_array_register(widget);
        return presented ? 0 : -2;
    }
    case PI_CTL_ARRAY_REBUILD:
        pi_array_unregister(widget);
        return pi_array_register(widget);
    case PI_CTL_ARRAY_FIT_ROWS:
        // A widget without an array gets the number it asked about back unchanged.
        return pi_widget_array(widget) ? pi_array_fit_rows(static_cast<int>(argument), widget) : static_cast<int>(argument);
    case PI_CTL_ARRAY_FIT_COLUMNS:
        return pi_widget_array(widget) ? pi_array_fit_columns(static_cast<int>(argument), widget) : static_cast<int>(argument);
    case PI_CTL_ARRAY_SIZE_CHANGED: return record_change(widget, kChangeSize, 0);
    case PI_CTL_ARRAY_LENGTH_CHANGED: return record_change(widget, kChangeLength, argument);
    case PI_CTL_ARRAY_CHANGED_10: return record_change(widget, kChange10, argument);
    case PI_CTL_ARRAY_CHANGED_11: return record_change(widget, kChange11, argument);
    case PI_CTL_ARRAY_CHANGED_12: {
        const int result = record_change(widget, kChange12, argument);
        // This request reports a widget without an array the same way as one without a window,
        // unlike the other change requests, which pass -2 on.
        return result == -2 ? PI_ERR_NO_WINDOW : result;
    }
    case PI_CTL_ARRAY_READONLY_CHANGED: return record_change(widget, kChangeReadOnly, argument);
    case PI_CTL_ARRAY_CELL_REPAINT: return record_change(widget, kChangeCellRepaint, 0);
    default: return 0;
    }
}

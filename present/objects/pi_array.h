// Presentation objects of fields and arrays: every widget of a shown screen gets a PiArray in
// its extension chain (type 4, record class PI_REC_ARRAY), and every on-screen element of the
// widget one PiObject inside it. The PiObject is what the driver sees of an element: the data of
// every field operation, where the driver keeps its window-layer record. This module creates and
// destroys the records with the screen's widgets, finds them from elements and references,
// decides the widget kind (the driver's window class), derives the array's pixel geometry from
// its presentation attributes and serves the array-level control requests (class 0xd).
#pragma once

#include "present/objects/pi_attr.h"
#include "screen/field/field_ref.h"
#include "screen/objects/sm_screen.h"

#include <cstdint>

struct PiForm;
struct PiArray;

// Widget kinds: the key of the driver's widget-kind table
enum PiWidgetKind : std::int32_t {
    PI_KIND_UNDECIDED = 0,
    PI_KIND_CHECK_BOX = 1,
    PI_KIND_STATIC_TEXT = 2,
    PI_KIND_LIST_BOX = 3,       // one window for all occurrences
    PI_KIND_MULTILINE_TEXT = 4, // one window for all occurrences
    PI_KIND_OPTION_MENU = 5,
    PI_KIND_PUSH_BUTTON = 6,
    PI_KIND_RADIO_BUTTON = 7,
    PI_KIND_SCALE = 8,
    PI_KIND_SINGLE_LINE_TEXT = 9,
    PI_KIND_TOGGLE_BUTTON = 10,
    PI_KIND_NO_WINDOW = 11,
    PI_KIND_DRAWN_BUTTON = 12,
    PI_KIND_DRAWN_LABEL = 13,
    PI_KIND_COMBO_BOX = 14,
    PI_KIND_GRID_COLUMN = 15,   // one grid window for all occurrences
    PI_KIND_ACTIVEX = 20,
};

struct PiObject {
    SmElement *element;  // null while the entry is empty
    void *driver_object; // the driver's window-layer record (op 0x402)
    PiArray *array;
    std::int32_t kind;
    void *colours;       // owned colour record, null when none
};

// The frame of a framed array: a group box drawn around its elements.
struct PiFrame {
    void *driver_object;
    PiArray *owner;
    std::int32_t border_style; // attribute 20
    char *text;                // attribute 21, owned
    std::int16_t margin_left, margin_top, margin_right, margin_bottom;
};

// Flags of a PiArray
enum : std::uint32_t {
    PI_ARRAY_ATTR_FLAG_0 = 0x1,
    PI_ARRAY_ATTR_FLAG_1 = 0x2,
    PI_ARRAY_SHOW_ON_CREATE = 0x4,
    PI_ARRAY_GRID_COLUMN = 0x40,
    PI_ARRAY_ROWS_KNOWN = 0x80,   // the visible-row window is known
    PI_ARRAY_POSITION_GIVEN = 0x100,
};

struct PiArray {
    ExtRecord ext;        // type 4 in the widget's chain
    void *driver_object;  // the driver's record of the whole array (op 0x404)
    SmWidget *widget;
    PiObject *objects;    // one per on-screen element, element n at n - 1
    PiForm *form;
    PiFrame *frame;       // owned; null unless attribute 147 is set
    std::int16_t height, width;
    std::int16_t x, y;
    std::int32_t spacing;
    std::uint32_t pages;
    float horiz_anchor, vert_anchor;
    std::uint32_t flags;
    std::int32_t kind;    // of the whole array; 0: each element decides
    char *popup_menu;
    char *active_pixmap;
    char *armed_pixmap;
    char *inactive_pixmap;
    PiAttrRecord *attrs;  // only while the array is built or re-read
    std::int16_t width_override, height_override;
    std::int16_t spacing_override, x_override, y_override;
    std::int16_t auto_horiz_resize, auto_vert_resize;
    std::int16_t min_width, min_height;
    std::int16_t max_width, max_height;
    std::int32_t first_shown_row; // -1 while a report is awaited
    std::int32_t shown_row_count;
};

// Lookups (null or 0 for missing records)
PiObject *pi_obj_of_elem(const SmElement *element);
PiObject *pi_obj_of_widget(const FieldRef *ref);
// A reference {kind, pointer, number}: kind 2 a PiObject, kind 3 a PiForm and a field number.
struct PiObjRef {
    std::int32_t kind;
    void *pointer;
    std::int32_t number;
};
void *pi_ref_drvobj(const PiObjRef *ref);
void pi_obj_set_drvobj(PiObject *obj, void *driver_object);
SmElement *pi_obj_elem(const PiObject *obj);
int pi_obj_kind(const PiObject *obj);
int pi_obj_fldno(const PiObject *obj);
void *pi_obj_array_drvobj(const PiObject *obj);
int pi_obj_shows_array(const PiObject *obj);
int pi_obj_is_scale_type10(const PiObject *obj);
// Class 2: the PiArray of a PiObject; class 4: the PiArray in a widget's chain.
PiArray *pi_array_of(int record_class, void *record);
PiArray *pi_widget_array(SmWidget *widget);
PiObject *pi_array_first_obj(const PiArray *array);
SmElement *pi_array_first_elem(const PiArray *array);
SmWidget *pi_array_descriptor(const PiArray *array);
double pi_obj_range_min(const PiObject *obj);
double pi_obj_range_max(const PiObject *obj);
int pi_obj_range_decimals(const PiObject *obj);
// The display text of an element, the field's data length long, in a scratch buffer: all
// blanks when there is none or it is not to be shown. Modes as qi_elem_value, plus 2 (a
// PiObject).
const char *pi_elem_text(int mode, void *object, int occurrence = 0);
// {code, out, class, pointer, number}: a string or value attribute of a widget; 0 or -2.
struct PiWidgetAttrQuery {
    std::int32_t code;
    void *out;            // const char * for texts, float for anchors, uint32 for pages
    std::int32_t record_class; // 1 PiArray, 2 PiObject, 3 PiForm and field number
    void *pointer;
    std::int32_t number;
};
int pi_widget_str_attr(PiWidgetAttrQuery *query);

// Kinds
int qi_widget_kind(SmWidget *widget);
// The kind an element of the object's array is shown as: the array's own kind when it has one,
// else the kind the element's field decides (pi_field_kind); -1 without object or element.
int pi_obj_widget_kind(const PiObject *obj, SmElement *element);
// Questions of the window layer about a widget: whether it shows the horizontal (axis 1) or the
// vertical (axis 2) scroll bar; whether it is an option menu or combo box that lists the field's
// own occurrences; whether its shifting length spans more than one element width.
int pi_widget_has_scrollbar(const PiObject *obj, int axis);
int pi_widget_is_plain_optmenu(const PiObject *obj);
int pi_widget_spans_pages(PiObject *obj);
int pi_field_kind(FieldRef *ref);
int pi_obj_needs_window(const PiObject *obj, int element_number);

// Life cycle
PiArray *pi_array_new(PiForm *form, SmWidget *widget, int show);
int pi_array_show(PiForm *form, int field_no, int show);
void pi_array_hide(SmWidget *widget, int destroy);
int pi_form_show_arrays(PiForm *form);
void pi_form_hide_arrays(PiForm *form, int destroy);
PiObject *pi_obj_init(PiObject *obj, FieldRef *ref);
int pi_obj_show(FieldRef *ref);
void pi_obj_release(SmElement *element);
void pi_obj_destroy(SmElement *element, int destroy);
void pi_array_reread_attrs(PiArray *array);
void pi_array_attr_changed(PiArray *array, int attribute);
int pi_array_show_on_create(const PiArray *array);

// Deferred creation through the form's list of arrays to create
int pi_array_register(SmWidget *widget);
int pi_array_unregister(SmWidget *widget);
// Creates the listed arrays (not shown yet); the number created.
int pi_form_create_registered(PiForm *form);
// Shows the listed arrays' windows and empties the list.
void pi_form_show_registered(PiForm *form);

int pi_array_fit_rows(int rows, SmWidget *widget);
int pi_array_fit_columns(int columns, SmWidget *widget);

// The visible-row window of list-shown arrays
int pi_array_row_shown(PiArray *array, int index);
void pi_array_set_shown_rows(PiObject *obj, int first, int count);
void pi_array_forget_shown_rows(PiObject *obj);
int pi_obj_is_hidden(PiObject *obj);

// Packet 4131 (go to a field) for a reference of kind 2 (a PiObject: its element's field on its
// array's form) or kind 15 (a screen and a field number), occurrence 0; -2 without a screen.
int pi_put_pkt_4131(int value, const PiObjRef *ref);

// The array-level control requests (class 0xd) with the widget as data.
int pi_array_request(int request, long argument, SmWidget *widget);

// Where the changes of shown objects go (the change lists fill it): the object, the change
// kind and a value; without it a change is not recorded. Kind 0 asks to forget every change
// queued for the object (it is released).
typedef int (*PiChangeRecorder)(PiObject *obj, int kind, long value);
void pi_array_set_change_recorder(PiChangeRecorder recorder);

// What the layer's other modules do when an array is shown or moves; they fill the slots, and
// an unfilled slot does nothing.
struct PiArrayNeighbours {
    // A list box was shown: mark the selection of every shown occurrence again.
    void (*refresh_selections)(PiObject *obj);
    // The caret hears of events that may move it (an array shown: 3328, no data).
    void (*caret_note)(int event, void *data);
    // Puts an array back on the form grid after its spacing changed (mode 2).
    void (*pitch_align)(PiArray *array, int mode);
};
PiArrayNeighbours &pi_array_neighbours();
// The caret event of an array shown.
constexpr int PI_CARET_ARRAY_SHOWN = 3328;

// Empties the form's list of arrays to create (the arrays stay as they are).
void pi_form_drop_array_regs(PiForm *form);
// Fills the array steps of the form update: create the registered arrays, then show them.
void pi_array_steps_install();

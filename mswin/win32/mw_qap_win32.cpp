// The bridge to the GUI-testing tool: the agent library's eleven entry points, the registration
// of the class functions of "Control", "ChildWin", "MainWin" and "CustomWin", and the functions
// themselves, each answering once through one of the agent's Return entry points.
//
// The tool addresses an object by its window; the functions that take the tool's four integers
// act on that window's object only (flags 0, the window's object id) and read occurrence,
// property and item from the integers, so the tool cannot reach an object it was not given.
#include "mswin/win32/mw_qap_win32.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "manager/grid/grid_draw.h"
#include "mswin/win32/wc_form_win32.h"
#include "mswin/win32/wc_grid_win32.h"
#include "mswin/win32/wc_win32.h"
#include "present/core/pi_access.h"
#include "present/core/pi_screens.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_grid.h"
#include "property/core/pr_request.h"
#include "screen/field/field_array.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/obj_ids.h"
#include "vnt/sm_field.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_setup.h"

namespace {

using QapInitializeV = int (*)(int);
using QapTerminate = void (*)();
using QapRegisterClassFun = int (*)(const char *, const char *, QapClassFunction, int, int, ...);
using QapRouteAllClassFun = int (*)(const char *);
using QapReturnInteger = intptr_t (*)(int, int);
using QapReturnReal = intptr_t (*)(int, double);
using QapReturnString = intptr_t (*)(int, const char *);
using QapReturnList = intptr_t (*)(int);

// The agent's entry points as one table, which mw_qap_init fills and mw_qap_terminate and
// mw_qap_set_library clear. While qap_ready is false the pointers may be null, except that
// terminate can be set after an initialization that failed.
struct QapEntries {
    QapInitializeV initialize;
    QapTerminate terminate;
    QapRegisterClassFun register_fun;
    QapRouteAllClassFun route_all;
    FARPROC return_null, return_boolean;
    QapReturnInteger return_integer;
    QapReturnReal return_real;
    QapReturnString return_string;
    QapReturnList list_open, list_close;
};

// Stays set across mw_qap_terminate, so a later mw_qap_init uses the loaded library again instead
// of loading it a second time.
HMODULE qap_library = nullptr;
QapEntries qap{};
// True once every entry point was found and the agent accepted initialization. qap_entry tests it
// before anything is called through qap.
bool qap_ready = false;
std::string qap_library_name = "assist.dll";
// The caller's table is kept by pointer, so it must outlive its use here. A null table, or a null
// slot in it, falls back to the default lookup for that kind of window.
const MwQapWindows *qap_windows = nullptr;

constexpr int kAnswerMode = 16;

// --- what stands behind a window ---

void *default_control_widget(HWND window)
{
    // Windows without a positive control id are turned away first, because the cast below takes
    // whatever pointer the property holds for a PiObject without a check.
    if (GetDlgCtrlID(window) <= 0)
        return nullptr;
    auto *object = static_cast<PiObject *>(mw_get_prop(window, 0));
    return object && object->element ? qi_elem_descriptor(object->element) : nullptr;
}

// A form window's screen, through its presentation form; a grid window's grid area.
void *default_window_screen(HWND window) { return window ? wc_form_of_window(WC_FORM_BY_WINDOW, window) : nullptr; }

void *default_window_grid(HWND window) { return window ? wc_grid_area(window) : nullptr; }

void *window_screen(HWND window)
{
    return qap_windows && qap_windows->window_screen ? qap_windows->window_screen(window) : default_window_screen(window);
}

void *window_grid(HWND window)
{
    return qap_windows && qap_windows->window_grid ? qap_windows->window_grid(window) : default_window_grid(window);
}

// The values index qap_class_names and are the template argument of the callbacks, so both lists
// must keep the same order.
enum QapClass { QAP_CONTROL, QAP_CHILD, QAP_MAIN, QAP_CUSTOM };
const char *const qap_class_names[] = {"Control", "ChildWin", "MainWin", "CustomWin"};

// Turns a window into the id that the property calls take. A control gives its widget, a custom
// window its grid, and the child and main windows share the last path, which gives the screen. The
// second argument of pr_make_id differs for each of the three. With nothing behind the window the
// id is 0, and the property call is still made with it.
int object_id(int cls, HWND window)
{
    if (cls == QAP_CONTROL) {
        void *widget = qap_windows && qap_windows->control_widget ? qap_windows->control_widget(window)
                                                                  : default_control_widget(window);
        return widget ? pr_make_id(0, 2, widget) : 0;
    }
    if (cls == QAP_CUSTOM) {
        void *grid = window_grid(window);
        return grid ? pr_make_id(0, 4, grid) : 0;
    }
    void *screen = window_screen(window);
    return screen ? pr_make_id(0, 0, screen) : 0;
}

SmArea *grid_of(HWND window) { return static_cast<SmArea *>(window_grid(window)); }

// --- answers ---

intptr_t answer_int(int value) { return qap.return_integer(kAnswerMode, value); }
intptr_t answer_real(double value) { return qap.return_real(kAnswerMode, value); }
// Null text is sent as an empty string, so callers can pass on the result of a property getter
// directly.
intptr_t answer_text(const char *text) { return qap.return_string(kAnswerMode, text ? text : ""); }

// A cell's text (row 0 a column title) in a buffer of 256 bytes.
std::string cell_text(SmArea *grid, int row, int column)
{
    if (!grid)
        return "";
    FieldRef ref{};
    if (!sm_grid_cell_text(&ref, grid, row, column))
        return "";
    // Capped at 255 to leave one byte of the buffer for the terminator: a cell of 300 bytes gives
    // its first 255.
    int length = qi_fref_len_byte(&ref);
    if (length > 255)
        length = 255;
    const char *text = nullptr;
    // A data cell is read from the element by its row as occurrence number; a title, with row 0,
    // has no occurrence and is read through the reference itself.
    if (row >= 1 && column >= 1) {
        unsigned flags = 0;
        text = qi_elem_value(&flags, QI_VALUE_ELEMENT_OCC, qi_fref_elem(&ref), row);
    } else {
        text = qi_fref_data(&ref);
    }
    char buffer[256] = "";
    if (text && length > 0) {
        // The text may end before the field's length. With length 10 and text "abc", n is 3 and
        // the terminator goes to buffer[3]; without a terminator in reach, n is the length and no
        // byte past it is read.
        const size_t n = strnlen(text, static_cast<size_t>(length));
        std::memcpy(buffer, text, n);
        buffer[n] = '\0';
    }
    // The text has been copied to the buffer by now, so the result does not depend on what the
    // reference held.
    fref_release(&ref, 0);
    return buffer;
}

SmWidget *first_column_widget(SmArea *grid) { return grid ? qi_grid_column_at(grid, 1) : nullptr; }

// Gives 0 when there is no grid or no such column, as object_id does for a window with nothing
// behind it.
int column_id(SmArea *grid, int column)
{
    SmWidget *widget = grid ? qi_grid_column_at(grid, column) : nullptr;
    return widget ? pr_make_id(0, 2, widget) : 0;
}

// --- the shared functions of "Control", "ChildWin" and "MainWin" ---

intptr_t window_function(int cls, int function, QapCall *call)
{
    // The record may come without arguments; the three readers below then give 0, an empty string
    // and 0.0.
    const QapArg *a = call->args;
    // The reader used for a place must agree with the type declared for it in window_functions:
    // prop_set_str is declared {I, T}, so case 13 reads i(0) and s(1).
    auto i = [&](int n) { return a ? a[n].value.integer : 0; };
    auto s = [&](int n) { return a && a[n].value.text ? a[n].value.text : ""; };
    auto d = [&](int n) { return a ? a[n].value.real : 0.0; };
    // The first three functions do not concern an object, so they are answered before the window
    // is looked up.
    if (function == 0)
        return answer_text(sm_smbase());
    if (function == 1)
        return answer_int(sm_prop_error());
    if (function == 2)
        return answer_int(pr_error_msg_no(i(0)));
    const int id = object_id(cls, call->window);
    // The case numbers are positions in window_functions: entry 3 is prop_get_int, entry 12
    // prop_set_int. An entry inserted or moved there shifts the cases after it, and the compiler
    // will not notice.
    switch (function) {
    case 3: return answer_int(sm_prop_get_int(id, i(0)));
    case 4: return answer_text(sm_prop_get_str(id, i(0)));
    case 5: return answer_real(sm_prop_get_dbl(id, i(0)));
    case 6: return answer_int(sm_prop_get_x_int(id, i(0), i(1)));
    case 7: return answer_text(sm_prop_get_x_str(id, i(0), i(1)));
    case 8: return answer_real(sm_prop_get_x_dbl(id, i(0), i(1)));
    case 9: return answer_int(sm_prop_get_m_int(id, i(0), i(1)));
    case 10: return answer_text(sm_prop_get_m_str(id, i(0), i(1)));
    case 11: return answer_real(sm_prop_get_m_dbl(id, i(0), i(1)));
    case 12: return answer_int(sm_prop_set_int(id, i(0), i(1)));
    case 13: return answer_int(sm_prop_set_str(id, i(0), s(1)));
    case 14: return answer_int(sm_prop_set_dbl(id, i(0), d(1)));
    case 15: return answer_int(sm_prop_set_x_int(id, i(0), i(1), i(2)));
    case 16: return answer_int(sm_prop_set_x_str(id, i(0), i(1), s(2)));
    case 17: return answer_int(sm_prop_set_x_dbl(id, i(0), i(1), d(2)));
    case 18: return answer_int(sm_prop_set_m_int(id, i(0), i(1), i(2)));
    case 19: return answer_int(sm_prop_set_m_str(id, i(0), i(1), s(2)));
    case 20: return answer_int(sm_prop_set_m_dbl(id, i(0), i(1), d(2)));
    // The tool's first integer would name any object: the window's own object stands there.
    case 21: return answer_int(pr_get_int(0, id, i(1), i(2), i(3)));
    // Argument 0 is passed over here and in the cases below, so occurrence, property and item come
    // from places 1 to 3 and a value to be set from place 4.
    case 22: return answer_text(pr_get_str(0, id, i(1), i(2), i(3)));
    case 23: return answer_real(pr_get_dbl(0, id, i(1), i(2), i(3)));
    case 24: return answer_int(pr_set_int(0, id, i(1), i(2), i(3), i(4)));
    case 25: return answer_int(pr_set_str(0, id, i(1), i(2), i(3), s(4)));
    // Reached by function 26. The last table entry, 27, has the same name and is turned into 26 by
    // qap_entry.
    default: return answer_int(pr_set_dbl(0, id, i(1), i(2), i(3), d(4)));
    }
}

// --- the functions of "CustomWin" ---

intptr_t grid_function(int function, QapCall *call)
{
    const QapArg *a = call->args;
    auto i = [&](int n) { return a ? a[n].value.integer : 0; };
    auto s = [&](int n) { return a && a[n].value.text ? a[n].value.text : ""; };
    auto d = [&](int n) { return a ? a[n].value.real : 0.0; };
    // Looked up for each call. Without a grid, first is null and columns is 0, so the loops over
    // columns do not run and the cases that need a grid test for it.
    SmArea *grid = grid_of(call->window);
    SmWidget *first = first_column_widget(grid);
    const int columns = first ? qi_grid_visible_cols(first) : 0;
    switch (function) {
    case 0: return answer_text(cell_text(grid, i(0), i(1)).c_str());
    case 1: {
        // A list is answered as one string for each column between open and close, and the value
        // of the close is what the agent gets back. A row of three columns sends three strings,
        // empty cells included, so the position in the list gives the column.
        qap.list_open(kAnswerMode);
        for (int column = 1; column <= columns; column++)
            qap.return_string(kAnswerMode, cell_text(grid, i(0), column).c_str());
        return qap.list_close(kAnswerMode);
    }
    case 2: {
        FieldRef ref{};
        // The answer is 1 when the cell cannot be reached and 0 once the text was put. The
        // reference is released on the path where it was obtained.
        if (!grid || !sm_grid_cell_text(&ref, grid, i(0), i(1)))
            return answer_int(1);
        fref_put_text(&ref, s(2));
        fref_release(&ref, 0);
        return answer_int(0);
    }
    case 3: return answer_int(columns);
    // Titles are row 0 of cell_text, so the column number is the only argument.
    case 4: return answer_text(columns > 0 ? cell_text(grid, 0, i(0)).c_str() : "");
    case 5: {
        // Goes from the current field number to its base field, from there to the element on the
        // current screen and to its widget. A missing link on the way gives 0, meaning no current
        // column.
        const int current = sm_getcurno();
        const int base = current ? sm_base_fldno(current) : 0;
        SmElement *element = base ? pi_screen_field(pi_current_screen(), base) : nullptr;
        SmWidget *widget = element ? qi_elem_descriptor(element) : nullptr;
        if (!widget || !grid)
            return answer_int(0);
        // The column belongs to this grid when the grid shows it.
        for (int column = 1; column <= columns; column++)
            if (qi_grid_column_at(grid, column) == widget)
                return answer_int(qi_grid_column_index(widget));
        return answer_int(0);
    }
    case 6: {
        SmElement *element = qi_current_elem();
        return answer_int(element ? element_occ_no(element) : 0);
    }
    case 7: return answer_int(grid ? qi_grid_onscreen_rows(grid) : 0);
    case 8: return answer_int(grid ? qi_grid_first_column_rows(grid) : 0);
    case 9: return answer_int(0);
    case 10: {
        // The tool passes row and then column, while the lookup starts with the column. The widget
        // leads both to its element, for the field number, and to the screen that owns it.
        SmWidget *widget = grid ? qi_grid_column_at(grid, i(1)) : nullptr;
        SmElement *element = widget ? qi_desc_elem(widget, 1) : nullptr;
        SmScreen *screen = widget ? pi_find_screen(PI_FIND_WIDGET_OWNER, reinterpret_cast<intptr_t>(widget)) : nullptr;
        if (element && screen) {
            // The screen is selected first because sm_o_gofield gets a field number and no screen.
            // The row counts from 1 and the call from 0, so row 3 is passed as 2.
            pi_screen_select(screen);
            sm_o_gofield(qi_elem_fldno(element), i(0) - 1);
        }
        return answer_int(0);
    }
    case 11: return answer_int(0);
    default: break;
    }
    // From here on the functions deal with properties: 12 to 17 with those of the grid, 18 to 23
    // with those of one column.
    const int id = grid ? pr_make_id(0, 4, grid) : 0;
    switch (function) {
    case 12: return answer_int(sm_prop_get_int(id, i(0)));
    case 13: return answer_text(sm_prop_get_str(id, i(0)));
    case 14: return answer_real(sm_prop_get_dbl(id, i(0)));
    case 15: return answer_int(sm_prop_set_int(id, i(0), i(1)));
    case 16: return answer_int(sm_prop_set_str(id, i(0), s(1)));
    case 17: return answer_int(sm_prop_set_dbl(id, i(0), d(1)));
    // The column functions take the column number first, which moves the property to place 1 and a
    // value to place 2, one further than in the grid functions above.
    case 18: return answer_int(sm_prop_get_int(column_id(grid, i(0)), i(1)));
    case 19: return answer_text(sm_prop_get_str(column_id(grid, i(0)), i(1)));
    case 20: return answer_real(sm_prop_get_dbl(column_id(grid, i(0)), i(1)));
    case 21: return answer_int(sm_prop_set_int(column_id(grid, i(0)), i(1), i(2)));
    case 22: return answer_int(sm_prop_set_str(column_id(grid, i(0)), i(1), s(2)));
    default: return answer_int(sm_prop_set_dbl(column_id(grid, i(0)), i(1), d(2)));
    }
}

// --- registration tables ---

struct QapFunction {
    const char *name;
    int returns;
    // Places left out of the initializer are zero and so end the list. A list of five has no
    // ending zero, so a reader must also stop at five.
    int arguments[5]; // argument type codes, 0 ends
};

constexpr int I = QAP_INTEGER, T = QAP_TEXT, R = QAP_REAL;

// The position in this table is the function number that window_function switches on, and it
// selects the callback registered under the name.
const QapFunction window_functions[] = {
    {"get_sm_base", T, {}},         {"prop_error", I, {}},          {"pr_err_msg", I, {I}},
    {"prop_get_int", I, {I}},       {"prop_get_str", T, {I}},       {"prop_get_dbl", R, {I}},
    {"prop_get_x_int", I, {I, I}},  {"prop_get_x_str", T, {I, I}},  {"prop_get_x_dbl", R, {I, I}},
    {"prop_get_m_int", I, {I, I}},  {"prop_get_m_str", T, {I, I}},  {"prop_get_m_dbl", R, {I, I}},
    {"prop_set_int", I, {I, I}},    {"prop_set_str", I, {I, T}},    {"prop_set_dbl", I, {I, R}},
    {"prop_set_x_int", I, {I, I, I}}, {"prop_set_x_str", I, {I, I, T}}, {"prop_set_x_dbl", I, {I, I, R}},
    {"prop_set_m_int", I, {I, I, I}}, {"prop_set_m_str", I, {I, I, T}}, {"prop_set_m_dbl", I, {I, I, R}},
    {"pr_get_x_m_int", I, {I, I, I, I}}, {"pr_get_x_m_str", T, {I, I, I, I}}, {"pr_get_x_m_dbl", R, {I, I, I, I}},
    {"pr_set_x_m_int", I, {I, I, I, I, I}}, {"pr_set_x_m_str", I, {I, I, I, I, T}},
    {"pr_set_x_m_dbl", I, {I, I, I, I, R}},
    // Registered a second time, as the tool has always been told.
    {"pr_set_x_m_dbl", I, {I, I, I, I, R}},
};
constexpr int kWindowFunctions = sizeof window_functions / sizeof window_functions[0];

// The position is the function number of grid_function. The declared return type must fit the way
// the case answers: get_row_text is a text list, so case 1 opens and closes a list.
const QapFunction grid_functions[] = {
    {"get_cell_text", T, {I, I}},   {"get_row_text", QAP_TEXT_LIST, {I}}, {"set_cell_text", I, {I, I, T}},
    {"get_column_count", I, {}},    {"get_column_name", T, {I}},    {"get_current_column", I, {}},
    {"get_current_row", I, {}},     {"get_onscreen_row_count", I, {}}, {"get_total_row_count", I, {}},
    {"is_cell_empty", I, {I, I}},   {"set_current_cell", I, {I, I}}, {"set_current_row", I, {I}},
    {"prop_get_int", I, {I}},       {"prop_get_str", T, {I}},       {"prop_get_dbl", R, {I}},
    {"prop_set_int", I, {I, I}},    {"prop_set_str", I, {I, T}},    {"prop_set_dbl", I, {I, R}},
    {"prop_col_get_int", I, {I, I}}, {"prop_col_get_str", T, {I, I}}, {"prop_col_get_dbl", R, {I, I}},
    {"prop_col_set_int", I, {I, I, I}}, {"prop_col_set_str", I, {I, I, T}}, {"prop_col_set_dbl", I, {I, I, R}},
};
constexpr int kGridFunctions = sizeof grid_functions / sizeof grid_functions[0];

// One callback per class and function: the agent calls back with the record alone.
template <int Cls, int Function>
intptr_t qap_entry(QapCall *call)
{
    // The agent may still call after mw_qap_terminate, when the Return pointers are null. The call
    // then gives 0 without an answer being sent.
    if (!call || !qap_ready)
        return 0;
    // Decided at compile time, so each instance contains the call for its own class alone. For the
    // window classes the repeated last entry, 27, becomes 26 and thus the same function.
    if constexpr (Cls == QAP_CUSTOM)
        return grid_function(Function, call);
    else
        return window_function(Cls, Function == kWindowFunctions - 1 ? Function - 1 : Function, call);
}

// Makes one instance of qap_entry for each number in the sequence, in order, so that element n is
// the callback for function n.
template <int Cls, std::size_t... F>
constexpr auto entries_of(std::index_sequence<F...>)
{
    return std::array<QapClassFunction, sizeof...(F)>{qap_entry<Cls, static_cast<int>(F)>...};
}

// The agent's function takes the argument types as a variable list after their count. The count
// and the number of values passed must agree, hence one call for each length.
void register_one(const char *cls, const QapFunction &f, QapClassFunction callback)
{
    int count = 0;
    // The limit of 5 is tested first, which keeps a full list from being read past its end.
    while (count < 5 && f.arguments[count])
        count++;
    int a[5];
    // For {I, T} the count is 2 and a holds QAP_ARG of both codes followed by three zeros that are
    // not passed on.
    for (int n = 0; n < 5; n++)
        a[n] = n < count ? QAP_ARG(f.arguments[n]) : 0;
    switch (count) {
    case 0: qap.register_fun(cls, f.name, callback, f.returns, 0); break;
    case 1: qap.register_fun(cls, f.name, callback, f.returns, 1, a[0]); break;
    case 2: qap.register_fun(cls, f.name, callback, f.returns, 2, a[0], a[1]); break;
    case 3: qap.register_fun(cls, f.name, callback, f.returns, 3, a[0], a[1], a[2]); break;
    case 4: qap.register_fun(cls, f.name, callback, f.returns, 4, a[0], a[1], a[2], a[3]); break;
    default: qap.register_fun(cls, f.name, callback, f.returns, 5, a[0], a[1], a[2], a[3], a[4]); break;
    }
}

template <int Cls>
void register_window_class()
{
    static const auto callbacks = entries_of<Cls>(std::make_index_sequence<kWindowFunctions>{});
    for (int n = 0; n < kWindowFunctions; n++)
        register_one(qap_class_names[Cls], window_functions[n], callbacks[n]);
    // Routing is asked for after all functions of the class have been registered.
    qap.route_all(qap_class_names[Cls]);
}

template <typename T>
bool find_entry(T *out, const char *name)
{
    *out = reinterpret_cast<T>(reinterpret_cast<void *>(GetProcAddress(qap_library, name)));
    return *out != nullptr;
}

} // namespace

extern "C" {

void mw_qap_set_windows(const MwQapWindows *windows) { qap_windows = windows; }

void mw_qap_set_library(const char *name)
{
    const std::string wanted = name ? name : "assist.dll";
    // Naming the library already in use changes nothing: it stays loaded and the registrations
    // stand. A null name means the default.
    if (wanted == qap_library_name)
        return;
    // Another library: the one loaded goes, with everything it was told.
    qap_ready = false;
    // The pointers are cleared before the library is freed, as they point into its code.
    qap = QapEntries{};
    if (qap_library)
        FreeLibrary(qap_library);
    qap_library = nullptr;
    qap_library_name = wanted;
}

void mw_qap_init(void)
{
    // Starts from an empty table, so a repeated call that fails does not leave the bridge ready
    // with pointers from an earlier one.
    qap_ready = false;
    qap = QapEntries{};
    if (!qap_library)
        qap_library = LoadLibraryA(qap_library_name.c_str());
    if (!qap_library)
        return;
    QapEntries e{};
    // The single & makes every lookup run even after one has failed. With && a missing
    // QAP_InitializeV would end the search before terminate was looked for.
    const bool all = find_entry(&e.initialize, "QAP_InitializeV") & find_entry(&e.terminate, "QAP_Terminate") &
                     find_entry(&e.register_fun, "QAP_RegisterClassFun") &
                     find_entry(&e.route_all, "QAP_RouteAllClassFun") & find_entry(&e.return_null, "QAP_ReturnNull") &
                     find_entry(&e.return_boolean, "QAP_ReturnBoolean") &
                     find_entry(&e.return_integer, "QAP_ReturnInteger") &
                     find_entry(&e.return_real, "QAP_ReturnReal") & find_entry(&e.return_string, "QAP_ReturnString") &
                     find_entry(&e.list_open, "QAP_ReturnListOpen") & find_entry(&e.list_close, "QAP_ReturnListClose");
    // Terminate is called at shut-down whenever it was found.
    qap.terminate = e.terminate;
    // The agent is initialized only with a complete table. A zero answer means refusal, and the
    // bridge then stays off with just terminate kept.
    if (!all || !e.initialize(2))
        return;
    // The table and the flag are set before registration, because register_one calls through qap
    // and the agent may call back as soon as it knows a function.
    qap = e;
    qap_ready = true;
    register_window_class<QAP_CONTROL>();
    register_window_class<QAP_CHILD>();
    register_window_class<QAP_MAIN>();
    static const auto grid_callbacks = entries_of<QAP_CUSTOM>(std::make_index_sequence<kGridFunctions>{});
    for (int n = 0; n < kGridFunctions; n++)
        register_one(qap_class_names[QAP_CUSTOM], grid_functions[n], grid_callbacks[n]);
}

void mw_qap_terminate(void)
{
    // Called even when initialization failed, provided the entry was found. Clearing the table
    // below makes a second shut-down do nothing.
    if (qap_library && qap.terminate)
        qap.terminate();
    qap_ready = false;
    qap = QapEntries{};
    // The library stays loaded: the agent may still hold the runtime's callbacks.
}

} // extern "C"

// Window-layer access for applications (vnt/sm_mw.h): the program entry's arguments, the frame
// and client windows, the windows behind screens, fields, labels and boxes, and the drawing
// routine of customer-drawn widgets. Names are looked up through the object registry, so a name
// reaches any screen's objects, not only the current screen's. An element number is compared
// with the widget's element count as a whole int: never cut to a byte, so that element 257 of
// a one-element widget is no element at all, not element 1.
#include "mswin/win32/wc_controls_win32.h"
#include "mswin/win32/wc_install.h"

#include "present/core/pi_access.h"
#include "present/core/pi_globals.h"
#include "present/core/pi_screens.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_label.h"
#include "present/sync/pi_sync.h"
#include "screen/objects/obj_ids.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"
#include "vnt/sm_mw.h"
#include "vnt/sm_prop_id.h"

namespace {

constexpr int kNoRecord = -2;
constexpr int kKindScreen = 0, kKindWidget = 2, kKindLabel = 3, kKindBox = 4;

WcGraphRecordWindowFn graph_window_slot = nullptr;

HWND form_window_of(SmScreen *screen)
{
    PiForm *form = screen ? pi_screen_form(screen) : nullptr;
    const auto *record = form ? static_cast<const WcFormRec *>(form->driver_object) : nullptr;
    return record ? wc_form_hwnd(record) : nullptr;
}

// The record of field n on the screen, or of its array's first field when that one window
// shows every occurrence.
WcFieldRec *field_record(SmScreen *screen, int n)
{
    PiForm *form = screen ? pi_screen_form(screen) : nullptr;
    if (!form)
        return nullptr;
    PiObjRef ref{3, form, n};
    if (auto *record = static_cast<WcFieldRec *>(pi_ref_drvobj(&ref)))
        return record;
    SmElement *element = pi_screen_field(screen, n);
    if (!element || !element->widget || !element->widget->first)
        return nullptr;
    ref.number = element->widget->first->field_no;
    auto *first = static_cast<WcFieldRec *>(pi_ref_drvobj(&ref));
    return first && pi_obj_shows_array(static_cast<PiObject *>(first->object)) ? first : nullptr;
}

HWND field_window(SmScreen *screen, int n)
{
    const WcFieldRec *record = field_record(screen, n);
    return record ? reinterpret_cast<HWND>(record->window) : nullptr;
}

ObjIdNode *named_object(const char *name)
{
    if (!name || !*name)
        return nullptr;
    const int id = sm_prop_id(name);
    if (id == PR_E_OBJECT || id == PR_NULL_OBJID)
        return nullptr;
    ObjIdNode *node = pr_id_lookup(0, id); // sm_prop_id answers ids of space 0
    return node && node->object ? node : nullptr;
}

SmScreen *owner_screen(void *object) { return object ? static_cast<SmObjHead *>(object)->owner : nullptr; }

// A widget's name as a field reference on its screen: the element it names; null for groups.
HWND named_widget_window(const char *name, SmWidget *widget)
{
    SmScreen *screen = owner_screen(widget);
    FieldRef *ref = qi_fref_new(screen, name, 0, 0, 0, 0);
    SmElement *element = ref ? qi_fref_elem(ref) : nullptr;
    HWND window = element ? field_window(screen, element->field_no) : nullptr;
    qi_fref_free(ref);
    return window;
}

int attach(SmScreen *screen, int n, SmMwDrawFn routine)
{
    pi_flush_events();
    WcFieldRec *record = nullptr;
    if (PiForm *form = screen ? pi_screen_form(screen) : nullptr) {
        PiObjRef ref{3, form, n};
        record = static_cast<WcFieldRec *>(pi_ref_drvobj(&ref));
    }
    if (!record)
        return kNoRecord;
    const int kind = pi_obj_kind(static_cast<PiObject *>(record->object));
    // Customer-drawn buttons and labels keep their drawing routine in the first word of their
    // kind's record (for a label, its WcDrawingArea).
    if ((kind != PI_KIND_DRAWN_BUTTON && kind != PI_KIND_DRAWN_LABEL) || !record->kind_data)
        return kNoRecord;
    *static_cast<SmMwDrawFn *>(record->kind_data) = routine;
    if (HWND window = reinterpret_cast<HWND>(record->window))
        InvalidateRect(window, nullptr, TRUE);
    return 0;
}

// Script forms: a handle as the script's number, whole. Script numbers carry 53 bits exactly,
// more than a user-mode address has: the instance handle of a 64-bit program is its module's
// address, above 4 GB, and an int would keep only its low half. Window handles are 32-bit
// values and come out as they always did.
double script_handle(const void *handle) { return static_cast<double>(reinterpret_cast<intptr_t>(handle)); }
double script_get_instance() { return script_handle(sm_mw_get_instance()); }
double script_get_prev_instance() { return script_handle(sm_mw_get_prev_instance()); }
double script_get_frame_wnd() { return script_handle(sm_mw_get_frame_wnd()); }
double script_get_client_wnd() { return script_handle(sm_mw_get_client_wnd()); }
double script_widget(int n) { return script_handle(sm_mw_widget(n)); }
double script_n_widget(const char *name) { return script_handle(sm_mwn_widget(name)); }
double script_e_widget(const char *name, int k) { return script_handle(sm_mwe_widget(name, k)); }

#define MW_FN(prototype, function, result) {prototype, SM_FUNC(function), SM_LANG_C, SM_FN_EVAL_ARGS | (result), 0, 0}
const FuncEntry window_access_functions[] = {
    MW_FN("sm_mw_get_client_wnd()", script_get_client_wnd, SM_FN_DOUBLE),
    MW_FN("sm_mw_get_cmd_show()", sm_mw_get_cmd_show, 0),
    MW_FN("sm_mw_get_frame_wnd()", script_get_frame_wnd, SM_FN_DOUBLE),
    MW_FN("sm_mw_get_instance()", script_get_instance, SM_FN_DOUBLE),
    MW_FN("sm_mw_get_prev_instance()", script_get_prev_instance, SM_FN_DOUBLE),
    MW_FN("sm_mw_widget(i)", script_widget, SM_FN_DOUBLE),
    MW_FN("sm_mwn_widget(s)", script_n_widget, SM_FN_DOUBLE),
    MW_FN("sm_mwe_widget(s,i)", script_e_widget, SM_FN_DOUBLE),
};
#undef MW_FN

} // namespace

extern "C" {

void wc_window_access_set_graph_slot(WcGraphRecordWindowFn fn) { graph_window_slot = fn; }

void wc_window_access_install(void)
{
    int count = static_cast<int>(sizeof window_access_functions / sizeof window_access_functions[0]);
    sm_install(SM_LIST_PROTO, window_access_functions, &count);
}

void *wc_entry_instance(void) { return GetModuleHandleA(nullptr); }

const char *wc_entry_command_line(void) { return GetCommandLineA(); }

int wc_entry_show_command(void)
{
    STARTUPINFOA startup{};
    GetStartupInfoA(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
}

int sm_mw_save_main_args(void *instance, void *previous_instance, const char *, int show_command)
{
    WcGlobals *g = wc_globals();
    g->instance = reinterpret_cast<uintptr_t>(instance);
    g->prev_instance = reinterpret_cast<uintptr_t>(previous_instance);
    g->show_command = show_command;
    return show_command;
}

void *sm_mw_get_instance(void) { return reinterpret_cast<void *>(wc_globals()->instance); }
void *sm_mw_get_prev_instance(void) { return reinterpret_cast<void *>(wc_globals()->prev_instance); }
int sm_mw_get_cmd_show(void) { return wc_globals()->show_command; }

void *sm_mw_get_frame_wnd(void)
{
    HWND frame = reinterpret_cast<HWND>(wc_globals()->frame_window);
    return frame && IsWindow(frame) ? frame : nullptr;
}

void *sm_mw_get_client_wnd(void)
{
    HWND client = reinterpret_cast<HWND>(wc_globals()->mdi_client_window);
    return client && IsWindow(client) ? client : nullptr;
}

void *sm_mw_drawingarea(void)
{
    pi_flush_events();
    return form_window_of(pi_current_screen());
}

void *sm_mw_widget(int field)
{
    pi_flush_events();
    return field_window(pi_current_screen(), field);
}

void *sm_mwn_widget(const char *name)
{
    pi_flush_events();
    ObjIdNode *node = named_object(name);
    if (!node)
        return nullptr;
    switch (node->kind) {
    case kKindScreen:
        return form_window_of(static_cast<SmScreen *>(node->object));
    case kKindWidget:
        return named_widget_window(name, static_cast<SmWidget *>(node->object));
    case kKindLabel: {
        // A label's window is the first word of its window-layer record.
        PiLabel *label = pi_label_of(static_cast<SmLabel *>(node->object));
        auto *record = static_cast<uintptr_t *>(label ? pi_ext_drvobj(label) : nullptr);
        return record ? reinterpret_cast<HWND>(*record) : nullptr;
    }
    case kKindBox: {
        PiGraph *graph = pi_graph_of(static_cast<SmArea *>(node->object));
        void *record = graph ? pi_graph_drvobj(graph) : nullptr;
        return record && graph_window_slot ? graph_window_slot(record) : nullptr;
    }
    default:
        return nullptr;
    }
}

void *sm_mwe_widget(const char *name, int element)
{
    pi_flush_events();
    ObjIdNode *node = named_object(name);
    if (!node || node->kind != kKindWidget)
        return nullptr;
    auto *widget = static_cast<SmWidget *>(node->object);
    const int k = element == 0 ? 1 : element;
    if (k < 1 || k > qi_widget_elem_count(widget) || !widget->first)
        return nullptr;
    return field_window(owner_screen(widget), widget->first[k - 1].field_no);
}

int sm_mw_attach_drawing_func(int field, SmMwDrawFn routine) { return attach(pi_current_screen(), field, routine); }

int sm_mwn_attach_drawing_func(const char *name, SmMwDrawFn routine)
{
    return attach(pi_current_screen(), sm_n_fldno(name), routine);
}

int sm_mwe_attach_drawing_func(const char *name, int element, SmMwDrawFn routine)
{
    return attach(pi_current_screen(), sm_e_fldno(name, element), routine);
}

} // extern "C"

// The ActiveX control container (ax_site_win32.h): the "KWOBBactivex" window class and the
// routines of widget kind 20, the control's creation, size and activation, focus and key
// translation, its release, and the ActiveX hook through which the COM side reaches a site.
//
// The site pointer lives in three places: the widget's WcFieldRec (its kind data), the
// container window's user data, and the creation cell the style routine hands to
// CreateWindowEx. The release routine deletes the site and clears the kind data before the
// field layer frees the record.
#include "bridge/win32/ax_site_win32.h"

#include "bridge/activex/ax_geometry.h"
#include "bridge/win32/com_guard_win32.h"
#include "mswin/core/driver/wc_widget_kinds.h"
#include "mswin/win32/mw_ole_win32.h"
#include "mswin/win32/wc_form_win32.h"
#include "mswin/win32/wc_win32.h"
#include "manager/windows/window_stack.h"
#include "present/core/pi_screens.h"
#include "present/input/pi_inq.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "present/sync/pi_sync.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/pi_flags.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_axhook.h"
#include "vnt/sm_com.h"
#include "vnt/sm_comobj.h"
#include "vnt/sm_memory.h"

#include <new>

namespace {

// Ties one SmAxControlSite to each ActiveX field, from the field's creation to its release. The
// field layer calls mw_ax_site_create before the window exists, WM_CREATE joins window and site,
// and mw_ax_widget_update then lets create_control make the control, load its state, connect its
// events and activate it. Window messages reach the site through the window's user data, while COM
// requests come in through mw_ax_hook, which finds the site from a header, a widget record or an
// object id. Wrappers for the control and for objects it hands out hang in a chain at first, the
// control's own at its head.
constexpr int kActiveXKind = 20;
constexpr int kBorderEditKey = 17;
constexpr int kClassIdFlag = 72;
constexpr int kQuietWord = 4143; // read by the key reader, producing no key
const char kClassName[] = "KWOBBactivex";

template <typename T> void release_held(T *&pointer)
{
    if (pointer) {
        pointer->Release();
        pointer = nullptr;
    }
}

PiObject *ax_object_of(WcFieldRec *field) { return field ? static_cast<PiObject *>(field->object) : nullptr; }


SmWidget *widget_of(PiObject *object) { return object && object->array ? object->array->widget : nullptr; }

// The argument tells the stage and what data is: 0 with the screen when the container is ready, 1
// with the site once its control runs.
void announce(intptr_t argument, void *data)
{
    if (PiDriverProc driver = pi_get_driver())
        driver(PI_NOTE_CONTROL_CREATED, argument, data);
}

LRESULT CALLBACK mw_ax_container_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Null before WM_CREATE has stored the site and again after the destructor has cleared it, so
    // the cases below test it.
    auto *site = reinterpret_cast<SmAxControlSite *>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_CREATE: {
        auto *create = reinterpret_cast<CREATESTRUCTA *>(lparam);
        auto *cell = create ? static_cast<SmAxControlSite **>(create->lpCreateParams) : nullptr;
        site = cell ? *cell : nullptr;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(site));
        if (site)
            site->window = window;
        return 0;
    }
    case WM_SIZE:
        if (site)
            site->layout();
        return 0;
    case WM_SETFOCUS:
        if (site)
            site->focus_in(true);
        return 0;
    case WM_KILLFOCUS:
        if (site)
            site->focus_out();
        return 0;
    case WM_ERASEBKGND: {
        HWND parent = GetParent(window);
        HBRUSH brush = nullptr;
        if (site && site->invisible_at_run_time) {
            // Nothing of the control shows: its place is the form's background.
            const WcFormRec *form = wc_form_rec_of_window(parent);
            brush = form && form->background.exact_brush ? reinterpret_cast<HBRUSH>(form->background.exact_brush)
                                                          : GetSysColorBrush(COLOR_BTNFACE);
        } else if (parent) {
            // The parent is asked for its edit-field colours, so the container is painted like the
            // fields around it; a null brush falls back to the window colour below.
            brush = reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLOREDIT, wparam,
                                                          reinterpret_cast<LPARAM>(window)));
        }
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wparam), &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
        return 1;
    }
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

} // namespace

int mw_ax_register_class(HINSTANCE instance)
{
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = mw_ax_container_wndproc;
    wc.cbWndExtra = sizeof(void *);
    wc.hInstance = instance;
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc) != 0 ? 1 : 0;
}

namespace {

void register_class(HINSTANCE instance) { mw_ax_register_class(instance); }

// Style routine: the site before the window, a creation cell that carries it, a border when
// the widget asks for one.
int mw_ax_site_create(WcFieldData *data, void **create_param, uint32_t *style, int16_t *)
{
    if (!data || !data->field)
        return -1;
    PiObject *object = static_cast<PiObject *>(data->object);
    SmWidget *widget = widget_of(object);
    // The field layer passes no screen: the form record knows it.
    SmScreen *screen = data->screen ? static_cast<SmScreen *>(data->screen) : ax_screen_of(data->field);
    auto *site = new (std::nothrow) SmAxControlSite(data->field, screen, widget, object ? pi_obj_is_hidden(object) : 0);
    if (!site)
        return -1;
    // The field layer frees the cell with sm_ffree once the window exists.
    auto *cell = static_cast<SmAxControlSite **>(sm_zalloc(sizeof(SmAxControlSite *)));
    if (!cell) {
        delete site;
        return -1;
    }
    *cell = site;
    *create_param = cell;
    // From here ax_site_of_field finds the site, and mw_ax_widget_release is what deletes it.
    data->field->kind_data = site;
    if (widget && edit_find_raw(widget->head.ext, kBorderEditKey))
        *style |= WS_BORDER;
    return 0;
}

int mw_ax_widget_update(WcFieldRec *field, int created)
{
    SmAxControlSite *site = ax_site_of_field(field);
    // Acts only on the creation call. Colours and font are set up before the control is made,
    // because it may ask its site for ambient properties while loading. An empty container counts
    // as success with 0; a control that could not be made gives -2.
    if (!created || !site)
        return 0;
    site->read_ambient_colors();
    site->make_ambient_font();
    announce(0, ax_screen_of(field));
    int set = 0;
    const char *text = site->widget ? pi_flag_get(site->widget->head.ext, kClassIdFlag, &set) : nullptr;
    CLSID clsid{};
    if (!text || !*text || !sm_com_clsid_from_string(text, &clsid))
        return 0; // an empty container: the screen editor's new widget, or no class
    if (!site->create_control(clsid))
        return -2;
    // Comes last because the control's child windows are there to subclass only after
    // create_control has activated it.
    mw_ax_subclass_children(field);
    return 0;
}

void widget_release(WcFieldRec *field) { mw_ax_widget_release(field); }

BOOL CALLBACK unsubclass_one(HWND window, LPARAM)
{
    mw_ax_unsubclass_child(window);
    return TRUE;
}

SmAxControlSite *site_for_owner(void *owner)
{
    // Two kinds of owner arrive here with the same object kind: the header inside a site, which
    // has no owner of its own, and a widget record, which goes on to the id lookup.
    if (SmAxControlSite *site = ax_site_of_header(owner))
        return site;
    auto *head = static_cast<SmObjHead *>(owner);
    if (!head || head->kind != SM_OBJ_WIDGET)
        return nullptr;
    // A widget record: its id (made when it has none) names the registry node the lookup takes.
    int id = pr_obj_id(0, head);
    ObjIdNode *node = id > 0 ? pr_id_lookup(0, id) : nullptr;
    return ax_site_of_field(node ? mw_ax_widget_container(node) : nullptr);
}

HRESULT query_interface(AxHookRequest *request)
{
    if (request->out)
        *request->out = nullptr;
    HRESULT hr = E_NOINTERFACE;
    ObjIdNode *node = pr_id_lookup(0, request->object_id);
    if (node && request->iid && request->out) {
        SmAxControlSite *site = ax_site_of_field(mw_ax_widget_container(node));
        if (site && site->ole_object)
            hr = site->ole_object->QueryInterface(*static_cast<const IID *>(request->iid), request->out);
    }
    sm_com_set_status(hr);
    return hr;
}

} // namespace

SmScreen *ax_screen_of(WcFieldRec *field)
{
    if (!field || !field->form_record || !field->form_record->form)
        return nullptr;
    return pi_form_screen(static_cast<PiForm *>(field->form_record->form));
}

SmAxControlSite *ax_site_of_header(void *header)
{
    auto *head = static_cast<SmObjHead *>(header);
    // A null owner is the mark of a site's header, set in the SmAxControlSite constructor. A
    // widget record with a null owner would be taken for an AxSiteHead by the cast below.
    if (!head || head->kind != SM_OBJ_WIDGET || head->owner)
        return nullptr;
    return reinterpret_cast<AxSiteHead *>(head)->site;
}

SmAxControlSite *ax_site_of_field(WcFieldRec *field)
{
    // kind_data belongs to whichever widget kind made the field, so the cast holds only after the
    // record size and kind 20 have been checked. After mw_ax_widget_release has cleared kind_data
    // the answer is null.
    if (!field || field->own_size != static_cast<int32_t>(sizeof(WcFieldRec)) || !field->kind_data)
        return nullptr;
    return pi_obj_kind(ax_object_of(field)) == kActiveXKind ? static_cast<SmAxControlSite *>(field->kind_data) : nullptr;
}

SmAxControlSite::SmAxControlSite(WcFieldRec *field_record, SmScreen *screen, SmWidget *widget_record, int hidden)
    : SmOleSite(field_record, screen, hidden), widget(widget_record)
{
    // Makes the header look like an ownerless widget. Its address is what the wrappers and the
    // event sink are given, and ax_site_of_header leads from it back to this site.
    header.head.kind = SM_OBJ_WIDGET;
    header.head.ext = nullptr;
    header.head.owner = nullptr;
    header.site = this;
}

HRESULT SmAxControlSite::GetInterface(REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (sink && event_count && IsEqualIID(iid, event_iid)) {
        *out = static_cast<IDispatch *>(sink);
        sink->AddRef();
        return S_OK;
    }
    return SmOleSite::GetInterface(iid, out);
}

SmAxControlSite::~SmAxControlSite()
{
    // The control is deactivated first, while its site, window and interfaces are all still in
    // place.
    if (inplace_object) {
        inplace_object->UIDeactivate();
        inplace_object->InPlaceDeactivate();
    }
    release_held(active_object);
    // Every window the control made, at any depth, as they were subclassed.
    if (window)
        EnumChildWindows(window, unsubclass_one, 0);
    release_held(inplace_object);
    control_window = nullptr;
    // Each release must take the wrapper off the chain and move first on, or the loop would not
    // end.
    while (first)
        com_dispatch_release(first);
    if (ole_object) {
        // The control lets go of the site, and its events are disconnected, before the table that
        // fire_event searches is freed.
        ole_object->SetClientSite(nullptr);
        sm_com_unadvise(ole_object, &cookie, event_iid);
        sm_com_event_table_free(&events, &event_count);
        release_held(ole_object);
    }
    release_held(control);
    if (sink) {
        sink->detach();
        while (sink->Release() != 0) {
        }
        sink = nullptr;
    }
    // The window can outlive the site; with the user data cleared, its later messages find no
    // site.
    if (window)
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    if (callback_installed)
        ax_install_message_callback(false);
}

// Returns 1 with a running control, or 0 for an empty container. On a failure after ole_object is
// set, the interfaces already obtained stay in the members and are released by the destructor.
int SmAxControlSite::create_control(const CLSID &class_id)
{
    HRESULT hr = E_FAIL;
    IOleObject *made = nullptr;
    ComFault fault;
    if (!com_guarded([&] { hr = CoCreateInstance(class_id, nullptr,
                                                 CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                                 IID_IOleObject, reinterpret_cast<void **>(&made)); },
                     &fault)) {
        // The control faulted while being made: an empty container, the screen goes on.
        sm_com_set_status_text(DISP_E_EXCEPTION, com_fault_text(fault).c_str());
        return 0;
    }
    if (FAILED(hr) || !made) {
        sm_com_set_status(FAILED(hr) ? hr : E_NOINTERFACE);
        return 0;
    }
    ole_object = made;
    IDispatch *dispatch = nullptr;
    // IDispatch is asked for last: it alone is held in a local, so a failure of the other two
    // leaves nothing to release here.
    if (FAILED(ole_object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void **>(&inplace_object))) ||
        FAILED(ole_object->QueryInterface(IID_IOleControl, reinterpret_cast<void **>(&control))) ||
        FAILED(ole_object->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&dispatch))))
        return 0;
    // Optional: without it the control still runs, but gets no accelerator keys and no frame
    // activation calls.
    if (FAILED(ole_object->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void **>(&active_object))))
        active_object = nullptr;
    IOleClientSite *site = nullptr;
    GetInterface(IID_IOleClientSite, reinterpret_cast<void **>(&site));
    release_held(site); // the site's own reference stays
    first = com_dispatch_new(&header.head);
    if (!first) {
        dispatch->Release();
        return 0;
    }
    com_dispatch_attach(first, dispatch);
    clsid = class_id;
    init_storage(); // a failure leaves the control without stored state; it still runs
    // Connected after init_storage, so events the control raises while its stored properties are
    // set reach no handler.
    connect_events();
    SIZEL extent{};
    // The control's own extent sizes the window first. A changed size already runs layout through
    // WM_SIZE; the direct call after it covers a window that kept its size.
    if (SUCCEEDED(ole_object->GetExtent(DVASPECT_CONTENT, &extent)))
        mw_ax_fit_window(field, extent.cx, extent.cy);
    layout();
    HWND control_hwnd = nullptr;
    // Asked after layout, whose activation gives the control its window. A control without one
    // leaves control_window null, and focus_in then does nothing.
    if (inplace_object && SUCCEEDED(inplace_object->GetWindow(&control_hwnd)))
        control_window = control_hwnd;
    announce(1, this);
    return 1;
}

void SmAxControlSite::connect_events()
{
    ITypeInfo *info = nullptr;
    TYPEATTR *attributes = nullptr;
    if (FAILED(sm_com_event_typeinfo(ole_object, &info, &attributes)))
        return;
    HRESULT hr = sm_com_event_table_build(&events, &event_count, info, attributes);
    // Copied before ReleaseTypeAttr, which frees the attributes.
    if (SUCCEEDED(hr))
        event_iid = attributes->guid;
    info->ReleaseTypeAttr(attributes);
    info->Release();
    if (FAILED(hr))
        return;
    if (!sink) {
        sink = new (std::nothrow) SmEventSink(&header.head);
        if (!sink)
            return;
        sink->AddRef();
    }
    IConnectionPointContainer *points = nullptr;
    if (FAILED(ole_object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&points))))
        return;
    IConnectionPoint *point = nullptr;
    if (SUCCEEDED(points->FindConnectionPoint(event_iid, &point))) {
        if (FAILED(point->Advise(static_cast<IDispatch *>(sink), &cookie)))
            cookie = 0;
        point->Release();
    }
    points->Release();
}

void SmAxControlSite::layout()
{
    if (!ole_object)
        return;
    if (window)
        GetClientRect(window, &client);
    if (shown && window) {
        int dpix = 96, dpiy = 96;
        device_dpi(&dpix, &dpiy);
        // Extents are in HIMETRIC, 2540 units to the inch: at 96 dpi a client area 192 pixels wide
        // is two inches, so 5080 units.
        SIZEL extent{ax_pixels_to_himetric(client.right - client.left, dpix),
                     ax_pixels_to_himetric(client.bottom - client.top, dpiy)};
        ole_object->SetExtent(DVASPECT_CONTENT, &extent);
        if (inplace_object)
            inplace_object->SetObjectRects(&client, &client);
    }
    IOleClientSite *site = nullptr;
    GetInterface(IID_IOleClientSite, reinterpret_cast<void **>(&site));
    ole_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, window, &client);
    release_held(site);
}

void SmAxControlSite::focus_in(bool move_focus)
{
    if (!control_window)
        return;
    ax_install_message_callback(true);
    callback_installed = true;
    // If the container holds the focus, SetFocus sends it WM_KILLFOCUS before returning, so
    // focus_out runs inside this call and the activation below follows it.
    if (move_focus)
        SetFocus(control_window);
    if (active_object)
        active_object->OnFrameWindowActivate(TRUE);
}

void SmAxControlSite::focus_out()
{
    ax_install_message_callback(false);
    callback_installed = false;
    if (active_object)
        active_object->OnFrameWindowActivate(FALSE);
}

HRESULT SmAxControlSite::fire_event(DISPID id, DISPPARAMS *params)
{
    // Rows without a name are passed over. An event with no row or no handler is answered S_OK,
    // with no screen change and no word for the key reader.
    const ComEventBinding *row = nullptr;
    for (int i = 0; i < event_count && !row; i++)
        if (events[i].dispid == id && events[i].name)
            row = &events[i];
    if (!row || !row->handler)
        return S_OK;
    std::string handler = row->handler; // the handler may rebind it
    // Held by a local reference, so the control can be thawed even if the handler causes the
    // member to be released. FreezeEvents keeps it from raising further events meanwhile.
    IOleControl *frozen = control;
    if (frozen) {
        frozen->AddRef();
        frozen->FreezeEvents(TRUE);
    }
    // The handler runs on the widget's screen, as if the user were there.
    SmScreen *screen = ax_screen_of(field);
    const bool selected = screen && screen != pi_window_stack_top() && pi_screen_select(screen) >= 0;
    // After this call only locals are used, since the handler may have closed the screen and
    // deleted this site; keep it that way when adding code.
    HRESULT hr = sm_com_fire_event(first, handler.c_str(), params);
    if (selected)
        sm_wdeselect();
    if (frozen) {
        frozen->FreezeEvents(FALSE);
        frozen->Release();
    }
    pi_inq_put(kQuietWord);
    return hr;
}

HRESULT SmAxControlSite::bind_event(const char *name, const char *handler)
{
    return sm_com_set_event_handler(events, event_count, name, handler);
}

int SmAxControlSite::wrap_variant(VARIANT *value)
{
    // Gives the object id of a wrapper for the object in the value, or -1 when it holds none. Both
    // branches end with one reference of our own in dispatch, by AddRef or by QueryInterface,
    // which the code below must hand on or release.
    IDispatch *dispatch = nullptr;
    if (value->vt == VT_DISPATCH) {
        if (!value->pdispVal)
            return -1;
        dispatch = value->pdispVal;
        dispatch->AddRef();
    } else if (value->vt == VT_UNKNOWN) {
        if (!value->punkVal || FAILED(value->punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&dispatch))))
            return -1;
    } else {
        return -1;
    }
    for (SmComDispatch *wrapper = first; wrapper; wrapper = wrapper->next) {
        // An object already wrapped keeps its id, so the same pointer gives the same id while its
        // wrapper lives.
        if (wrapper->dispatch == dispatch && wrapper->object_id > 0) {
            dispatch->Release();
            return wrapper->object_id;
        }
    }
    SmComDispatch *wrapper = com_dispatch_new(&header.head);
    if (!wrapper) {
        dispatch->Release();
        return -1;
    }
    // Second: the control's main wrapper stays first.
    if (first) {
        // A chain of main and older becomes main, new, older. fire_event passes the first one on
        // as the control's wrapper.
        wrapper->next = first->next;
        first->next = wrapper;
    } else {
        first = wrapper;
    }
    int id = com_dispatch_attach(wrapper, dispatch);
    // The wrapper is in the chain by now, so com_dispatch_release must unlink it as well as free
    // it.
    if (id <= 0) {
        com_dispatch_release(wrapper);
        return -1;
    }
    return id;
}

void mw_ax_fit_window(WcFieldRec *field, long cx, long cy)
{
    SmAxControlSite *site = ax_site_of_field(field);
    PiObject *object = ax_object_of(field);
    if (!site || !site->window || !object)
        return;
    // A widget whose screen gives both its sizes keeps them.
    const bool fixed = object->array && object->array->width && object->array->height;
    // The shared display context is used when there is one and is not released; only a context
    // taken here with GetDC goes back. With neither, 96 dpi is assumed.
    HDC dc = reinterpret_cast<HDC>(wc_globals()->display_ic);
    bool own = !dc;
    if (own)
        dc = GetDC(nullptr);
    int dpix = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    int dpiy = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (own && dc)
        ReleaseDC(nullptr, dc);
    RECT client, outer;
    GetClientRect(site->window, &client);
    GetWindowRect(site->window, &outer);
    int width = 0, height = 0;
    if (!ax_fit_client(cx, cy, fixed, dpix, dpiy, client.right - client.left, client.bottom - client.top, &width,
                       &height))
        return;
    // SetWindowPos takes the outer size, so the frame is added: with an outer width of 104 and a
    // client width of 100, a wanted client width of 200 gives 204.
    const int extra_w = (outer.right - outer.left) - (client.right - client.left);
    const int extra_h = (outer.bottom - outer.top) - (client.bottom - client.top);
    SetWindowPos(site->window, nullptr, 0, 0, width + extra_w, height + extra_h,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

WcFieldRec *mw_ax_widget_container(void *node_pointer)
{
    auto *node = static_cast<ObjIdNode *>(node_pointer);
    if (!node || node->kind != SM_OBJ_WIDGET || !node->object)
        return nullptr;
    auto *widget = static_cast<SmWidget *>(node->object);
    if (widget->type != kActiveXKind || !widget->first)
        return nullptr;
    PiObject *object = pi_obj_of_elem(widget->first);
    if (!object) {
        pi_flush_events(); // the window may be on its way
        object = pi_obj_of_elem(widget->first);
    }
    if (!object)
        return nullptr;
    PiObjRef ref{2, object, 0};
    auto *field = static_cast<WcFieldRec *>(pi_ref_drvobj(&ref));
    if (!field) {
        // The object can be there before its driver field, so the events are flushed once more; a
        // second miss is final.
        pi_flush_events();
        field = static_cast<WcFieldRec *>(pi_ref_drvobj(&ref));
    }
    return ax_site_of_field(field) ? field : nullptr;
}

WcFieldRec *mw_ax_find_site(HWND window)
{
    // Windows without a record are climbed through. The nearest one that carries a record decides,
    // even when it belongs to another widget kind; the search does not go on past it.
    for (HWND at = window; at; at = GetParent(at)) {
        auto *field = static_cast<WcFieldRec *>(mw_get_prop(at, 0));
        if (!field)
            continue;
        if (field->own_size != static_cast<int32_t>(sizeof(WcFieldRec)))
            return nullptr;
        return pi_obj_kind(ax_object_of(field)) == kActiveXKind ? field : nullptr;
    }
    return nullptr;
}

void mw_ax_widget_release(WcFieldRec *field)
{
    SmAxControlSite *site = ax_site_of_field(field);
    if (!site)
        return;
    // Cleared first, so that calls coming back while the destructor deactivates the control find
    // no site through the field.
    field->kind_data = nullptr;
    delete site;
}

void ax_install_message_callback(bool install)
{
    sm_mw_install_msg_callback(install ? reinterpret_cast<void *>(wc_dialog_message_filter) : nullptr, nullptr);
}

extern "C" {

void mw_ax_install(void)
{
    wc_widget_kind_set_routines(kActiveXKind, mw_ax_site_create, mw_ax_widget_update, widget_release);
    static bool added = false;
    if (!added)
        wc_register_class_add(register_class);
    added = true;
}

int mw_ax_pretranslate(void *message)
{
    auto *msg = static_cast<MSG *>(message);
    SmAxControlSite *site = msg ? ax_site_of_field(mw_ax_find_site(msg->hwnd)) : nullptr;
    if (!site || !site->active_object)
        return 1;
    // The result is turned round for the caller: 0 means the control used the key, 1 that the
    // message goes on as usual.
    return site->active_object->TranslateAccelerator(msg) == S_OK ? 0 : 1;
}

void mw_ax_ambient_colors_changed(void *field_record)
{
    SmAxControlSite *site = ax_site_of_field(static_cast<WcFieldRec *>(field_record));
    if (!site)
        return;
    // Read before the control is told, because it may answer the notice by asking its site for the
    // new colours.
    site->read_ambient_colors();
    if (site->control) {
        site->control->OnAmbientPropertyChange(DISPID_AMBIENT_BACKCOLOR);
        site->control->OnAmbientPropertyChange(DISPID_AMBIENT_FORECOLOR);
    }
}

int mw_ax_bind_handler(AxHookRequest *request)
{
    SmAxControlSite *site = ax_site_of_field(mw_ax_widget_container(request->node));
    return site ? site->bind_event(request->name, request->handler) : E_NOINTERFACE;
}

int mw_ax_hook(int operation, AxHookRequest *request)
{
    // The one operation that works without a request; it concerns the module, not a site.
    if (operation == SM_AX_SHUTDOWN) {
        mw_release_drop_target();
        mw_ole_flush_clipboard();
        return 0;
    }
    if (!request)
        return -1;
    // These two find their site by object id or node, so they come before the owner lookup, whose
    // failure is -4. The remaining operations all need an owner's site.
    switch (operation) {
    case SM_AX_QUERY_INTERFACE:
        return query_interface(request);
    case SM_AX_BIND_EVENT:
        return mw_ax_bind_handler(request);
    default:
        break;
    }
    SmAxControlSite *site = site_for_owner(request->owner);
    if (!site)
        return -4;
    switch (operation) {
    case SM_AX_SITE_INTERFACE:
        return request->iid && request->out ? site->GetInterface(*static_cast<const IID *>(request->iid), request->out)
                                             : E_POINTER;
    case SM_AX_GET_FIRST:
        request->first = site->first;
        return 0;
    case SM_AX_SET_FIRST:
        site->first = static_cast<SmComDispatch *>(request->new_first);
        return 0;
    case SM_AX_WRAP_VARIANT:
        return request->variant ? site->wrap_variant(static_cast<VARIANT *>(request->variant)) : -1;
    case SM_AX_FIRE_EVENT:
        return site->fire_event(static_cast<DISPID>(request->dispid), static_cast<DISPPARAMS *>(request->params));
    default:
        return -1;
    }
}

int sm_ax_QueryInterface(int object_id, const void *iid, void **out)
{
    ObjIdNode *node = pr_id_lookup(0, object_id);
    if (node && node->kind == SM_OBJ_WIDGET) {
        AxHookRequest request{};
        request.object_id = object_id;
        request.iid = iid;
        request.out = out;
        // Done here too, because without a hook nothing else clears it.
        if (out)
            *out = nullptr;
        int hr = sm_get_ax_hook() ? sm_ax_hook_call(SM_AX_QUERY_INTERFACE, &request) : E_NOINTERFACE;
        sm_com_set_status(hr);
        return hr;
    }
    if (!node) {
        if (out)
            *out = nullptr;
        sm_com_set_status(E_NOINTERFACE);
        return E_NOINTERFACE;
    }
    return sm_com_QueryInterface(object_id, iid, out);
}

} // extern "C"

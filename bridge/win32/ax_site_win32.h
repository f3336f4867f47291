// The ActiveX control container: one SmAxControlSite per widget of type 20, hosted in the
// widget's "KWOBBactivex" window.
//
//   ax_olesite_win32.cpp   SmOleSite: the six site interfaces a control asks its container for,
//                          as tear-offs made on first request, and the ambient properties.
//   ax_bag_win32.cpp       SmPropertyBag over the widget's stored strings, and the control's
//                          initialisation (persistence and client site) from them.
//   ax_container_win32.cpp the window class and the widget kind's routines, creating, fitting,
//                          laying out and releasing the control, focus and key translation,
//                          and the ActiveX hook the COM side calls.
//   ax_subclass_win32.cpp  the control's own windows subclassed: mouse and keys routed between
//                          the control and the runtime's window stack.
//   (sm_com_load_picture, the picture objects scripts hand to controls, is the window
//   layer's: mswin/win32/mw_script_functions_win32.cpp.)
//
// Ownership: the site is made by the widget kind's style routine and lives until the widget's
// window goes (mw_ax_widget_release). It keeps one reference on each tear-off and releases them
// until they go, so a control that kept a reference cannot keep the container alive. A tear-off
// goes with its site even while a control still holds it.
#pragma once

#include "bridge/win32/com_win32.h"
#include "mswin/core/forms/wc_form_rec.h"

#include <ocidl.h>

struct SmScreen;
class SmOleSite;
class SmAxControlSite;

// A site's own object header: kind 2 like a widget, but no screen, which tells the COM side
// that the owner of a dispatch wrapper or event sink is a site.
struct AxSiteHead {
    SmObjHead head; // {SM_OBJ_WIDGET, null, null}
    SmAxControlSite *site;
};

// Shared behaviour of the tear-offs: IUnknown answers itself, everything else is the owner's.
template <class Interface> class SmTearOff : public Interface {
public:
    explicit SmTearOff(SmOleSite *owner) : owner_(owner) {}
    virtual ~SmTearOff() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    SmOleSite *owner_;

private:
    ULONG references_ = 0;
};

class SmOleSite {
public:
    SmOleSite(WcFieldRec *field, SmScreen *screen, int hidden);
    virtual HRESULT GetInterface(REFIID iid, void **out);
    virtual ~SmOleSite();

    // Ambient colours from the parent's answer to WM_CTLCOLORMSGBOX; the ambient font from the
    // widget's font.
    void read_ambient_colors();
    void make_ambient_font();
    // The dots per inch of the container window's device (96 when it has none yet).
    void device_dpi(int *dpix, int *dpiy) const;

    WcFieldRec *field;
    HWND window = nullptr;
    int user_mode;
    int shown;
    COLORREF back_color = 0xC0C0C0;
    COLORREF fore_color = 0;
    IFontDisp *font = nullptr;

    IOleClientSite *client_site = nullptr;
    IOleInPlaceSiteWindowless *inplace_site = nullptr;
    IOleInPlaceFrame *inplace_frame = nullptr;
    IOleContainer *container = nullptr;
    IOleControlSite *control_site = nullptr;
    IDispatch *ambient_dispatch = nullptr;
};

class SmAxControlSite : public SmOleSite {
public:
    SmAxControlSite(WcFieldRec *field, SmScreen *screen, SmWidget *widget, int hidden);
    HRESULT GetInterface(REFIID iid, void **out) override;
    ~SmAxControlSite() override;

    // 1 with the control made, activated and its windows known; 0 when it cannot be.
    int create_control(const CLSID &clsid);
    HRESULT init_storage();
    void connect_events();
    void layout();
    void focus_in(bool move_focus);
    void focus_out();
    HRESULT fire_event(DISPID id, DISPPARAMS *params);
    HRESULT bind_event(const char *name, const char *handler);
    int wrap_variant(VARIANT *value);

    IID event_iid{};
    DWORD cookie = 0;
    ComEventBinding *events = nullptr;
    int event_count = 0;
    HWND control_window = nullptr;
    CLSID clsid{};
    RECT client{};
    SmWidget *widget;
    AxSiteHead header;
    IOleObject *ole_object = nullptr;
    IOleInPlaceObject *inplace_object = nullptr;
    IOleInPlaceActiveObject *active_object = nullptr;
    IOleControl *control = nullptr;
    SmComDispatch *first = nullptr;
    SmEventSink *sink = nullptr;
    bool callback_installed = false;
    // The control shows nothing while the program runs (OLEMISC_INVISIBLEATRUNTIME): its place
    // shows the form under it, not a box.
    bool invisible_at_run_time = false;
};

// The site of an owner header, or null when the header is not a site's.
SmAxControlSite *ax_site_of_header(void *header);
// The screen of a widget's window-layer record, or null.
SmScreen *ax_screen_of(WcFieldRec *field);
// The site of a widget's window-layer record, or null.
SmAxControlSite *ax_site_of_field(WcFieldRec *field);

// A property bag over the widget's stored strings, without references (the caller adds one).
IPropertyBag *ax_property_bag_new(SmWidget *widget);

// The container's pieces that the others call.
// Registers the "KWOBBactivex" window class: 1, or 0 when it cannot be.
int mw_ax_register_class(HINSTANCE instance);
WcFieldRec *mw_ax_find_site(HWND window);
WcFieldRec *mw_ax_widget_container(void *node);
void mw_ax_widget_release(WcFieldRec *field);
void mw_ax_fit_window(WcFieldRec *field, long cx, long cy);
void mw_ax_subclass_children(WcFieldRec *field);
void mw_ax_subclass_child(HWND window, WcFieldRec *field);
void mw_ax_unsubclass_child(HWND window);
LRESULT CALLBACK mw_ax_child_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The dialog message filter, as the event loop's message callback while a control has the focus.
void ax_install_message_callback(bool install);

// bridge/win32/ is the COM side behind the COM hook on Windows: OLE start-up and shut-down, the
// hook's dispatch and the COM component system (com_ole_win32.cpp); COM objects and their
// dispatch wrappers as records of the object-id registry, class ids and program ids from the
// registry, creation and release (com_object_win32.cpp); member calls along member paths with
// the automation values converted both ways (com_invoke_win32.cpp); events and their handlers
// (com_events_win32.cpp).
//
// Two records stand for COM things, each beginning with its object header so that the record
// is the header the id registry and the object interface pass around:
//   SmComObject (kind 14): one per object a script created, or per interface that arrived from
//     outside; holds one reference on its object pointer and on its IOleControl.
//   SmComDispatch (kind 13): one per IDispatch in use, in its owner's list; the first of a COM
//     object's list is its main wrapper. Holds one reference on its IDispatch and ITypeComp.
// An SmComObject whose id the script deleted (state 1) lives on while a wrapper other than its
// main one lives; the last such wrapper's release deletes it.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oaidl.h>
#include <olectl.h>

#include "bridge/com/com_member_text.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_comhook.h"

#include <string>
#include <vector>

// The locale of every name lookup and Invoke: LOCALE_SYSTEM_DEFAULT's neutral form, which
// servers expect.
constexpr LCID COM_LOCALE = 1024;

// One member of a wrapper's cache, newest first: bound once, by name and access kind.
struct ComMemberEntry {
    ComMemberEntry *next;
    std::string name;
    DISPID dispid;                   // -1 until bound
    int access;                      // -1 missing, 0 untyped (any access), 1 get, 2 put, 3 method
    int vartype;                     // VT_USERDEFINED (29) while not known
    std::vector<ComParamType> params; // a method's, bound through the type library
};

struct SmComDispatch {
    SmObjHead head; // kind 13
    SmComDispatch *next;
    IDispatch *dispatch;
    ITypeComp *type_comp;
    int object_id;     // 0 when it has none
    SmObjHead *owner;  // the SmComObject's header (an ActiveX site's, later)
    ComMemberEntry *members;
};

class SmEventSink;

struct ComEventBinding {
    DISPID dispid;
    char *name;
    char *handler;
};

enum ComObjectState { COM_ALIVE = 0, COM_RELEASED = 1, COM_DESTROYING = 2 };

struct SmComObject {
    SmObjHead head;       // kind 14
    IUnknown *object;     // the IOleObject it was created with, or the interface it wraps
    IOleControl *control; // null when it is no control
    SmComDispatch *first; // the main wrapper first
    SmEventSink *sink;    // its event sink, or null
    DWORD cookie;         // of the event connection, 0 when not connected
    int state;            // ComObjectState
    int main_id;          // the main wrapper's id
    IID event_iid;
    ComEventBinding *events;
    int event_count;
};

// The COM hook (vnt/sm_comhook.h's contract).
int sm_com_hook(int operation, long argument, void *data);
// OLE shut-down: the hook's operation 8.
void sm_com_ole_exit();
// Where OLE's build version comes from: null for OleBuildVersion (tests give others).
typedef DWORD (*ComOleVersionSource)(void);
ComOleVersionSource com_set_ole_version_source(ComOleVersionSource source);

// A class id text (36 characters, or 38 with braces) into *clsid, following an automatic
// conversion OLE names for it: 1, or 0 when the text is none.
int sm_com_clsid_from_string(const char *text, CLSID *clsid);
// The class id text of a program id, from its CLSID key or else by enumerating the classes
// (controls_only: only controls): nonzero with out (39 bytes) filled, 0 when not registered.
int sm_com_progid_to_clsid(const char *progid, int controls_only, char *out);
// Offers every registered class with a server (controls_only: only controls) to the callback
// by its program ids and its description, with its class id key name; a nonzero answer stops.
// The callback's last answer, -1 when HKEY_CLASSES_ROOT\CLSID cannot be opened.
typedef int (*ComClassCallback)(const char *name, const char *clsid_key, void *user);
int sm_com_enum_classes(ComClassCallback callback, int controls_only, void *user);

// Operations 2 and 3: creation from a class id text or a program id.
int sm_com_create_object(int operation, ComHookRequest *request);
// Operation 4: releases every wrapper of the COM object behind the id (other kinds: nothing).
int sm_com_destroy_wrappers(int object_id);
// Operation 5: frees a record of kind 13 or 14.
int sm_com_free_node(void *header);
// Operation 10: releases every COM object and the wrappers they own.
void sm_com_release_all();

// A wrapper for dispatch owned by owner, with its object id (0 when none could be given).
SmComDispatch *com_dispatch_new(SmObjHead *owner);
int com_dispatch_attach(SmComDispatch *wrapper, IDispatch *dispatch);
// Releases what the wrapper holds, forgets its id, unlinks it from its owner and frees it.
void com_dispatch_release(SmComDispatch *wrapper);
// The owner's first wrapper: a COM object's list head, or an ActiveX site's (the container's).
SmComDispatch *com_first_dispatch(SmObjHead *owner);

// Operations 0, 1 and 6: a property read or set, or a member called, along a member path.
int sm_com_invoke_member(int operation, ComHookRequest *request);
// An interface value as the object id of a wrapper owned by object (the same interface gives
// the same id): the id, or -1.
int com_wrap_variant(SmComObject *object, VARIANT *value);
// Frees a wrapper's member cache.
void com_members_free(SmComDispatch *wrapper);

// A result or event argument as text: numbers and strings as their text, VT_NULL empty,
// interfaces as the id of a wrapper owned by the wrapper's owner.
HRESULT com_variant_to_text(SmComDispatch *wrapper, VARIANT *value, std::string *out);

// Events (com_events_win32.cpp). The event sink: an IDispatch the object's default source
// interface calls; its owner keeps one reference, and detaches it before going.
class SmEventSink : public IDispatch {
public:
    explicit SmEventSink(SmObjHead *owner) : owner_(owner) {}
    virtual ~SmEventSink() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo **out) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *,
                                     EXCEPINFO *, UINT *) override;
    void detach() { owner_ = nullptr; }

private:
    ULONG references_ = 0;
    SmObjHead *owner_;
};

// The object's default source interface, its event table and the sink advised to it; an
// object without events gets none of them.
void com_connect_events(SmComObject *object);
// Unadvises the sink, frees the table and lets the sink go.
void com_disconnect_events(SmComObject *object);
HRESULT sm_com_event_typeinfo(IUnknown *object, ITypeInfo **info, TYPEATTR **attributes);
HRESULT sm_com_event_table_build(ComEventBinding **table, int *count, ITypeInfo *info, TYPEATTR *attributes);
void sm_com_event_table_free(ComEventBinding **table, int *count);
void sm_com_unadvise(IUnknown *object, DWORD *cookie, REFIID iid);
// Operation 7: binds a handler text (null clears it) to an event by name.
int sm_com_bind_handler(ComHookRequest *request);
HRESULT sm_com_set_event_handler(ComEventBinding *table, int count, const char *name, const char *handler);
// Runs the handler bound to the event, its events frozen meanwhile when it is a control.
HRESULT com_object_fire_event(SmComObject *object, DISPID id, DISPPARAMS *params);
HRESULT sm_com_fire_event(SmComDispatch *wrapper, const char *handler, DISPPARAMS *params);

// Text to and from OLE in the ANSI code page, in buffers of this module valid until the next
// conversion the same way. com_to_wide's text has its byte length in front (OLE may read it as
// a BSTR, never free it); length 0: up to the terminator. com_to_narrow: count 0 up to the
// terminator, else exactly count characters; null for null.
const OLECHAR *com_to_wide(const char *text, int length);
const char *com_to_narrow(const OLECHAR *wide, int count);
// The system's text of a status into buffer (SM_COM_TEXT_SIZE bytes).
const char *sm_com_error_text(int status, char *buffer);

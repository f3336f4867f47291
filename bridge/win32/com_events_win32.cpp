// Events of COM objects (com_win32.h): one sink advised to the object's default source
// interface, a table of that interface's events by DISPID and name, handler texts bound by
// name, and the handler run at once when the object fires, its events frozen meanwhile.
//
// A handler runs as "handler `arg` ..." through the object bridges' handler call: the arguments
// (texts the server sends, a folder code read from its database, say) are escaped and nothing
// is colon-expanded (bridge/com/com_member_text.h).
#include "bridge/win32/com_win32.h"

#include "bridge/win32/com_guard_win32.h"
#include "screen/objects/obj_ids.h"
#include "vnt/sm_axhook.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Tells the two kinds of sink owner apart: null means either no owner or a head of another kind,
// which the sink's methods then treat as an ActiveX site. The cast relies on the head lying at the
// very start of SmComObject.
SmComObject *as_object(SmObjHead *head)
{
    return head && head->kind == SM_OBJ_COM_OBJECT ? reinterpret_cast<SmComObject *>(head) : nullptr;
}

// The copy comes from malloc because table rows are released with std::free. Null comes back both
// for null text and for a failed allocation, so a caller that must tell them apart checks its
// input first, as sm_com_set_event_handler does.
char *copy_text(const char *text)
{
    if (!text)
        return nullptr;
    std::size_t size = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(std::malloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

} // namespace

HRESULT STDMETHODCALLTYPE SmEventSink::QueryInterface(REFIID iid, void **out)
{
    *out = nullptr;
    SmComObject *object = as_object(owner_);
    // A server's Advise commonly asks the sink for the event interface itself, so the object's
    // event_iid has to be answered as well as IUnknown. Both get the same IDispatch pointer, since
    // events arrive through Invoke.
    if (iid == IID_IUnknown || (object && iid == object->event_iid)) {
        *out = static_cast<IDispatch *>(this);
        AddRef();
        return S_OK;
    }
    if (!object && owner_) {
        // An ActiveX site: its event interface gives this sink, anything else its tear-offs.
        AxHookRequest request{};
        request.iid = &iid;
        request.out = out;
        request.owner = owner_;
        int answer = sm_ax_hook_call(SM_AX_SITE_INTERFACE, &request);
        // The hook's -4 becomes a plain refusal of the interface here, while Invoke turns the same
        // answer into S_OK; other answers pass through as the HRESULT.
        return answer == -4 ? E_NOINTERFACE : answer;
    }
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE SmEventSink::AddRef() { return ++references_; }

ULONG STDMETHODCALLTYPE SmEventSink::Release()
{
    // The count is kept in a local because the member is gone once the sink has deleted itself.
    ULONG left = --references_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT STDMETHODCALLTYPE SmEventSink::GetTypeInfoCount(UINT *count)
{
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SmEventSink::GetTypeInfo(UINT, LCID, ITypeInfo **out)
{
    *out = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE SmEventSink::GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *ids)
{
    if (ids)
        ids[0] = 0;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE SmEventSink::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *,
                                              EXCEPINFO *, UINT *)
{
    // Checked before the owner, so a property access is refused even on a sink whose owner is
    // gone.
    if (!(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    if (!owner_)
        return S_OK; // its owner is gone: nothing listens any more
    if (SmComObject *object = as_object(owner_))
        return com_object_fire_event(object, id, params);
    AxHookRequest request{};
    request.dispid = id;
    request.params = params;
    request.owner = owner_;
    int answer = sm_ax_hook_call(SM_AX_FIRE_EVENT, &request);
    return answer == -4 ? S_OK : answer;
}

// Finds the default source interface by way of the object's class information. On success the
// caller owns both results and must call ReleaseTypeAttr on the info before releasing it; on
// failure *info stays null and there is nothing to release.
HRESULT sm_com_event_typeinfo(IUnknown *object, ITypeInfo **info, TYPEATTR **attributes)
{
    *info = nullptr;
    *attributes = nullptr;
    if (!object)
        return E_NOINTERFACE;
    IProvideClassInfo *provider = nullptr;
    HRESULT hr = object->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void **>(&provider));
    if (FAILED(hr))
        return hr;
    ITypeInfo *class_info = nullptr;
    hr = provider->GetClassInfo(&class_info);
    provider->Release();
    if (FAILED(hr))
        return hr;
    TYPEATTR *class_attributes = nullptr;
    hr = class_info->GetTypeAttr(&class_attributes);
    ITypeInfo *source = nullptr;
    if (SUCCEEDED(hr)) {
        // Preset for a class that lists no default source interface: without it the successful
        // GetTypeAttr result would survive the loop and the null source would be used below.
        hr = E_NOINTERFACE;
        for (UINT i = 0; i < class_attributes->cImplTypes; i++) {
            INT flags = 0;
            // Both flags are required together. An interface marked only as source, or only as
            // default (the one scripts call), is passed over.
            if (FAILED(class_info->GetImplTypeFlags(i, &flags)) ||
                (flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) != (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE))
                continue;
            HREFTYPE reference = 0;
            hr = class_info->GetRefTypeOfImplType(i, &reference);
            if (SUCCEEDED(hr))
                hr = class_info->GetRefTypeInfo(reference, &source);
            break;
        }
        class_info->ReleaseTypeAttr(class_attributes);
    }
    class_info->Release();
    if (FAILED(hr))
        return hr;
    hr = source->GetTypeAttr(attributes);
    if (FAILED(hr)) {
        source->Release();
        return hr;
    }
    *info = source;
    return S_OK;
}

// Makes one zeroed row per function of the interface, and a function whose description or name
// can't be read leaves its row blank. With three functions and a failure on the second, count is
// still 3 and rows[1].name is null, so code that searches the table must test the name before
// trusting the dispid.
HRESULT sm_com_event_table_build(ComEventBinding **table, int *count, ITypeInfo *info, TYPEATTR *attributes)
{
    *table = nullptr;
    *count = 0;
    int functions = attributes->cFuncs;
    if (functions == 0)
        return S_OK;
    auto *rows = static_cast<ComEventBinding *>(std::calloc(static_cast<std::size_t>(functions), sizeof(ComEventBinding)));
    if (!rows)
        return E_OUTOFMEMORY;
    for (int i = 0; i < functions; i++) {
        FUNCDESC *function = nullptr;
        if (FAILED(info->GetFuncDesc(static_cast<UINT>(i), &function)))
            continue;
        // The id is copied out because the description may not be read after ReleaseFuncDesc.
        MEMBERID id = function->memid;
        info->ReleaseFuncDesc(function);
        BSTR name = nullptr;
        UINT got = 0;
        if (FAILED(info->GetNames(id, &name, 1, &got)) || got == 0) {
            continue;
        }
        rows[i].dispid = id;
        rows[i].name = copy_text(com_to_narrow(name, 0));
        SysFreeString(name);
    }
    *table = rows;
    *count = functions;
    return S_OK;
}

// Frees both texts of each row, then the table. The pointer and count are reset, so a second call
// finds nothing to do.
void sm_com_event_table_free(ComEventBinding **table, int *count)
{
    for (int i = 0; *table && i < *count; i++) {
        std::free((*table)[i].name);
        std::free((*table)[i].handler);
    }
    std::free(*table);
    *table = nullptr;
    *count = 0;
}

// A zero cookie stands for "not advised". The cookie is cleared even if the connection point can't
// be reached, so the disconnection is tried only once.
void sm_com_unadvise(IUnknown *object, DWORD *cookie, REFIID iid)
{
    if (!*cookie || !object)
        return;
    IConnectionPointContainer *container = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&container)))) {
        IConnectionPoint *point = nullptr;
        if (SUCCEEDED(container->FindConnectionPoint(iid, &point))) {
            point->Unadvise(*cookie);
            point->Release();
        }
        container->Release();
    }
    *cookie = 0;
}

void com_connect_events(SmComObject *object)
{
    ITypeInfo *info = nullptr;
    TYPEATTR *attributes = nullptr;
    if (FAILED(sm_com_event_typeinfo(object->object, &info, &attributes)))
        return; // no events
    HRESULT hr = sm_com_event_table_build(&object->events, &object->event_count, info, attributes);
    // Must be set before Advise below, since SmEventSink::QueryInterface compares against it, and
    // copied before the attributes are released.
    if (SUCCEEDED(hr))
        object->event_iid = attributes->guid;
    info->ReleaseTypeAttr(attributes);
    info->Release();
    if (FAILED(hr))
        return;
    if (!object->sink) {
        object->sink = new (std::nothrow) SmEventSink(&object->head);
        if (!object->sink)
            return;
        object->sink->AddRef(); // the object's own
    }
    IConnectionPointContainer *container = nullptr;
    if (FAILED(object->object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&container))))
        return;
    IConnectionPoint *point = nullptr;
    if (SUCCEEDED(container->FindConnectionPoint(object->event_iid, &point))) {
        if (FAILED(point->Advise(static_cast<IDispatch *>(object->sink), &object->cookie)))
            object->cookie = 0;
        point->Release();
    }
    container->Release();
}

// Unadvise comes first, while event_iid and the object are still at hand. The server may hold
// references of its own to the sink, so the Release here need not delete it; detach is called
// before that reference is given up.
void com_disconnect_events(SmComObject *object)
{
    sm_com_unadvise(object->object, &object->cookie, object->event_iid);
    sm_com_event_table_free(&object->events, &object->event_count);
    if (object->sink) {
        object->sink->detach();
        object->sink->Release();
        object->sink = nullptr;
    }
}

// Names match without regard to case, and a null handler unbinds the event. An absent or empty
// table gives E_NOINTERFACE, an unknown name DISP_E_MEMBERNOTFOUND.
HRESULT sm_com_set_event_handler(ComEventBinding *table, int count, const char *name, const char *handler)
{
    if (!table || count == 0)
        return E_NOINTERFACE;
    for (int i = 0; i < count; i++) {
        if (!table[i].name || !name || lstrcmpiA(table[i].name, name) != 0)
            continue;
        char *copy = nullptr;
        // Copied before the old text is freed, so running out of memory leaves the previous
        // handler bound.
        if (handler && !(copy = copy_text(handler)))
            return E_OUTOFMEMORY;
        std::free(table[i].handler);
        table[i].handler = copy;
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

int sm_com_bind_handler(ComHookRequest *request)
{
    ObjIdNode *node = pr_id_lookup(0, request->object_id);
    if (!node)
        return -1;
    // Stays the answer for a node that is neither a COM object nor a widget.
    HRESULT hr = E_NOINTERFACE;
    if (SmComObject *object = as_object(static_cast<SmObjHead *>(node->object)))
        hr = sm_com_set_event_handler(object->events, object->event_count, request->text, request->value);
    else if (node->kind == SM_OBJ_WIDGET) {
        AxHookRequest bind{};
        bind.node = node;
        bind.name = request->text;
        bind.handler = request->value;
        int answer = sm_ax_hook_call(SM_AX_BIND_EVENT, &bind);
        hr = answer == -4 ? E_NOINTERFACE : answer;
    }
    sm_com_set_status(hr);
    return FAILED(hr) ? -1 : 0;
}

HRESULT com_object_fire_event(SmComObject *object, DISPID id, DISPPARAMS *params)
{
    const ComEventBinding *row = nullptr;
    for (int i = 0; i < object->event_count && !row; i++)
        if (object->events[i].dispid == id && object->events[i].name)
            row = &object->events[i];
    // An event that is unknown or has no handler is a success for the server, not an error.
    if (!row || !row->handler)
        return S_OK;
    // The handler may delete the object: what is needed afterwards is held here.
    std::string handler = row->handler;
    IOleControl *control = object->control;
    if (control) {
        // This extra reference keeps the control alive for the unfreeze even if the handler drops
        // the object's own. After the handler has run, neither object nor row may be touched.
        control->AddRef();
        control->FreezeEvents(TRUE);
    }
    HRESULT hr = sm_com_fire_event(object->first, handler.c_str(), params);
    if (control) {
        control->FreezeEvents(FALSE);
        control->Release();
    }
    return hr;
}

HRESULT sm_com_fire_event(SmComDispatch *wrapper, const char *handler, DISPPARAMS *params)
{
    if (!handler || !*handler)
        return E_OUTOFMEMORY;
    std::vector<std::string> texts;
    // The test precedes the decrement, so the unsigned index can't wrap: with cArgs 3 the loop
    // visits 2, 1, 0, and rgvarg[2] is the first declared argument.
    for (UINT i = params ? params->cArgs : 0; i-- > 0;) { // declared order: the array's last first
        VARIANT copy;
        VariantInit(&copy);
        HRESULT hr = E_FAIL;
        // The server's argument may be broken (a freed text, an object that faults when held):
        // the event fails, the runtime goes on.
        ComFault fault;
        VARIANT *given = &params->rgvarg[i];
        // Work goes on with a copy because com_variant_to_text may convert its VARIANT in place,
        // which would change the server's argument. After a fault the copy is left uncleared, as
        // its contents may be half written.
        if (!com_guarded([&] { hr = VariantCopy(&copy, given); }, &fault))
            return DISP_E_EXCEPTION;
        std::string text;
        // An object argument becomes the id text of a wrapper, found or made under this wrapper's
        // owner; without a wrapper no argument can be converted.
        if (SUCCEEDED(hr))
            hr = wrapper ? com_variant_to_text(wrapper, &copy, &text) : E_NOINTERFACE;
        VariantClear(&copy);
        if (FAILED(hr))
            return hr;
        try {
            texts.push_back(text);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }
    // Reached only when every argument has become text, so one bad argument keeps the handler from
    // running at all.
    return com_event_run(handler, texts);
}

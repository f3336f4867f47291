// COM objects and dispatch wrappers as records of the object-id registry; class ids and program
// ids from the registry; creation, identity and release (com_win32.h).
//
// Reference rule: each record holds exactly one reference on each interface pointer it keeps,
// taken when it is kept and given back when the record lets it go. sm_com_query_dispatch lends
// the object's own reference (the automation conversions do not release it).
#include "bridge/win32/com_win32.h"

#include "bridge/win32/com_guard_win32.h"
#include "bridge/com/com_status.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_axhook.h"
#include "vnt/sm_com.h"
#include "vnt/sm_comobj.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_objects.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Stored in the request before anything can fail, so a failed creation leaves this number where
// the caller looks for the new id.
constexpr int kNoObjectMade = -4;
// Length of a class id in text with its braces: 36 characters plus two. The terminating null is
// not counted, so buffers add one.
constexpr int kClassIdLength = 38;

// Checks the kind tag before casting, so null or a header of another kind gives null. The cast
// holds only while the head is the first member of the record.
SmComObject *as_object(void *header)
{
    auto *head = static_cast<SmObjHead *>(header);
    return head && head->kind == SM_OBJ_COM_OBJECT ? reinterpret_cast<SmComObject *>(head) : nullptr;
}

SmComDispatch *as_dispatch(void *header)
{
    auto *head = static_cast<SmObjHead *>(header);
    return head && head->kind == SM_OBJ_COM_DISPATCH ? reinterpret_cast<SmComDispatch *>(head) : nullptr;
}

// Takes the pointer by reference and clears it, so a second call on the same field does nothing
// and half-filled records can be torn down.
template <typename T> void release(T *&pointer)
{
    if (pointer) {
        pointer->Release();
        pointer = nullptr;
    }
}

// The braces start every interface pointer and the wrapper list at null, which lets object_delete
// run on an object that was never attached. Returns null when memory runs out.
SmComObject *object_new()
{
    auto *object = new (std::nothrow) SmComObject{};
    if (object)
        object->head.kind = SM_OBJ_COM_OBJECT;
    return object;
}

// The destructor: its wrappers, its event connection and every interface it holds go.
void object_delete(SmComObject *object)
{
    // Must come before the wrappers go: com_dispatch_release ends in delete_if_done, which deletes
    // an owner in state COM_RELEASED. Left in that state, the object would be deleted inside the
    // loop below and then again here.
    object->state = COM_DESTROYING;
    com_disconnect_events(object);
    // Each call unlinks the head and moves first on to the next wrapper, so the loop ends with an
    // empty list.
    while (object->first)
        com_dispatch_release(object->first);
    release(object->control);
    release(object->object);
    obj_release_attachments(&object->head);
    delete object;
}

// A released object goes once no wrapper but its main one (still with its id) is left.
bool object_deletable(const SmComObject *object)
{
    const SmComDispatch *first = object->first;
    // The zero test keeps a wrapper that got no id from matching a main_id that is also 0. If the
    // main wrapper went first, a remaining wrapper has another id than main_id, so the object
    // waits until the list is empty.
    return !first || (!first->next && first->object_id != 0 && first->object_id == object->main_id);
}

void delete_if_done(SmComObject *object)
{
    if (object && object->state == COM_RELEASED && object_deletable(object))
        object_delete(object);
}

// Attach: keep the pointer (its reference is the caller's), make the main wrapper of its
// IDispatch, and keep its IOleControl when it has one.
HRESULT object_attach(SmComObject *object, IUnknown *pointer)
{
    // Stored before any step can fail, so on every error return the caller's object_delete gives
    // the reference back. Callers must not release the pointer themselves after a failure.
    object->object = pointer;
    IDispatch *dispatch = nullptr;
    HRESULT hr = pointer->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&dispatch));
    if (FAILED(hr))
        return hr;
    SmComDispatch *main = com_dispatch_new(&object->head);
    if (!main) {
        // No wrapper exists to hold the reference QueryInterface just added, so it is returned
        // here.
        dispatch->Release();
        return E_OUTOFMEMORY;
    }
    // Linked before the id is made, so that if no id can be had, object_delete still finds the
    // wrapper and releases its dispatch.
    object->first = main;
    object->main_id = com_dispatch_attach(main, dispatch);
    if (object->main_id <= 0)
        return E_OUTOFMEMORY;
    com_connect_events(object);
    // A missing IOleControl is no error; the object simply works without one.
    if (FAILED(pointer->QueryInterface(IID_IOleControl, reinterpret_cast<void **>(&object->control))))
        object->control = nullptr;
    return S_OK;
}

// Reads the unnamed value of key, or of a subkey when one is named, and accepts string types with
// at least one byte. got receives the byte count, which includes the terminating null if the value
// was stored with one. REG_EXPAND_SZ text comes back unexpanded.
bool read_default(HKEY key, const char *subkey, char *out, DWORD size, DWORD *got)
{
    HKEY sub = key;
    if (subkey && RegOpenKeyExA(key, subkey, 0, KEY_READ, &sub) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    *got = size;
    LONG rc = RegQueryValueExA(sub, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(out), got);
    // Only a subkey opened here is closed; the caller's own key stays open.
    if (sub != key)
        RegCloseKey(sub);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || *got == 0)
        return false;
    // Registry strings may be stored without a terminator, so one is added after the data, or over
    // the last byte when the buffer is full. With size 39 and 39 bytes read, out[38] is
    // overwritten.
    out[*got < size ? *got : size - 1] = '\0';
    return true;
}

bool has_subkey(HKEY key, const char *name)
{
    HKEY sub;
    if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS)
        return false;
    RegCloseKey(sub);
    return true;
}

// A count of 1 is just the terminating null, so a server path must have more than one byte to
// count. Failing both paths, the presence of an AppID value is enough; its text is not looked at.
bool has_server(HKEY key)
{
    char value[MAX_PATH + 1];
    DWORD got = 0;
    if (read_default(key, "InprocServer32", value, sizeof value, &got) && got > 1)
        return true;
    if (read_default(key, "LocalServer32", value, sizeof value, &got) && got > 1)
        return true;
    DWORD type = 0;
    // The reads above changed got, so the buffer size has to be set again before it is passed in.
    got = sizeof value;
    return RegQueryValueExA(key, "AppID", nullptr, &type, reinterpret_cast<BYTE *>(value), &got) == ERROR_SUCCESS;
}

struct ProgidSearch {
    const char *progid;
    char *out;
};

// Callback for sm_com_enum_classes: returning 0 goes on to the next name, 1 stops the enumeration.
// The comparison ignores case.
int match_progid(const char *name, const char *clsid_key, void *user)
{
    auto *search = static_cast<ProgidSearch *>(user);
    if (lstrcmpiA(name, search->progid) != 0)
        return 0;
    // Leaves 36 characters without braces, whereas the direct lookup in sm_com_progid_to_clsid
    // leaves 38 with them. sm_com_clsid_from_string takes both forms.
    std::memcpy(search->out, clsid_key + 1, 36); // between the braces
    search->out[36] = '\0';
    return 1;
}

} // namespace

// Takes a class id with or without braces and returns 1 on success, 0 on null, a wrong length or
// text that does not parse.
int sm_com_clsid_from_string(const char *text, CLSID *clsid)
{
    if (!text)
        return 0;
    char braced[kClassIdLength + 1];
    std::size_t length = std::strlen(text);
    if (length == 36) {
        // Fills the buffer exactly: one brace, 36 characters, one brace and the null make 39
        // bytes.
        std::snprintf(braced, sizeof braced, "{%s}", text);
        text = braced;
        length = kClassIdLength;
    }
    if (length != kClassIdLength)
        return 0;
    if (FAILED(CLSIDFromString(const_cast<LPOLESTR>(com_to_wide(text, 0)), clsid)))
        return 0;
    CLSID converted;
    // S_OK means the registry names another class to be used in place of this one; otherwise the
    // parsed id stands.
    if (OleGetAutoConvert(*clsid, &converted) == S_OK)
        *clsid = converted;
    return 1;
}

// Returns -1 when the class list cannot be opened, the callback's first nonzero answer, or 0 when
// the keys run out. The name passed to the callback sits in a buffer that the next read
// overwrites, so a callback must copy what it keeps.
int sm_com_enum_classes(ComClassCallback callback, int controls_only, void *user)
{
    HKEY classes;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &classes) != ERROR_SUCCESS)
        return -1;
    int answer = 0;
    char name[262];
    for (DWORD index = 0;; index++) {
        // RegEnumKeyExA replaces size with the length it found, so it is reset for each key. That
        // length leaves out the null, hence the comparison with 38 below.
        DWORD size = sizeof name;
        LONG rc = RegEnumKeyExA(classes, index, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS || size != kClassIdLength)
            continue;
        HKEY key;
        if (RegOpenKeyExA(classes, name, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        bool offer = (!controls_only || has_subkey(key, "Control")) && has_server(key);
        char value[MAX_PATH + 1];
        DWORD got = 0;
        // Program ids are offered only when all classes are wanted. With controls_only set, the
        // callback sees just the class's default value, read further down.
        if (offer && !controls_only) {
            for (const char *progid_key : {"VersionIndependentProgID", "ProgID"}) {
                // The assignment is intended: a nonzero answer ends this loop, skips the default
                // value and, once the key is closed, ends the outer loop too.
                if (read_default(key, progid_key, value, sizeof value, &got) && (answer = callback(value, name, user)))
                    break;
            }
        }
        if (offer && !answer && read_default(key, nullptr, value, sizeof value, &got))
            answer = callback(value, name, user);
        RegCloseKey(key);
        if (answer)
            break;
    }
    RegCloseKey(classes);
    return answer;
}

// Tries the program id's own key first, then falls back to a walk over all classes. out must hold
// 39 bytes. controls_only affects only the walk.
int sm_com_progid_to_clsid(const char *progid, int controls_only, char *out)
{
    if (!progid || !*progid)
        return 0;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, progid, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD got = 0;
        // The count includes the null, so a full braced class id reads as 39 bytes; anything else
        // goes to the walk.
        bool found = read_default(key, "CLSID", out, kClassIdLength + 1, &got) && got == kClassIdLength + 1;
        RegCloseKey(key);
        if (found)
            return 1;
    }
    ProgidSearch search{progid, out};
    // The comparison turns both "not found" (0) and "list could not be opened" (-1) into 0.
    return sm_com_enum_classes(match_progid, controls_only, &search) > 0;
}

// Returns 0 with the new id in the request, or -1 with the reason in the COM status.
int sm_com_create_object(int operation, ComHookRequest *request)
{
    request->object_id = kNoObjectMade;
    char class_text[kClassIdLength + 2] = {};
    const char *text = request->text;
    if (operation == SM_COM_CREATE_PROGID) {
        if (!sm_com_progid_to_clsid(text, 0, class_text)) {
            sm_com_set_status(REGDB_E_CLASSNOTREG);
            return -1;
        }
        text = class_text;
    }
    CLSID clsid;
    if (!sm_com_clsid_from_string(text, &clsid)) {
        sm_com_set_status(E_NOINTERFACE);
        return -1;
    }
    SmComObject *object = object_new();
    if (!object) {
        sm_com_set_status(E_OUTOFMEMORY);
        return -1;
    }
    IUnknown *made = nullptr;
    HRESULT hr = E_FAIL;
    ComFault fault;
    // Asks for IOleObject, so a class without that interface fails here with the server's own
    // error code.
    if (!com_guarded([&] { hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                                 IID_IOleObject, reinterpret_cast<void **>(&made)); },
                     &fault)) {
        // The server faulted while making it: nothing of it is kept, the runtime goes on.
        object_delete(object);
        sm_com_set_status_text(DISP_E_EXCEPTION, com_fault_text(fault).c_str());
        return -1;
    }
    // From here the object owns the reference in made, whether or not the attach succeeds.
    if (SUCCEEDED(hr))
        hr = object_attach(object, made);
    int id = SUCCEEDED(hr) ? pr_make_id(0, SM_OBJ_COM_OBJECT, &object->head) : 0;
    // Covers two failures: an error in hr, or a good hr with no id to be had, which is reported as
    // out of memory.
    if (FAILED(hr) || id <= 0) {
        object_delete(object);
        sm_com_set_status(FAILED(hr) ? hr : E_OUTOFMEMORY);
        return -1;
    }
    request->object_id = id;
    sm_com_set_status(hr);
    return 0;
}

// Sets the owner but does not link the wrapper into the owner's list; that is left to the caller.
SmComDispatch *com_dispatch_new(SmObjHead *owner)
{
    auto *wrapper = new (std::nothrow) SmComDispatch{};
    if (wrapper) {
        wrapper->head.kind = SM_OBJ_COM_DISPATCH;
        wrapper->owner = owner;
    }
    return wrapper;
}

// Takes over the caller's reference on dispatch and returns the new id, or 0 when none could be
// made. Even then the wrapper holds the reference, so it must still go through
// com_dispatch_release.
int com_dispatch_attach(SmComDispatch *wrapper, IDispatch *dispatch)
{
    wrapper->dispatch = dispatch;
    // A server that faults while it describes itself is called by name alone.
    ITypeInfo *info = nullptr;
    HRESULT hr = E_FAIL;
    if (com_guarded([&] { hr = dispatch->GetTypeInfo(0, COM_LOCALE, &info); }, nullptr) && SUCCEEDED(hr) && info) {
        ITypeComp *comp = nullptr;
        if (com_guarded([&] { hr = info->GetTypeComp(&comp); }, nullptr) && SUCCEEDED(hr))
            wrapper->type_comp = comp;
        // The type information was needed only to reach the ITypeComp, which has a reference of
        // its own.
        info->Release();
    }
    int id = pr_make_id(0, SM_OBJ_COM_DISPATCH, &wrapper->head);
    wrapper->object_id = id > 0 ? id : 0;
    return wrapper->object_id;
}

SmComDispatch *com_first_dispatch(SmObjHead *owner)
{
    if (SmComObject *object = as_object(owner))
        return object->first;
    if (!owner || owner->kind != SM_OBJ_WIDGET)
        return nullptr;
    // An ActiveX site's list: the container holds its head.
    AxHookRequest request{};
    request.owner = owner;
    return sm_ax_hook_call(SM_AX_GET_FIRST, &request) == 0 ? static_cast<SmComDispatch *>(request.first) : nullptr;
}

// Gives back the wrapper's interfaces, takes it out of its owner's list and deletes it. For a COM
// object this may delete the owner as well, so callers must not assume the owner outlives the
// call.
void com_dispatch_release(SmComDispatch *wrapper)
{
    release(wrapper->type_comp);
    release(wrapper->dispatch);
    com_members_free(wrapper);
    if (wrapper->object_id) {
        wrapper->object_id = 0;
        obj_release_attachments(&wrapper->head);
    }
    SmComObject *owner = as_object(wrapper->owner);
    SmComDispatch *first = com_first_dispatch(wrapper->owner);
    // Not the head: find the predecessor and bypass the wrapper. In a list A, B, C, releasing B
    // makes A point to C. A wrapper that was never linked matches nothing and is just deleted.
    if (first && first != wrapper) {
        for (SmComDispatch *at = first; at; at = at->next)
            if (at->next == wrapper) {
                at->next = wrapper->next;
                break;
            }
    } else if (first == wrapper && owner) {
        owner->first = wrapper->next;
    } else if (first == wrapper) {
        // An ActiveX site's list: its head is the container's.
        AxHookRequest request{};
        request.owner = wrapper->owner;
        request.new_first = wrapper->next;
        sm_ax_hook_call(SM_AX_SET_FIRST, &request);
    }
    delete wrapper;
    // A released object waits only for wrappers other than its main one; when the last of them
    // goes, so does the object (whichever place it had in the list).
    delete_if_done(owner);
}

int sm_com_destroy_wrappers(int object_id)
{
    ObjIdNode *node = pr_id_lookup(0, object_id);
    if (!node)
        return -1;
    if (SmComObject *object = as_object(node->object)) {
        while (object->first)
            com_dispatch_release(object->first);
    }
    return 0;
}

// A wrapper goes at once. An object is only marked released; if wrappers besides the main one
// remain, the record stays until com_dispatch_release drops the last of them.
int sm_com_free_node(void *header)
{
    if (SmComObject *object = as_object(header)) {
        object->state = COM_RELEASED;
        // object_delete calls this again on the same header, and sm_com_obj_release has already
        // called it, so it has to bear repeated calls.
        obj_release_attachments(&object->head);
        delete_if_done(object);
    } else if (SmComDispatch *wrapper = as_dispatch(header)) {
        com_dispatch_release(wrapper);
    }
    // Comes after the releases, since only then can a server library have become unused and be
    // unloaded.
    CoFreeUnusedLibraries();
    return 0;
}

namespace {

// One walk of release all: frees the first COM record it meets and stops (the walk cannot go
// on over a list it changed); 1 when it freed one.
int release_one(int kind, ObjIdNode *node, void *data)
{
    auto *freed = static_cast<bool *>(data);
    if (kind == SM_OBJ_COM_DISPATCH) {
        SmComDispatch *wrapper = as_dispatch(node->object);
        if (!wrapper || !as_object(wrapper->owner))
            return 0; // an ActiveX control's wrappers are the container's
        com_dispatch_release(wrapper);
    } else if (kind == SM_OBJ_COM_OBJECT) {
        SmComObject *object = as_object(node->object);
        if (!object)
            return 0;
        // Deletes the object whatever its state, together with any wrappers it still has, instead
        // of waiting for them as sm_com_free_node does.
        object_delete(object);
    } else {
        return 0;
    }
    *freed = true;
    return 1;
}

} // namespace

// Starts a fresh walk after each freed record and stops after a walk that frees nothing. An object
// with two wrappers takes at most three freeing walks and one empty one. A freed record must have
// left the registry by then, or the next walk would meet it again.
void sm_com_release_all()
{
    for (;;) {
        bool freed = false;
        pr_registry_walk(0, release_one, &freed);
        if (!freed)
            break;
    }
}

// On success the caller owns a reference on *out and must release it. The result is also stored as
// the COM status, including E_NOINTERFACE for an unknown id or a null argument.
extern "C" int sm_com_QueryInterface(int object_id, const void *iid_pointer, void **out)
{
    const IID *iid = static_cast<const IID *>(iid_pointer);
    HRESULT hr = E_NOINTERFACE;
    if (out)
        *out = nullptr;
    ObjIdNode *node = pr_id_lookup(0, object_id);
    if (node && iid && out) {
        if (SmComDispatch *wrapper = as_dispatch(node->object))
            hr = wrapper->dispatch ? wrapper->dispatch->QueryInterface(*iid, out) : E_NOINTERFACE;
        else if (SmComObject *object = as_object(node->object))
            hr = object->object ? object->object->QueryInterface(*iid, out) : E_NOINTERFACE;
        else if (node->kind == SM_OBJ_WIDGET) {
            AxHookRequest request{};
            request.object_id = object_id;
            request.iid = iid;
            request.out = out;
            int answer = sm_ax_hook_call(SM_AX_QUERY_INTERFACE, &request);
            // The container's -4 is translated; its other answers are passed on as HRESULTs.
            hr = answer == -4 ? E_NOINTERFACE : answer;
        }
    }
    sm_com_set_status(hr);
    return hr;
}

// Returns 0 on success, -1 for a null argument, an unknown id or a record of another kind, and -2
// when no IDispatch can be had. *dispatch is written only on success, and the caller must not
// release it.
extern "C" int sm_com_query_dispatch(int object_id, void **dispatch)
{
    if (!dispatch)
        return -1;
    ObjIdNode *node = pr_id_lookup(0, object_id);
    if (!node)
        return -1;
    IDispatch *found = nullptr;
    HRESULT hr = E_NOINTERFACE;
    if (SmComDispatch *wrapper = as_dispatch(node->object))
        hr = wrapper->dispatch ? wrapper->dispatch->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&found))
                               : E_NOINTERFACE;
    else if (SmComObject *object = as_object(node->object))
        hr = object->object ? object->object->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&found))
                            : E_NOINTERFACE;
    else if (node->kind == SM_OBJ_WIDGET) {
        // An ActiveX widget: its control's main wrapper, which the container keeps.
        AxHookRequest request{};
        request.owner = node->object;
        SmComDispatch *first = sm_ax_hook_call(SM_AX_GET_FIRST, &request) == 0
                                   ? static_cast<SmComDispatch *>(request.first) : nullptr;
        if (!first || !first->dispatch)
            return -2;
        hr = first->dispatch->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&found));
    } else
        return -1;
    if (FAILED(hr) || !found)
        return -2;
    found->Release(); // lent: the record keeps its own reference
    *dispatch = found;
    return 0;
}

// Makes a COM object record around an existing interface pointer. *object_id is written only on
// success.
extern "C" int sm_com_obj_wrap(void *unknown, int *object_id)
{
    if (!unknown || !object_id)
        return SM_MISMATCH;
    SmComObject *object = object_new();
    if (!object)
        return SM_MALLOC;
    auto *pointer = static_cast<IUnknown *>(unknown);
    // object_attach takes over one reference, so one is added for it and the caller's own stays
    // untouched.
    pointer->AddRef();
    int id = SUCCEEDED(object_attach(object, pointer)) ? pr_make_id(0, SM_OBJ_COM_OBJECT, &object->head) : 0;
    if (id <= 0) {
        object_delete(object); // gives back the reference taken above
        return SM_MISMATCH;
    }
    *object_id = id;
    return 0;
}

extern "C" int sm_com_obj_release(int object_id)
{
    ObjIdNode *node = pr_id_lookup(0, object_id);
    // Widgets have ids too, but they are refused here along with unknown ids.
    if (!node || (!as_object(node->object) && !as_dispatch(node->object)))
        return -1;
    // Straight to the record: the COM system need not be registered (OLE not started).
    void *header = node->object;
    // The header was copied out of the node first, so the node is not read again once the release
    // begins.
    obj_release_attachments(header);
    sm_com_free_node(header);
    return 0;
}

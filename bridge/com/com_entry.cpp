// The sm_com_ and sm_ax_ entry points: each reads its arguments, fills one ComHookRequest and
// passes it to the COM hook; without hook it fails with status -1 (sm_com_call: E_INVALIDARG).
// Results that are texts are copied into this module's buffer, valid until the next call here.
//
// Property access by object id tries an ActiveX widget's stored "ax_" property first, quietly:
// a name the widget does not store is no error of the call, which goes on to the live control.
#include "bridge/com/com_status.h"
#include "bridge/objects/obj_call_text.h"

#include "property/activex/ax_props.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_com.h"
#include "vnt/sm_comhook.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_objects.h"
#include "vnt/sm_prop.h"

#include <string>

namespace {

constexpr int kNoHookCreate = -10;
constexpr int kNoObjectMade = -4;
constexpr int kNoHook = -1;

std::string result_text;

const char *kept(const char *text)
{
    if (!text)
        return nullptr;
    result_text = text;
    return result_text.c_str();
}

// The "ax_" property of an ActiveX widget by the name a script gave: its id, -1 when none.
int activex_property(ObjIdNode *node, const char *name)
{
    if (!name || node->kind != SM_OBJ_WIDGET)
        return -1;
    std::string prefixed = std::string("ax_") + name;
    return ax_prop_lookup_id(prefixed.c_str());
}

// Runs fn with the quiet flag set, as it was after.
template <typename F> auto quietly(F fn)
{
    int was = com_status_quiet();
    sm_com_set_quiet(1);
    auto answer = fn();
    sm_com_set_quiet(was);
    return answer;
}

int call_hook(int operation, ComHookRequest *request) { return sm_get_com_hook()(operation, 0, request); }

} // namespace

extern "C" int sm_com_obj_create(const char *text)
{
    std::string program_id;
    const char *where = nullptr;
    if (int message = call_text_create_value(call_text_after_name(text, {"sm_com_obj_create"}), &program_id, &where)) {
        call_text_error(message, where);
        com_status_refuse(SM_COM_E_INVALIDARG);
        return message == SM_MISSARGS ? kNoHookCreate : -1;
    }
    if (!sm_get_com_hook()) {
        sm_com_set_status(kNoHook);
        return kNoHookCreate;
    }
    ComHookRequest request{};
    request.text = program_id.c_str();
    request.object_id = kNoObjectMade;
    call_hook(SM_COM_CREATE_PROGID, &request);
    return request.object_id;
}

extern "C" int sm_c_com_obj_create(const char *class_id)
{
    if (!sm_get_com_hook()) {
        sm_com_set_status(kNoHook);
        return kNoHookCreate;
    }
    ComHookRequest request{};
    request.text = class_id;
    request.object_id = kNoObjectMade;
    call_hook(SM_COM_CREATE_CLSID, &request);
    return request.object_id;
}

extern "C" int sm_com_obj_destroy(int object_id, int flag)
{
    if (flag && sm_get_com_hook()) {
        ComHookRequest request{};
        request.object_id = object_id;
        call_hook(SM_COM_DESTROY, &request);
    }
    // Freeing the record reaches com_svc_destroy and the hook's operation 5.
    sm_obj_delete_id(object_id);
    return 0;
}

extern "C" int sm_com_delete_id(int object_id) { return sm_obj_delete_id(object_id); }

extern "C" const char *sm_com_get_property(int object_id, const char *name)
{
    com_status_clear();
    ObjIdNode *node = pr_id_lookup(0, object_id);
    if (!node || !node->object) {
        sm_com_set_status(SM_COM_E_INVALIDARG);
        return nullptr;
    }
    int property = activex_property(node, name);
    if (property >= 0) {
        if (const char *text = quietly([&] { return sm_prop_get_str(object_id, property); }))
            return kept(text);
    }
    if (!sm_get_com_hook()) {
        sm_com_set_status(kNoHook);
        return nullptr;
    }
    ComHookRequest request{};
    request.object = node;
    request.text = name;
    if (call_hook(SM_COM_GET_PROPERTY, &request) != 0)
        return nullptr;
    return kept(request.value);
}

extern "C" const char *sm_com_get_prop(int object_id, const char *name) { return sm_com_get_property(object_id, name); }
extern "C" const char *sm_ax_get_prop(int object_id, const char *name) { return sm_com_get_property(object_id, name); }

extern "C" int sm_com_set_property(int object_id, const char *name, const char *value)
{
    com_status_clear();
    ObjIdNode *node = pr_id_lookup(0, object_id);
    if (!node || !node->object) {
        sm_com_set_status(SM_COM_E_INVALIDARG);
        return -1;
    }
    int property = activex_property(node, name);
    if (property >= 0 && quietly([&] { return sm_prop_set_str(object_id, property, value); }) == 0)
        return 0;
    if (!sm_get_com_hook() || !name) {
        sm_com_set_status(kNoHook);
        return -1;
    }
    ComHookRequest request{};
    request.object = node;
    request.text = name;
    request.value = value;
    return call_hook(SM_COM_SET_PROPERTY, &request);
}

extern "C" int sm_com_set_prop(int object_id, const char *name, const char *value)
{
    return sm_com_set_property(object_id, name, value);
}
extern "C" int sm_ax_set_prop(int object_id, const char *name, const char *value)
{
    return sm_com_set_property(object_id, name, value);
}

extern "C" const char *sm_com_call(const char *text)
{
    com_status_clear();
    if (!sm_get_com_hook()) {
        sm_com_set_status(SM_COM_E_INVALIDARG);
        return nullptr;
    }
    MemberCall call;
    const char *where = nullptr;
    const char *rest = call_text_after_name(text, {"sm_com_call_method", "sm_com_call"});
    if (int message = call_text_member_call(rest, &call, &where)) {
        call_text_error(message, where);
        com_status_refuse(SM_COM_E_INVALIDARG);
        return nullptr;
    }
    ComHookRequest request{};
    request.object_id = call.object_id;
    request.text = call.member.c_str();
    request.args = call.args;
    if (call_hook(SM_COM_CALL, &request) != 0)
        return nullptr;
    return kept(request.value);
}

extern "C" const char *sm_com_call_method(const char *text) { return sm_com_call(text); }

extern "C" const char *sm_ax_call_method(int object_id, const char *member)
{
    if (!sm_get_com_hook()) {
        sm_com_set_status(kNoHook);
        return nullptr;
    }
    ComHookRequest request{};
    request.object_id = object_id;
    request.text = member;
    if (call_hook(SM_COM_CALL, &request) != 0)
        return nullptr;
    return kept(request.value);
}

extern "C" int sm_com_set_handler(int object_id, const char *event, const char *handler)
{
    if (!sm_get_com_hook()) {
        sm_com_set_status(kNoHook);
        return -1;
    }
    ComHookRequest request{};
    request.object_id = object_id;
    request.text = event;
    request.value = handler;
    return call_hook(SM_COM_BIND_EVENT, &request);
}

extern "C" int sm_ax_set_handler(int object_id, const char *event, const char *handler)
{
    return sm_com_set_handler(object_id, event, handler);
}

extern "C" int com_svc_destroy(void *record)
{
    // Its ids and every other registration go with the record, before the hook frees it.
    obj_release_attachments(record);
    if (SmComHook hook = sm_get_com_hook()) {
        ComHookRequest request{};
        request.header = record;
        hook(SM_COM_FREE, 0, &request);
    }
    return 0;
}

// Creating objects, calling their members and reaching their properties through the component
// system they belong to, and the generic error handler that a system reports its errors to
// when the script named one (sm_obj_onerror).
#include "bridge/objects/obj_call_text.h"
#include "bridge/objects/obj_handler.h"
#include "bridge/objects/obj_systems.h"

#include "vnt/sm_com.h"
#include "vnt/sm_comhook.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_prop.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kNoSystem = -10;

std::string generic_handler; // empty: none
bool generic_handler_set;

} // namespace

extern "C" int sm_obj_create(const char *text)
{
    const ObjectServiceOps *ops = sm_obj_current_ops();
    if (!ops || !ops->create)
        return -1;
    return ops->create(call_text_after_name(text, {"sm_obj_create"}));
}

extern "C" const char *sm_obj_call(const char *text)
{
    // The system's call slot reads the text again from the "(" and the object id on.
    const char *call = call_text_after_name(text, {"sm_obj_call"});
    int object_id = 0;
    const char *where = call;
    if (int message = call_text_object_id(call, &object_id, &where)) {
        call_text_error(message, where);
        return nullptr;
    }
    const ObjectServiceOps *ops = sm_obj_id_ops(object_id);
    if (!ops) {
        sm_fqui_msg(SM_PR_OBJ_TYPE, nullptr);
        return nullptr;
    }
    return ops->call ? ops->call(call) : nullptr;
}

extern "C" const char *sm_obj_get_property(int object_id, const char *name)
{
    const ObjectServiceOps *ops = sm_obj_id_ops(object_id);
    return ops && ops->get_property ? ops->get_property(object_id, name) : nullptr;
}

extern "C" int sm_obj_set_property(int object_id, const char *name, const char *value)
{
    const ObjectServiceOps *ops = sm_obj_id_ops(object_id);
    return ops && ops->set_property ? ops->set_property(object_id, name, value) : kNoSystem;
}

extern "C" const char *sm_obj_onerror(const char *name)
{
    char *previous = nullptr;
    if (generic_handler_set) {
        previous = sm_scratch_buf();
        std::snprintf(previous, SM_SCRATCH_SIZE, "%s", generic_handler.c_str());
    }
    generic_handler_set = name != nullptr;
    generic_handler = name ? name : "";
    return previous;
}

extern "C" int sm_obj_report_error(int system, int status, const char *text)
{
    if (!generic_handler_set)
        return 0;
    char head[SM_COM_TEXT_SIZE];
    std::snprintf(head, sizeof head, "%s %d %d `", generic_handler.c_str(), system, status);
    std::string call = head;
    obj_handler_escape(call, text, SM_COM_TEXT_SIZE - 2); // room for the closing "`" and the NUL
    call += '`';
    switch (obj_handler_call(call.c_str())) {
    case OBJ_HANDLER_NOTHING:
        return -1;
    case OBJ_HANDLER_MISSING:
        generic_handler_set = false;
        generic_handler.clear();
        return 1;
    default:
        return 1;
    }
}

void sm_obj_handlers_reset()
{
    generic_handler_set = false;
    generic_handler.clear();
}

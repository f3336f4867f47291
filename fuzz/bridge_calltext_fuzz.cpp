// Fuzz target for the object bridges' readers of outside text: the call texts of sm_com_call,
// sm_com_obj_create and sm_obj_call (scripts build them from anything they hold), and the
// ActiveX property strings and colour values that screen files store.
//
// Input: the bytes up to a NUL are the text; what follows (or "12") is what every field or
// variable reference of the text reads. Each text goes through the entry points with a
// recording COM hook and a component system of its own, and through the property-string and
// colour readers and writers. A call text the bridge refuses leaves status E_INVALIDARG and the
// hook unasked; an accepted one reaches the hook once. The evaluator's resolver here answers
// calls with their argument count, so no text reaches a real function.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bridge/objects/obj_call_text.h"
#include "ksl/calc/calc.h"
#include "property/activex/ax_props.h"
#include "vnt/sm_com.h"
#include "vnt/sm_comhook.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_objsys.h"

namespace {

std::string field_text;
int hook_calls;
int system_calls;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

int fetch(RefSpec *, int, int, KslValue *out)
{
    return calc_value_set_string(out, field_text.c_str(), static_cast<int>(field_text.size()), KSL_TEXT);
}

int names_data(RefSpec *ref, int, int) { return ref->name[0] == 'f'; }

int call(const char *, const char *, KslValue *, int count, KslValue *result)
{
    std::string answer = std::to_string(count);
    return calc_value_set_string(result, answer.c_str(), static_cast<int>(answer.size()), KSL_TEXT);
}

int window_count() { return 3; }

const CalcResolver kResolver = {fetch, names_data, call, nullptr, nullptr, window_count};

int swallow(const char *, int) { return 1; }

int hook(int operation, long, void *data)
{
    auto *request = static_cast<ComHookRequest *>(data);
    if (operation == SM_COM_STATUS_TEXT) {
        std::snprintf(request->buffer, SM_COM_TEXT_SIZE, "status %d", request->object_id);
        return 0;
    }
    hook_calls++;
    require(!request->text || std::strlen(request->text) < 1u << 20);
    if (operation == SM_COM_CALL)
        request->value = "result";
    if (operation == SM_COM_CREATE_PROGID)
        request->object_id = 3;
    return 0;
}

const char *system_call(const char *text)
{
    system_calls++;
    require(text != nullptr);
    return "done";
}

const ObjectServiceOps kSystem = {system_call, nullptr, nullptr, nullptr, nullptr,
                                  nullptr,     nullptr, nullptr, nullptr};

void check_com_call(const std::string &text)
{
    int before = hook_calls;
    const char *result = sm_com_call(text.c_str());
    if (result) {
        require(hook_calls == before + 1);
        require(std::strcmp(result, "result") == 0);
    } else {
        require(sm_com_result() == SM_COM_E_INVALIDARG);
        require(hook_calls == before);
    }
}

void check_com_create(const std::string &text)
{
    int before = hook_calls;
    int made = sm_com_obj_create(text.c_str());
    require(made == 3 || made == -1 || made == -10);
    require(hook_calls == before + (made == 3 ? 1 : 0));
}

void check_property_string(const std::string &text)
{
    const char *name = nullptr;
    const char *value = nullptr;
    AxPropType type = ax_prop_parse(text.c_str(), &name, &value);
    require(type >= AX_PROP_TEXT && type <= AX_PROP_DATE);
    require(name != nullptr && std::strlen(name) < 256);
    std::string kept_name = name;
    std::string kept_value = value ? value : "";
    const char *written = ax_prop_format(type, kept_name.c_str(), value ? kept_value.c_str() : nullptr);
    require(written != nullptr && std::strlen(written) < 256);
    if (const char *decimal = ax_color_parse(text.c_str())) {
        require(std::strlen(decimal) <= 10);
        const char *colour = ax_color_format(decimal);
        require(colour != nullptr && std::strlen(colour) < 256);
        // A colour written back reads as the same number.
        std::string again = colour;
        again.resize(again.find(' ') == std::string::npos ? again.size() : again.find(' '));
        const char *reread = ax_color_parse(again.c_str());
        require(reread != nullptr && std::strcmp(reread, decimal) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        sm_set_msg_hook(swallow);
        sm_set_com_hook(hook);
        sm_obj_register_service(SM_OBJSYS_JAVA, &kSystem);
        sm_obj_set_current_system(SM_OBJSYS_JAVA);
        ready = true;
    }
    std::string input(reinterpret_cast<const char *>(data), size);
    std::size_t split = input.find('\0');
    std::string text = input.substr(0, split);
    field_text = split == std::string::npos ? "12" : std::string(input.c_str() + split + 1);
    const CalcResolver *previous = calc_set_reference_resolver(&kResolver);

    check_com_call(text);
    check_com_call("sm_com_call(" + text);
    check_com_create(text);
    check_com_create("(" + text);
    const char *called = sm_obj_call(text.c_str());
    require(!called || std::strcmp(called, "done") == 0);
    MemberCall parts;
    const char *where = nullptr;
    if (call_text_member_call(text.c_str(), &parts, &where) == 0)
        require(parts.object_id >= 1 && !parts.member.empty() && parts.args);
    else
        require(where >= text.c_str() && where <= text.c_str() + text.size());
    check_property_string(text);

    calc_set_reference_resolver(previous);
    return 0;
}

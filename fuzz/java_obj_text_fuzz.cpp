// Fuzz target for the readers of the Java component systems' texts: the create and call texts
// scripts hand over (any length, quotes left open), the values in them, the Java names with their
// descriptors, and the descriptors themselves. No Java virtual machine is needed.
//
// Input: the bytes up to a NUL are the text; what follows (or "12") is what every field or
// variable reference of the text reads. Every reader must stay within the text, and what it
// answers must hold what it promises: a value of at most 255 characters, a name that starts as
// a Java name, a descriptor that reads again to itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bridge/java/java_obj_text.h"
#include "ksl/calc/calc.h"
#include "vnt/sm_messages.h"

namespace {

std::string field_text;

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

bool within(const char *p, const std::string &text) { return p >= text.c_str() && p <= text.c_str() + text.size(); }

void check_value(const std::string &value)
{
    int id = 0;
    java_text_object_id(value, &id);
    std::string name, descriptor;
    if (java_text_name(value, &name, &descriptor)) {
        char first = name[0];
        require((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_' || first == '$');
        require(name.find('/') == std::string::npos);
        require(name.size() + descriptor.size() <= value.size());
    }
    std::string normalised;
    if (java_text_descriptor(descriptor.empty() ? value : descriptor, &normalised)) {
        std::string again;
        require(java_text_descriptor(normalised, &again) && again == normalised);
    }
}

void check_text(const std::string &text, const char *command)
{
    bool parenthesised = false;
    const char *p = java_text_open(text.c_str(), command, &parenthesised);
    require(within(p, text));
    for (int part = 0; part < 8; part++) {
        std::string value;
        const char *before = p;
        if (!java_text_value(&p, &value)) {
            require(p == before);
            break;
        }
        require(within(p, text) && p > before && value.size() <= 255);
        check_value(value);
        if (*p != ',')
            break;
        p++;
    }
    const char *rest = nullptr;
    int message = java_text_end(p, parenthesised, &rest);
    require(message == 0 || message == SM_MISSPARENS || message == SM_EXCESS);
    require(within(rest, text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        sm_set_msg_hook(swallow);
        ready = true;
    }
    std::string input(reinterpret_cast<const char *>(data), size);
    std::size_t split = input.find('\0');
    std::string text = input.substr(0, split);
    field_text = split == std::string::npos ? "12" : std::string(input.c_str() + split + 1);
    const CalcResolver *previous = calc_set_reference_resolver(&kResolver);
    check_text(text, "sm_java_obj_create");
    check_text(text, "sm_ejb_call");
    check_value(text);
    calc_set_reference_resolver(previous);
    return 0;
}

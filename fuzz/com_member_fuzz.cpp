// Fuzz target for the reader of COM member paths and their arguments, and of "@obj(n)" values:
// scripts build both from anything they hold.
//
// Input: the bytes up to the first NUL are the member path, up to the second the argument text
// of a call (none when absent), and the rest is what every field or variable reference reads.
// The path is read step by step as the bridge walks it. Every step must end in one of its three
// results, keep no argument after a failure, name at most 32 characters, leave the cursor inside
// the path and never go backwards; an object value is an id of at least 1 or refused. The
// sanitizers watch that every argument value is freed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bridge/com/com_member_text.h"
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

void walk(const std::string &path, const char *arg_text)
{
    const char *cursor = path.c_str();
    const char *end = path.c_str() + path.size();
    ComMemberStep step{};
    for (int steps = 0;; steps++) {
        require(steps <= static_cast<int>(path.size()) + 1);
        const char *before = cursor;
        int message = 0;
        const char *where = nullptr;
        ComStepResult result = com_member_step(&cursor, arg_text, &step, &message, &where);
        require(cursor >= before && cursor <= end);
        require(std::strlen(step.name) <= COM_MEMBER_NAME_MAX);
        if (result == COM_STEP_BAD_ARG) {
            require(message != 0 && step.args.empty());
            break;
        }
        require(result == COM_STEP_DONE || result == COM_STEP_SYNTAX);
        if (result == COM_STEP_SYNTAX) {
            require(step.args.empty());
            break;
        }
        for (const ComArgNode &arg : step.args)
            (void)sm_com_value_vartype(&arg.value, nullptr);
        if (*cursor != '.')
            break;
        cursor++;
    }
    com_args_free(step.args);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        sm_set_msg_hook(swallow);
        calc_set_reference_resolver(&kResolver);
        ready = true;
    }
    std::string input(reinterpret_cast<const char *>(data), size);
    std::size_t first = input.find('\0');
    std::string path = input.substr(0, first);
    std::string arg_text;
    bool has_args = false;
    if (first != std::string::npos) {
        std::size_t second = input.find('\0', first + 1);
        arg_text = input.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        has_args = true;
        field_text = second == std::string::npos ? "12" : input.substr(second + 1);
    } else {
        field_text = "12";
    }
    walk(path, has_args ? arg_text.c_str() : nullptr);
    int id = 0;
    ComObjectRef ref = com_object_ref(path.c_str(), &id);
    require(ref == COM_OBJREF_NONE || ref == COM_OBJREF_BAD || (ref == COM_OBJREF_ID && id >= 1));
    return 0;
}

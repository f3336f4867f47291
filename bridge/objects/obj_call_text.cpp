// The call texts of the object interface's functions without prototype (see obj_call_text.h).
//
// Values in a call text are script expressions, evaluated by the script engine as it reads
// them; the readers here only say where each part begins and what follows it. The text may come
// from anywhere a script got it (a field, a file), so nothing is assumed about its length or
// its quotes: the evaluator and the scanners stop at its end.
#include "bridge/objects/obj_call_text.h"

#include "ksl/builtins/ksl_automation.h"
#include "ksl/calls/ksl_call.h"
#include "ksl/exec/ksl_exec.h"
#include "ksl/source/ksl_script.h"
#include "vnt/sm_com.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// The automation types the argument converter writes (VT_I4, VT_LPSTR).
constexpr int kVariantInt = 3;
constexpr int kVariantText = 30;
constexpr std::size_t kValueMost = 255;

bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool quote(char c) { return c == '"' || c == '\'' || c == '`'; }

const char *skip(const char *p)
{
    while (*p && blank(*p))
        p++;
    return p;
}

// The end of a part: the text's end, or the ")" that closes a parenthesised call.
bool at_end(const char *p, bool parenthesised) { return !*p || (parenthesised && *p == ')'); }

} // namespace

const char *call_text_after_name(const char *text, std::initializer_list<const char *> names)
{
    const char *p = skip(text ? text : "");
    for (const char *name : names) {
        std::size_t length = std::strlen(name);
        if (std::strncmp(p, name, length) == 0) {
            p += length;
            break;
        }
    }
    return skip(p);
}

void call_text_error(int number, const char *where)
{
    KslFrame *frame = ksl_current_frame();
    if (frame && frame->proc)
        ksl_error_msg(number, where);
    else
        sm_fqui_msg(number, nullptr);
}

int call_text_object_id(const char *text, int *object_id, const char **where)
{
    const char *p = skip(text);
    if (*p == '(')
        p = skip(p + 1);
    *where = p;
    KslResult value;
    value.type = KSL_TYPE_INT;
    int was_in_ksl = sm_set_inksl(1);
    int status = ksl_eval_expr(&value, KSL_TYPE_INT, &p, nullptr);
    sm_set_inksl(was_in_ksl);
    if (status != 0 || value.type != KSL_TYPE_INT)
        return SM_MISSOBJECT;
    *object_id = value.integer > INT_MAX || value.integer < INT_MIN ? 0 : static_cast<int>(value.integer);
    return 0;
}

int call_text_create_value(const char *text, std::string *value, const char **where)
{
    const char *p = skip(text);
    bool parenthesised = *p == '(';
    if (parenthesised)
        p = skip(p + 1);
    *where = p;
    std::string read;
    int length = ksl_scan_value(p, &read);
    if (length < 0 || read.size() > kValueMost) {
        // A name written as it is (a program id) when it cannot be read as a value; never a
        // quoted text cut short, nor anything inside parentheses.
        std::size_t rest = std::strlen(p);
        if (parenthesised || quote(*p) || rest > kValueMost)
            return SM_MISSARGS;
        while (rest > 0 && blank(p[rest - 1]))
            rest--;
        if (rest == 0)
            return SM_MISSARGS;
        value->assign(p, rest);
        return 0;
    }
    p = skip(p + length);
    if (parenthesised) {
        if (*p != ')') {
            *where = p;
            return SM_MISSCOMMA;
        }
        p = skip(p + 1);
    }
    if (*p) {
        *where = p;
        return SM_EXCESS;
    }
    *value = std::move(read);
    return 0;
}

int call_text_member_call(const char *text, MemberCall *call, const char **where)
{
    const char *p = skip(text);
    bool parenthesised = *p == '(';
    if (parenthesised)
        p = skip(p + 1);
    *where = p;
    if (at_end(p, parenthesised))
        return SM_MISSOBJECT;
    std::int32_t object_id = 0;
    if (ksl_arg_to_variant(&p, kVariantInt, &object_id) != 0 || object_id < 1)
        return SM_INVOBJECT;
    p = skip(p);
    *where = p;
    if (*p != ',')
        return SM_MISSCOMMA;
    p = skip(p + 1);
    *where = p;
    if (at_end(p, parenthesised))
        return SM_MISSMETHOD;
    char *member = nullptr;
    int status = ksl_arg_to_variant(&p, kVariantText, &member);
    if (status != 0 || !member || !*member) {
        sm_ffree(member);
        return SM_INVMETHOD;
    }
    call->member = member;
    sm_ffree(member);
    p = skip(p);
    if (*p == ',') {
        call->args = skip(p + 1);
    } else if (at_end(p, parenthesised)) {
        call->args = "";
    } else {
        *where = p;
        call->member.clear();
        return SM_MISSCOMMA;
    }
    call->object_id = object_id;
    return 0;
}

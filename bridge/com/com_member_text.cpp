// Member paths, their arguments, automation types and event call texts (com_member_text.h).
#include "bridge/com/com_member_text.h"

#include "bridge/objects/obj_handler.h"
#include "ksl/builtins/ksl_automation.h"
#include "platform/oleaut/oleaut.h"
#include "vnt/sm_memory.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// The top bit is set, so the literal does not fit an int; the cast gives the negative number a
// failing HRESULT has.
constexpr int kComEOutOfMemory = static_cast<int>(0x8007000Eu);

// A line break is not blank here: within a member name it is taken as part of the name.
bool blank(char c) { return c == ' ' || c == '\t'; }

const char *skip_blanks(const char *p)
{
    while (blank(*p))
        p++;
    return p;
}

// One argument at *cursor, pushed on args; 0 or a message number with *where at the argument.
int sm_com_parse_arg(const char **cursor, std::vector<ComArgNode> &args, const char **where)
{
    const char *start = skip_blanks(*cursor);
    const char *p = start;
    KslValue value{};
    *where = start;
    if (int status = ksl_arg_read(&p, &value))
        return status;
    // A comma is consumed with its argument, so a trailing one adds nothing: "1,)" leaves the
    // cursor at ")" and the loop in parse_args ends with one argument.
    p = skip_blanks(p);
    if (*p == ',') {
        p = skip_blanks(p + 1);
    } else if (*p && *p != ')' && *p != ']') {
        ksl_value_free(&value);
        *where = p;
        return SM_SYNTAX;
    }
    try {
        // Until push_back succeeds the list does not own the value, so a failed allocation has to
        // free it here.
        args.push_back({value, start});
    } catch (...) {
        ksl_value_free(&value);
        return SM_MALLOC;
    }
    *cursor = p;
    return 0;
}

// The arguments after the opening character up to the closing one (or the end of the text).
int parse_args(const char **cursor, char closing, std::vector<ComArgNode> &args, const char **where)
{
    const char *p = skip_blanks(*cursor);
    // The end of the text closes a list as well: "Name(1" reads like "Name(1)".
    while (*p && *p != closing) {
        const char *before = p;
        if (int status = sm_com_parse_arg(&p, args, where))
            return status;
        // Without this check, a position that yields an empty value and no progress would loop
        // forever, adding an argument each time.
        if (p == before) { // nothing read and nothing skipped: a character no argument starts with
            *where = p;
            return SM_SYNTAX;
        }
    }
    if (*p == closing)
        p++;
    *cursor = skip_blanks(p);
    return 0;
}

} // namespace

void com_args_free(std::vector<ComArgNode> &args)
{
    for (ComArgNode &arg : args)
        ksl_value_free(&arg.value);
    args.clear();
}

// Reads the name, then picks the argument source by the character after it. A path is walked by
// repeated calls, and the caller must step over the "." itself, since a step starting there has no
// name and answers COM_STEP_SYNTAX.
ComStepResult com_member_step(const char **cursor, const char *arg_text, ComMemberStep *step, int *message,
                              const char **where)
{
    com_args_free(step->args);
    step->name[0] = '\0';
    *message = 0;
    *where = nullptr;
    if (!*cursor)
        return COM_STEP_SYNTAX;
    const char *p = skip_blanks(*cursor);
    int length = 0;
    while (*p && *p != '(' && *p != '[' && *p != '.' && !blank(*p)) {
        // A name of 32 characters passes; at the 33rd the cursor is left on that character.
        if (length == COM_MEMBER_NAME_MAX) {
            *cursor = p;
            return COM_STEP_SYNTAX;
        }
        step->name[length++] = *p++;
    }
    step->name[length] = '\0';
    p = skip_blanks(p);
    *cursor = p;
    if (length == 0)
        return COM_STEP_SYNTAX;
    const char *list;
    char closing;
    bool own_list = true; // false: the argument text after the path
    if (!*p) {
        // Only a last step without its own list gets here: for the path "A.B" with argument text
        // "1, 2)", A has no arguments and B has two. After "B(3)" the argument text is not used.
        if (!arg_text || !*arg_text)
            return COM_STEP_DONE;
        list = arg_text;
        closing = ')';
        own_list = false;
    } else if (*p == '.') {
        return COM_STEP_DONE;
    } else if (*p == '(' || *p == '[') {
        list = p + 1;
        closing = *p == '(' ? ')' : ']';
    } else {
        return COM_STEP_SYNTAX;
    }
    if (int status = parse_args(&list, closing, step->args, where)) {
        com_args_free(step->args);
        *message = status;
        return COM_STEP_BAD_ARG;
    }
    // With the separate argument text, list points into another string, so the cursor must stay at
    // the end of the path.
    if (own_list)
        *cursor = list;
    return COM_STEP_DONE;
}

int sm_com_value_vartype(const KslValue *value, const ComParamType *param)
{
    if (!value || value->type == KSL_EMPTY)
        return 0;
    bool out = param && (param->flags & COM_PARAM_OUT);
    int byref = out ? VT_BYREF : 0;
    // A variant that only goes in, or a type not known, says nothing of how to pass the value.
    int declared = param ? param->vartype : 0;
    // An [out] variant does count as declared and gives VT_VARIANT | VT_BYREF, whatever kind the
    // value is.
    bool says_nothing = declared == 0 || declared == VT_USERDEFINED || (declared == VT_VARIANT && !out);
    if (!says_nothing)
        return declared | byref;
    switch (value->type) {
    case KSL_DOUBLE:
        return VT_R8 | byref;
    case KSL_TRUTH:
        return VT_BOOL | byref;
    case KSL_INTEGER:
        // The range is symmetric: 32767 goes as VT_I2, while 40000 and -32768 go as VT_I4.
        return (value->data.integer >= -32767 && value->data.integer <= 32767 ? VT_I2 : VT_I4) | byref;
    case KSL_REFERENCE: {
        // Undeclared, a field goes by reference: the server may write it.
        int type = ksl_ref_occurrences(value->data.ref) < 2 ? VT_BSTR : VT_ARRAY | VT_BSTR;
        return type | VT_BYREF;
    }
    case KSL_OBJECT:
        return VT_BYREF | VT_DISPATCH;
    default:
        return VT_BSTR | byref;
    }
}

// Narrow integers collapse to VT_I2 and wider ones to VT_I4. The caller maps the pointed-to type
// first: a pointer to VT_UI4 arrives with inner VT_I4 and gives VT_I4 | VT_BYREF, while a pointer
// to a pointer gives 0.
int com_vartype_of_typedesc(int vt, int inner)
{
    switch (vt) {
    case VT_I2:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
        return VT_I2;
    case VT_I4:
    case VT_ERROR:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_HRESULT:
        return VT_I4;
    case VT_R4:
    case VT_R8:
        return VT_R8;
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_BOOL:
    case VT_VARIANT:
    case VT_UNKNOWN:
    case VT_VOID:
        return vt;
    case VT_PTR:
        return inner == 0 || (inner & VT_BYREF) ? 0 : inner | VT_BYREF;
    case VT_SAFEARRAY:
        return inner == 0 || (inner & VT_ARRAY) ? 0 : inner | VT_ARRAY;
    default:
        return 0;
    }
}

// "@obj(12)" sets *id to 12; "@obj(0)" and "@obj(3) x" are bad. *id is written only for
// COM_OBJREF_ID.
ComObjectRef com_object_ref(const char *text, int *id)
{
    static const char kHead[] = "@obj(";
    const char *p = sm_skip_space(text ? text : "");
    if (std::strncmp(p, kHead, sizeof kHead - 1) != 0)
        return COM_OBJREF_NONE;
    p += sizeof kHead - 1;
    std::int32_t number = 0;
    if (ksl_arg_to_variant(&p, VT_I4, &number) != 0 || number < 1)
        return COM_OBJREF_BAD;
    p = skip_blanks(p);
    // The text after p is looked at only once *p is known to be ")", so the scan cannot start past
    // the terminator.
    if (*p != ')' || *skip_blanks(p + 1))
        return COM_OBJREF_BAD;
    *id = number;
    return COM_OBJREF_ID;
}

// Handler "pick" with "a" and "b" gives "pick `a` `b`"; without arguments the handler text stands
// alone.
std::string com_event_call_text(const char *handler, const std::vector<std::string> &args)
{
    std::string text = handler ? handler : "";
    for (const std::string &arg : args) {
        text += " `";
        obj_handler_escape(text, arg.c_str(), std::numeric_limits<std::size_t>::max() - 1);
        text += '`';
    }
    return text;
}

int com_event_run(const char *handler, const std::vector<std::string> &args)
{
    if (!handler || !*handler)
        return kComEOutOfMemory;
    // The handler's own result is dropped, so the event answers 0 whatever the handler returned.
    obj_handler_call(com_event_call_text(handler, args).c_str());
    return 0;
}

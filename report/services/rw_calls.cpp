// Colon expansion, file names and calls for the report writer. Values that colon expansion puts
// into statement text are quoted as SQL literals by the expander itself, so a value read from a
// field can never change a statement's structure.
#include "report/services/rw_services.h"

#include <cstring>
#include <string>

#include "foundation/hooks/find_function.h"
#include "ksl/calc/colon_expand.h"
#include "ksl/calls/ksl_call.h"
#include "ksl/calls/ksl_invoke.h"
#include "ksl/modules/ksl_module.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/obj_model.h"
#include "report/errors/rw_errors.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_fname.h"
#include "vnt/sm_install.h"
#include "vnt/sm_memory.h"

namespace {

int library_number = -1;
SmScreen *calling_screen = nullptr;
// A script value's type of a flag read as an integer.
constexpr int kKslBooleanType = 4;

bool empty(const char *text) { return !text || !*text; }

// An installed native function of the list for the name: null when there is none (a name that
// would run as a script procedure included).
FuncEntry *native_entry(int list, const char *name)
{
    FuncEntry *entry = sm_find_function(list, name);
    return entry && entry->language != SM_LANG_KSL && entry->function ? entry : nullptr;
}

} // namespace

int rw_colon_expand(const char *text, char **result)
{
    if (!text)
        return 0;
    if (!result)
        return -1;
    *result = nullptr;
    const int status = colon_expand(result, text, 0, 0, -1, 0);
    if (status == 0)
        return 0;
    *result = nullptr;
    if (status == SM_MALLOC) {
        rw_error(RW_ERR_NO_MEMORY);
        return -2;
    }
    rw_error_context(RW_SLOT_EXTRA, text);
    rw_error(RW_ERR_COLON);
    return -1;
}

namespace {

bool plain_number(const std::string &value)
{
    std::size_t i = value[0] == '-' ? 1 : 0;
    std::size_t digits = 0;
    bool point = false;
    for (; i < value.size(); i++) {
        if (value[i] >= '0' && value[i] <= '9')
            digits++;
        else if (value[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits > 0;
}

// Whether position at of the text lies inside a quoted SQL literal.
bool inside_literal(const std::string &text, std::size_t at)
{
    bool inside = false;
    for (std::size_t i = 0; i < at && i < text.size(); i++)
        if (text[i] == '\'')
            inside = !inside;
    return inside;
}

} // namespace

int rw_colon_expand_sql(const char *text, char **result)
{
    if (!text)
        return 0;
    if (!result)
        return -1;
    *result = nullptr;
    if (!std::strchr(text, ':'))
        return 0;
    std::string out;
    const int status = colon_expand_filtered(
        out, text, 0, 0, [](std::string &value, const std::string &work, std::size_t at, std::size_t) {
            if (at + 1 < work.size() && (work[at + 1] == '+' || work[at + 1] == '='))
                return 0;
            const bool inside = inside_literal(work, at);
            if (!inside && !value.empty() && plain_number(value))
                return 0;
            std::string quoted;
            for (const char c : value) {
                if (c == '\'')
                    quoted += '\'';
                quoted += c;
            }
            value = inside ? quoted : "'" + quoted + "'";
            return 0;
        });
    if (status == SM_MALLOC) {
        rw_error(RW_ERR_NO_MEMORY);
        return -2;
    }
    if (status != 0) {
        rw_error_context(RW_SLOT_EXTRA, text);
        rw_error(RW_ERR_COLON);
        return -1;
    }
    *result = sm_strdup(out.c_str());
    return *result ? 0 : -2;
}

char *rw_file_with_ext(const char *name, const char *extension)
{
    if (!name)
        return nullptr;
    return fname_make(name, "", extension, FN_DEFAULT_EXT);
}

int rw_library_number() { return library_number; }

void rw_library_number_set(int number) { library_number = number; }

SmScreen *rw_calling_screen_set(SmScreen *screen)
{
    SmScreen *previous = calling_screen;
    calling_screen = screen;
    return previous;
}

namespace {

bool on_window_stack(const SmScreen *screen)
{
    for (SmScreen *window = sm_top_window; window; window = window->below)
        if (window == screen)
            return true;
    return false;
}

// A procedure of the calling screen's module, run where the call stands (the report screen stays
// current, so that the procedure's field names are the report's, as in a run from that screen's
// own script). -1 when the calling screen has none of that name.
int call_in_calling_screen(const char *call, KslResult *result)
{
    if (!calling_screen || calling_screen == sm_cur_screen || !on_window_stack(calling_screen))
        return -1;
    KslLookup lookup;
    SmScreen *previous = screen_set_current(calling_screen);
    KslModuleScope *scope = ksl_current_screen_scope();
    const int found = scope ? ksl_find_proc(call, true, false, &lookup) : -1;
    screen_set_current(previous);
    // Only the screen's own procedures: the lookup would also load a module of that name.
    if (found != 0 || lookup.module_scope != scope)
        return -1;
    return ksl_call(call, result, KSL_CALL_QUIET_MISSING, 0, 0, KSL_NO_FLAGS, &lookup);
}

} // namespace

int rw_call_ksl(const char *call)
{
    if (empty(call))
        return 0;
    KslResult result;
    if (ksl_call_by_name(call, &result) < 0 &&
        (!ksl_last_call_missing() || call_in_calling_screen(call, &result) < 0)) {
        rw_error(RW_ERR_CALL_FAILED);
        return -1;
    }
    // Both integer kinds of a script value count; a text or a real number is no status.
    if (result.type == KSL_TYPE_INT || result.type == kKslBooleanType)
        return static_cast<int>(result.integer);
    return 0;
}

int rw_call_function(const char *call)
{
    if (empty(call))
        return 0;
    if (FuncEntry *entry = native_entry(SM_LIST_CONTROL, call))
        return invoke_installed_fn(SM_LIST_CONTROL, entry, 0, call);
    return rw_call_ksl(call);
}

int rw_call_named(const char *name, int operation, void *data)
{
    if (empty(name))
        return 0;
    FuncEntry *entry = native_entry(SM_LIST_CONTROL, name);
    if (!entry) {
        rw_error_context(RW_SLOT_EXTRA, name);
        rw_error(RW_ERR_NO_FUNCTION);
        return -1;
    }
    return reinterpret_cast<int (*)(int, void *)>(entry->function)(operation, data);
}

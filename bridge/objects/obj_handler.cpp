// Handler calls of the object bridges (see obj_handler.h).
#include "bridge/objects/obj_handler.h"

#include "ksl/calls/ksl_call.h"
#include "ksl/calls/ksl_invoke.h"
#include "vnt/sm_install.h"

#include <cctype>

namespace {

bool needs_escape(char c) { return c == '"' || c == '\'' || c == ':' || c == '\\' || c == '`'; }

} // namespace

void obj_handler_escape(std::string &out, const char *text, std::size_t limit)
{
    for (const char *p = text ? text : ""; *p; p++) {
        std::size_t width = needs_escape(*p) ? 2 : 1;
        if (out.size() + width > limit)
            break;
        if (width == 2)
            out += '\\';
        out += *p;
    }
}

ObjHandlerOutcome obj_handler_call(const char *call_text)
{
    // The name is the text's first word: a text that starts with a blank names nothing.
    FuncEntry *found = call_text && *call_text && !std::isspace(static_cast<unsigned char>(*call_text))
                           ? sm_find_function(SM_LIST_CONTROL, call_text)
                           : nullptr;
    if (!found)
        return OBJ_HANDLER_NOTHING;
    if (found->language == SM_LANG_C && found->function) {
        // The lookup's entry is shared with nested lookups: the call gets a copy of its own.
        FuncEntry entry = *found;
        entry.options |= SM_FN_NO_COLON;
        invoke_installed_fn(SM_LIST_CONTROL, &entry, 0, call_text);
        return OBJ_HANDLER_RAN;
    }
    KslResult result;
    bool missing = false;
    ksl_call_words(call_text, &result, &missing);
    return missing ? OBJ_HANDLER_MISSING : OBJ_HANDLER_RAN;
}

// Invocation of installed functions by the convention of their hook or list kind, with the
// fall-back to a KSL procedure of the same name. The lookup (foundation/hooks/find_function)
// marks an unknown name as a KSL call; this module decides between "nop", "ksl name ...", the
// KSL stand-in, the prototype path and the kind's native call.
#include <cstring>

#include "foundation/options/active_call.h"
#include "ksl/calls/ksl_call.h"
#include "ksl/calls/ksl_invoke.h"
#include "foundation/hooks/find_function.h"
#include "vnt/sm_fname.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"

namespace {

constexpr int kNameMax = 31;

char invoked_name[kNameMax + 1];

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Copies the name (up to white space or "(", at most 31 characters) and answers the offset of
// the argument text: the first non-blank behind the name.
std::size_t call_text_name(const char *text)
{
    std::size_t n = 0;
    std::size_t at = 0;
    while (text[at] && !is_blank(text[at]) && text[at] != '(') {
        if (n < kNameMax)
            invoked_name[n++] = text[at];
        at++;
    }
    invoked_name[n] = 0;
    while (is_blank(text[at]))
        at++;
    return at;
}

// SM_NOFUNC as "%s (%s)" with the function's name.
void call_error_msg(int number)
{
    std::string text = std::string(sm_msg_get(number)) + " (" + invoked_name + ")";
    sm_qui_msg(text.c_str());
}

std::intptr_t word(const void *b, int i)
{
    return b ? static_cast<const KslArgBlock *>(b)->word[i] : 0;
}

int native_call(int kind, SmFunc fn, int a, const void *b)
{
    switch (kind) {
    case 1:
        return reinterpret_cast<int (*)(const void *)>(fn)(b);
    case 2: case 7: case 13: case 14:
        return reinterpret_cast<int (*)()>(fn)();
    case 3: case 26:
        return reinterpret_cast<int (*)(int, const void *)>(fn)(a, b);
    case 4:
        return reinterpret_cast<int (*)(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t)>(fn)(
            word(b, 0), word(b, 1), word(b, 2), word(b, 3), word(b, 4));
    case 5: case 6: case 8: case 9: case 21:
        return reinterpret_cast<int (*)(int)>(fn)(a);
    case 12:
        return reinterpret_cast<int (*)(int, std::intptr_t, std::intptr_t)>(fn)(a, word(b, 0), word(b, 1));
    case 15: {
        SmActiveCall outer = sm_active_call_begin_field(static_cast<int>(word(b, 0)), static_cast<int>(word(b, 2)),
                                                        static_cast<int>(word(b, 3)));
        int r = reinterpret_cast<int (*)(int, const char *, int, int)>(fn)(
            static_cast<int>(word(b, 0)), reinterpret_cast<const char *>(word(b, 1)),
            static_cast<int>(word(b, 2)), static_cast<int>(word(b, 3)));
        sm_active_call_end(outer);
        return r;
    }
    case 16:
        return reinterpret_cast<int (*)(const char *, int)>(fn)(static_cast<const char *>(b), a);
    case 17:
        return reinterpret_cast<int (*)(const char *)>(fn)(static_cast<const char *>(b));
    case 19: {
        SmActiveCall outer = sm_active_call_begin_group(a);
        int r = reinterpret_cast<int (*)(const char *, int)>(fn)(static_cast<const char *>(b), a);
        sm_active_call_end(outer);
        return r;
    }
    case 29: {
        SmActiveCall outer = sm_active_call_begin_field(static_cast<int>(word(b, 0)), static_cast<int>(word(b, 2)),
                                                        static_cast<int>(word(b, 3)));
        int r = reinterpret_cast<int (*)(int, int, int)>(fn)(static_cast<int>(word(b, 0)), static_cast<int>(word(b, 2)),
                                                            static_cast<int>(word(b, 3)));
        sm_active_call_end(outer);
        return r;
    }
    case 30: {
        SmActiveCall outer = sm_active_call_begin_field(static_cast<int>(word(b, 0)), 1,
                                                        static_cast<int>(word(b, 3)) & 0xff);
        int r = reinterpret_cast<int (*)(int, int)>(fn)(static_cast<int>(word(b, 4)), static_cast<int>(word(b, 3)));
        sm_active_call_end(outer);
        return r;
    }
    default:
        return 0;
    }
}

// The KSL stand-in; kind 16 receives the screen name without its directory.
int run_ksl(int kind, const char *name, int a, const void *b)
{
    if (kind == SM_LIST_SCREEN && b && *static_cast<const char *>(b)) {
        char *bare = fname_make(static_cast<const char *>(b), "", nullptr, 0);
        if (!bare)
            return 0;
        int r = ksl_call_installed_or_proc(kind, name, a, bare);
        sm_ffree(bare);
        return r;
    }
    return ksl_call_installed_or_proc(kind, name, a, b);
}

// The screen model reaches the engine through its slots, filled as the engine is linked: every
// program that runs installed functions links this module.
struct FillScreenSlots {
    FillScreenSlots() { ksl_fill_screen_slots(); }
} fill_screen_slots;

} // namespace

const char *ksl_invoked_name() { return invoked_name; }

int invoke_installed_fn(int kind, FuncEntry *entry, int a, const void *b)
{
    if (!entry || !entry->name)
        return -1;
    std::size_t args_at = call_text_name(entry->name);
    if (std::strcmp(invoked_name, "nop") == 0)
        return 0;
    if (std::strcmp(invoked_name, "ksl") == 0) {
        // "ksl name args": a KSL call whatever is installed under the name.
        const char *rest = entry->name + std::min<std::size_t>(4, std::strlen(entry->name));
        const void *call_b = kind == SM_LIST_CONTROL ? static_cast<const void *>(rest) : b;
        return run_ksl(kind, rest, a, call_b);
    }
    if (entry->language == SM_LANG_KSL)
        return run_ksl(kind, entry->name, a, b);
    if ((entry->options & SM_FN_NO_EDITOR) && sm_inquire(I_INXFORM) != 0 && kind != SM_HOOK_TIMEOUT)
        return 0;

    std::string expanded;
    const char *call_text = entry->name;
    bool prototyped = entry->argument_mask != SM_ARGMASK_NONE;
    if (kind == SM_LIST_CONTROL || prototyped) {
        int field = 0, occurrence = 0;
        if (kind == SM_LIST_FIELD || kind == SM_LIST_GRID || kind == SM_LIST_TAB_CARD) {
            field = static_cast<int>(word(b, 0));
            occurrence = static_cast<int>(word(b, 2));
        }
        if (KslFrame *frame = ksl_current_frame()) {
            field = frame->context_field;
            occurrence = frame->context_occurrence;
        }
        // Expansion errors are reported where they occur; the call goes on unexpanded.
        if (!(entry->options & SM_FN_NO_COLON) && std::strchr(call_text, ':') &&
            ksl_expand_colons(call_text, field, occurrence, &expanded) == 0)
            call_text = expanded.c_str();
        entry->options &= static_cast<unsigned char>(~SM_FN_NO_COLON);
        if (kind == SM_LIST_CONTROL)
            b = call_text;
    }

    KslFrame *frame = kind == SM_LIST_CONTROL ? ksl_current_frame() : nullptr;
    unsigned char saved_scope = frame ? frame->scope : 0;
    if (frame)
        frame->scope |= KSL_SCOPE_IN_NATIVE;

    // A character-mode menu that is showing is put aside while the function runs, so that the
    // function does not run under the menu's key settings with the bar active.
    SmMenuDriver menu_driver = sm_menu_state() != -1 ? sm_menu_driver() : nullptr;
    if (menu_driver)
        menu_driver(9, 0, nullptr);

    int result = 0;
    if (prototyped && entry->function && entry->language == SM_LANG_C) {
        result = invoke_proto_fn(entry, call_text, call_text + (call_text == entry->name ? args_at : call_text_name(call_text)));
    } else if (entry->language != SM_LANG_C || !entry->function) {
        // The lookup's copy names the function alone from now on; an installed entry keeps its
        // text, which its list is sorted by.
        if (entry == sm_find_function_result())
            entry->name = invoked_name;
        if (sm_inquire(I_INXFORM) == 0)
            call_error_msg(SM_NOFUNC);
        result = 0;
    } else {
        result = native_call(kind, entry->function, a, b);
    }
    if (menu_driver)
        menu_driver(10, 0, nullptr);
    if (frame)
        frame->scope = saved_scope;
    return (entry->options & SM_FN_VOID) ? 0 : result;
}

const char *invoke_installed_fn_str(int kind, FuncEntry *entry, int a, const void *b)
{
    invoke_installed_fn(kind, entry, a, b);
    if (entry && (entry->options & SM_FN_VOID))
        return "";
    return ksl_string_slot().c_str();
}

double invoke_installed_fn_dbl(int kind, FuncEntry *entry, int a, const void *b)
{
    invoke_installed_fn(kind, entry, a, b);
    if (entry && (entry->options & SM_FN_VOID))
        return 0.0;
    return ksl_double_slot();
}

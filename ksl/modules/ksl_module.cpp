// Long-lived KSL modules: loaded modules (kept and called by their module name), public modules
// (searched by every call) and screen modules (attached to the screen they belong to).
//
// An entry's use count holds the frames running in the module (low 15 bits) and the explicit
// hold of sm_kslload, sm_kslpublic or the screen (bit 0x8000). A module is freed when both are
// gone: at once when it is unloaded while no frame runs in it, otherwise by the last frame that
// leaves it, so a procedure never runs on freed statements.
#include "ksl/exec/ksl_exec.h"
#include "ksl/modules/ksl_module.h"
#include "screen/objects/open_screens.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_messages.h"

namespace {

KslModule *lists[4]; // indexed by KSL_LIST_...

void free_scope(KslModuleScope *scope)
{
    if (!scope)
        return;
    ksl_free_procs(scope->procs);
    ksl_free_vars(scope->vars);
    delete scope;
}

void unlink_and_free(KslModule *entry)
{
    for (KslModule **at = &lists[entry->list]; *at; at = &(*at)->next) {
        if (*at == entry) {
            *at = entry->next;
            break;
        }
    }
    ksl_free_procs(entry->procs);
    free_scope(entry->scope);
    delete entry;
}

bool unused(const KslModule *entry) { return entry->use == 0; }

KslModule *add_entry(int list, const std::string &name)
{
    auto *entry = new KslModule;
    entry->name = name;
    entry->list = list;
    entry->use = KSL_MODULE_KEPT;
    entry->next = lists[list];
    lists[list] = entry;
    return entry;
}

// Calls operation for each name of a blank-separated list (names split like procedure names).
template <typename Op> int each_name(const char *text, Op operation)
{
    const char *p = text ? text : "";
    bool any = false;
    for (;;) {
        while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
            p++;
        if (!*p)
            return any ? 0 : SM_NOARGS;
        std::string name;
        const char *rest = ksl_split_proc_name(p, &name);
        if (rest == p) // a lone "(" names nothing
            return SM_NOARGS;
        p = rest;
        any = true;
        if (name.empty())
            return SM_NOARGS;
        if (int status = operation(name))
            return status;
    }
}

int read_module(const std::string &name, KslProc **procs)
{
    std::string saved = ksl_message_module();
    ksl_set_message_module(name);
    int status = ksl_load_module(name, false, false, procs);
    ksl_set_message_module(saved);
    return status;
}

KslModuleScope **screen_slot()
{
    if (!sm_cur_screen)
        return nullptr;
    return reinterpret_cast<KslModuleScope **>(&sm_cur_screen->manager_words[1]);
}

} // namespace

KslModule *ksl_module_list(int list) { return list >= 1 && list <= 3 ? lists[list] : nullptr; }

KslModule *ksl_find_module(int list, const std::string &name)
{
    for (KslModule *m = ksl_module_list(list); m; m = m->next)
        if (m->name == name)
            return m;
    return nullptr;
}

KslModule *ksl_find_screen_module(const KslModuleScope *scope)
{
    for (KslModule *m = lists[KSL_LIST_SCREEN]; m; m = m->next)
        if (m->scope == scope)
            return m;
    return nullptr;
}

void ksl_module_use(KslModule *entry)
{
    if ((entry->use & 0x7fff) != 0x7fff)
        entry->use++;
}

void ksl_module_release(KslModule *entry)
{
    if (entry->use & 0x7fff)
        entry->use--;
    if (unused(entry))
        unlink_and_free(entry);
}

void ksl_unload_module(KslModule *entry)
{
    entry->use &= static_cast<unsigned short>(~KSL_MODULE_KEPT);
    if (unused(entry))
        unlink_and_free(entry);
}

void ksl_free_screen_module(KslModuleScope **slot)
{
    if (KslModule *entry = *slot ? ksl_find_screen_module(*slot) : nullptr)
        ksl_unload_module(entry);
    *slot = nullptr;
}

KslModuleScope *ksl_current_screen_scope()
{
    KslModuleScope **slot = screen_slot();
    return slot ? *slot : nullptr;
}

int ksl_run_screen_module(KslProc *procs, KslModuleScope **slot, KslModule *entry,
                          const char *screen_name)
{
    auto *scope = new KslModuleScope;
    scope->procs = procs;
    if (slot) {
        *slot = scope;
        entry = add_entry(KSL_LIST_SCREEN, std::string());
    }
    entry->scope = scope;
    if (!procs || procs->named || !procs->statements)
        return 1;
    KslLookup found;
    found.proc = procs;
    found.module_procs = procs;
    found.scope = KSL_SCOPE_OWN_VARS | (slot ? KSL_SCOPE_SCREEN : KSL_SCOPE_PUBLIC);
    found.module_scope = scope;
    found.entry = entry;
    found.module_name = ksl_message_module();
    KslFrame *frame = ksl_push_frame(found);
    if (slot) {
        ksl_push_arg(frame, screen_name ? screen_name : "");
        ksl_push_arg(frame, "128");
    }
    KslResult result;
    ksl_run_frame(frame, &result);
    ksl_pop_frame(frame); // top-level runs are popped by their caller
    return 1;
}

extern "C" int sm_kslload(const char *modules)
{
    return each_name(modules, [](const std::string &name) {
        if (KslModule *m = ksl_find_module(KSL_LIST_LOADED, name)) {
            m->use |= KSL_MODULE_KEPT;
            return 0;
        }
        KslProc *procs = nullptr;
        if (int status = read_module(name, &procs))
            return status;
        add_entry(KSL_LIST_LOADED, name)->procs = procs;
        return 0;
    });
}

extern "C" int sm_kslpublic(const char *modules)
{
    int status = each_name(modules, [](const std::string &name) {
        if (KslModule *m = ksl_find_module(KSL_LIST_PUBLIC, name)) {
            m->use |= KSL_MODULE_KEPT;
            return 0;
        }
        KslProc *procs = nullptr;
        if (int status = read_module(name, &procs))
            return status;
        KslModule *entry = add_entry(KSL_LIST_PUBLIC, name);
        std::string saved = ksl_message_module();
        ksl_set_message_module(name);
        // The frame of the top-level statements holds a use, so a module that unloads itself
        // while they run stays until they end.
        ksl_module_use(entry);
        ksl_run_screen_module(procs, nullptr, entry, nullptr);
        ksl_set_message_module(saved);
        ksl_module_release(entry);
        return 0;
    });
    return status == 0 ? 0 : -1;
}

extern "C" int sm_kslunload(const char *modules)
{
    int status = each_name(modules, [](const std::string &name) {
        KslModule *m = ksl_find_module(KSL_LIST_LOADED, name);
        if (!m)
            m = ksl_find_module(KSL_LIST_PUBLIC, name);
        if (!m)
            return -1; // an unknown name ends the list
        ksl_unload_module(m);
        return 0;
    });
    return status == -1 ? 0 : status;
}

int ksl_screen_module(const unsigned char *edits, std::size_t size)
{
    KslModuleScope **slot = screen_slot();
    if (!slot)
        return -1;
    if (!edits) {
        ksl_free_screen_module(slot);
        return 0;
    }
    std::string saved = ksl_message_module();
    ksl_set_message_module(sm_msg_get(SM_KSLFORM));
    KslProc *procs = nullptr;
    int status = 0;
    if (!ksl_edits_have_presplit(edits, size) || ksl_unpack_binary(edits, size, &procs) != 0)
        status = ksl_compile_source(ksl_read_edit_line(edits, size), &procs);
    if (status == 0)
        ksl_run_screen_module(procs, slot, nullptr, sm_cur_screen->name);
    ksl_set_message_module(saved);
    return status == 0 ? 0 : -1;
}

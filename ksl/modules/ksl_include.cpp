// Includes: an "include" statement names a module whose text takes the statement's place, as if
// pasted there. While a module is read its include statements are collected as pending; after
// it is read they are processed newest first, so that splicing a later include never moves the
// statements an earlier one still points at. Each module read sets the pending includes of the
// module around it aside and reads one level deeper; nesting stops at a fixed depth.
#include <vector>

#include "ksl/modules/ksl_module.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_messages.h"

namespace {

struct PendingInclude {
    KslProc *proc;
    KslStmt *stmt;
    std::string name;
};

// Where an include being processed was written, for the depth message.
struct IncludeSite {
    std::string module;
    int line;
    std::string text;
};

std::vector<PendingInclude> pending;
std::vector<IncludeSite> sites;
int reading_level;

void splice(KslProc *including, KslStmt *include_stmt, KslProc *included, const std::string &name)
{
    for (KslProc *p = included; p; p = p->next)
        if (p->origin.empty())
            p->origin = name;
    KslStmt *top = nullptr;
    KslProc *named = included;
    if (included && !included->named) {
        top = included->statements;
        named = included->next;
        included->statements = nullptr;
        included->next = nullptr;
        ksl_free_procs(included);
    }
    KslStmt *rest = include_stmt->next;
    KslStmt *joint = include_stmt;
    for (KslStmt *s = top; s; s = s->next) {
        s->line = include_stmt->line;
        joint->next = s;
        joint = s;
    }
    joint->next = named ? nullptr : rest;
    if (!named)
        return;
    KslProc *last = named;
    while (last->next)
        last = last->next;
    KslStmt **end = &last->statements;
    while (*end)
        end = &(*end)->next;
    *end = rest;
    last->next = including->next;
    including->next = named;
}

} // namespace

KslReadLevel::KslReadLevel() : saved_(new std::vector<PendingInclude>(std::move(pending)))
{
    pending.clear();
    reading_level++;
}

KslReadLevel::~KslReadLevel()
{
    auto *saved = static_cast<std::vector<PendingInclude> *>(saved_);
    pending = std::move(*saved);
    delete saved;
    reading_level--;
}

bool ksl_including() { return !sites.empty(); }

int ksl_push_include(KslProc *proc, KslStmt *stmt)
{
    std::string name;
    ksl_split_proc_name(stmt->text.c_str(), &name);
    if (reading_level >= KSL_INCLUDE_DEPTH) {
        const IncludeSite here{ksl_message_module(), stmt->line, stmt->text};
        const IncludeSite &site = sites.empty() ? here : sites.front();
        std::string text = ksl_format_message("%s File: %s line: %d include %s",
                                              {"Exceeds allowable stack depth.", site.module,
                                               std::to_string(site.line), site.text});
        sm_qui_msg(text.c_str());
        return SM_NOFILE;
    }
    if (name.empty())
        return SM_NOARGS;
    pending.push_back({proc, stmt, name});
    return 0;
}

int ksl_scan_includes(KslProc *procs)
{
    for (KslProc *p = procs; p; p = p->next)
        for (KslStmt *s = p->statements; s; s = s->next)
            if (s->type == KSL_INCLUDE)
                if (int status = ksl_push_include(p, s))
                    return status;
    return 0;
}

bool ksl_pop_include(KslProc **proc, KslStmt **stmt, std::string *name)
{
    if (pending.empty())
        return false;
    PendingInclude &top = pending.back();
    *proc = top.proc;
    *stmt = top.stmt;
    *name = std::move(top.name);
    pending.pop_back();
    return true;
}

int ksl_process_includes(KslProc **procs)
{
    (void)procs; // the including procedures are in the list already; splicing keeps it whole
    KslProc *proc;
    KslStmt *stmt;
    std::string name;
    while (ksl_pop_include(&proc, &stmt, &name)) {
        const std::string module = ksl_message_module();
        sites.push_back({module, stmt->line, stmt->text});
        KslProc *included = nullptr;
        // (its reading sets the includes still pending here aside, one level deeper)
        int status = ksl_load_module(name, false, false, &included);
        sites.pop_back();
        ksl_set_message_module(module);
        if (status != 0) {
            pending.clear();
            return status;
        }
        splice(proc, stmt, included, name);
    }
    return 0;
}

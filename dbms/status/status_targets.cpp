// Target variables (ERROR, WARN, RETVAR, RETURN, COUNT, SERIAL), the handler statements that
// name them and the handlers, the clearing of the status before a statement, and the posting
// of an engine's errors and warnings into the status variables and the targets.
#include <cstdio>
#include <cstring>
#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/status/dm_status.h"
#include "dbms/status/status_internal.h"
#include "screen/field/field_array.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_messages.h"

namespace {

// Keeps the status variables and the script's own target variables in step with what the engine
// reports. Handler statements store target names and handlers in one process-wide state, and each
// store of new targets clears the status. Before a statement the counters and values are reset;
// while it runs, engines post errors and warnings, and the counters pick the occurrence each one
// goes to. Target names are kept as text and resolved again at each write, so a name that cannot
// be resolved then is simply not written. DBI4 mode leaves the values alone when clearing.
int error_counter = 0;
int warn_counter = 0;

bool flag_mode(const DmEngine *e) { return e && (e->caps & DM_CAP_WARN_FLAGS); }

const char *const kHandlerKinds[] = {"STOP", "CONTINUE", "CALL", "KSL"};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const char *skip_blanks(const char *p)
{
    while (p && *p && is_blank(*p))
        p++;
    return p;
}

// Reads a target name: a word up to a blank, at most 31 characters. False when none can be read.
bool read_name(const char **cursor, std::string &out)
{
    const char *p = skip_blanks(*cursor);
    const char *start = p;
    // A comma ends a name as a blank does, so "code,msg" yields "code" and leaves the cursor at
    // "msg". On failure the cursor is not moved.
    while (*p && !is_blank(*p) && *p != ',')
        p++;
    size_t n = static_cast<size_t>(p - start);
    if (n == 0 || n > DM_NAME_MAX)
        return false;
    out.assign(start, n);
    if (*p == ',')
        p++;
    *cursor = skip_blanks(p);
    return true;
}

// No word at all means STOP. An unknown word answers DM_BAD_ARGS before the slot is touched, so
// the handler in force stays.
int set_handler(DmHandlerSlot &slot, const char *rest)
{
    const char *p = skip_blanks(rest ? rest : "");
    const char *word = p;
    while (*p && !is_blank(*p))
        p++;
    std::string kind_word(word, static_cast<size_t>(p - word));
    for (char &c : kind_word)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    int kind = kind_word.empty() ? DM_KIND_STOP : -1;
    for (int k = 0; k < 4 && kind < 0; k++)
        if (kind_word == kHandlerKinds[k])
            kind = k;
    if (kind < 0)
        return DM_BAD_ARGS;
    std::string name = skip_blanks(p);
    while (!name.empty() && is_blank(name.back()))
        name.pop_back();
    if (name.size() > 255)
        name.resize(255);
    slot.kind = kind;
    // STOP and CONTINUE keep no name, even when text follows the word.
    slot.name = kind >= DM_KIND_CALL ? name : std::string();
    return 0;
}

// The field reference of a target name: a field, an @-variable or a variable of the running
// script procedure.
bool target_ref(const std::string &name, int occurrence, FieldRef *ref)
{
    RefSpec parsed{};
    const char *p = name.c_str();
    const char *at = nullptr;
    if (calc_parse_ref(&parsed, &p, 0, 0, CALC_SPACE_ENDS, &at) != 0)
        return false;
    fref_init(ref);
    if (!fref_from_parse(&parsed, ref, occurrence, FREF_WRITE))
        return false;
    // The parsed reference may stand on another occurrence, for example when the name carries its
    // own subscript, so the wanted one is set explicitly.
    if (occurrence > 0 && ref->occurrence != occurrence && !fref_set_occ(ref, occurrence, FREF_WRITE)) {
        fref_release(ref, 0);
        return false;
    }
    return true;
}

// Never below 1, even for an empty or unresolvable name, so an engine's occurrence count taken
// from it always leaves room for one posting.
int target_max_occurs(const std::string &name)
{
    FieldRef ref;
    if (name.empty() || !target_ref(name, 1, &ref))
        return 1;
    int n = fref_max_occurs(&ref);
    fref_release(&ref, 0);
    return n < 1 ? 1 : n;
}

void target_clear(const std::string &name)
{
    FieldRef ref;
    if (name.empty() || !target_ref(name, 1, &ref))
        return;
    fref_clear(&ref, 0);
    fref_release(&ref, 0);
}

} // namespace

// The state is built at the first call, so it can be used from any start-up code regardless of
// initialisation order.
DmStatusState &dm_status_state()
{
    static DmStatusState state;
    return state;
}

DmStatementState &dm_statement()
{
    static DmStatementState state;
    return state;
}

// After this the next error and warning go to occurrence 1, and the next warning first clears the
// WARN targets.
void dm_reset_posting_counters()
{
    error_counter = 0;
    warn_counter = 0;
    dm_status_state().warned_since_reset = false;
}

// An unset target counts as success and answers 0; -1 means that the name could not be resolved or
// written.
int dm_target_put(const std::string &name, int occurrence, const std::string &text)
{
    if (name.empty())
        return 0;
    FieldRef ref;
    if (!target_ref(name, occurrence, &ref))
        return -1;
    int status = fref_put_text(&ref, text.c_str()) < 0 ? -1 : 0;
    fref_release(&ref, 0);
    return status;
}

int dm_target_put_long(const std::string &name, int occurrence, long value)
{
    return dm_target_put(name, occurrence, std::to_string(value));
}

void dm_target_fill(const std::string &name, const char *text)
{
    if (name.empty())
        return;
    int count = target_max_occurs(name);
    for (int k = 1; k <= count; k++)
        dm_target_put(name, k, text);
}

void dm_clear_status()
{
    // The counters are reset before the DBI4 check, so posting starts again at occurrence 1 in
    // both modes.
    dm_reset_posting_counters();
    if (dm_dbi4_mode())
        return;
    DmStatusState &s = dm_status_state();
    DmEngine *e = dm_current_engine();
    bool flags = flag_mode(e);
    dm_target_put_long(s.retvar_code, 1, 0);
    dm_target_put(s.retvar_msg, 1, "");
    dm_target_put_long(s.count_var, 1, 0);
    dm_target_put_long(s.serial_var, 1, 0);
    dm_target_put(s.return_var, 1, "");
    dm_target_fill(s.error_code, "0");
    target_clear(s.error_text);
    // With warning flags a target holds "W" or nothing, so the cleared value is empty and not "0".
    dm_target_fill(s.warn_code, flags ? "" : "0");
    target_clear(s.warn_text);

    dm_stvar_ltofield(DM_SV_RETCODE, 1, 0);
    dm_stvar_ltofield(DM_SV_WARNCODE, 1, 0);
    dm_stvar_ltofield(DM_SV_ROWCOUNT, 1, 0);
    dm_stvar_ltofield(DM_SV_SERIAL, 1, 0);
    dm_stvar_putfield(DM_SV_RETMSG, 1, "");
    dm_stvar_putfield(DM_SV_WARNMSG, 1, "");
    dm_stvar_putfield(DM_SV_ENGRETURN, 1, "");
    int errors = e ? e->errcode_occurs : 1;
    // The engine's count follows the ERROR target's size and can exceed the status arrays, hence
    // the second bound.
    for (int k = 1; k <= errors && k <= kDmStatusOccurrences; k++) {
        dm_stvar_ltofield(DM_SV_ENGERRCODE, k, 0);
        dm_stvar_putfield(DM_SV_ENGERRMSG, k, "");
    }
    // Eight matches the number of flag bits that dm_post_warning spreads over the occurrences.
    int warnings = flags ? 8 : (e ? e->errmsg_occurs : 1);
    for (int k = 1; k <= warnings && k <= kDmStatusOccurrences; k++) {
        if (flags)
            dm_stvar_putfield(DM_SV_ENGWARNCODE, k, "");
        else
            dm_stvar_ltofield(DM_SV_ENGWARNCODE, k, 0);
        dm_stvar_putfield(DM_SV_ENGWARNMSG, k, "");
    }
    if (e && e->sqlstate_occurs > 0) {
        // Only the first occurrence gets the success state; the others are blank. The engine's own
        // copy is reset as well, because dm_post_error posts from it.
        dm_stvar_putfield(DM_SV_ERRSQLSTATE, 1, "00000");
        std::strcpy(e->sqlstate, "00000");
        for (int k = 2; k <= e->sqlstate_occurs && k <= kDmStatusOccurrences; k++)
            dm_stvar_putfield(DM_SV_ERRSQLSTATE, k, "");
    }
    if (e && e->warn_sqlstate_occurs > 0) {
        dm_stvar_putfield(DM_SV_WARNSQLSTATE, 1, "00000");
        std::strcpy(e->warn_sqlstate, "00000");
        for (int k = 2; k <= e->warn_sqlstate_occurs && k <= kDmStatusOccurrences; k++)
            dm_stvar_putfield(DM_SV_WARNSQLSTATE, k, "");
    }
}

void dm_reset_status(void)
{
    DmEngine *e = dm_current_engine();
    if (e) {
        e->err_code = 0;
        // -1 means no descriptor; dm_post_error then writes the plain code to the target.
        e->err_desc = -1;
        if (e->err_text)
            e->err_text[0] = '\0';
        e->warn_code = 0;
        e->warn_desc = -1;
        if (e->warn_text)
            e->warn_text[0] = '\0';
        // In DBI4 mode the counts of the previous statement stay readable.
        if (!dm_dbi4_mode()) {
            e->row_count = 0;
            e->serial = 0;
            e->proc_return = 0;
        }
        e->dm_warn_code = 0;
    }
    dm_clear_status();
}

int dm_handler_statement(int type, const char *rest)
{
    DmStatusState &s = dm_status_state();
    rest = rest ? rest : "";
    switch (type) {
    case DM_H_ONERROR: return set_handler(s.onerror, rest);
    case DM_H_ONENTRY: return set_handler(s.onentry, rest);
    case DM_H_ONEXIT: return set_handler(s.onexit, rest);
    case DM_H_ERROR_CONTINUE:
        s.onerror.kind = DM_KIND_CONTINUE;
        return 0;
    default: break;
    }
    // Both names are read before anything is stored, so a bad name leaves the old targets in
    // place. An empty statement gives empty names, which switches the targets off.
    std::string first, second;
    const char *p = skip_blanks(rest);
    if (*p) {
        if (!read_name(&p, first))
            return DM_BAD_ARGS;
        if ((type == DM_H_RETVAR || type == DM_H_ERROR || type == DM_H_WARN) && *p &&
            !read_name(&p, second))
            return DM_BAD_ARGS;
    }
    DmEngine *e = dm_current_engine();
    auto occurrences = [&first]() { return target_max_occurs(first); };
    switch (type) {
    case DM_H_RETVAR:
        s.retvar_code = first;
        s.retvar_msg = second;
        break;
    case DM_H_ERROR:
        s.error_code = first;
        s.error_text = second;
        if (e)
            e->errcode_occurs = occurrences();
        // In DBI4 mode naming an ERROR target also means that the script goes on after errors;
        // removing the target brings STOP back.
        if (dm_dbi4_mode())
            s.onerror.kind = first.empty() ? DM_KIND_STOP : DM_KIND_CONTINUE;
        break;
    case DM_H_WARN:
        s.warn_code = first;
        s.warn_text = second;
        if (e)
            e->errmsg_occurs = occurrences();
        break;
    case DM_H_RETURN: s.return_var = first; break;
    case DM_H_COUNT: s.count_var = first; break;
    case DM_H_SERIAL: s.serial_var = first; break;
    default: return DM_BAD_CMD;
    }
    // The new targets start from cleared values instead of whatever the fields held, except in
    // DBI4 mode.
    dm_clear_status();
    return 0;
}

// Copies the current engine's error fields to the next occurrence, so the engine must fill them
// before calling.
int dm_post_error(void)
{
    DmEngine *e = dm_current_engine();
    if (!e)
        return DM_NODATABASE;
    DmStatusState &s = dm_status_state();
    int limit = e->errcode_occurs < 1 ? 1 : e->errcode_occurs;
    if (limit > kDmStatusOccurrences)
        limit = kDmStatusOccurrences;
    // Occurrences are reused in a ring: with a limit of 3 the fourth error overwrites occurrence
    // 1.
    if (++error_counter > limit)
        error_counter = 1;
    int occ = error_counter;
    if (occ > s.errors_used)
        s.errors_used = occ;
    dm_stvar_ltofield(DM_SV_ENGERRCODE, occ, e->err_code);
    dm_stvar_ltofield(DM_SV_ENGERRDESC, occ, e->err_desc);
    if (e->sqlstate_occurs > 0)
        dm_stvar_putfield(DM_SV_ERRSQLSTATE, occ, e->sqlstate);
    if (e->err_desc != -1) {
        char text[32];
        // Code 12 with descriptor 7 reaches the target as "000012:000007".
        std::snprintf(text, sizeof text, "%06ld:%06d", e->err_code, e->err_desc);
        dm_target_put(s.error_code, occ, text);
    } else {
        dm_target_put_long(s.error_code, occ, e->err_code);
    }
    const char *engine_text = e->err_text ? e->err_text : "";
    dm_target_put(s.error_text, occ, engine_text);
    // With no target to take the text, DBI4 mode shows the statement and the engine's text at
    // once.
    if (s.error_text.empty() && dm_dbi4_mode() && e->err_code != 0) {
        sm_quiet_err(dm_statement().full_text.c_str());
        sm_quiet_err(engine_text);
    }
    dm_stvar_putfield(DM_SV_ENGERRMSG, occ, engine_text);
    return 0;
}

int dm_post_warning(void)
{
    DmEngine *e = dm_current_engine();
    if (!e)
        return DM_NODATABASE;
    DmStatusState &s = dm_status_state();
    // Clearing waits for the first warning after a reset, so later warnings of the same statement
    // add to the targets.
    if (!s.warned_since_reset) {
        s.warned_since_reset = true;
        target_clear(s.warn_code);
        target_clear(s.warn_text);
    }
    const char *text = e->warn_text ? e->warn_text : "";
    if (flag_mode(e)) {
        if (e->warn_sqlstate_occurs > 0)
            dm_stvar_putfield(DM_SV_WARNSQLSTATE, 1, e->warn_sqlstate);
        for (int i = 1; i <= 8; i++) {
            // Bit i-1 belongs to occurrence i: a warn_code of 5 sets "W" in 1 and 3. The status
            // variables of unset bits are blanked, while the targets rely on the clearing above.
            bool set = (e->warn_code >> (i - 1)) & 1;
            dm_stvar_putfield(DM_SV_ENGWARNCODE, i, set ? "W" : "");
            if (set)
                dm_target_put(s.warn_code, i, "W");
        }
        return 0;
    }
    int limit = e->errmsg_occurs < 1 ? 1 : e->errmsg_occurs;
    if (++warn_counter > limit)
        warn_counter = 1;
    int occ = warn_counter;
    // The limit here follows the WARN target's size alone, so the occurrence is checked against
    // the status array before the SQLSTATE is stored.
    if (e->warn_sqlstate_occurs > 0 && occ <= kDmStatusOccurrences)
        dm_stvar_putfield(DM_SV_WARNSQLSTATE, occ, e->warn_sqlstate);
    dm_target_put_long(s.warn_code, occ, e->warn_code);
    dm_stvar_ltofield(DM_SV_ENGWARNCODE, -1, e->warn_code);
    dm_target_put(s.warn_text, 1, text);
    dm_stvar_putfield(DM_SV_ENGWARNMSG, -1, text);
    return 0;
}

void dm_set_first_dbi_slot(DmDbiSlot slot) { dm_status_state().first_slot = slot; }
// Null until a slot has been set, and again after dm_status_forget_all.
DmDbiSlot dm_first_dbi_slot() { return dm_status_state().first_slot; }
void dm_set_second_dbi_slot(DmDbiSlot slot) { dm_status_state().second_slot = slot; }
DmDbiSlot dm_second_dbi_slot() { return dm_status_state().second_slot; }

// Assigning fresh objects also drops both callback slots, the kept handler result and the text of
// the statement being run.
void dm_status_forget_all()
{
    DmStatusState &s = dm_status_state();
    s = DmStatusState{};
    dm_statement() = DmStatementState{};
}

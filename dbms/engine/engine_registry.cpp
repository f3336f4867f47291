// Engine registration and removal. Engines form a list, newest first; one is current and every
// operation of the database manager works on it. A registration that fails at any step leaves
// no record behind: the record is linked only after its checks and unlinked again, with
// everything it owns, when the engine refuses request 0 or its private block cannot be had.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbms/blob/dm_blob_internal.h"
#include "dbms/engine/dm_engine_internal.h"
#include "dbms/status/dm_status.h"
#include "dbms/subcmd/dm_subcmd.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"

namespace {

DmEngine *engine_list = nullptr;
DmEngine *current_engine = nullptr;

bool name_has_blank(const char *name)
{
    return std::strchr(name, ' ') || std::strchr(name, '\t');
}

// The match is exact and case-sensitive, and the current engine stays as it is.
DmEngine *find_by_name(const char *name)
{
    for (DmEngine *e = engine_list; e; e = e->next)
        if (std::strcmp(e->name, name) == 0)
            return e;
    return nullptr;
}

// Runs before request 0, so the support routine can still replace any of these values. Fields not
// set here keep the zeros of the record's calloc.
void engine_defaults(DmEngine *e)
{
    std::memset(e->keyword_mask, 0xff, sizeof e->keyword_mask);
    e->errcode_occurs = 1;
    e->errmsg_occurs = 1;
    e->err_desc = -1;
    e->warn_desc = -1;
    e->escape_char = '\'';
    e->quote_chars = "'\"";
    e->null_literal = "NULL";
    e->is_null_text = " is NULL ";
    e->equals_text = " = ";
    e->param_marker = ':';
    e->bind_names_kept = 1;
    e->name_case = 1;
    e->sqlstate_occurs = 1;
    e->warn_sqlstate_occurs = 1;
    std::strcpy(e->sqlstate, "00000");
    std::strcpy(e->warn_sqlstate, "00000");
}

// The words in arg_vector point into the shared statement buffer, so only the vector itself is
// freed. The list is not touched here: unlink the record first.
void free_record(DmEngine *e)
{
    std::free(e->private_block);
    std::free(e->engine_lib);
    std::free(e->model_lib);
    std::free(e->arg_vector);
    std::free(e->err_text);
    std::free(e->warn_text);
    std::free(e->name);
    std::free(e);
}

// Walking the addresses of the links lets the head be removed like any other record. The record
// itself is not freed.
void unlink_engine(DmEngine *e)
{
    for (DmEngine **link = &engine_list; *link; link = &(*link)->next)
        if (*link == e) {
            *link = e->next;
            return;
        }
}

// The engine must be current while it is taken down, because dm_callsup reaches only the current
// engine's support routine.
void remove_engine(DmEngine *e)
{
    DmEngine *previous = current_engine;
    current_engine = e;
    // The engine hears of its blob variables going, then of its connections closing, before it
    // is reset.
    dm_blob_free_all(e);
    if (e->connected_count > 0 || e->conns)
        dm_conn_free_all(e);
    dm_trans_free_all(e);
    dm_callsup(DM_REQ_RESET);
    // A pointer to the record about to be freed must not survive here. With the list C, B, A and C
    // current, removing C makes B current, while removing A leaves C current.
    current_engine = previous == e ? nullptr : previous;
    unlink_engine(e);
    free_record(e);
    if (!current_engine)
        current_engine = engine_list;
}

} // namespace

DmEngine *dm_engine_list() { return engine_list; }

void dm_set_current_engine(DmEngine *engine) { current_engine = engine; }

DmEngine *dm_current_engine(void) { return current_engine; }

int dm_init(const char *name, DmSupportRoutine support, int flags, const char *args)
{
    if (!support || !name)
        return DM_BAD_ARGS;
    dm_set_first_dbi_slot(nullptr);
    // The low four bits choose the name case, 0 to 3. Flags 0x12 give case 2 and are also stored
    // whole in engine_flags, whereas 0x02 gives case 2 and leaves engine_flags at 0.
    int case_mode = flags & 0x0f;
    if (case_mode > 3 || name_has_blank(name))
        return DM_BAD_ARGS;
    // A support routine can serve only one registered engine, even under a different name.
    for (DmEngine *e = engine_list; e; e = e->next)
        if (std::strcmp(e->name, name) == 0 || e->support == support)
            return DM_ALREADY_INIT;
    auto *e = static_cast<DmEngine *>(std::calloc(1, sizeof(DmEngine)));
    char *copy = static_cast<char *>(std::malloc(std::strlen(name) + 1));
    // The extra slot holds the null that dm_parse_args writes after the last of up to DM_MAX_ARGS
    // words.
    auto **vector = static_cast<char **>(std::calloc(DM_MAX_ARGS + 1, sizeof(char *)));
    if (!e || !copy || !vector) {
        std::free(e);
        std::free(copy);
        std::free(vector);
        return -1;
    }
    std::strcpy(copy, name);
    e->name = copy;
    e->arg_vector = vector;
    e->support = support;
    engine_defaults(e);
    e->next = engine_list;
    engine_list = e;

    DmEngine *previous = current_engine;
    // Both dm_parse_args and dm_callsup work on the current engine, so the new one is current just
    // for them. The earlier one is put back before the status is examined, so a failed
    // registration leaves the caller's engine current.
    current_engine = e;
    if (flags & 0xf0)
        e->engine_flags = flags;
    dm_parse_args(args);
    // Parsing left the caller's raw string here; request 0 finds the split words in arg_vector
    // instead.
    e->req_arg = nullptr;
    int status = dm_callsup(DM_REQ_INIT);
    current_engine = previous;
    // The size is still zero from calloc unless request 0 set it, so the block can only be
    // allocated afterwards.
    if (status == 0 && e->private_size > 0) {
        e->private_block = std::calloc(1, static_cast<size_t>(e->private_size));
        if (!e->private_block)
            status = SM_MALLOC;
    }
    if (status != 0) {
        unlink_engine(e);
        free_record(e);
        return status;
    }
    // Applied after request 0, so a nonzero mode from the caller wins over the engine's own
    // choice; 0 keeps what is there.
    if (case_mode != 0)
        e->name_case = case_mode;
    // Only a registration made while no engine is current selects the new engine.
    if (!current_engine)
        current_engine = e;
    dm_stvar_widen(e);
    return 0;
}

// A null or empty name removes every engine; an unknown name gives -1 and changes nothing.
int dm_reset(const char *name)
{
    if (name && *name) {
        DmEngine *e = find_by_name(name);
        if (!e)
            return -1;
        remove_engine(e);
        return 0;
    }
    while (engine_list)
        remove_engine(engine_list);
    current_engine = nullptr;
    dm_stvar_forget_widths();
    dm_dbi4_defaults_forget();
    dm_subcmd_forget();
    return 0;
}

// A null or empty name means the current engine, so the result is null when there is none.
DmEngine *dm_find_engine(const char *name)
{
    if (!name || !*name)
        return current_engine;
    return find_by_name(name);
}

int dm_is_engine(const char *name) { return dm_find_engine(name) ? 1 : 0; }

const char *dm_model_name(const char *engine_name)
{
    // The next call overwrites this buffer, so callers must copy a name they keep. A model name of
    // "abc" gives "dm_abc1", and longer results are cut to 63 characters.
    static char buffer[64];
    buffer[0] = '\0';
    DmEngine *e = dm_find_engine(engine_name);
    if (e && e->model_name && *e->model_name)
        std::snprintf(buffer, sizeof buffer, "dm_%s1", e->model_name);
    return buffer;
}

bool dm_dbi4_mode() { return sm_option(DBI4COMPATIBLE, SM_OPTION_QUERY) == 1; }

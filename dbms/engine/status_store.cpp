// The store of the database manager's 21 status variables (@dmretcode and its kin). Values are
// kept here, 20 occurrences a variable, each a text or a long; the @-variables the scripts
// read are computed: the field layer calls fill_variable at every read, which copies the store
// into the variable's slots. The per-engine variables are created again, wider, when an engine
// registers that reports more occurrences than any before it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "screen/field/field_ref.h"
#include "vnt/sm_messages.h"

namespace {

// Indexed by the DM_SV_ numbers, so the order must follow them exactly. The names carry the "@",
// which number_of skips when it compares.
const char *const kStatusNames[DM_SV_COUNT] = {
    "@dmtmp", "@dmengerrcode", "@dmengerrdesc", "@dmengerrmsg", "@dmengreturn",
    "@dmengwarncode", "@dmengwarnmsg", "@dmretcode", "@dmretmsg", "@dmrowcount",
    "@dmserial", "@dmwarncode", "@dmwarnmsg", "@dmerrsqlstate", "@dmwarnsqlstate",
    "@sm_tm_initialized", "@tm_occ", "@tm_occ_type", "@tm_pocc", "@tm_save_cursor",
    "@tm_sel_cursor",
};

enum { KIND_TEXT = 2, KIND_LONG = 6 };

// kind says which of value and text counts. The setters empty the one not in use, and a fresh
// occurrence is an empty text.
struct Occurrence {
    int kind = KIND_TEXT;
    long value = 0;
    std::string text;
    // Room for 12 characters and the terminator, so -2147483648 with its 11 fits; snprintf cuts
    // anything longer. dm_stvar_fptr returns a pointer to it, which is why it lives in the store
    // and not on the stack.
    char formatted[13] = {};
};

struct Variable {
    Occurrence occ[kDmStatusOccurrences];
    int highest = 0;
    int created = 0; // occurrences the @-variable was created with
};

Variable store[DM_SV_COUNT];

// Largest counts over all engines registered so far.
int widest_errcode = 0, widest_errmsg = 0, widest_sqlstate = 0, widest_warn_sqlstate = 0,
    widest_warncode = 0;

bool valid(int number, int occurrence)
{
    return number >= 0 && number < DM_SV_COUNT && occurrence >= 1 &&
           occurrence <= kDmStatusOccurrences;
}

int number_of(const char *bare_name)
{
    for (int n = 0; n < DM_SV_COUNT; n++)
        if (std::strcmp(kStatusNames[n] + 1, bare_name) == 0)
            return n;
    return -1;
}

void format_long(Occurrence &o)
{
    std::snprintf(o.formatted, sizeof o.formatted, "%-ld", o.value);
}

// Called by the field layer whenever the variable is read (and when it is made).
int fill_variable(const char *name, int, int, char *data, int slot_length, int max_occurrences)
{
    int number = number_of(name);
    if (number < 0)
        return 0;
    Variable &v = store[number];
    // A null data pointer asks for no copy: the variable's stored occurrences go back to empty
    // texts.
    if (!data) {
        for (Occurrence &o : v.occ)
            o = Occurrence{};
        v.highest = 0;
        return 0;
    }
    int count = max_occurrences < kDmStatusOccurrences ? max_occurrences : kDmStatusOccurrences;
    for (int k = 0; k < count; k++) {
        Occurrence &o = v.occ[k];
        const char *text = "";
        if (o.kind == KIND_LONG) {
            format_long(o);
            text = o.formatted;
        } else {
            text = o.text.c_str();
        }
        char *slot = data + static_cast<size_t>(k) * static_cast<size_t>(slot_length);
        size_t n = std::strlen(text);
        // A text as long as the slot or longer fills it without a terminator; a shorter one is
        // padded with zero bytes. "0" in a slot of 11 is followed by ten of them, so nothing of an
        // earlier, longer value remains.
        if (n > static_cast<size_t>(slot_length))
            n = static_cast<size_t>(slot_length);
        std::memcpy(slot, text, n);
        if (n < static_cast<size_t>(slot_length))
            std::memset(slot + n, 0, static_cast<size_t>(slot_length) - n);
    }
    return 0;
}

int create(int number, int length, int occurrences)
{
    int status = at_var_create(kStatusNames[number], length, occurrences, 0, fill_variable, number);
    if (status != 0)
        return status == -3 ? SM_MALLOC : -1;
    store[number].created = occurrences;
    return 0;
}

// Raises the recorded width and answers 1 only if more is wanted than before, which tells the
// caller to create the variable again. Widths never shrink here; dm_stvar_forget_widths alone
// resets them.
int grow(int &widest, int wanted)
{
    if (wanted <= widest)
        return 0;
    widest = wanted;
    return 1;
}

} // namespace

const char *dm_stvar_name(int number)
{
    return number >= 0 && number < DM_SV_COUNT ? kStatusNames[number] : nullptr;
}

int dm_stvar_ltofield(int number, int occurrence, long value)
{
    // Occurrences count from 1, and -1 stands for the first; the other three accessors treat it
    // the same way.
    if (occurrence == -1)
        occurrence = 1;
    if (!valid(number, occurrence))
        return -1;
    Variable &v = store[number];
    Occurrence &o = v.occ[occurrence - 1];
    o.kind = KIND_LONG;
    o.value = value;
    o.text.clear();
    if (occurrence > v.highest)
        v.highest = occurrence;
    return 0;
}

int dm_stvar_putfield(int number, int occurrence, const char *text)
{
    if (occurrence == -1)
        occurrence = 1;
    if (!valid(number, occurrence))
        return -1;
    Variable &v = store[number];
    Occurrence &o = v.occ[occurrence - 1];
    try {
        // Assigned before kind and value change: if memory runs out, the occurrence keeps its old
        // contents and SM_MALLOC is returned.
        o.text.assign(text ? text : "");
    } catch (const std::bad_alloc &) {
        return SM_MALLOC;
    }
    o.kind = KIND_TEXT;
    o.value = 0;
    if (occurrence > v.highest)
        v.highest = occurrence;
    return 0;
}

long dm_stvar_lngval(int number, int occurrence)
{
    if (occurrence == -1)
        occurrence = 1;
    if (!valid(number, occurrence))
        return 0;
    const Occurrence &o = store[number].occ[occurrence - 1];
    if (o.kind == KIND_LONG)
        return o.value;
    // A text is read as far as it starts with a number: "12 rows" gives 12, "abc" gives 0.
    return o.text.empty() ? 0 : std::strtol(o.text.c_str(), nullptr, 10);
}

const char *dm_stvar_fptr(int number, int occurrence)
{
    if (occurrence == -1)
        occurrence = 1;
    if (!valid(number, occurrence))
        return nullptr;
    // The pointer returned leads into the store and is good only until this occurrence is set or
    // cleared.
    Occurrence &o = store[number].occ[occurrence - 1];
    if (o.kind == KIND_LONG) {
        format_long(o);
        return o.formatted;
    }
    if (o.kind == KIND_TEXT)
        return o.text.c_str();
    return nullptr;
}

int dm_stvar_occurrences(int number)
{
    return number >= 0 && number < DM_SV_COUNT ? store[number].created : 0;
}

void dm_stvar_clear_all()
{
    for (Variable &v : store) {
        for (Occurrence &o : v.occ)
            o = Occurrence{};
        v.highest = 0;
    }
}

int dm_stvar_create()
{
    // The variables whose size does not depend on an engine. The remaining six, for engine errors,
    // engine warning codes and SQL states, are created by dm_stvar_widen.
    static const struct {
        int number, length, occurrences;
    } fixed[] = {
        {DM_SV_ENGRETURN, 11, 1},      {DM_SV_ENGWARNMSG, 255, 1},   {DM_SV_TMP, 1, 1},
        {DM_SV_RETCODE, 11, 1},        {DM_SV_RETMSG, 255, 1},       {DM_SV_ROWCOUNT, 11, 1},
        {DM_SV_SERIAL, 11, 1},         {DM_SV_TM_INITIALIZED, 1, 1}, {DM_SV_TM_OCC, 10, 1},
        {DM_SV_TM_OCC_TYPE, 1, 1},     {DM_SV_TM_POCC, 1, 1},        {DM_SV_TM_SAVE_CURSOR, 31, 1},
        {DM_SV_TM_SEL_CURSOR, 31, 1},  {DM_SV_WARNCODE, 11, 1},      {DM_SV_WARNMSG, 255, 1},
    };
    int result = 0;
    // A failure does not stop the loop, so the other variables are still created; the last failing
    // status is returned.
    for (const auto &row : fixed)
        if (int status = create(row.number, row.length, row.occurrences))
            result = status;
    for (int n : {DM_SV_ENGRETURN, DM_SV_RETCODE, DM_SV_ROWCOUNT, DM_SV_SERIAL, DM_SV_TM_OCC,
                  DM_SV_TM_POCC, DM_SV_TM_OCC_TYPE, DM_SV_WARNCODE})
        dm_stvar_ltofield(n, 1, 0);
    for (int n : {DM_SV_ENGWARNMSG, DM_SV_RETMSG, DM_SV_TM_SAVE_CURSOR, DM_SV_TM_SEL_CURSOR,
                  DM_SV_WARNMSG})
        dm_stvar_putfield(n, 1, "");
    dm_stvar_putfield(DM_SV_TM_INITIALIZED, 1, "0");
    // Engines registered before the variables existed widen them now.
    int errcode = widest_errcode, errmsg = widest_errmsg, sqlstate = widest_sqlstate,
        warn_sqlstate = widest_warn_sqlstate, warncode = widest_warncode;
    // The widths are copied first and then forgotten, because grow would otherwise find them
    // already reached and dm_stvar_widen would create nothing.
    dm_stvar_forget_widths();
    // Zero means that no engine has been registered, since dm_stvar_widen records at least 1 for
    // each.
    if (errcode > 0) {
        DmEngine wide{};
        wide.errcode_occurs = errcode;
        wide.errmsg_occurs = errmsg;
        wide.sqlstate_occurs = sqlstate;
        wide.warn_sqlstate_occurs = warn_sqlstate;
        // The width is 1 or 8, and 8 arises only from this flag, so the flag can be recovered from
        // the width.
        wide.caps = warncode > 1 ? DM_CAP_WARN_FLAGS : 0;
        dm_stvar_widen(&wide);
    }
    return result;
}

void dm_stvar_forget_widths()
{
    widest_errcode = widest_errmsg = widest_sqlstate = widest_warn_sqlstate = widest_warncode = 0;
}

int dm_stvar_widen(const DmEngine *engine)
{
    // Keeps a count within 1 and the size of the store: an engine that reports 0 gets 1
    // occurrence, one that reports 50 gets 20.
    auto cap = [](int n) { return n < 1 ? 1 : (n > kDmStatusOccurrences ? kDmStatusOccurrences : n); };
    int result = 0;
    // The first failure is kept, while the remaining variables are still attempted.
    auto keep = [&result](int status) {
        if (status && !result)
            result = status;
    };
    bool any = false;
    if (grow(widest_errcode, cap(engine->errcode_occurs))) {
        keep(create(DM_SV_ENGERRCODE, 13, widest_errcode));
        keep(create(DM_SV_ENGERRDESC, 11, widest_errcode));
        any = true;
    }
    if (grow(widest_sqlstate, cap(engine->sqlstate_occurs))) {
        keep(create(DM_SV_ERRSQLSTATE, 6, widest_sqlstate));
        any = true;
    }
    if (grow(widest_warn_sqlstate, cap(engine->warn_sqlstate_occurs))) {
        keep(create(DM_SV_WARNSQLSTATE, 6, widest_warn_sqlstate));
        any = true;
    }
    if (grow(widest_errmsg, cap(engine->errmsg_occurs))) {
        keep(create(DM_SV_ENGERRMSG, 255, widest_errmsg));
        any = true;
    }
    if (grow(widest_warncode, (engine->caps & DM_CAP_WARN_FLAGS) ? 8 : 1)) {
        keep(create(DM_SV_ENGWARNCODE, 11, widest_warncode));
        any = true;
    }
    // One widened variable is enough to give the first occurrence of the error codes and SQL
    // states their start values again.
    if (any)
        dm_stvar_engine_start_values();
    return result;
}

void dm_stvar_engine_start_values()
{
    // Before the first engine registers these variables do not exist yet, so there is nothing to
    // set.
    if (widest_errcode == 0)
        return;
    dm_stvar_ltofield(DM_SV_ENGERRCODE, 1, 0);
    dm_stvar_putfield(DM_SV_ERRSQLSTATE, 1, "00000");
    dm_stvar_putfield(DM_SV_WARNSQLSTATE, 1, "00000");
    dm_stvar_ltofield(DM_SV_ENGERRDESC, 1, -1);
}

// KSL variables: the local variables of a frame, the module variables of a module scope and the
// global store, each found through a 12-bit name hash and a presence bitmap. Within a list,
// variables of one hash stand together, so a lookup stops at the end of that run.
#include <charconv>
#include <cstdint>
#include <cstdlib>

#include "foundation/messages/yes_no_decimal.h"
#include "ksl/calc/calc.h"
#include "ksl/calls/ksl_engine.h"
#include "ksl/exec/ksl_exec.h"
#include "ksl/exec/ksl_ref.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_messages.h"

namespace {

// Counts the changes of which variables exist (made, replaced or freed anywhere).
std::uint64_t generation = 1;
// Counts the changes of module and global variables; frames' own variables have their stamps
// (KslFrame::vars_stamp), taken from frame_stamps.
std::uint64_t module_generation = 1;
std::uint64_t frame_stamps = 1;

// Freed variables kept for the next ones made: a call makes and frees its parameters every
// time, and a kept record brings its buffers along. Only small ones are kept.
constexpr std::size_t kSpareVars = 64;
constexpr std::size_t kSpareOccurrences = 4;
struct SpareVars {
    KslVar *first = nullptr;
    std::size_t count = 0;
    ~SpareVars()
    {
        while (first) {
            KslVar *next = first->next;
            delete first;
            first = next;
        }
    }
} spare_vars;

void retire_var(KslVar *var)
{
    if (spare_vars.count >= kSpareVars || var->values.capacity() > kSpareOccurrences) {
        delete var;
        return;
    }
    var->next = spare_vars.first;
    spare_vars.first = var;
    spare_vars.count++;
}

// A variable record as new: the length and occurrences given, every text empty.
KslVar *fresh_var(int length, int hash, const std::string &name, int occurrences)
{
    KslVar *var = spare_vars.first;
    if (var) {
        spare_vars.first = var->next;
        spare_vars.count--;
        var->next = nullptr;
        var->flags = 1;
        // The same shape again (a call's parameter made anew) keeps its buffers.
        if (var->values.size() == static_cast<std::size_t>(occurrences)) {
            for (std::string &value : var->values)
                value.clear();
        } else {
            var->values.clear();
        }
        // Readings are kept as slots (texts are read anew): a parameter's is noted again at once.
        for (KslVarReading &reading : var->readings)
            reading = KslVarReading{};
    } else {
        var = new KslVar;
    }
    var->length = length;
    var->hash = hash;
    if (var->name != name)
        var->name = name;
    var->values.resize(static_cast<std::size_t>(occurrences));
    return var;
}

struct Store {
    KslVar **list;
    unsigned char *bitmap;
};

unsigned char bit_of(int hash) { return static_cast<unsigned char>(128 >> (hash & 7)); }

KslGlobalTable *globals()
{
    if (!ksl_globals()) {
        // Start-up normally hands the table over; a runtime started without it gets its own,
        // kept for the life of the process like the adopted one.
        static KslGlobalTable own{};
        ksl_globals_adopt(&own);
    }
    return ksl_globals();
}

Store global_store(int hash)
{
    KslGlobalTable *table = globals();
    int bucket = (hash >> 3) & 0x1ff;
    return {reinterpret_cast<KslVar **>(&table->chains[bucket]), &table->present[bucket]};
}

Store local_store(KslFrame *frame, int hash)
{
    return {&frame->locals, &frame->local_bitmap[(hash >> 3) & 0x1f]};
}

bool module_store(KslFrame *frame, int hash, Store *out)
{
    if (!frame->module_vars || !frame->module_bitmap)
        return false;
    *out = {frame->module_vars, &frame->module_bitmap[(hash >> 3) & 0x1f]};
    return true;
}

// Names are short: compared here rather than through a library call.
bool same_name(const char *a, const char *b)
{
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

KslVar *find_in(const Store &store, int hash, const char *name, bool move_to_front)
{
    if (!(*store.bitmap & bit_of(hash)))
        return nullptr;
    KslVar *before_run = nullptr;
    KslVar *prev = nullptr;
    for (KslVar *v = *store.list; v; prev = v, v = v->next) {
        if (v->hash != hash)
            continue;
        if (!prev || prev->hash != hash)
            before_run = prev;
        KslVar *run_end = v;
        for (KslVar *w = v; w && w->hash == hash; w = w->next) {
            run_end = w;
            if (!same_name(w->name.c_str(), name))
                continue;
            if (move_to_front && before_run) {
                // The global store keeps recently found names at the front of their bucket.
                KslVar *run_start = before_run->next;
                before_run->next = run_end->next;
                run_end->next = *store.list;
                *store.list = run_start;
            }
            return w;
        }
        return nullptr;
    }
    return nullptr;
}

void insert_in(const Store &store, KslVar *var)
{
    KslVar **at = store.list;
    while (*at && (*at)->hash != var->hash)
        at = &(*at)->next;
    var->next = *at;
    *at = var;
    *store.bitmap |= bit_of(var->hash);
}

void remove_from(const Store &store, KslVar *var)
{
    for (KslVar **at = store.list; *at; at = &(*at)->next) {
        if (*at == var) {
            *at = var->next;
            var->next = nullptr;
            return;
        }
    }
}

} // namespace

int ksl_var_hash(const char *name)
{
    unsigned h = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; p++)
        h = *p + (h >> 13) + 8 * h;
    return static_cast<int>(h & 0xfff);
}

KslVar *ksl_var_lookup(KslFrame *frame, const std::string &name, int mode, bool first_scope_only)
{
    return ksl_var_lookup_name(frame, name.c_str(), mode, first_scope_only);
}

KslVar *ksl_var_lookup_name(KslFrame *frame, const char *name, int mode, bool first_scope_only)
{
    if (!name || !*name)
        return nullptr;
    if (mode == KSL_VAR_GLOBAL) {
        int hash = ksl_var_hash(name);
        return find_in(global_store(hash), hash, name, true);
    }
    if (!frame || (frame->scope & KSL_SCOPE_IN_NATIVE))
        return nullptr;
    // A store holds one variable of a name: the first local (a procedure's first parameter, as
    // a rule) is the one the search would find when it has the name.
    if (frame->locals && same_name(frame->locals->name.c_str(), name))
        return frame->locals;
    int hash = ksl_var_hash(name);
    if (KslVar *v = find_in(local_store(frame, hash), hash, name, false))
        return v;
    Store module;
    if (first_scope_only || !module_store(frame, hash, &module))
        return nullptr;
    return find_in(module, hash, name, false);
}

KslVar *ksl_var_find(const std::string &name)
{
    if (KslVar *v = ksl_var_lookup(ksl_current_frame(), name, KSL_VAR_FRAME, false))
        return v;
    return ksl_var_lookup(nullptr, name, KSL_VAR_GLOBAL, false);
}

int ksl_var_create(KslFrame *frame, bool global, const std::string &name, int length,
                   int occurrences, KslVar **out)
{
    return ksl_var_create_hashed(frame, global, name, ksl_var_hash(name.c_str()), length, occurrences, out);
}

int ksl_var_create_hashed(KslFrame *frame, bool global, const std::string &name, int hash, int length,
                          int occurrences, KslVar **out)
{
    if (length > KSL_VAR_MAX_LENGTH)
        return SM_BIGVAR;
    if (length <= 0)
        length = KSL_VAR_MAX_LENGTH;
    if (occurrences <= 0)
        occurrences = 1;
    if (static_cast<long>(length) * occurrences > KSL_VAR_MAX_BYTES)
        return SM_MALLOC;
    Store store;
    bool local = false;
    if (global)
        store = global_store(hash);
    else if (!frame)
        return SM_NONAME;
    else if ((frame->scope & KSL_SCOPE_OWN_VARS) && module_store(frame, hash, &store))
        ;
    else
        store = local_store(frame, hash), local = true;
    generation++;
    if (local)
        frame->vars_stamp = ++frame_stamps;
    else
        module_generation++;
    if (KslVar *old = find_in(store, hash, name.c_str(), false)) {
        remove_from(store, old);
        retire_var(old);
    }
    KslVar *var = fresh_var(length, hash, name, occurrences);
    insert_in(store, var);
    if (out)
        *out = var;
    return 0;
}

const std::string &ksl_var_get(const KslVar *var, int occurrence)
{
    static const std::string empty;
    if (occurrence == 0)
        occurrence = 1;
    if (!var || occurrence < 1 || static_cast<std::size_t>(occurrence) > var->values.size())
        return empty;
    ksl_var_settle_text(var, occurrence);
    return var->values[static_cast<std::size_t>(occurrence) - 1];
}

int ksl_var_put(KslVar *var, int occurrence, const std::string &text)
{
    if (occurrence == 0)
        occurrence = 1;
    if (!var || occurrence < 1 || static_cast<std::size_t>(occurrence) > var->values.size())
        return -1;
    std::string &slot = var->values[static_cast<std::size_t>(occurrence) - 1];
    slot.assign(text, 0, static_cast<std::size_t>(var->length));
    ksl_var_forget_reading(var, occurrence);
    return 0;
}

namespace {

KslVarReading &reading_slot(const KslVar *var, int occurrence)
{
    if (var->readings.size() < var->values.size())
        var->readings.resize(var->values.size());
    return var->readings[static_cast<std::size_t>(occurrence) - 1];
}

} // namespace

const KslVarReading &ksl_var_reading(const KslVar *var, int occurrence)
{
    KslVarReading &reading = reading_slot(var, occurrence);
    int point = sm_decimal_point();
    if (reading.text_kind == 0 || reading.decimal_point != point) {
        std::string text;
        ksl_var_read(var, occurrence, &text);
        reading = KslVarReading{};
        reading.text_kind = calc_text_number(text.c_str(), nullptr, false, &reading.integer, &reading.real);
        reading.numeric_kind = ksl_numeric_kind(text.c_str(), nullptr);
        reading.decimal_point = point;
    }
    return reading;
}

void ksl_var_forget_reading(const KslVar *var, int occurrence)
{
    std::size_t at = static_cast<std::size_t>(occurrence) - 1;
    if (occurrence >= 1 && at < var->readings.size()) {
        var->readings[at].text_kind = 0;
        var->readings[at].text_pending = false;
    }
}

void ksl_var_write_pending(const KslVar *var, std::size_t at)
{
    KslVarReading &reading = var->readings[at];
    char digits[24];
    auto written = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(reading.real));
    var->values[at].assign(digits, written.ptr);
    reading.text_pending = false;
}

bool ksl_whole_digits(std::string_view text, std::size_t most, long long *n)
{
    std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    std::size_t digits = text.size() - i;
    if (digits == 0 || digits > most || (text[i] == '0' && (digits > 1 || i == 1)))
        return false;
    long long value = 0;
    for (; i < text.size(); i++) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    *n = text[0] == '-' ? -value : value;
    return true;
}

void ksl_var_put_argument(KslVar *var, int occurrence, const std::string &text)
{
    std::size_t at = static_cast<std::size_t>(occurrence) - 1;
    if (occurrence < 1 || at >= var->values.size())
        return;
    std::size_t limit = static_cast<std::size_t>(var->length);
    std::string &slot = var->values[at];
    slot.assign(text.data(), text.size() < limit ? text.size() : limit);
    // A whole number passed on reads as that number: noted now, not read from the text again.
    long long whole = 0;
    if (slot.size() == text.size() && ksl_whole_digits(text, 9, &whole))
        ksl_var_note_whole(var, occurrence, whole);
    else
        ksl_var_forget_reading(var, occurrence);
}

void ksl_var_note_whole(const KslVar *var, int occurrence, long long n)
{
    // Digits with an optional "-": an integer up to nine significant digits, a real beyond.
    KslVarReading &reading = reading_slot(var, occurrence);
    reading = KslVarReading{};
    bool short_enough = std::llabs(n) <= 999999999LL;
    reading.text_kind = short_enough ? KSL_INTEGER : KSL_DOUBLE;
    reading.numeric_kind = reading.text_kind;
    reading.integer = short_enough ? static_cast<int>(n) : 0;
    reading.real = static_cast<double>(n);
    reading.decimal_point = sm_decimal_point();
}

std::uint64_t ksl_var_generation() { return generation; }

// Both parts only grow, so their sum grows whenever either changes.
std::uint64_t ksl_var_scope_generation(const KslFrame *frame) { return frame->vars_stamp + module_generation; }

void ksl_var_new_frame_stamp(KslFrame *frame) { frame->vars_stamp = ++frame_stamps; }

void ksl_free_frame_vars(KslFrame *frame)
{
    generation++;
    frame->vars_stamp = ++frame_stamps;
    // Retired last first, so that the next call's first variable gets the record of this
    // call's first one, whose name (and shape, as a rule) it shares.
    KslVar *reversed = nullptr;
    for (KslVar *vars = frame->locals; vars;) {
        KslVar *next = vars->next;
        vars->next = reversed;
        reversed = vars;
        vars = next;
    }
    frame->locals = nullptr;
    while (reversed) {
        KslVar *next = reversed->next;
        retire_var(reversed);
        reversed = next;
    }
}

KslVar *ksl_take_frame_vars(KslFrame *frame)
{
    generation++;
    frame->vars_stamp = ++frame_stamps;
    KslVar *vars = frame->locals;
    frame->locals = nullptr;
    return vars;
}

void ksl_give_frame_vars(KslFrame *frame, KslVar *vars)
{
    generation++;
    frame->vars_stamp = ++frame_stamps;
    frame->locals = vars;
    for (KslVar *var = vars; var; var = var->next) {
        var->flags = 1;
        for (std::string &value : var->values)
            value.clear();
        for (KslVarReading &reading : var->readings)
            reading = KslVarReading{};
        frame->local_bitmap[(var->hash >> 3) & 0x1f] |= bit_of(var->hash);
    }
}

bool ksl_var_hash_present(KslFrame *frame, int hash)
{
    if (*global_store(hash).bitmap & bit_of(hash))
        return true;
    if (!frame)
        return false;
    if (*local_store(frame, hash).bitmap & bit_of(hash))
        return true;
    Store module;
    return module_store(frame, hash, &module) && (*module.bitmap & bit_of(hash));
}

void ksl_free_vars(KslVar *vars)
{
    // Also the mark of a frame going away: a frame made later at its address is another.
    generation++;
    module_generation++;
    while (vars) {
        KslVar *next = vars->next;
        retire_var(vars);
        vars = next;
    }
}

void ksl_globals_clear(void)
{
    KslGlobalTable *table = ksl_globals();
    if (!table)
        return;
    for (int bucket = 0; bucket < KSL_GLOBAL_CHAINS; bucket++) {
        ksl_free_vars(static_cast<KslVar *>(table->chains[bucket]));
        table->chains[bucket] = nullptr;
        table->present[bucket] = 0;
    }
}

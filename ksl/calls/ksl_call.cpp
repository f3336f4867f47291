// The door into KSL: a call text is looked up, a frame is pushed, its arguments are prepared
// (evaluated for a procedure that begins with a parameter list, split into words otherwise),
// the executor runs the procedure and the frame is popped again. A failed call leaves the frame
// stack as it was before the call.
#include <cstring>

#include "foundation/hooks/hooks_internal.h"
#include "foundation/options/active_call.h"
#include "ksl/calls/ksl_call.h"
#include "ksl/exec/ksl_exec.h"
#include "ksl/calls/ksl_invoke.h"
#include "ksl/modules/ksl_module.h"
#include "ksl/compiled/ksl_proc_code.h"
#include "ksl/exec/ksl_ref.h"
#include "screen/objects/open_screens.h"
#include "screen/ldb/ldb.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

namespace {

// Top of the frame stack, which runs down through the caller links; null when no frame is pushed.
// ksl_eval_args points it at the caller for a while, and ksl_push_context_frame puts in a frame
// without a caller link, so it is not always the frame pushed last.
KslFrame *current_frame;

// Frames of returned calls, kept for the next calls: a call then makes no frame of its own.
constexpr std::size_t kSpareFrames = 32;
// Owns the frames it holds and deletes them when the program ends. new_frame takes a frame out
// before handing it on, so a frame is either here or in use, not both.
struct SpareFrames : std::vector<KslFrame *> {
    ~SpareFrames()
    {
        for (KslFrame *frame : *this)
            delete frame;
    }
} spare_frames;

// A reused frame was cleared by retire_frame, apart from the argument buffers, the return target
// and the module name. The pushing code has to fill in the scope, procedure, module and caller
// itself.
KslFrame *new_frame()
{
    KslFrame *frame = nullptr;
    if (spare_frames.empty()) {
        frame = new KslFrame;
    } else {
        frame = spare_frames.back();
        spare_frames.pop_back();
    }
    ksl_var_new_frame_stamp(frame); // lookups kept for an earlier frame here no longer hold
    return frame;
}

// Takes the frame over: afterwards it is deleted or waiting for the next call, so nobody may touch
// it. The variable pointers are only set to null here; ksl_pop_frame has dealt with what they
// point to. A field added to the frame record needs a reset here unless every push sets it, or the
// next call inherits the old value.
void retire_frame(KslFrame *frame)
{
    if (spare_frames.size() >= kSpareFrames) {
        delete frame;
        return;
    }
    // Field by field rather than from a fresh record: a call pays for this, and the record is
    // large. The return target is left: it is read only once has_return_target says it was set.
    // The argument buffers stay for the next call, and the module name too (every push sets it;
    // a call in the same module then finds it in place).
    frame->caller = nullptr;
    frame->context_field = 0;
    frame->context_occurrence = 0;
    frame->context_flags = KSL_NO_FLAGS;
    frame->scope = 0;
    frame->module_procs = nullptr;
    frame->proc = nullptr;
    frame->current = nullptr;
    frame->args.clear();
    frame->block_level = 0;
    frame->blocks = nullptr;
    std::memset(frame->local_bitmap, 0, sizeof frame->local_bitmap);
    frame->locals = nullptr;
    frame->module_bitmap = nullptr;
    frame->module_vars = nullptr;
    frame->module_entry = nullptr;
    std::memset(frame->own_bitmap, 0, sizeof frame->own_bitmap);
    frame->own_vars = nullptr;
    frame->has_return_target = false;
    frame->prologue_stamp = 0;
    spare_frames.push_back(frame);
}
std::string message_module;
// While this is set, ksl_report_error and ksl_show_error speak even though no KSL procedure is
// executing.
bool installed_call;
bool last_call_missing; // see ksl_last_call_missing

// Argument vectors of returned calls, kept with their buffers for the next calls' arguments.
constexpr std::size_t kSpareArgLists = 32;
std::vector<std::vector<std::string>> spare_arg_lists;

// The range from tab to carriage return also covers newline, vertical tab and form feed. Plain
// comparisons give the same answer in every locale and are harmless for negative char values.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_quote(char c) { return c == '"' || c == '\'' || c == '`'; }

const char *skip(const char *p)
{
    while (*p && is_blank(*p))
        p++;
    return p;
}

// Each argument counts with one byte for a terminator, so "ab" and an empty argument make 3 + 1 =
// 4. ksl_push_arg measures its byte limit this way.
std::size_t arg_bytes(const KslFrame *frame)
{
    std::size_t n = 0;
    for (const std::string &a : frame->args)
        n += a.size() + 1;
    return n;
}

// ksl_proc_bare_name(proc) == name, without making the bare name: this runs for every call.
bool bare_name_is(const KslProc *proc, const std::string &name)
{
    const std::string &full = proc->name;
    // For a stored name "calc (a, b)" the bracket is at 5, the blank before it is dropped, and the
    // four characters "calc" are compared. Both the length and the characters have to match, so
    // "cal" does not find it.
    std::size_t end = full.find('(');
    if (end == std::string::npos)
        end = full.size();
    while (end > 0 && is_blank(full[end - 1]))
        end--;
    return end == name.size() && full.compare(0, end, name) == 0;
}

// The same comparison for a name held as pointer and length, so that ksl_module_proc needs no
// std::string for its search.
bool bare_name_is(const KslProc *proc, const char *name, std::size_t length)
{
    const std::string &full = proc->name;
    std::size_t end = full.find('(');
    if (end == std::string::npos)
        end = full.size();
    while (end > 0 && is_blank(full[end - 1]))
        end--;
    return end == length && full.compare(0, end, name, length) == 0;
}

// The first match in list order wins. Procedures without the named mark are passed over whatever
// their name field holds; they are reached through their module instead.
KslProc *find_named(KslProc *procs, const std::string &name)
{
    for (KslProc *p = procs; p; p = p->next)
        if (p->named && bare_name_is(p, name))
            return p;
    return nullptr;
}

// Restores the installed-call flag when a KSL stand-in ends.
struct InstalledCall {
    bool saved = installed_call;
    InstalledCall() { installed_call = true; }
    ~InstalledCall() { installed_call = saved; }
};

// Fills the new frame's arguments from the text behind the name.
int fill_args(KslFrame *frame, const char *rest)
{
    if (!rest || !*rest)
        return 0;
    // The first statement decides how the text is read. With a parameter list, 1+2 is evaluated as
    // an expression; without one, the same three characters arrive as a word. A frame without a
    // procedure or statements takes words.
    const KslStmt *first = frame->proc ? frame->proc->statements : nullptr;
    if (first && first->type == KSL_PARAM_LIST)
        return ksl_eval_args(frame, rest);
    return ksl_split_args(frame, rest);
}

// The frame keeps field and occurrence as short and the flags as one byte, so callers must stay
// within those ranges.
void set_context(KslFrame *frame, int field, int occurrence, int flags)
{
    frame->context_field = static_cast<short>(field);
    frame->context_occurrence = static_cast<short>(occurrence);
    frame->context_flags = static_cast<unsigned char>(flags);
}

// Pushes a frame for what was found, with written arguments or the given ones, and runs it.
int run_found(const KslLookup &found, const char *rest, const std::vector<std::string> *args,
              int field, int occurrence, int flags, KslResult *result)
{
    // From here on the frame must leave the stack on every path: this function pops it when an
    // argument fails, and otherwise ksl_run_frame takes care of it.
    KslFrame *frame = ksl_push_frame(found);
    int status = args ? 0 : fill_args(frame, rest);
    if (args)
        for (const std::string &a : *args)
            if ((status = ksl_push_arg(frame, a)) != 0)
                break;
    // The caller sees -1 and finds the message number in the result. The procedure has not begun
    // at this point, so no statement of it has run.
    if (status != 0) {
        ksl_pop_frame(frame);
        ksl_result_set_int(result, status);
        return -1;
    }
    // The context is set only now because arguments are evaluated in the caller's frame and
    // context, not in this one.
    set_context(frame, field, occurrence, flags);
    return ksl_run_frame(frame, result);
}

// The frame of a call of a procedure of the running frame's module, as ksl_push_frame makes it
// for what ksl_find_proc finds there (scope 0: the caller's module variables).
KslFrame *push_module_frame(KslProc *proc)
{
    // A frame must be running: its module fields are read without a test.
    KslFrame *caller = current_frame;
    KslFrame *frame = new_frame();
    frame->caller = caller;
    frame->proc = proc;
    frame->module_procs = caller->module_procs;
    frame->current = proc ? proc->statements : nullptr;
    // retire_frame leaves the module name in place, so repeated calls within one module usually
    // skip the string copy.
    if (frame->module_name != caller->module_name)
        frame->module_name = caller->module_name;
    frame->module_bitmap = caller->module_bitmap;
    frame->module_vars = caller->module_vars;
    frame->module_entry = caller->module_entry;
    // Counts this frame as a user of the module; ksl_pop_frame gives the use back with
    // ksl_module_release. A push without this step would release a use it never took.
    if (frame->module_entry)
        ksl_module_use(frame->module_entry);
    current_frame = frame;
    return frame;
}

// A failed call gives -1 and a result that is no integer gives 0. A procedure that itself returns
// -1 cannot be told from a failure here.
int integer_of(int status, const KslResult &result)
{
    if (status != 0)
        return -1;
    return result.type == KSL_TYPE_INT ? static_cast<int>(result.integer) : 0;
}

// The module of a field's or grid's attached text, read for the one call.
int attached_module(const unsigned char *edits, std::size_t size, KslLookup *found)
{
    // Changes the module name that messages show, so the callers save the old name before and put
    // it back afterwards.
    ksl_set_message_module(sm_msg_get(SM_KSLATCH));
    KslProc *procs = nullptr;
    if (!ksl_edits_have_presplit(edits, size) || ksl_unpack_binary(edits, size, &procs) != 0) {
        // The pre-split form is derived from the text; when it does not match, the text holds.
        if (ksl_compile_source(ksl_read_edit_line(edits, size), &procs) != 0)
            return -1;
    }
    // Own variables without the explicit mark make ksl_pop_frame free these procedures after the
    // run. The lookup is therefore good for one call only.
    found->proc = procs;
    found->module_procs = procs;
    found->scope = KSL_SCOPE_OWN_VARS;
    found->module_name = ksl_message_module();
    return 0;
}

} // namespace

// A parameter list read once: names with their lengths and numbers of occurrences as literals.
namespace {

// "(n)" or "[n]" with n a plain decimal literal: the number, or -1 for anything else (an
// expression is evaluated each time, as the statement does).
int literal_in_brackets(const char **cursor, char close)
{
    // The cursor moves only on success. "( 12 )" gives 12 with the cursor behind the bracket;
    // "(1+2)" stops at the plus sign, gives -1 and leaves the cursor on the opening bracket. A
    // leading zero or a sign is refused as well.
    const char *p = skip(*cursor + 1);
    if (*p < '1' || *p > '9')
        return -1;
    long value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        // Tested after every digit, so the value is at most 1000000 before the next multiplication
        // and a long run of digits cannot overflow it.
        if (value > 1000000)
            return -1;
    }
    p = skip(p);
    if (*p != close)
        return -1;
    *cursor = p + 1;
    return static_cast<int>(value);
}

// Reads a parameter list as the declaration parser of the statement reads it; not usable when
// a part is not a literal or the text would fail (the statement then reports it).
std::shared_ptr<const KslParamList> read_param_list(const KslStmt *stmt, const char *text)
{
    // The list starts out not usable and is marked usable only at the very end, so each early
    // return hands back a refusal. The refusal carries the statement and text too, which lets
    // ksl_bind_param_list remember it instead of reading the same text again at every call.
    auto list = std::make_shared<KslParamList>();
    list->stmt = stmt;
    list->text = text;
    const char *p = text;
    do {
        p = skip(p);
        int n = ksl_ident_len(p);
        if (n == 0)
            return list;
        KslParamList::Param param;
        // A name counts with its first 31 characters, and the hash is taken from the shortened
        // name, while the cursor passes the whole identifier. Hashing the long form would not
        // match the name the variable is created under.
        param.name.assign(p, static_cast<std::size_t>(n > 31 ? 31 : n));
        param.hash = ksl_var_hash(param.name.c_str());
        p = skip(p + n);
        bool has_length = false, has_occurrences = false;
        while (*p == '(' || *p == '[') {
            bool length = *p == '(';
            // Length and occurrences may come in either order, as in a(5)[3] or a[3](5), but each
            // only once.
            if (length ? has_length : has_occurrences)
                return list;
            int value = literal_in_brackets(&p, length ? ')' : ']');
            if (value < 1 || (length && value > KSL_VAR_MAX_LENGTH))
                return list;
            (length ? param.length : param.occurrences) = value;
            (length ? has_length : has_occurrences) = true;
            p = skip(p);
        }
        long bytes = static_cast<long>(param.length > 0 ? param.length : KSL_VAR_MAX_LENGTH) *
                     (param.occurrences > 0 ? param.occurrences : 1);
        // A missing length counts as the maximum length and missing occurrences as one. Lengths
        // and occurrences within their own limits can still exceed the total, which is why the
        // product is tested as well.
        if (bytes > KSL_VAR_MAX_BYTES)
            return list; // the statement reports it
        list->params.push_back(std::move(param));
        // Commas are optional: "a(5) b[3], c" gives three parameters, and a comma at the very end
        // is accepted. Two commas in a row leave no identifier to read, so the list is refused.
        p = skip(p);
        if (*p == ',')
            p = skip(p + 1);
    } while (*p);
    list->usable = true;
    return list;
}

} // namespace

// Reads the text anew at each call and stores nothing in a procedure. The pointer returned is
// never null; the caller has to look at usable before trusting the parameters.
std::shared_ptr<const KslParamList> ksl_read_declarations(const KslStmt *stmt, const char *text)
{
    return read_param_list(stmt, text);
}

// False means that nothing was done and the statement must handle the declarations itself. True
// means the list was dealt with, and status then holds 0 or the number of the error that stopped
// it.
bool ksl_bind_param_list(KslFrame *frame, const KslStmt *stmt, const char *text, int *status)
{
    KslProc *proc = frame->proc;
    // Only the statement that opens the procedure can take the call's arguments; the list is kept
    // on the procedure, which has room for one.
    if (!proc || !stmt || !text || proc->statements != stmt)
        return false;
    // Only the statement's own text, which never changes once compiled, is read once.
    const char *own = stmt->text.c_str();
    // Text outside the statement's own buffer, such as an expanded copy, can differ from call to
    // call or share an address with an earlier one, so it must not be remembered by its pointer.
    if (text < own || text > own + stmt->text.size())
        return false;
    if (!proc->params || proc->params->stmt != stmt || proc->params->text != text)
        proc->params = read_param_list(stmt, text);
    const KslParamList &list = *proc->params;
    if (!list.usable)
        return false;
    *status = 0;
    // One running index over all parameters. For a[2], b and the arguments 1, 2, 3, the first two
    // go to a[1] and a[2] and the third to b.
    std::size_t next = 0;
    for (const KslParamList::Param &param : list.params) {
        KslVar *var = nullptr;
        *status = ksl_var_create_hashed(frame, false, param.name, param.hash, param.length, param.occurrences,
                                        &var);
        if (*status != 0)
            return true;
        // With too few arguments the remaining occurrences stay as they were created; arguments
        // left over after the last parameter are ignored.
        for (std::size_t occ = 1; occ <= var->values.size() && next < frame->args.size(); occ++)
            ksl_var_put_argument(var, static_cast<int>(occ), frame->args[next++]);
    }
    return true;
}

KslFrame *ksl_current_frame() { return current_frame; }
// False without a frame, and also while the top frame is marked as being inside native code. The
// search of the running module and the form of error messages depend on this.
bool ksl_executing() { return current_frame && !(current_frame->scope & KSL_SCOPE_IN_NATIVE); }
const std::string &ksl_message_module() { return message_module; }
void ksl_set_message_module(const std::string &name) { message_module = name; }
bool ksl_installed_call() { return installed_call; }
void ksl_set_installed_call(bool on) { installed_call = on; }

// Both %s and %d insert the next value as it stands, since the values are already text: "%s: %d%%"
// with "a" and "5" gives "a: 5%". A placeholder without a value left vanishes, another character
// behind % is copied together with it, and a null format gives an empty text.
std::string ksl_format_message(const char *format, const std::vector<std::string> &values)
{
    std::string out;
    std::size_t next = 0;
    for (const char *p = format ? format : ""; *p; p++) {
        if (p[0] == '%' && (p[1] == 's' || p[1] == 'd')) {
            if (next < values.size())
                out += values[next++];
            p++;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            p++;
        } else {
            out += *p;
        }
    }
    return out;
}

// Returns the number unchanged, shown or not, so that a caller can report and return in one step.
// Nothing is shown unless an include, an installed call or a running procedure is there to receive
// it.
int ksl_report_error(int number, const char *mark, bool no_show, bool plain_form)
{
    if (!(ksl_including() || installed_call || ksl_executing()) || no_show)
        return number;
    // The full form needs a running frame; without one, or when the plain form is asked for, the
    // message carries just the module name.
    if (current_frame && !plain_form) {
        ksl_error_msg(number, mark);
    } else {
        std::string text = ksl_format_message("%s (%s) ", {sm_msg_get(number), message_module});
        sm_qui_msg(text.c_str());
    }
    return number;
}

// Always returns -1, unlike ksl_report_error, which hands the number back. Outside an executing
// procedure, an include or an installed call it stays silent.
int ksl_show_error(int number)
{
    if (ksl_executing()) {
        ksl_error_msg(number, nullptr);
    } else if (ksl_including() || installed_call) {
        std::string text = ksl_format_message("%s (%s)", {sm_msg_get(number), message_module});
        sm_qui_msg(text.c_str());
    }
    return -1;
}

// Returns a pointer into the given text, so the text must outlive its use. calc(3) leaves "(3)",
// and "my proc" 1 2 with the quotes gives the name my proc and leaves "1 2". Overlong names are
// cut but passed over whole, and an unclosed quote takes everything up to the end as the name.
const char *ksl_split_proc_name(const char *text, std::string *name)
{
    name->clear();
    const char *p = skip(text ? text : "");
    if (is_quote(*p)) {
        char quote = *p++;
        while (*p && *p != quote) {
            if (name->size() < KSL_NAME_MAX)
                *name += *p;
            p++;
        }
        if (*p == quote)
            p++;
    } else {
        while (*p && *p != '(' && !is_blank(*p)) {
            if (name->size() < KSL_NAME_MAX)
                *name += *p;
            p++;
        }
    }
    return *p == '(' ? p : skip(p);
}

// Searches from near to far and stops at the first hit: the running module, the current screen,
// the public modules, the loaded modules and last a fresh load. A nearer procedure hides a farther
// one of the same name. The scope set on the way tells ksl_push_frame whose variables to use and
// ksl_pop_frame what to free.
int ksl_find_proc(const char *text, bool no_show, bool plain_form, KslLookup *found)
{
    *found = KslLookup{};
    if (!text || !*skip(text)) {
        // The message shown and the number returned differ: an empty call text shows SM_NOARGS,
        // while the caller gets SM_NONAME.
        ksl_show_error(SM_NOARGS);
        return SM_NONAME;
    }
    std::string name;
    found->rest = ksl_split_proc_name(text, &name);
    if (name.empty())
        return SM_NONAME;

    if (ksl_executing()) {
        if (KslProc *p = find_named(current_frame->module_procs, name)) {
            found->proc = p;
            found->module_procs = current_frame->module_procs;
            found->scope = 0;
            found->entry = current_frame->module_entry;
            found->module_name = current_frame->module_name;
            message_module = found->module_name;
            return 0;
        }
    }
    if (KslModuleScope *screen = ksl_current_screen_scope()) {
        if (KslProc *p = find_named(screen->procs, name)) {
            found->proc = p;
            found->module_procs = screen->procs;
            found->scope = KSL_SCOPE_SCREEN;
            found->module_scope = screen;
            found->entry = ksl_find_screen_module(screen);
            found->module_name = p->name;
            message_module = found->module_name;
            return 0;
        }
    }
    for (KslModule *m = ksl_module_list(KSL_LIST_PUBLIC); m; m = m->next) {
        if (KslProc *p = m->scope ? find_named(m->scope->procs, name) : nullptr) {
            found->proc = p;
            found->module_procs = m->scope->procs;
            found->scope = KSL_SCOPE_PUBLIC;
            found->module_scope = m->scope;
            found->entry = m;
            found->module_name = p->name;
            message_module = found->module_name;
            return 0;
        }
    }
    // From here the name is taken as that of a module. It is set before loading so that errors
    // during the load are shown with it.
    message_module = name;
    found->module_name = name;
    if (KslModule *m = ksl_find_module(KSL_LIST_LOADED, name)) {
        found->proc = m->procs;
        found->module_procs = m->procs;
        // The explicit mark keeps ksl_pop_frame from freeing procedures that belong to the loaded
        // module and are needed by later calls.
        found->scope = KSL_SCOPE_OWN_VARS | KSL_SCOPE_EXPLICIT;
        found->entry = m;
        return 0;
    }
    KslProc *procs = nullptr;
    int status = ksl_load_module(name, no_show, plain_form, &procs);
    if (status != 0)
        return status;
    found->proc = procs;
    found->module_procs = procs;
    // Freshly loaded procedures belong to this one lookup: without the explicit mark, popping the
    // frame frees them.
    found->scope = KSL_SCOPE_OWN_VARS;
    return 0;
}

KslFrame *ksl_push_frame(const KslLookup &found)
{
    KslFrame *frame = new_frame();
    frame->caller = current_frame;
    frame->scope = static_cast<unsigned char>(found.scope);
    frame->proc = found.proc;
    frame->module_procs = found.module_procs;
    frame->current = found.proc ? found.proc->statements : nullptr;
    frame->module_name = found.module_name;
    // Module variables come from one of three places: the screen's or public module's scope, the
    // frame itself, or the caller. The first two are tested first because scope 0, a call within
    // the same module, has neither mark and must share the caller's variables.
    if (found.module_scope && (found.scope & (KSL_SCOPE_SCREEN | KSL_SCOPE_PUBLIC))) {
        frame->module_bitmap = found.module_scope->bitmap;
        frame->module_vars = &found.module_scope->vars;
    } else if (found.scope & KSL_SCOPE_OWN_VARS) {
        // These point into the frame itself, so a frame may not be copied or moved while it is in
        // use.
        frame->module_bitmap = frame->own_bitmap;
        frame->module_vars = &frame->own_vars;
    } else if (frame->caller) {
        frame->module_bitmap = frame->caller->module_bitmap;
        frame->module_vars = frame->caller->module_vars;
    }
    frame->module_entry = found.entry;
    if (found.entry)
        ksl_module_use(found.entry);
    current_frame = frame;
    return frame;
}

// The new frame gets no caller link. The former top is handed out through saved, and the code that
// pushed must give it back to ksl_pop_context_frame. With a null scope the frame has no module
// behind it.
KslFrame *ksl_push_context_frame(KslModuleScope *scope, KslFrame **saved)
{
    *saved = current_frame;
    KslFrame *frame = new_frame();
    if (scope) {
        frame->scope = KSL_SCOPE_SCREEN;
        frame->module_procs = scope->procs;
        frame->module_bitmap = scope->bitmap;
        frame->module_vars = &scope->vars;
        frame->module_entry = ksl_find_screen_module(scope);
        if (frame->module_entry)
            ksl_module_use(frame->module_entry);
    }
    current_frame = frame;
    return frame;
}

void ksl_pop_context_frame(KslFrame *frame, KslFrame *saved)
{
    if (frame)
        ksl_pop_frame(frame);
    // Must come after the pop: a context frame has no caller, so ksl_pop_frame leaves the stack
    // top null.
    current_frame = saved;
}

// Undoes a push. The order matters: variables and procedures are freed while the frame still
// points to them, the module is released after that, and retire_frame comes last because it clears
// or deletes the frame.
void ksl_pop_frame(KslFrame *frame)
{
    ksl_exec_release_frame(frame);
    // Frames leave in the order they came; a frame set aside for argument evaluation is back
    // on top by now.
    if (current_frame == frame)
        current_frame = frame->caller;
    // When the compiled procedure's code keeps the locals for itself, they must not be freed here.
    if (!ksl_proc_code_keep_locals(frame))
        ksl_free_frame_vars(frame);
    // Bits outside the mask do not matter here. Variables of a screen, a public module or the
    // caller are only borrowed and outlive the frame.
    if ((frame->scope & 0xb) == KSL_SCOPE_OWN_VARS) {
        if (!(frame->scope & KSL_SCOPE_EXPLICIT))
            ksl_free_procs(frame->module_procs);
        ksl_free_vars(frame->own_vars);
    }
    if (frame->module_entry)
        ksl_module_release(frame->module_entry);
    retire_frame(frame);
}

// Runs the frame on top of the stack and normally pops it, so the caller may not use the frame
// afterwards. Returns 0 or -1; on an error the result holds the message number.
int ksl_run_frame(KslFrame *frame, KslResult *result)
{
    // A lookup without a procedure of its own starts with the first one in the module.
    if (!frame->proc)
        frame->proc = frame->module_procs;
    frame->current = frame->proc ? frame->proc->statements : nullptr;
    // With scope 3 or 9 the frame stays on the stack, and popping it is left to the code that
    // pushed it.
    bool top_level_run = frame->scope == 3 || frame->scope == 9;
    bool owns_vars = (frame->scope & 0xb) == KSL_SCOPE_OWN_VARS;
    int status = 0;
    // A module run by its own name executes its opening procedure only if that one is unnamed. If
    // the module begins with a named procedure there is nothing to run, and the result is the
    // integer 0.
    if (!frame->current || (owns_vars && frame->module_procs && frame->module_procs->named)) {
        ksl_result_set_int(result, 0);
    } else {
        status = ksl_exec(result);
    }
    if (!top_level_run)
        ksl_pop_frame(frame);
    // Reported after the pop, so whether the message appears depends on the frame that is now on
    // top. The plain form is used because the failed frame is gone.
    if (status != 0) {
        ksl_report_error(static_cast<int>(result->integer), nullptr, false, true);
        return -1;
    }
    return 0;
}

// Refuses an argument that would break the count or the byte limit and leaves those already there
// untouched. The new text is counted with its terminator, as arg_bytes does.
int ksl_push_arg(KslFrame *frame, const std::string &text)
{
    if (frame->args.size() >= KSL_MAX_ARGS || arg_bytes(frame) + text.size() + 1 > KSL_ARG_BYTES - 1)
        return SM_EOL;
    frame->args.push_back(text);
    return 0;
}

int ksl_eval_args(KslFrame *frame, const char *text)
{
    const char *p = text;
    bool parenthesised = *p == '(';
    if (parenthesised)
        p = skip(p + 1);
    // The arguments are evaluated in the caller's frame and context.
    current_frame = frame->caller;
    int status = 0;
    bool closed = false;
    // "()" means no arguments at all. Without this test the loop would push one empty argument.
    if (parenthesised && *p == ')') {
        closed = true;
        p++;
    }
    while (!closed) {
        if (frame->args.size() == KSL_MAX_ARGS)
            break; // what is left is reported below
        std::string value;
        // Remembered so that the loop can stop when a turn moved nothing; otherwise an evaluation
        // that consumed no text would repeat until the arguments were full.
        const char *start = p;
        // An empty place gives an empty argument: "(a,,b)" yields three, and "(a,)" two, the
        // second one empty.
        if (*p && *p != ',' && *p != ')') {
            KslResult v;
            v.type = KSL_TYPE_STRING;
            const char *errpos = nullptr;
            status = ksl_eval_expr(&v, KSL_TYPE_STRING, &p, &errpos);
            if (status != 0)
                break;
            value = ksl_result_text(v);
        }
        if ((status = ksl_push_arg(frame, value)) != 0)
            break;
        // A comma and the blanks behind it are skipped; the end or ")" stops the list, and
        // anything else begins the next argument: arguments may stand apart by blanks alone, as
        // in the runtime's own call texts ("name 1 2" of the session-end calls), which a
        // procedure with a parameter list must be able to take.
        p = skip(p);
        if (*p == ',')
            p = skip(p + 1);
        else if (!*p || *p == ')' || p == start)
            break;
    }
    // The loop is left only by its condition or by break, so this line is reached on errors too.
    // Returning from inside the loop would leave the caller on top in place of the new frame.
    current_frame = frame;
    if (status != 0)
        return status;
    p = skip(p);
    // "(1, 2" ends without its bracket and gives SM_MISSPARENS. Anything else in the bracket's
    // place, such as an argument beyond the limit, gives SM_EXCESS, and so does text behind the
    // closing bracket, as in "(1) x".
    if (parenthesised && !closed) {
        if (*p != ')')
            return *p ? SM_EXCESS : SM_MISSPARENS;
        p = skip(p + 1);
    }
    return *p ? SM_EXCESS : 0;
}

// Appends to the given vector, and words already in it count towards the limit. Nothing is
// evaluated: a word is its characters, with quotes and escaping backslashes removed.
int ksl_split_words(const char *text, std::vector<std::string> *words)
{
    const char *p = text ? text : "";
    bool open = false;
    if (*p == '(') {
        open = true;
        p++;
    }
    // Set by a comma and cleared by a word. "a,,b" gives a, an empty word and b, but a single
    // comma at the start or the end adds nothing; ksl_eval_args, in contrast, makes an empty
    // argument of a trailing comma.
    bool after_comma = false;
    for (;;) {
        p = skip(p);
        if (!*p)
            break;
        if (*p == ',') {
            if (after_comma && words->size() < KSL_MAX_ARGS)
                words->emplace_back();
            after_comma = true;
            p++;
            continue;
        }
        // The bracket ends the list, and text behind it is not looked at. Without an opening
        // bracket a closing one is an ordinary character of a word.
        if (open && *p == ')')
            break;
        if (words->size() >= KSL_MAX_ARGS)
            break; // words beyond the twentieth are dropped unread
        std::string word;
        if (is_quote(*p)) {
            char quote = *p++;
            while (*p && *p != quote) {
                // A backslash takes the next character literally, so a quoted word can contain its
                // own quote. At the very end of the text it stands for itself.
                if (*p == '\\' && p[1])
                    p++;
                word += *p++;
            }
            // The words found before the unclosed quote stay in the vector, and the caller has to
            // decide from the status whether to use them.
            if (*p != quote)
                return SM_QUOTE;
            p++;
        } else {
            // A quote inside a bare word is an ordinary character; only one at the start of a word
            // opens a quoted one.
            while (*p && !is_blank(*p) && *p != ',' && !(open && *p == ')')) {
                if (*p == '\\' && p[1])
                    p++;
                word += *p++;
            }
        }
        after_comma = false;
        words->push_back(std::move(word));
    }
    return 0;
}

// The words read so far are pushed even when splitting failed, so a broken limit is reported ahead
// of an unclosed quote. On either error run_found discards the frame.
int ksl_split_args(KslFrame *frame, const char *text)
{
    std::vector<std::string> words;
    int status = ksl_split_words(text, &words);
    for (const std::string &word : words)
        if (int pushed = ksl_push_arg(frame, word))
            return pushed;
    return status;
}

// Expands colons, looks the procedure up unless a lookup is given, and runs it. With a given
// lookup the arguments come from its rest, not from the text. Returns 0 or -1, with the message
// number in the result on failure.
int ksl_call(const char *text, KslResult *result, int flags, int field, int occurrence,
             int context_flags, const KslLookup *found)
{
    last_call_missing = false;
    // Field 0 means that the call has no context of its own. All three values are then taken from
    // the running frame, so a nested procedure works on the same field as its caller.
    if (current_frame && field == 0) {
        field = current_frame->context_field;
        occurrence = current_frame->context_occurrence;
        context_flags = current_frame->context_flags;
    }
    std::string expanded;
    // The request holds for one call: it is read and cleared at once, so a result record used
    // again does not suppress the next expansion.
    bool no_expand = result->no_colon_expand;
    result->no_colon_expand = false;
    if (!no_expand && text && std::strchr(text, ':')) {
        int status = ksl_expand_colons(text, field, occurrence, &expanded);
        if (status != 0) {
            if (installed_call || ksl_executing())
                ksl_show_error(status);
            ksl_result_set_int(result, status);
            return -1;
        }
        // The lookup's rest will point into this string, so the string has to live until the
        // procedure has been run.
        text = expanded.c_str();
    }
    KslLookup lookup;
    if (found) {
        lookup = *found;
    } else {
        int status = ksl_find_proc(text, (flags & KSL_CALL_QUIET_MISSING) != 0, false, &lookup);
        if (status != 0) {
            ksl_result_set_int(result, status);
            last_call_missing = true;
            return -1;
        }
    }
    const int status = run_found(lookup, lookup.rest, nullptr, field, occurrence, context_flags, result);
    last_call_missing = false; // after the calls the procedure made itself
    return status;
}

// Separates a procedure that was not found from one that ran and failed, since ksl_call returns -1
// for both. A failed colon expansion does not count as missing.
bool ksl_last_call_missing() { return last_call_missing; }

int ksl_call_text(const char *text, KslResult *result)
{
    return ksl_call(text, result, 0, 0, 0, KSL_NO_FLAGS, nullptr);
}

int ksl_call_flags(const char *text, KslResult *result, int flags)
{
    return ksl_call(text, result, flags, 0, 0, KSL_NO_FLAGS, nullptr);
}

// Passes words even to a procedure that begins with a parameter list, where ksl_call would
// evaluate expressions, and expands no colons. The missing flag is set only when the lookup fails,
// not for a bad quote or a failed run.
int ksl_call_words(const char *text, KslResult *result, bool *missing)
{
    *missing = false;
    KslLookup lookup;
    int status = ksl_find_proc(text, false, false, &lookup);
    if (status != 0) {
        *missing = true;
        ksl_result_set_int(result, status);
        return -1;
    }
    std::vector<std::string> words;
    status = ksl_split_words(lookup.rest, &words);
    if (status != 0) {
        ksl_show_error(status);
        ksl_result_set_int(result, status);
        return -1;
    }
    int field = 0, occurrence = 0, context_flags = KSL_NO_FLAGS;
    if (current_frame) {
        field = current_frame->context_field;
        occurrence = current_frame->context_occurrence;
        context_flags = current_frame->context_flags;
    }
    return run_found(lookup, nullptr, &words, field, occurrence, context_flags, result);
}

// The text serves only to find the procedure; arguments written behind the name are ignored in
// favour of the values, which are passed as they are.
int ksl_call_with_values(const char *text, const std::vector<std::string> &values,
                         KslResult *result, int flags)
{
    int field = 0, occurrence = 0, context_flags = KSL_NO_FLAGS;
    if (current_frame) {
        field = current_frame->context_field;
        occurrence = current_frame->context_occurrence;
        context_flags = current_frame->context_flags;
    }
    KslLookup lookup;
    int status = ksl_find_proc(text, (flags & KSL_CALL_QUIET_MISSING) != 0, false, &lookup);
    if (status != 0) {
        ksl_result_set_int(result, status);
        return -1;
    }
    return run_found(lookup, nullptr, &values, field, occurrence, context_flags, result);
}

// Looks only at named procedures of the running module, without the wider search of ksl_find_proc,
// and shows no message. The result is null when nothing is executing or the name is empty.
KslProc *ksl_module_proc(const char *name)
{
    if (!ksl_executing() || !name || !*name)
        return nullptr;
    std::size_t length = std::strlen(name);
    for (KslProc *p = current_frame->module_procs; p; p = p->next)
        if (p->named && bare_name_is(p, name, length))
            return p;
    return nullptr;
}

int ksl_call_module_proc(KslProc *proc, const std::vector<std::string> &values, KslResult *result)
{
    // The lookup ksl_find_proc makes for a procedure of the running frame's module.
    KslLookup lookup;
    // The running frame is read without a test, so a caller must be inside one, as it is after
    // ksl_module_proc found the procedure.
    lookup.proc = proc;
    lookup.module_procs = current_frame->module_procs;
    lookup.entry = current_frame->module_entry;
    lookup.module_name = current_frame->module_name;
    message_module = lookup.module_name;
    return run_found(lookup, nullptr, &values, current_frame->context_field,
                     current_frame->context_occurrence, current_frame->context_flags, result);
}

int ksl_call_module_proc_taking(KslProc *proc, std::vector<std::string> &&values, KslResult *result)
{
    // Kept because the push below makes the new frame the current one, while the context still has
    // to come from the caller.
    KslFrame *caller = current_frame;
    if (message_module != caller->module_name)
        message_module = caller->module_name;
    KslFrame *frame = push_module_frame(proc);
    // The limits ksl_push_arg keeps, argument by argument: the count and the bytes so far only grow.
    std::size_t bytes = 0;
    // The sizes are added up once here. The sum only grows, so testing the final total refuses the
    // same lists as a test at every argument, without adding up the earlier ones each time.
    for (const std::string &a : values)
        bytes += a.size() + 1;
    if (values.size() > KSL_MAX_ARGS || bytes > KSL_ARG_BYTES - 1) {
        ksl_pop_frame(frame);
        ksl_result_set_int(result, SM_EOL);
        return -1;
    }
    // The texts move into the frame without being copied, and the caller's vector receives the
    // frame's empty one with its old buffer. On the error path above, the caller's values are
    // still untouched.
    frame->args.swap(values);
    values.clear();
    if (spare_arg_lists.size() < kSpareArgLists && values.capacity() > 0)
        spare_arg_lists.push_back(std::move(values));
    set_context(frame, caller->context_field, caller->context_occurrence, caller->context_flags);
    return ksl_run_frame(frame, result);
}

// Gives an empty vector that may already have a buffer left by ksl_call_module_proc_taking.
// Filling it and handing it to that function again lets a loop of calls run without new
// allocations for the list.
std::vector<std::string> ksl_arg_texts()
{
    if (spare_arg_lists.empty())
        return {};
    std::vector<std::string> texts = std::move(spare_arg_lists.back());
    spare_arg_lists.pop_back();
    return texts;
}

// True when the name stands for data or for an installed C function, so that it is not to be taken
// as a procedure of the module. The site remembers the name's hash and the answer about the
// function, so one site must always be used with the same name.
bool ksl_call_site_elsewhere(KslCallSite *site, const RefSpec *callee, const char *name, int occurrence)
{
    // A plain name names data only as a variable when no screen is current and the local data
    // block is not searched; the variables' hash bitmaps usually say at once that there is none.
    bool plain = callee->kind == REF_NAME && callee->qualifier_kind == 0 && callee->subscript_kind == 0 &&
                 callee->property_id == 0 && callee->object_id == 0 && callee->name[0] != '\0' &&
                 callee->name[0] != '@';
    // Starts as true so that whatever the quick test does not cover goes to the full check. The
    // hash can only rule data out: a hit may come from another name and still needs
    // ksl_ref_names_data.
    bool data = true;
    if (plain && !sm_cur_screen && !ldb_lookup_enabled()) {
        if (site->hash < 0)
            site->hash = ksl_var_hash(callee->name);
        data = ksl_var_hash_present(current_frame, site->hash);
    }
    if (data && ksl_ref_names_data(callee, occurrence))
        return true;
    std::uint64_t functions = hooks_list_generation();
    // The function list is searched again only when its generation has changed. An answer of no is
    // remembered just like a yes.
    if (site->functions_generation != functions) {
        FuncEntry *native = sm_find_function(SM_LIST_CONTROL, name);
        site->native = native && native->language == SM_LANG_C && native->function;
        site->functions_generation = functions;
    }
    return site->native;
}

KslProc *ksl_call_site_proc(KslCallSite *site, const char *name)
{
    if (!ksl_executing() || !name || !*name)
        return nullptr;
    unsigned long long procs = ksl_procs_generation();
    // Both keys are needed: one call site may run under another module's list, and the list's
    // address alone does not say that the procedures behind it are still those looked up. A null
    // answer is remembered too.
    if (site->module_procs != current_frame->module_procs || site->procs_generation != procs) {
        site->proc = ksl_module_proc(name);
        site->module_procs = current_frame->module_procs;
        site->procs_generation = procs;
    }
    return site->proc;
}

int ksl_call_field_fn(const KslLookup &found, int field, const char *text, int occurrence, int flags)
{
    KslResult result;
    // A procedure gets its numbers as text: field 3 with "abc", occurrence 1 and flags 0 arrives
    // as "3", "abc", "1", "0". A null text becomes an empty argument, which keeps the later ones
    // in their places.
    std::vector<std::string> args{std::to_string(field), text ? text : "", std::to_string(occurrence),
                                  std::to_string(flags)};
    // The active call is set around the run and the outer one is put back afterwards. No return
    // may come in between, or the outer call would not be restored.
    SmActiveCall outer = sm_active_call_begin_field(field, occurrence, flags);
    int status = run_found(found, nullptr, &args, field, occurrence, flags, &result);
    sm_active_call_end(outer);
    return integer_of(status, result);
}

int ksl_call_grid_fn(const KslLookup &found, int field, int occurrence, int flags)
{
    KslResult result;
    // The same as for a field but without the text, so the occurrence is the second argument here.
    std::vector<std::string> args{std::to_string(field), std::to_string(occurrence), std::to_string(flags)};
    SmActiveCall outer = sm_active_call_begin_field(field, occurrence, flags);
    int status = run_found(found, nullptr, &args, field, occurrence, flags, &result);
    sm_active_call_end(outer);
    return integer_of(status, result);
}

int ksl_call_list30_fn(const KslLookup &found, int field, int card, int flags)
{
    KslResult result;
    // The procedure sees the full flags, while the context keeps only the low byte: flags 0x102
    // arrive as the argument "258" and as 2 in the context. The field number is not passed as an
    // argument and is found only in the context.
    std::vector<std::string> args{std::to_string(card), std::to_string(flags)};
    SmActiveCall outer = sm_active_call_begin_field(field, 1, flags & 0xff);
    int status = run_found(found, nullptr, &args, field, 1, flags & 0xff, &result);
    sm_active_call_end(outer);
    return integer_of(status, result);
}

int ksl_call_installed_or_proc(int kind, const char *name, int a, const void *b)
{
    InstalledCall during;
    KslResult result;
    // For a control function b is the whole call text, name and arguments together, so the
    // ordinary call does everything and the name is not used.
    if (kind == SM_LIST_CONTROL)
        return integer_of(ksl_call_text(static_cast<const char *>(b), &result), result);
    KslLookup found;
    if (ksl_find_proc(name, false, false, &found) != 0)
        return -1;
    // Arguments written behind the installed name, as in "check 1 2", take the place of the
    // standard ones for the kind.
    const bool written = found.rest && *found.rest;
    // The argument block holds the field in word 0, the occurrence in 2, the flags in 3 and the
    // card in 4; word 1 is the address of the text. A missing block reads as zeros.
    auto word = [b](int i) { return b ? static_cast<int>(static_cast<const KslArgBlock *>(b)->word[i]) : 0; };
    if (kind == SM_LIST_FIELD || kind == SM_LIST_GRID || kind == SM_LIST_TAB_CARD) {
        if (written) {
            SmActiveCall outer = sm_active_call_begin_field(word(0), word(2), word(3));
            int status = run_found(found, found.rest, nullptr, word(0), word(2), word(3), &result);
            sm_active_call_end(outer);
            return integer_of(status, result);
        }
        if (kind == SM_LIST_FIELD) {
            const char *text = b ? reinterpret_cast<const char *>(static_cast<const KslArgBlock *>(b)->word[1]) : "";
            return ksl_call_field_fn(found, word(0), text, word(2), word(3));
        }
        if (kind == SM_LIST_GRID)
            return ksl_call_grid_fn(found, word(0), word(2), word(3));
        return ksl_call_list30_fn(found, word(0), word(4), word(3));
    }
    if (written)
        return integer_of(run_found(found, found.rest, nullptr, 0, 0, KSL_NO_FLAGS, &result), result);
    // Argument blocks (kinds 4 and 12) are no text; the procedure gets an empty one then.
    const char *text = (kind == 4 || kind == 12 || !b) ? "" : static_cast<const char *>(b);
    // The remaining kinds get two arguments, the text and the number a, and run without a field
    // context.
    std::vector<std::string> args{text, std::to_string(a)};
    return integer_of(run_found(found, nullptr, &args, 0, 0, KSL_NO_FLAGS, &result), result);
}

int ksl_run_field_text(const unsigned char *edits, std::size_t size, int field, const char *text,
                       int occurrence, int flags)
{
    KslLookup found;
    // Reading and running the attached text both change the message module. It is put back on
    // success and failure alike, so later messages name the module that was current before.
    std::string saved = message_module;
    int status = attached_module(edits, size, &found);
    int result = status != 0 ? -1 : ksl_call_field_fn(found, field, text, occurrence, flags);
    message_module = saved;
    return result;
}

int ksl_run_grid_text(const unsigned char *edits, std::size_t size, int field, int occurrence, int flags)
{
    KslLookup found;
    // Saved and put back for the same reason as for a field's text.
    std::string saved = message_module;
    int status = attached_module(edits, size, &found);
    int result = status != 0 ? -1 : ksl_call_grid_fn(found, field, occurrence, flags);
    message_module = saved;
    return result;
}

// An installed C function goes before a KSL procedure of the same name. Its call always counts as
// successful: 0 is returned and the function's own value is in the result.
int ksl_call_by_name(const char *text, KslResult *result)
{
    FuncEntry *entry = sm_find_function(SM_LIST_CONTROL, text);
    if (entry && entry->language == SM_LANG_C && entry->function) {
        // Read before the call, so that the entry is not needed any more once the function has run
        // and possibly changed the list.
        int options = entry->options;
        int r = invoke_installed_fn(SM_LIST_CONTROL, entry, 0, text);
        *result = KslResult{};
        // String and double functions leave their value in a slot, which is read right after the
        // call. A void function has left nothing there, so it gives an empty text or 0.0 instead
        // of an older value.
        if (options & SM_FN_STRING) {
            result->type = KSL_TYPE_STRING;
            result->text = (options & SM_FN_VOID) ? "" : ksl_string_slot();
        } else if (options & SM_FN_DOUBLE) {
            result->type = KSL_TYPE_DOUBLE;
            result->number = (options & SM_FN_VOID) ? 0.0 : ksl_double_slot();
        } else {
            ksl_result_set_int(result, r);
        }
        return 0;
    }
    // A name that is neither is passed on with the quiet flag, and ksl_last_call_missing tells
    // afterwards whether the search failed.
    return ksl_call_flags(text, result, KSL_CALL_QUIET_MISSING);
}

// Gives 0 for a result that is no integer and -1 when the call failed.
extern "C" int sm_kslcall(const char *text)
{
    KslResult result;
    result.type = KSL_TYPE_INT;
    return integer_of(ksl_call_text(text, &result), result);
}

extern "C" char *sm_skslcall(const char *text)
{
    KslResult result;
    if (ksl_call_text(text, &result) != 0 || result.type != KSL_TYPE_STRING)
        return nullptr;
    // The result record ends with this function, so the text is handed out as a copy. Null stands
    // both for a failed call and for a result that is no string.
    return sm_strdup(result.text.c_str());
}

extern "C" double sm_dkslcall(const char *text)
{
    KslResult result;
    // Preset to a double before the call. A failure gives -1.0, and a result that comes back with
    // another type gives 0.0, not a converted value.
    result.type = KSL_TYPE_DOUBLE;
    if (ksl_call_text(text, &result) != 0)
        return -1.0;
    return result.type == KSL_TYPE_DOUBLE ? result.number : 0.0;
}

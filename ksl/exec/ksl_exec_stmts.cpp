// Statement handlers: calls and results, parameters and variable declarations, module
// statements, braces and the statements that do nothing when run. Control blocks are in
// ksl_exec_blocks.cpp, the statements over values in ksl_exec_values.cpp, the statements that
// reach other parts of the system in ksl_exec_service.cpp; a type none of them knows fails
// with SM_VERB_UNKNOWN when it runs, never silently.
#include <cstring>

#include "ksl/exec/ksl_exec_stmts.h"
#include "ksl/compiled/ksl_fast.h"
#include "ksl/calls/ksl_invoke.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"

namespace {

// The range from '\t' to '\r' takes in tab, newline, vertical tab, form feed and carriage return,
// so the answer does not depend on the locale.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Stops at the terminating zero, so the pointer it returns can be read without a further check.
const char *skip(const char *p)
{
    while (*p && is_blank(*p))
        p++;
    return p;
}

// ---------------------------------------------------------------------------------------------
// Declarations: name, optional "(length)" and "[occurrences]" in either order, optional
// initializer (vars and global only).

struct Declaration {
    std::string name;
    // Zero in length or occurrences means "not written": ksl_var_create then takes
    // KSL_VAR_MAX_LENGTH for the length and one occurrence.
    int length = 0;
    int occurrences = 0;
    bool has_length = false;
    // Besides refusing a second "[...]", this tells bind_arguments that one occurrence of an
    // existing variable is meant.
    bool has_occurrences = false;
};

// A number inside brackets: a decimal literal or an integer expression, up to the closing
// character.
int bracket_number(const char **cursor, char close, int *value, const char **errpos)
{
    const char *p = skip(*cursor);
    KslResult v;
    v.type = KSL_TYPE_INT;
    // Kept for the error mark: when the text ends before the closing character there is nothing to
    // point at, so the start of the number is marked.
    const char *start = p;
    int status = ksl_eval_expr(&v, KSL_TYPE_INT, &p, errpos);
    if (status != 0)
        return status;
    p = skip(p);
    if (*p != close) {
        *errpos = *p ? p : start;
        return SM_SYNTAX;
    }
    *value = static_cast<int>(v.integer);
    *cursor = p + 1;
    return 0;
}

// Moves *cursor only on success. second_number_error is the answer to a comma inside the
// parentheses, as in "x(5,2)": declare passes SM_SYNTAX, bind_arguments SM_FNUM.
int parse_declaration(const char **cursor, Declaration *d, const char **errpos, int second_number_error)
{
    const char *p = skip(*cursor);
    int n = ksl_ident_len(p);
    if (n == 0) {
        *errpos = p;
        return SM_NONAME;
    }
    // Only 31 characters are kept, but the cursor moves past the whole identifier. Two longer
    // names that agree in their first 31 characters therefore mean the same variable.
    d->name.assign(p, static_cast<std::size_t>(n > 31 ? 31 : n));
    p = skip(p + n);
    // "x(10)[3]" and "x[3](10)" give the same Declaration; the has_ flags refuse a second part of
    // the same kind.
    while (*p == '(' || *p == '[') {
        const char *part = p;
        if (*p == '(') {
            if (d->has_length) {
                *errpos = part;
                return SM_SYNTAX;
            }
            p++;
            const char *q = p;
            int value = 0;
            int status = bracket_number(&q, ')', &value, errpos);
            // With "(5,2)" the evaluation stops behind the 5 and bracket_number marks the comma it
            // found instead of ")". The mark is then moved back to the opening parenthesis.
            if (status == SM_SYNTAX && **errpos == ',') {
                *errpos = part;
                return second_number_error;
            }
            if (status != 0)
                return status;
            // A written zero must fail here, since ksl_var_create would read it as "no length
            // given" and use the maximum.
            if (value < 1 || value > KSL_VAR_MAX_LENGTH) {
                *errpos = part;
                return SM_SYNTAX;
            }
            d->length = value;
            d->has_length = true;
            p = q;
        } else {
            if (d->has_occurrences) {
                *errpos = part;
                return SM_SYNTAX;
            }
            p++;
            int value = 0;
            if (int status = bracket_number(&p, ']', &value, errpos))
                return status;
            // Only the lower bound is checked here. ksl_var_create answers SM_MALLOC when length
            // times occurrences exceeds KSL_VAR_MAX_BYTES.
            if (value < 1) {
                *errpos = part;
                return SM_SYNTAX;
            }
            d->occurrences = value;
            d->has_occurrences = true;
        }
        p = skip(p);
    }
    *cursor = p;
    return 0;
}

// After a declaration: one "," or blanks alone separate it from the next.
bool next_declaration(const char **cursor)
{
    const char *p = skip(*cursor);
    if (*p == ',')
        p = skip(p + 1);
    *cursor = p;
    // A comma with nothing but blanks behind it ends the list without an error.
    return *p != 0;
}

// One initial value: quoted literally, else evaluated as a string.
int initial_value(const char **cursor, std::string *out, const char **errpos)
{
    const char *p = skip(*cursor);
    if (*p == '"' || *p == '\'' || *p == '`') {
        // A negative count is a quoting error; otherwise it is the number of characters used, by
        // which the cursor moves on.
        int n = scan_text_value(p, out);
        if (n < 0) {
            *errpos = p;
            return SM_QUOTE;
        }
        *cursor = p + n;
        return 0;
    }
    KslResult v;
    v.type = KSL_TYPE_STRING;
    if (int status = ksl_eval_expr(&v, KSL_TYPE_STRING, &p, errpos))
        return status;
    *out = ksl_result_text(v);
    // Trailing blanks are dropped from an evaluated value only; a quoted one returned above keeps
    // its own.
    while (!out->empty() && is_blank(out->back()))
        out->pop_back();
    *cursor = p;
    return 0;
}

// Without "=" the variable stays as it was made. A single value goes to the first occurrence; a
// list in braces fills the occurrences from the first on, and those it does not reach stay empty.
int initializer(const char **cursor, KslVar *var, const char **errpos)
{
    const char *p = skip(*cursor);
    if (*p != '=')
        return 0;
    p = skip(p + 1);
    std::string value;
    if (*p != '{') {
        if (int status = initial_value(&p, &value, errpos))
            return status;
        ksl_var_put(var, 1, value);
        *cursor = p;
        return 0;
    }
    p = skip(p + 1);
    int occurrence = 1;
    while (*p != '}') {
        // The end of the text before "}" and one value too many give the same message. For x[2] =
        // {'a', 'b', 'c'} occurrence is 3 when 'c' is reached, so the mark stands on 'c'.
        if (*p == 0 || occurrence > static_cast<int>(var->values.size())) {
            *errpos = p;
            return SM_FNUM;
        }
        if (int status = initial_value(&p, &value, errpos))
            return status;
        ksl_var_put(var, occurrence++, value);
        // The comma is optional between values: {'a' 'b'} fills two occurrences just as {'a', 'b'}
        // does.
        p = skip(p);
        if (*p == ',')
            p = skip(p + 1);
    }
    *cursor = p + 1;
    return 0;
}

// Works through the list one declaration at a time, so the variables made before a failing one
// remain.
int declare(KslExecContext *ctx, bool global)
{
    const char *p = ctx->cursor;
    do {
        Declaration d;
        if (int status = parse_declaration(&p, &d, &ctx->errpos, SM_SYNTAX))
            return status;
        KslVar *var = nullptr;
        // A variable of the same name in the same store is replaced, so declaring it again
        // discards its old value and shape.
        if (int status = ksl_var_create(ctx->frame, global, d.name, d.length, d.occurrences, &var))
            return status;
        if (int status = initializer(&p, var, &ctx->errpos))
            return status;
    } while (next_declaration(&p));
    return 0;
}

// "parms" fills a visible variable of the name, or makes a new one; a parameter list always
// makes new ones. Arguments go in order, one per occurrence.
int bind_arguments(KslExecContext *ctx, bool always_new)
{
    KslFrame *frame = ctx->frame;
    const char *p = ctx->cursor;
    std::size_t next = 0;
    do {
        Declaration d;
        if (int status = parse_declaration(&p, &d, &ctx->errpos, SM_FNUM))
            return status;
        // The last argument limits the search to the frame's locals unless the frame has
        // KSL_SCOPE_OWN_VARS; with that flag the module's variables are searched too.
        KslVar *var = always_new ? nullptr : ksl_var_lookup(frame, d.name, KSL_VAR_FRAME,
                                                            !(frame->scope & KSL_SCOPE_OWN_VARS));
        if (var) {
            // For an existing variable "[n]" picks an occurrence and does not resize: "parms x[2]"
            // puts one argument into the second occurrence of x.
            if (d.has_occurrences) {
                if (next < frame->args.size())
                    ksl_var_put(var, d.occurrences, frame->args[next++]);
                // In a do-while loop this still evaluates next_declaration, so the cursor moves on
                // to the next name.
                continue;
            }
        } else if (int status = ksl_var_create(frame, false, d.name, d.length, d.occurrences, &var)) {
            return status;
        }
        // Five arguments for "a[3] b" put the first three into a and the fourth into b; the fifth
        // is ignored. When the arguments run out, the remaining occurrences keep what they held,
        // which is empty text in a new variable.
        for (std::size_t occ = 1; occ <= var->values.size() && next < frame->args.size(); occ++)
            ksl_var_put(var, static_cast<int>(occ), frame->args[next++]);
    } while (next_declaration(&p));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Calls and results

int return_statement(KslExecContext *ctx)
{
    const char *p = ctx->cursor;
    if (*p) {
        KslResult value;
        // The type already set in the result says what the procedure has to return; the value is
        // evaluated for it and converted to it before it is stored.
        int want = ctx->result->type;
        value.type = want;
        int failed = 0;
        // The compiled form belongs to the stored statement, so it is not used when the text is an
        // expanded copy. True means it dealt with the expression, with failed holding a message
        // number or 0.
        if (!ctx->expanded && ksl_fast_expr(ctx->frame->current, p, want, &value, &failed, &ctx->errpos)) {
            if (failed)
                return failed;
            // The compiled form covers the whole text, so the cursor goes to its end and the check
            // for excess text below passes.
            p += std::strlen(p);
        } else if (int status = ksl_eval_expr(&value, want, &p, &ctx->errpos))
            return status;
        p = skip(p);
        if (*p) {
            ctx->errpos = p;
            return SM_EXCESS;
        }
        if (int status = ksl_result_convert(&value, want))
            return status;
        *ctx->result = std::move(value);
    }
    // Reached only when the value was good: a return that fails leaves both the result and the
    // control flow alone. A plain "return" keeps the result as it stands.
    ksl_unwind();
    return 0;
}

// The name of a call statement: up to white space or punctuation other than "_".
std::size_t call_name_length(const char *p)
{
    std::size_t n = 0;
    while (p[n] && !is_blank(p[n]) && (p[n] == '_' || !sm_ispunct(static_cast<unsigned char>(p[n]))))
        n++;
    return n;
}

// Tries three ways in turn: a name directly followed by "(" is an expression, a C function on the
// control list is invoked with the text, and the rest goes to ksl_call_flags. native_first false
// skips the first two. Each way hands its result to the frame's return target.
int call_statement(KslExecContext *ctx, bool native_first)
{
    const char *text = ctx->cursor;
    if (!*text)
        return SM_NOARGS;
    if (std::strlen(text) > KSL_ARG_BYTES)
        return SM_EOL;
    // "f(1)" has a name length of 1 with "(" behind it and is evaluated; in "f (1)" the name ends
    // at a blank, so the text takes the other ways.
    if (native_first && text[call_name_length(text)] == '(') {
        const char *p = text;
        KslResult value;
        if (int status = ksl_eval_expr(&value, KSL_TYPE_EMPTY, &p, &ctx->errpos))
            return status;
        p = skip(p);
        if (*p) {
            ctx->errpos = p;
            return SM_EXCESS;
        }
        return ksl_store_return_target(ctx->frame, value);
    }
    if (native_first) {
        FuncEntry *entry = sm_find_function(SM_LIST_CONTROL, text);
        // An entry in another language, or one without a function pointer, falls through to
        // ksl_call_flags.
        if (entry && entry->language == SM_LANG_C && entry->function) {
            if (ctx->expanded)
                entry->options |= SM_FN_NO_COLON;
            KslResult value;
            // The entry's options decide which invoke function is called and which member of value
            // is filled; without either flag the function returns an integer.
            if (entry->options & SM_FN_STRING) {
                value.type = KSL_TYPE_STRING;
                value.text = invoke_installed_fn_str(SM_LIST_CONTROL, entry, 0, text);
            } else if (entry->options & SM_FN_DOUBLE) {
                value.type = KSL_TYPE_DOUBLE;
                value.number = invoke_installed_fn_dbl(SM_LIST_CONTROL, entry, 0, text);
            } else {
                value.type = KSL_TYPE_INT;
                value.integer = invoke_installed_fn(SM_LIST_CONTROL, entry, 0, text);
            }
            return ksl_store_return_target(ctx->frame, value);
        }
    }
    KslResult value;
    value.no_colon_expand = ctx->expanded; // expanded once already, with the statement
    // On failure the message number comes back in value.integer, and nothing is stored in the
    // return target.
    if (ksl_call_flags(text, &value, KSL_CALL_QUIET_MISSING) != 0)
        return static_cast<int>(value.integer);
    return ksl_store_return_target(ctx->frame, value);
}

// The operation gets the text behind the keyword as written, and its answer becomes the
// statement's status unchanged.
int module_statement(KslExecContext *ctx, int (*operation)(const char *))
{
    int status = operation(ctx->cursor);
    return status;
}

} // namespace

int ksl_run_statement(KslExecContext *ctx, int type)
{
    switch (type) {
    case KSL_PARAM_LIST:
        // True means the compiled list bound the arguments or failed doing so, and status tells
        // which. On false bind_arguments parses the text.
        if (int status = 0;
            !ctx->expanded && ksl_bind_param_list(ctx->frame, ctx->frame->current, ctx->cursor, &status))
            return status;
        return bind_arguments(ctx, true);
    case KSL_PARMS:
        return bind_arguments(ctx, false);
    case KSL_VARS:
        return declare(ctx, false);
    case KSL_GLOBAL:
        return declare(ctx, true);
    case KSL_RETURN:
        return return_statement(ctx);
    case KSL_CALL:
        return call_statement(ctx, true);
    case KSL_KSL:
        return call_statement(ctx, false);
    case KSL_MATH:
    case KSL_ASSIGN: // stored by some writers for an assignment without keyword
        // As with the parameter list, a true answer ends the statement even when failed is 0; only
        // false leads to the evaluation of the text.
        if (int failed = 0; !ctx->expanded && ksl_fast_assign(ctx->frame->current, ctx->cursor, &failed, &ctx->errpos))
            return failed;
        return ksl_eval_assign(ctx->cursor, &ctx->errpos);
    case KSL_LOAD:
        return module_statement(ctx, sm_kslload);
    case KSL_PUBLIC:
        return module_statement(ctx, sm_kslpublic);
    case KSL_UNLOAD:
        return module_statement(ctx, sm_kslunload);
    case KSL_FOR:
        return ksl_stmt_for(ctx);
    case KSL_STEP:
        return ksl_stmt_step(ctx);
    case KSL_WHILE:
        return ksl_stmt_while(ctx);
    case KSL_IF:
        return ksl_stmt_if(ctx);
    case KSL_ELSE_IF:
        return ksl_stmt_else_if(ctx);
    case KSL_ELSE:
        return ksl_stmt_else(ctx);
    case KSL_BREAK:
        return ksl_stmt_break(ctx);
    case KSL_NEXT:
        return ksl_stmt_next(ctx);
    case KSL_CAT:
        return ksl_stmt_cat(ctx);
    case KSL_LENGTH:
        return ksl_stmt_length(ctx);
    case KSL_RETVAR:
        return ksl_stmt_retvar(ctx);
    case KSL_ATCH:
        return ksl_stmt_atch(ctx);
    case KSL_LBRACE:
        ctx->frame->block_level++;
        return 0;
    case KSL_RBRACE:
        // The level must not fall below zero, so a brace with no open block in this frame is an
        // error.
        if (ctx->frame->block_level == 0)
            return SM_RCURLY;
        ctx->frame->block_level--;
        return 0;
    case KSL_EMPTY_BRACES:
    case KSL_INCLUDE: // the loader has spliced the module in
    case KSL_NOTHING:
    case 48:
    case 49:
        return 0;
    default:
        return ksl_run_service_statement(ctx, type);
    }
}

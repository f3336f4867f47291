// Compiled procedures (see ksl_proc_code.h). The compiler walks the statement list as the
// executor's skipping walks it (for, step and while are one loop; an if is followed by its
// else-ifs and else), so a body here is the very run of statements the executor would run or
// step over.
#include "ksl/compiled/ksl_proc_code.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ksl/exec/ksl_exec.h"
#include "ksl/exec/ksl_exec_stmts.h"
#include "ksl/compiled/ksl_fast.h"
#include "ksl/compiled/ksl_proc_ops.h"
#include "ksl/slots/ksl_pure.h"
#include "ksl/exec/ksl_ref.h"
#include "ksl/source/ksl_script.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

namespace ksl_proc_code_parts {

constexpr int kMaxLoops = 64;
constexpr int kMaxNesting = 100; // deeper bodies are left to the executor, and the stack kept small
constexpr std::size_t kMaxCatText = 255;
constexpr std::size_t kMaxName = 31;

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int text_offset(const KslStmt *stmt)
{
    const char *text = stmt->text.c_str();
    return static_cast<int>(sm_skip_space(text) - text);
}

// A name of letters, digits and "_" ending at a blank or the end: what the reference parser
// takes as a plain name, and nothing more.
bool plain_name(const char **cursor, std::string *out)
{
    const char *p = *cursor;
    const char *start = p;
    if (!is_letter(*p))
        return false;
    while (is_letter(*p) || is_digit(*p))
        p++;
    if ((*p && !is_blank(*p)) || static_cast<std::size_t>(p - start) > kMaxName)
        return false;
    out->assign(start, static_cast<std::size_t>(p - start));
    *cursor = p;
    return true;
}

// "cat name value..." with each value a plain name or a quoted text followed by a blank or
// the end; false for any other form, which the statement path runs.
bool plan_cat(const char *text, CatPlan *plan)
{
    const char *p = sm_skip_space(text);
    if (!plain_name(&p, &plan->destination.text))
        return false;
    p = sm_skip_space(p);
    if (!*p)
        return false;
    while (*p) {
        CatPart part;
        char quote = *p;
        if (quote == '"' || quote == '\'' || quote == '`') {
            const char *q = p + 1;
            for (; *q && *q != quote; q++) {
                if (*q == '\\' && ksl_is_special_char(static_cast<unsigned char>(q[1])))
                    q++;
                part.text += *q;
            }
            if (*q != quote || (q[1] && !is_blank(q[1])))
                return false;
            p = q + 1;
        } else if (plain_name(&p, &part.text)) {
            part.name = true;
        } else {
            return false;
        }
        plan->values.push_back(std::move(part));
        p = sm_skip_space(p);
    }
    return true;
}

// A number in a declaration's brackets that the evaluator reads as the same decimal number:
// digits without a leading zero, blanks around them.
bool plain_count(const char **cursor, char close, int *value)
{
    const char *p = sm_skip_space(*cursor);
    if (*p < '1' || *p > '9')
        return false;
    long n = 0;
    int digits = 0;
    while (is_digit(*p) && digits < 8) {
        n = n * 10 + (*p++ - '0');
        digits++;
    }
    p = sm_skip_space(p);
    if (*p != close)
        return false;
    *value = static_cast<int>(n);
    *cursor = p + 1;
    return true;
}

// "vars a b(10) c[5], d(3)[2]" as the statement declares them, when every part is that plain
// (no initial values, lengths and occurrences the statement would take): false otherwise, and
// the statement path runs it.
bool plan_vars(const char *text, std::vector<VarsPart> *plan)
{
    const char *p = sm_skip_space(text);
    while (*p) {
        int n = ksl_ident_len(p);
        if (n <= 0)
            return false;
        VarsPart part;
        part.name.assign(p, static_cast<std::size_t>(n > static_cast<int>(kMaxName) ? kMaxName : n));
        part.hash = ksl_var_hash(part.name.c_str());
        p = sm_skip_space(p + n);
        while (*p == '(' || *p == '[') {
            int *into = *p == '(' ? &part.length : &part.occurrences;
            if (*into != 0)
                return false;
            char close = *p == '(' ? ')' : ']';
            p++;
            if (!plain_count(&p, close, into))
                return false;
            p = sm_skip_space(p);
        }
        if (part.length > KSL_VAR_MAX_LENGTH)
            return false;
        long bytes = static_cast<long>(part.length > 0 ? part.length : KSL_VAR_MAX_LENGTH) *
                     (part.occurrences > 0 ? part.occurrences : 1);
        if (bytes > KSL_VAR_MAX_BYTES)
            return false;
        plan->push_back(std::move(part));
        if (*p == ',')
            p = sm_skip_space(p + 1);
    }
    return !plan->empty();
}

class Compiler {
public:
    explicit Compiler(KslProcCode *code) : code_(code) {}

    bool run(KslStmt *first)
    {
        cur_ = first;
        while (cur_)
            if (!statement())
                return false;
        emit(OP_END, nullptr);
        return true;
    }

private:
    struct Loop {
        int index = 0;
        int again = 0; // the condition's operation
        bool counted = false;
        std::vector<int> breaks;
    };

    KslProcCode *code_;
    KslStmt *cur_ = nullptr;
    KslStmt *last_ = nullptr; // the last statement compiled
    std::vector<Loop> loops_;
    int depth_ = 0;

    int emit(OpKind kind, KslStmt *stmt)
    {
        Op op;
        op.kind = kind;
        op.stmt = stmt;
        if (stmt)
            op.offset = text_offset(stmt);
        if (kind == OP_ASSIGN || kind == OP_COND) {
            op.numbers = ksl_fast_simple_code(stmt, stmt->text.c_str() + op.offset, kind == OP_ASSIGN);
            op.fast = ksl_fast_code(stmt, stmt->text.c_str() + op.offset, kind == OP_ASSIGN);
        } else if (kind == OP_RETURN) {
            op.fast = ksl_fast_code(stmt, stmt->text.c_str() + op.offset, false);
        }
        code_->ops.push_back(std::move(op));
        return static_cast<int>(code_->ops.size()) - 1;
    }

    int here() const { return static_cast<int>(code_->ops.size()); }

    // A loop's step that can decide the loop's condition itself (ksl_fast_loop_truth).
    void note_condition(int advance, int condition)
    {
        const Op &cond = code_->ops[static_cast<std::size_t>(condition)];
        if (cond.numbers && ksl_fast_loop_form(cond.numbers.get()))
            code_->ops[static_cast<std::size_t>(advance)].condition = condition;
    }

    // A statement of a loop's header or a condition: its own text only, no colons.
    static bool plain(const KslStmt *stmt, int type) { return stmt && stmt->type == type && stmt->colon_count == 0; }

    bool body()
    {
        return cur_ && statement();
    }

    bool loop_body(Loop loop)
    {
        loops_.push_back(std::move(loop));
        bool done = body();
        if (done) {
            if (loops_.back().counted) {
                int advance = emit(OP_ADVANCE, last_);
                code_->ops[static_cast<std::size_t>(advance)].loop = loops_.back().index;
                note_condition(advance, loops_.back().again);
            }
            code_->ops[static_cast<std::size_t>(emit(OP_JUMP, nullptr))].target = loops_.back().again;
            int end = here();
            code_->ops[static_cast<std::size_t>(loops_.back().again)].target = end;
            for (int at : loops_.back().breaks)
                code_->ops[static_cast<std::size_t>(at)].target = end;
        }
        loops_.pop_back();
        return done;
    }

    bool for_loop()
    {
        KslStmt *start = cur_;
        KslStmt *step = start->next;
        KslStmt *condition = step ? step->next : nullptr;
        if (!plain(start, KSL_FOR) || !plain(step, KSL_STEP) || !plain(condition, KSL_WHILE) ||
            code_->loops >= kMaxLoops)
            return false;
        Loop loop;
        loop.index = code_->loops++;
        loop.counted = true;
        code_->ops[static_cast<std::size_t>(emit(OP_FOR, start))].loop = loop.index;
        code_->ops[static_cast<std::size_t>(emit(OP_STEP, step))].loop = loop.index;
        loop.again = emit(OP_COND, condition);
        last_ = condition;
        cur_ = condition->next;
        return loop_body(std::move(loop));
    }

    bool while_loop()
    {
        if (!plain(cur_, KSL_WHILE) || code_->loops >= kMaxLoops)
            return false;
        Loop loop;
        loop.index = code_->loops++;
        loop.again = emit(OP_COND, cur_);
        last_ = cur_;
        cur_ = cur_->next;
        return loop_body(std::move(loop));
    }

    bool if_chain()
    {
        std::vector<int> to_end;
        int pending = -1; // the condition whose false way goes to the next part
        KslStmt *part = cur_;
        for (;;) {
            bool is_else = part->type == KSL_ELSE;
            if (!is_else) {
                if (part->colon_count != 0)
                    return false;
                pending = emit(OP_COND, part);
            } else if (!part->text.empty() && *sm_skip_space(part->text.c_str())) {
                return false;
            }
            last_ = part;
            cur_ = part->next;
            if (!body())
                return false;
            KslStmt *after = cur_;
            bool more = !is_else && after && (after->type == KSL_ELSE_IF || after->type == KSL_ELSE);
            if (more)
                to_end.push_back(emit(OP_JUMP, nullptr));
            if (pending >= 0) {
                code_->ops[static_cast<std::size_t>(pending)].target = here();
                pending = -1;
            }
            if (!more)
                break;
            part = after;
        }
        for (int at : to_end)
            code_->ops[static_cast<std::size_t>(at)].target = here();
        return true;
    }

    bool braces()
    {
        cur_ = cur_->next;
        while (cur_ && cur_->type != KSL_RBRACE)
            if (!statement())
                return false;
        if (!cur_)
            return false;
        last_ = cur_;
        cur_ = cur_->next;
        return true;
    }

    bool leave_loop()
    {
        if (loops_.empty() || cur_->colon_count != 0)
            return false;
        const char *p = sm_skip_space(cur_->text.c_str());
        long wanted = *p ? scan_int(&p) : 1;
        // The wanted loop counted outwards, or the outermost one.
        std::size_t at = 0;
        long seen = 0;
        for (std::size_t i = loops_.size(); i-- > 0;) {
            at = i;
            if (++seen == wanted)
                break;
        }
        loops_[at].breaks.push_back(emit(OP_JUMP, cur_));
        last_ = cur_;
        cur_ = cur_->next;
        return true;
    }

    bool next_pass()
    {
        if (loops_.empty())
            return false;
        const Loop &loop = loops_.back();
        if (loop.counted) {
            int advance = emit(OP_ADVANCE, cur_);
            code_->ops[static_cast<std::size_t>(advance)].loop = loop.index;
            note_condition(advance, loop.again);
        }
        code_->ops[static_cast<std::size_t>(emit(OP_JUMP, cur_))].target = loop.again;
        last_ = cur_;
        cur_ = cur_->next;
        return true;
    }

    bool statement()
    {
        struct Depth {
            int &depth;
            explicit Depth(int &d) : depth(d) { depth++; }
            ~Depth() { depth--; }
        } nesting(depth_);
        if (depth_ > kMaxNesting)
            return false;
        KslStmt *stmt = cur_;
        switch (stmt->type) {
        case KSL_FOR: return for_loop();
        case KSL_WHILE: return while_loop();
        case KSL_IF: return if_chain();
        case KSL_LBRACE: return braces();
        case KSL_BREAK: return leave_loop();
        case KSL_NEXT: return next_pass();
        case KSL_STEP:
        case KSL_ELSE:
        case KSL_ELSE_IF:
        case KSL_RBRACE:
        case 48:
        case 49:
        case KSL_LOAD:
        case KSL_UNLOAD:
        case KSL_PUBLIC:
        case KSL_INCLUDE:
        case KSL_ATCH:
            return false;
        case KSL_MATH:
        case KSL_ASSIGN:
            emit(stmt->colon_count == 0 ? OP_ASSIGN : OP_RUN, stmt);
            break;
        case KSL_RETURN:
            emit(stmt->colon_count == 0 ? OP_RETURN : OP_RUN, stmt);
            break;
        case KSL_PARAM_LIST:
            emit(stmt->colon_count == 0 ? OP_PARAMS : OP_RUN, stmt);
            break;
        case KSL_CAT: {
            CatPlan plan;
            if (stmt->colon_count == 0 && plan_cat(stmt->text.c_str(), &plan)) {
                code_->cats.push_back(std::move(plan));
                code_->ops[static_cast<std::size_t>(emit(OP_CAT, stmt))].cat =
                    static_cast<int>(code_->cats.size()) - 1;
            } else {
                emit(OP_RUN, stmt);
            }
            break;
        }
        case KSL_VARS: {
            std::vector<VarsPart> plan;
            int at = emit(OP_RUN, stmt);
            if (stmt->colon_count == 0 && plan_vars(stmt->text.c_str(), &plan)) {
                code_->vars.push_back(std::move(plan));
                code_->ops[static_cast<std::size_t>(at)].vars = static_cast<int>(code_->vars.size()) - 1;
            }
            break;
        }
        default:
            if (stmt->type < 0 || stmt->type > KSL_LAST_TYPE)
                return false;
            emit(OP_RUN, stmt);
            break;
        }
        last_ = stmt;
        cur_ = stmt->next;
        return true;
    }
};

constexpr std::size_t kSpareLocals = 32;     // kept variable lists a procedure
constexpr int kKeptOccurrences = 4;          // a kept variable's occurrences at most

// The opening declarations of a compiled procedure (KslProcCode::prologue).
void plan_prologue(KslProcCode *code)
{
    std::vector<KslProcCode::Declared> declared;
    auto add = [&declared](const std::string &name, int hash, int length, int occurrences) {
        if (occurrences > kKeptOccurrences)
            return false;
        for (const KslProcCode::Declared &d : declared)
            if (d.hash == hash)
                return false;
        declared.push_back({name, hash, length > 0 ? length : KSL_VAR_MAX_LENGTH, occurrences > 0 ? occurrences : 1});
        return true;
    };
    std::size_t at = 0;
    int params = 0;
    if (!code->ops.empty() && code->ops[0].kind == OP_PARAMS) {
        const Op &op = code->ops[0];
        auto list = ksl_read_declarations(op.stmt, op.stmt->text.c_str() + op.offset);
        if (!list || !list->usable)
            return;
        for (const KslParamList::Param &param : list->params)
            if (!add(param.name, param.hash, param.length, param.occurrences))
                return;
        params = static_cast<int>(declared.size());
        at = 1;
    }
    for (; at < code->ops.size() && code->ops[at].kind == OP_RUN && code->ops[at].vars >= 0; at++)
        for (const VarsPart &part : code->vars[static_cast<std::size_t>(code->ops[at].vars)])
            if (!add(part.name, part.hash, part.length, part.occurrences))
                return;
    if (declared.empty())
        return;
    code->prologue = static_cast<int>(at);
    code->prologue_params = params;
    code->declared = std::move(declared);
}

// Whether a frame's variables are the ones the opening declarations make, in their order (a
// frame whose stamp held made them so: the shapes are checked against a procedure compiled anew).
bool as_declared(const KslProcCode &code, const KslVar *vars)
{
    for (const KslProcCode::Declared &d : code.declared) {
        if (!vars || vars->hash != d.hash || vars->length != d.length ||
            vars->values.size() != static_cast<std::size_t>(d.occurrences))
            return false;
        vars = vars->next;
    }
    return !vars;
}

// Opens a frame with variables a returned frame of the procedure left: made as the opening
// declarations would make them, the arguments bound as the parameter list binds them. False
// when none are kept, or the frame is not one whose declarations make its own variables.
bool open_with_kept(KslFrame *frame, KslProcCode *code)
{
    if (code->spare_locals.empty() || frame->locals || (frame->scope & KSL_SCOPE_OWN_VARS) || ksl_chain_ending())
        return false;
    if (code->prologue_params > 0 && code->ops[0].stmt != frame->proc->statements)
        return false;
    KslVar *vars = code->spare_locals.back();
    code->spare_locals.pop_back();
    ksl_give_frame_vars(frame, vars);
    std::size_t next = 0;
    KslVar *var = vars;
    for (int i = 0; i < code->prologue_params; i++, var = var->next)
        for (std::size_t occ = 1; occ <= var->values.size() && next < frame->args.size(); occ++)
            ksl_var_put_argument(var, static_cast<int>(occ), frame->args[next++]);
    frame->prologue_stamp = frame->vars_stamp;
    return true;
}

KslProcCode *code_of(KslProc *proc)
{
    KslProcCode *code = proc->code.get();
    if (code && code->first == proc->statements)
        return code;
    auto made = std::make_shared<KslProcCode>();
    made->first = proc->statements;
    Compiler compiler(made.get());
    made->usable = proc->statements && compiler.run(proc->statements);
    if (!made->usable) {
        made->ops.clear();
        made->cats.clear();
        made->vars.clear();
    } else {
        plan_prologue(made.get());
    }
    proc->code = std::move(made);
    return proc->code.get();
}

// The frame variable of a name, found again only when variables came or went.
KslVar *variable_of(const CatPart &part, KslFrame *frame)
{
    std::uint64_t generation = ksl_var_scope_generation(frame);
    if (part.found_frame == frame && part.found_generation == generation &&
        !(frame->scope & KSL_SCOPE_IN_NATIVE))
        return part.found;
    part.found = ksl_var_lookup_name(frame, part.text.c_str());
    part.found_frame = frame;
    part.found_generation = generation;
    return part.found;
}

// Runs a planned cat: false when a name is no frame variable, and the statement path runs it.
bool run_cat(const CatPlan &plan, KslFrame *frame)
{
    KslVar *destination = variable_of(plan.destination, frame);
    if (!destination || destination->values.empty())
        return false;
    for (const CatPart &part : plan.values)
        if (part.name) {
            KslVar *var = variable_of(part, frame);
            if (!var || var->values.empty())
                return false;
        }
    static thread_local std::string joined, value;
    joined.clear();
    for (const CatPart &part : plan.values) {
        if (part.name) {
            ksl_var_read(part.found, 1, &value);
            if (value.size() > kMaxCatText)
                value.resize(kMaxCatText);
            joined += value;
        } else {
            joined += part.text;
        }
        if (joined.size() > kMaxCatText) {
            joined.resize(kMaxCatText); // the destination keeps no more
            break;
        }
    }
    ksl_var_write(destination, 1, joined.c_str());
    return true;
}

// Makes the variables of a planned "vars": false when one cannot be made, and the statement
// path runs the whole statement again (making them anew, as it would) to say why.
bool run_vars(const std::vector<VarsPart> &plan, KslFrame *frame)
{
    for (const VarsPart &part : plan)
        if (ksl_var_create_hashed(frame, false, part.name, part.hash, part.length, part.occurrences, nullptr) != 0)
            return false;
    return true;
}

bool run_statement(KslFrame *frame, KslStmt *stmt, KslResult *result)
{
    bool jumped = false;
    return ksl_exec_statement(frame, stmt, result, false, &jumped);
}

// A statement of the loop machinery failed: shown as the executor shows it.
void fail(KslExecContext *ctx, int status, KslResult *result)
{
    ksl_exec_error(ctx, status);
    ksl_result_set_int(result, -1);
}

KslExecContext context_of(KslFrame *frame, const Op &op, KslResult *result)
{
    KslExecContext ctx;
    ctx.frame = frame;
    ctx.result = result;
    ctx.text = op.stmt->text.c_str();
    ctx.cursor = ctx.text + op.offset;
    return ctx;
}

// A return whose expression the compiled form decides: true when the procedure ended with it
// (its value, or its error shown); false when the statement path must run it.
bool return_value(KslFrame *frame, const Op &op, KslResult *result)
{
    int want = result->type;
    KslResult value;
    value.type = want;
    int failed = 0;
    const char *errpos = nullptr;
    if (!ksl_fast_expr_code(op.fast.get(), op.stmt->text.c_str() + op.offset, want, &value, &failed, &errpos))
        return false;
    KslExecContext ctx = context_of(frame, op, result);
    int status = failed ? failed : ksl_result_convert(&value, want);
    if (status != 0) {
        ctx.errpos = errpos;
        fail(&ctx, status, result);
        return true;
    }
    *result = std::move(value);
    ksl_unwind();
    return true;
}

} // namespace ksl_proc_code_parts

KslProcCode::~KslProcCode()
{
    // Kept variables are seen by no frame: freed here without the variable store.
    for (KslVar *vars : spare_locals)
        while (vars) {
            KslVar *next = vars->next;
            delete vars;
            vars = next;
        }
}

KslProcCode *ksl_proc_code_of(KslProc *proc) { return code_of(proc); }

bool ksl_proc_code_keep_locals(KslFrame *frame)
{
    if (!frame->prologue_stamp || frame->prologue_stamp != frame->vars_stamp || !frame->proc || !frame->locals)
        return false;
    KslProcCode *code = frame->proc->code.get();
    if (!code || code->first != frame->proc->statements || code->prologue == 0 ||
        code->spare_locals.size() >= kSpareLocals || !as_declared(*code, frame->locals))
        return false;
    code->spare_locals.push_back(ksl_take_frame_vars(frame));
    return true;
}

bool ksl_proc_code_run(KslFrame *frame, KslResult *result)
{
    KslProc *proc = frame->proc;
    if (!proc)
        return false;
    KslProcCode *code = code_of(proc);
    if (!code->usable)
        return false;
    if (ksl_pure_run(frame, code, result))
        return true;
    std::unique_ptr<KslBlock[]> loops;
    if (code->loops > 0)
        loops.reset(new KslBlock[static_cast<std::size_t>(code->loops)]);
    KslSimpleContext numbers; // kept while only numeric short cuts and loop steps run
    std::size_t pc = 0;
    // The opening declarations run as ops the first times; later frames take the variables
    // an earlier frame of the procedure left.
    bool opening = code->prologue > 0 && !frame->locals && !(frame->scope & KSL_SCOPE_OWN_VARS) &&
                   !frame->prologue_stamp;
    if (opening && open_with_kept(frame, code)) {
        pc = static_cast<std::size_t>(code->prologue);
        opening = false;
    }
    for (;;) {
        const Op &op = code->ops[pc++];
        if (op.kind == OP_END) {
            frame->current = nullptr;
            return true;
        }
        if (op.kind == OP_JUMP) {
            pc = static_cast<std::size_t>(op.target);
            continue;
        }
        if (ksl_chain_ending()) {
            ksl_unwind();
            ksl_result_set_int(result, -1);
            return true;
        }
        frame->current = op.stmt;
        int failure = 0;             // a message of the operation itself
        const char *errpos = nullptr; // and where it points in the statement
        bool by_statement = false;   // no short cut took it: the statement path runs it
        switch (op.kind) {
        case OP_ASSIGN:
            if (op.numbers && ksl_fast_simple_assign(op.numbers.get(), &numbers))
                break;
            numbers.ready = false;
            by_statement = !op.fast || !ksl_fast_assign_code(op.fast.get(), op.stmt->text.c_str() + op.offset,
                                                             &failure, &errpos);
            break;
        case OP_CAT:
            numbers.ready = false;
            by_statement = !run_cat(code->cats[static_cast<std::size_t>(op.cat)], frame);
            break;
        case OP_RETURN:
            numbers.ready = false;
            if (op.fast && return_value(frame, op, result))
                return true;
            by_statement = true;
            break;
        case OP_PARAMS:
            numbers.ready = false;
            by_statement = !ksl_bind_param_list(frame, op.stmt, op.stmt->text.c_str() + op.offset, &failure);
            break;
        case OP_RUN:
            numbers.ready = false;
            by_statement = op.vars < 0 || !run_vars(code->vars[static_cast<std::size_t>(op.vars)], frame);
            break;
        case OP_COND: {
            int truth = op.numbers ? ksl_fast_simple_truth(op.numbers.get(), &numbers) : -1;
            if (truth < 0) {
                numbers.ready = false;
                KslExecContext ctx = context_of(frame, op, result);
                truth = ksl_condition(&ctx, op.fast.get());
                if (truth > 1) {
                    failure = truth;
                    errpos = ctx.errpos;
                    break;
                }
            }
            if (!truth)
                pc = static_cast<std::size_t>(op.target);
            break;
        }
        case OP_FOR: {
            numbers.ready = false;
            KslBlock &loop = loops[static_cast<std::size_t>(op.loop)];
            loop = KslBlock{};
            loop.kind = KSL_BLOCK_FOR;
            KslExecContext ctx = context_of(frame, op, result);
            failure = ksl_for_start(&ctx, &loop);
            errpos = ctx.errpos;
            break;
        }
        case OP_STEP: {
            numbers.ready = false;
            KslExecContext ctx = context_of(frame, op, result);
            failure = ksl_step_value(&ctx, &loops[static_cast<std::size_t>(op.loop)].step);
            errpos = ctx.errpos;
            break;
        }
        case OP_ADVANCE: {
            KslBlock &loop = loops[static_cast<std::size_t>(op.loop)];
            failure = ksl_loop_advance(frame, &loop);
            // A loop variable of the frame moves on without anything else running.
            if (!loop.found) {
                numbers.ready = false;
                break;
            }
            // The way back and the loop's condition on the value just stored, when the condition
            // is that variable against a number.
            if (failure || op.condition < 0)
                break;
            const Op &condition = code->ops[static_cast<std::size_t>(op.condition)];
            int truth = ksl_fast_loop_truth(condition.numbers.get(), loop.found, loop.found_occurrence, &numbers);
            if (truth >= 0) {
                pc = static_cast<std::size_t>(truth ? op.condition + 1 : condition.target);
                continue;
            }
            break;
        }
        default:
            break;
        }
        if (failure) {
            KslExecContext ctx = context_of(frame, op, result);
            ctx.errpos = errpos;
            fail(&ctx, failure, result);
            return true;
        }
        if (by_statement) {
            opening = false;
            if (!run_statement(frame, op.stmt, result))
                return true;
        }
        // A return, or an error the statement path showed, ended the procedure.
        if (!frame->current)
            return true;
        if (opening && pc == static_cast<std::size_t>(code->prologue)) {
            frame->prologue_stamp = frame->vars_stamp;
            opening = false;
        }
    }
}

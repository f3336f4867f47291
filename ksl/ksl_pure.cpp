// Number-only procedures (see ksl_pure.h). The compiled procedure's operations are turned into
// one program over numbers: each expression flattened onto a small stack of doubles with the
// compiled statements' operator rules (a truth is a comparison's, known when compiling), its
// variables numbered as slots. A slot holds what its variable's text would hold: nothing (the
// empty text) or a whole number, whose digits the variable would hold exactly.
//
// Every rule below mirrors what the statements do to the variables' texts: a value is stored
// only when the text the statement would write reads back as the same number, and a call passes
// only the numbers whose texts its parameters would hold whole. Anything else drops the run.
#include "ksl/ksl_pure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/os/os_stack.h"
#include "ksl/ksl_exec.h"
#include "ksl/ksl_fast.h"
#include "ksl/ksl_fast_tree.h"
#include "ksl/ksl_proc_ops.h"
#include "ksl/ksl_script.h"
#include "vnt/sm_options.h"

namespace ksl_pure_parts {

enum PureKind : unsigned char {
    // values: each pushes one number after taking its operands, or stores it (store >= 0)
    P_CONST,
    P_SLOT,
    P_ELEMENT,      // the occurrence is on the stack
    P_ELEMENT_SLOT, // the occurrence in slot index
    P_LENGTH,
    P_LENGTH_ELEMENT,
    P_BINARY,       // of the two numbers on the stack
    P_BINARY_ADD,
    P_BINARY_SUBTRACT,
    P_BINARY_MULTIPLY,
    P_BINARY_CONST, // of the number on the stack and number
    P_BINARY_CONST_ADD,
    P_BINARY_CONST_SUBTRACT,
    P_BINARY_CONST_MULTIPLY,
    P_SLOT_CONST,   // of slot and number
    P_SLOT_CONST_ADD,
    P_SLOT_CONST_SUBTRACT,
    P_SLOT_CONST_MULTIPLY,
    P_SLOT_SLOT,    // of slot and slot index
    P_SLOT_SLOT_ADD,
    P_SLOT_SLOT_SUBTRACT,
    P_SLOT_SLOT_MULTIPLY,
    P_SLOT_LEFT,    // of slot and the number on the stack
    P_SLOT_LEFT_ADD,
    P_SLOT_LEFT_SUBTRACT,
    P_SLOT_LEFT_MULTIPLY,
    P_SLOT_RIGHT,   // of the number on the stack and slot
    P_SLOT_RIGHT_ADD,
    P_SLOT_RIGHT_SUBTRACT,
    P_SLOT_RIGHT_MULTIPLY,
    P_CALL,         // count arguments on the stack
    // statements
    P_STORE_ELEMENT, // the value on the stack, the occurrence below it
    P_START,         // a for loop's variable gets its start
    P_STEP,
    P_ADVANCE,         // and on to target when it is not -1
    P_COND,            // on false, on to target
    P_COND_SLOT_CONST, // slot compared with number: on false, on to target
    P_LOOP,            // P_ADVANCE and the P_COND_SLOT_CONST it goes to: on to target or exit
    P_JUMP,
    P_RETURN,
    P_END,
};

struct PureOp {
    PureKind kind = P_END;
    BinaryOp op = OP_ADD;
    int slot = 0;   // a variable's first slot
    int count = 1;  // its occurrences; P_CALL: the arguments
    int length = 0; // its characters per occurrence
    int index = 0;  // P_ELEMENT_SLOT, P_SLOT_SLOT: the second slot
    int store = -1; // a value's: the slot it is stored in (of length characters), or -1
    int loop = 0;   // P_STEP, P_ADVANCE, P_LOOP
    int target = 0; // P_COND, P_COND_SLOT_CONST, P_JUMP, P_ADVANCE, P_LOOP
    int exit = 0;   // P_LOOP: where the loop ends
    int call = 0;   // P_CALL: the call site
    double number = 0.0;
};

struct Variable {
    std::string name;
    int slot = 0;
    int count = 1;
    int length = KSL_VAR_MAX_LENGTH;
};

struct CallSite {
    const Node *node = nullptr;
    std::uint64_t checked = 0; // the run that last found its procedure
    KslPureCode *callee = nullptr;
};

constexpr int kStack = 32;
// As many occurrences as a variable may have at all (one character each).
constexpr int kMaxSlots = KSL_VAR_MAX_BYTES;
constexpr int kMaxCallDepth = 100;
constexpr int kDropsGivenUp = 3;
constexpr int kAllPlaces = 257; // the decimal places setting that keeps every place
// The executor asks for this much stack below each call level; one level of its calls is taken
// to need at most kLevelRoom, so a chain the executor would refuse as too deep is never run here.
constexpr long kStackReserve = 512 * 1024;
constexpr long kLevelRoom = 64 * 1024;
constexpr int kUnsizedNesting = 1000;
// A number the text of a variable holds and reads back as itself: below 10^15 an assignment,
// an argument and a loop's start and step all write a whole number as its digits alone.
constexpr double kWholeLimit = 1000000000000000.0;
constexpr double kLoopLimit = kWholeLimit;
// What a procedure of no declared type returns: an integer.
constexpr double kResultLimit = 2147483648.0;

} // namespace ksl_pure_parts
using namespace ksl_pure_parts;

struct KslPureCode {
    std::vector<PureOp> ops;
    std::vector<Variable> variables; // the parameters first, in order
    std::size_t params = 0;
    int slots = 0;
    int loops = 0;
    std::vector<CallSite> calls;
    std::vector<std::shared_ptr<KslFastCode>> trees; // those of the for and step statements
    int dropped = 0; // runs dropped in a row
    bool given_up = false;

    const Variable *find(const std::string &name) const
    {
        for (const Variable &v : variables)
            if (v.name == name)
                return &v;
        return nullptr;
    }
};

namespace ksl_pure_parts {

bool pure_enabled = true;
std::uint64_t runs_made = 0;
std::uint64_t runs_completed = 0;

// "-" and the digits of a whole number, as a step going down is mostly written (the compiled
// trees have no sign of their own).
bool negative_literal(const char *text, double *out)
{
    if (!text || text[0] != '-' || text[1] < '1' || text[1] > '9')
        return false;
    double value = 0;
    const char *p = text + 1;
    for (; *p >= '0' && *p <= '9' && p - text <= 9; p++)
        value = value * 10 + (*p - '0');
    if (*p)
        return false;
    *out = -value;
    return true;
}

class PureCompiler {
public:
    explicit PureCompiler(KslPureCode *out) : out_(out) {}

    bool run(const KslProcCode &code)
    {
        const std::vector<Op> &ops = code.ops;
        std::size_t first = 0;
        if (!ops.empty() && ops[0].kind == OP_PARAMS) {
            if (!declare(ops[0], true))
                return false;
            first = 1;
        }
        out_->params = out_->variables.size();
        // "vars" before anything else runs: the variables are there for every statement after.
        while (first < ops.size() && ops[first].kind == OP_RUN && ops[first].stmt->type == KSL_VARS &&
               ops[first].stmt->colon_count == 0) {
            if (!declare(ops[first], false))
                return false;
            first++;
        }
        loop_variables_.assign(static_cast<std::size_t>(code.loops), nullptr);
        out_->loops = code.loops;
        std::vector<int> start(ops.size(), -1);
        std::vector<bool> targeted(ops.size() + 1, false);
        for (const Op &op : ops)
            if ((op.kind == OP_COND || op.kind == OP_JUMP) && op.target >= 0)
                targeted[static_cast<std::size_t>(op.target)] = true;
        std::vector<std::pair<std::size_t, int>> jumps; // an operation and the op it goes to
        for (std::size_t i = first; i < ops.size(); i++) {
            start[i] = static_cast<int>(out_->ops.size());
            const Op &op = ops[i];
            if (!statement(op))
                return false;
            if (op.kind == OP_COND || op.kind == OP_JUMP) {
                jumps.emplace_back(out_->ops.size() - 1, op.target);
            } else if (op.kind == OP_ADVANCE && i + 1 < ops.size() && ops[i + 1].kind == OP_JUMP &&
                       !targeted[i + 1]) {
                // a loop's step and its way back, as one operation
                start[++i] = static_cast<int>(out_->ops.size()) - 1;
                jumps.emplace_back(out_->ops.size() - 1, ops[i].target);
            }
        }
        for (const auto &[at, target] : jumps) {
            if (target < static_cast<int>(first) || target >= static_cast<int>(ops.size()))
                return false;
            out_->ops[at].target = start[static_cast<std::size_t>(target)];
        }
        for (PureOp &op : out_->ops)
            specialize(&op);
        for (PureOp &op : out_->ops) {
            if (op.kind != P_ADVANCE || op.target < 0)
                continue;
            const PureOp &condition = out_->ops[static_cast<std::size_t>(op.target)];
            if (condition.kind == P_COND_SLOT_CONST && condition.slot == op.slot) {
                op.kind = P_LOOP;
                op.op = condition.op;
                op.number = condition.number;
                op.exit = condition.target;
                op.target++;
            }
        }
        return !out_->ops.empty() && out_->ops.back().kind == P_END;
    }

private:
    KslPureCode *out_;

    // The operators worked out most often get kinds of their own, each without a choice to make.
    static void specialize(PureOp *op)
    {
        static_assert(OP_ADD == 0 && OP_SUBTRACT == 1 && OP_MULTIPLY == 2);
        static const PureKind forms[] = {P_BINARY, P_BINARY_CONST, P_SLOT_CONST, P_SLOT_SLOT, P_SLOT_LEFT, P_SLOT_RIGHT};
        for (PureKind form : forms)
            if (op->kind == form && op->op <= OP_MULTIPLY)
                op->kind = static_cast<PureKind>(form + 1 + op->op);
    }
    std::vector<const Variable *> loop_variables_;

    bool declare(const Op &op, bool params)
    {
        auto list = ksl_read_declarations(op.stmt, op.stmt->text.c_str() + op.offset);
        if (!list || !list->usable)
            return false;
        for (const KslParamList::Param &param : list->params) {
            int count = param.occurrences > 0 ? param.occurrences : 1;
            if (out_->find(param.name) || (params && count > 1) || count > kMaxSlots - out_->slots)
                return false;
            Variable var;
            var.name = param.name;
            var.slot = out_->slots;
            var.count = count;
            var.length = param.length > 0 ? param.length : KSL_VAR_MAX_LENGTH;
            out_->slots += count;
            out_->variables.push_back(std::move(var));
        }
        return true;
    }

    void emit(PureKind kind, const Variable *var = nullptr)
    {
        PureOp op;
        op.kind = kind;
        if (var) {
            op.slot = var->slot;
            op.count = var->count;
            op.length = var->length;
        }
        out_->ops.push_back(op);
    }

    static bool usable(const KslFastCode *tree, bool assignment)
    {
        return tree && tree->usable && tree->calls_ordered && tree->assignment == assignment && tree->root >= 0 &&
               (!assignment || (tree->format.empty() && tree->target >= 0));
    }

    // The postfix program of a tree, its stack entries starting at depth.
    bool expression(const KslFastCode &tree, int index, int depth)
    {
        if (depth >= kStack)
            return false;
        const Node &node = tree.nodes[static_cast<std::size_t>(index)];
        switch (node.kind) {
        case NODE_NUMBER:
            emit(P_CONST);
            out_->ops.back().number = node.number;
            return true;
        case NODE_VARIABLE:
        case NODE_LENGTH: {
            const Node &named = node.kind == NODE_LENGTH ? tree.nodes[static_cast<std::size_t>(node.left)] : node;
            const Variable *var = named.kind == NODE_VARIABLE ? out_->find(named.text) : nullptr;
            if (!var)
                return false;
            if (const Variable *index = node.kind == NODE_VARIABLE ? plain_variable(tree, named.left) : nullptr) {
                emit(P_ELEMENT_SLOT, var);
                out_->ops.back().index = index->slot;
                return true;
            }
            if (named.left >= 0 && !expression(tree, named.left, depth))
                return false;
            if (node.kind == NODE_LENGTH)
                emit(named.left >= 0 ? P_LENGTH_ELEMENT : P_LENGTH, var);
            else
                emit(named.left >= 0 ? P_ELEMENT : P_SLOT, var);
            return true;
        }
        case NODE_BINARY: {
            // The statements refuse a truth compared with anything; a truth is a comparison's.
            if (node.op == OP_CONCAT ||
                (node.op >= OP_EQUAL && (comparison(tree, node.left) || comparison(tree, node.right))))
                return false;
            // Nothing a run does is seen before it ends, so the operands go in any order.
            const Variable *left = plain_variable(tree, node.left);
            const Variable *right = plain_variable(tree, node.right);
            const Node &right_node = tree.nodes[static_cast<std::size_t>(node.right)];
            PureOp op;
            op.op = node.op;
            if (left && right_node.kind == NODE_NUMBER) {
                op.kind = P_SLOT_CONST;
                op.slot = left->slot;
                op.number = right_node.number;
            } else if (left && right) {
                op.kind = P_SLOT_SLOT;
                op.slot = left->slot;
                op.index = right->slot;
            } else if (left) {
                if (!expression(tree, node.right, depth))
                    return false;
                op.kind = P_SLOT_LEFT;
                op.slot = left->slot;
            } else if (right) {
                if (!expression(tree, node.left, depth))
                    return false;
                op.kind = P_SLOT_RIGHT;
                op.slot = right->slot;
            } else {
                if (!expression(tree, node.left, depth))
                    return false;
                if (right_node.kind == NODE_NUMBER) {
                    op.kind = P_BINARY_CONST;
                    op.number = right_node.number;
                } else if (expression(tree, node.right, depth + 1)) {
                    op.kind = P_BINARY;
                } else {
                    return false;
                }
            }
            out_->ops.push_back(op);
            return true;
        }
        case NODE_CALL: {
            // A name of the procedure's own variables would be a substring of it.
            if (!node.callee || out_->find(node.text) || node.args.size() > KSL_MAX_ARGS)
                return false;
            int at = depth;
            for (int arg : node.args)
                if (!expression(tree, arg, at++))
                    return false;
            PureOp op;
            op.kind = P_CALL;
            op.count = static_cast<int>(node.args.size());
            op.call = static_cast<int>(out_->calls.size());
            out_->calls.push_back(CallSite{&node, 0, nullptr});
            out_->ops.push_back(op);
            return true;
        }
        default:
            return false;
        }
    }

    // The variable a node names when it is one of the procedure's without a subscript.
    const Variable *plain_variable(const KslFastCode &tree, int index) const
    {
        if (index < 0)
            return nullptr;
        const Node &node = tree.nodes[static_cast<std::size_t>(index)];
        return node.kind == NODE_VARIABLE && node.left < 0 ? out_->find(node.text) : nullptr;
    }

    static bool comparison(const KslFastCode &tree, int index)
    {
        const Node &node = tree.nodes[static_cast<std::size_t>(index)];
        return node.kind == NODE_BINARY && node.op >= OP_EQUAL;
    }

    // An assignment's (or a loop start's) target: a variable of the procedure, and its
    // occurrence onto the stack when it has one (nothing in it may call).
    const Variable *target(const KslFastCode &tree, bool subscript_allowed)
    {
        const Node &node = tree.nodes[static_cast<std::size_t>(tree.target)];
        const Variable *var = node.kind == NODE_VARIABLE ? out_->find(node.text) : nullptr;
        if (!var || node.left < 0)
            return var;
        std::size_t before = out_->ops.size();
        if (!subscript_allowed || !expression(tree, node.left, 0))
            return nullptr;
        for (std::size_t i = before; i < out_->ops.size(); i++)
            if (out_->ops[i].kind == P_CALL)
                return nullptr;
        return var;
    }

    std::size_t statement_start_ = 0; // the first operation of the statement being compiled

    bool statement(const Op &op)
    {
        statement_start_ = out_->ops.size();
        const char *text = op.stmt ? op.stmt->text.c_str() + op.offset : nullptr;
        switch (op.kind) {
        case OP_ASSIGN: {
            const KslFastCode *tree = op.fast.get();
            if (!usable(tree, true))
                return false;
            const Node &node = tree->nodes[static_cast<std::size_t>(tree->target)];
            const Variable *var = target(*tree, true);
            if (!var || !expression(*tree, tree->root, node.left >= 0 ? 1 : 0))
                return false;
            if (node.left < 0) {
                // the value's own operation stores it
                PureOp &last = out_->ops.back();
                last.store = var->slot;
                last.length = var->length;
                return true;
            }
            emit(P_STORE_ELEMENT, var);
            return true;
        }
        case OP_COND: {
            const KslFastCode *tree = op.fast.get();
            if (!usable(tree, false))
                return false;
            // a comparison, whose value is a truth
            const Node &root = tree->nodes[static_cast<std::size_t>(tree->root)];
            if (root.kind != NODE_BINARY || root.op < OP_EQUAL || !expression(*tree, tree->root, 0))
                return false;
            if (out_->ops.size() - statement_start_ == 1 && out_->ops.back().kind == P_SLOT_CONST && out_->ops.back().store < 0)
                out_->ops.back().kind = P_COND_SLOT_CONST; // the comparison and its jump as one
            else
                emit(P_COND);
            return true;
        }
        case OP_FOR: {
            auto tree = ksl_fast_code(op.stmt, text, true);
            if (!usable(tree.get(), true) || op.loop < 0 || op.loop >= out_->loops)
                return false;
            const Variable *var = target(*tree, false);
            if (!var || !expression(*tree, tree->root, 0))
                return false;
            loop_variables_[static_cast<std::size_t>(op.loop)] = var;
            emit(P_START, var);
            out_->trees.push_back(std::move(tree));
            return true;
        }
        case OP_STEP: {
            if (op.loop < 0 || op.loop >= out_->loops)
                return false;
            double literal = 0;
            auto tree = ksl_fast_code(op.stmt, text, false);
            if (usable(tree.get(), false)) {
                if (!expression(*tree, tree->root, 0))
                    return false;
            } else if (negative_literal(text, &literal)) {
                emit(P_CONST);
                out_->ops.back().number = literal;
            } else {
                return false;
            }
            emit(P_STEP);
            out_->ops.back().loop = op.loop;
            out_->trees.push_back(std::move(tree));
            return true;
        }
        case OP_ADVANCE: {
            const Variable *var = op.loop >= 0 && op.loop < out_->loops
                                      ? loop_variables_[static_cast<std::size_t>(op.loop)]
                                      : nullptr;
            if (!var)
                return false;
            emit(P_ADVANCE, var);
            out_->ops.back().loop = op.loop;
            out_->ops.back().target = -1;
            return true;
        }
        case OP_JUMP:
            emit(P_JUMP);
            return true;
        case OP_RETURN:
            if (!usable(op.fast.get(), false) || !expression(*op.fast, op.fast->root, 0))
                return false;
            emit(P_RETURN);
            return true;
        case OP_END:
            emit(P_END);
            return true;
        default:
            return false;
        }
    }
};

KslPureCode *pure_of(KslProcCode *code)
{
    if (!code->pure_tried) {
        code->pure_tried = true;
        auto made = std::make_shared<KslPureCode>();
        PureCompiler compiler(made.get());
        if (compiler.run(*code))
            code->pure = std::move(made);
    }
    return code->pure.get();
}

// A slot holds a variable's whole number, or kEmpty for the empty text (no store makes it).
const double kEmpty = std::nan("");

inline bool empty(double slot) { return slot != slot; }

// One run from the frame's procedure down through the calls it makes.
struct Run {
    std::vector<double> slots; // each call's slots above its caller's
    std::vector<double> steps;
    int depth = 0;
    int max_depth = 0;
    std::uint64_t stamp = 0;
    KslFrame *frame = nullptr;
    const KslPureCode *top = nullptr;
    bool top_names_shared = false; // the frame's variables are its module's, seen by its calls
    bool called = false;
    bool busy = false;
};

std::size_t digits_of(double whole)
{
    long long n = static_cast<long long>(whole);
    std::size_t count = n < 0 ? 2 : 1;
    for (n = n < 0 ? -(n / 10) : n / 10; n > 0; n /= 10)
        count++;
    return count;
}

// A whole number: compared with itself made whole, once within the range of a long long.
inline bool whole(double value, double limit)
{
    return value < limit && value > -limit && static_cast<double>(static_cast<long long>(value)) == value;
}

// A whole number within the limit whose digits the variable holds whole; *out without "-0".
inline bool holds(double value, double limit, int length, double *out)
{
    if (!whole(value, limit) || (length < 20 && digits_of(value) > static_cast<std::size_t>(length)))
        return false;
    *out = value + 0.0; // the value itself (no "-0"), not its conversion: the next use waits less
    return true;
}

// A loop variable moved on by its step, both whole: the sum is whole, and must stay within what
// the loop writes as digits, and fit the variable.
inline bool advanced(double *slot, double step, int length)
{
    double next = *slot + step;
    if (!(next < kLoopLimit && next > -kLoopLimit) ||
        (length < 20 && digits_of(next) > static_cast<std::size_t>(length)))
        return false;
    *slot = next; // two whole numbers, neither "-0", add up to no "-0"
    return true;
}

// An occurrence as a subscript gives it: a whole number, 0 for the first, within the count.
inline bool occurrence_of(double d, int count, int *occurrence)
{
    if (!(d >= 0 && d <= count) || static_cast<double>(static_cast<int>(d)) != d)
        return false;
    *occurrence = d == 0 ? 1 : static_cast<int>(d);
    return true;
}

inline double length_of(double slot)
{
    return empty(slot) ? 0.0 : static_cast<double>(digits_of(slot));
}

// Whether a comparison holds for the difference of its operands: the evaluator's order is its
// sign, and a difference that is no number (infinities cancelled) is no order at all.
inline bool order_holds(BinaryOp op, double difference)
{
    int order = difference < 0 ? -1 : difference > 0;
    switch (op) {
    case OP_EQUAL: return order == 0;
    case OP_NOT_EQUAL: return order != 0;
    case OP_LESS: return order < 0;
    case OP_LESS_EQUAL: return order <= 0;
    case OP_GREATER: return order > 0;
    default: return order >= 0;
    }
}

// An operator on two numbers, none of them a truth where order is asked (the compiler saw to
// that): false for a division by zero, which the statements report.
inline bool binary(BinaryOp op, double *a, double b)
{
    double x = *a;
    switch (op) {
    case OP_ADD: *a = x + b; return true;
    case OP_SUBTRACT: *a = x - b; return true;
    case OP_MULTIPLY: *a = x * b; return true;
    case OP_DIVIDE:
        if (b == 0.0)
            return false;
        *a = x / b;
        return true;
    default:
        *a = order_holds(op, x - b) ? 1.0 : 0.0;
        return true;
    }
}

bool activate(Run &run, KslPureCode &code, const double *args, int count, double *result, bool *returned);

// Finds a call site's procedure once a run, as the call would: false when the name goes
// elsewhere or to a procedure that is not number-only.
bool resolve(Run &run, CallSite &site)
{
    const Node &node = *site.node;
    if (run.top_names_shared && run.top->find(node.text))
        return false;
    if (ksl_call_site_elsewhere(&node.site, node.callee.get(), node.text.c_str(), run.frame->context_occurrence))
        return false;
    KslProc *proc = ksl_call_site_proc(&node.site, node.text.c_str());
    if (!proc || (proc->kind & (KSL_PROC_DOUBLE | KSL_PROC_STRING)))
        return false;
    KslProcCode *code = ksl_proc_code_of(proc);
    KslPureCode *pure = code && code->usable ? pure_of(code) : nullptr;
    if (!pure || pure->given_up)
        return false;
    site.callee = pure;
    site.checked = run.stamp;
    return true;
}

bool execute(Run &run, KslPureCode &code, std::size_t base, std::size_t loop_base, double *result, bool *returned)
{
    double stack[kStack];
    double *top = stack;
    const PureOp *ops = code.ops.data();
    double *slots = run.slots.data() + base;
    double *steps = run.steps.data() + loop_base;
    const PureOp *pc = ops;
    for (;;) {
        const PureOp &op = *pc++;
        double value = 0, a = 0, b = 0;
        int k = 0;
        switch (op.kind) {
        case P_CONST:
            value = op.number;
            break;
        case P_SLOT:
            if (empty(value = slots[op.slot]))
                return false;
            break;
        case P_ELEMENT:
            if (!occurrence_of(*--top, op.count, &k) || empty(value = slots[op.slot + k - 1]))
                return false;
            break;
        case P_ELEMENT_SLOT:
            value = slots[op.index];
            if (empty(value) || !occurrence_of(value, op.count, &k) || empty(value = slots[op.slot + k - 1]))
                return false;
            break;
        case P_LENGTH:
            value = length_of(slots[op.slot]);
            break;
        case P_LENGTH_ELEMENT:
            if (!occurrence_of(*--top, op.count, &k))
                return false;
            value = length_of(slots[op.slot + k - 1]);
            break;
        // An operator's operands into a and b: from the stack, number, slot or slot index.
#define PURE_OPERANDS(kind, fetch)                                                                   \
    case kind:                                                                                      \
        fetch;                                                                                      \
        if (!binary(op.op, &a, b))                                                                  \
            return false;                                                                           \
        value = a;                                                                                  \
        break;                                                                                      \
    case kind##_ADD:                                                                                \
        fetch;                                                                                      \
        value = a + b;                                                                              \
        break;                                                                                      \
    case kind##_SUBTRACT:                                                                           \
        fetch;                                                                                      \
        value = a - b;                                                                              \
        break;                                                                                      \
    case kind##_MULTIPLY:                                                                           \
        fetch;                                                                                      \
        value = a * b;                                                                              \
        break;
        PURE_OPERANDS(P_BINARY, top -= 2; a = top[0]; b = top[1])
        PURE_OPERANDS(P_BINARY_CONST, a = *--top; b = op.number)
        PURE_OPERANDS(P_SLOT_CONST, if (empty(a = slots[op.slot])) return false; b = op.number)
        PURE_OPERANDS(P_SLOT_SLOT, if (empty(a = slots[op.slot]) || empty(b = slots[op.index])) return false)
        PURE_OPERANDS(P_SLOT_LEFT, b = *--top; if (empty(a = slots[op.slot])) return false)
        PURE_OPERANDS(P_SLOT_RIGHT, a = *--top; if (empty(b = slots[op.slot])) return false)
#undef PURE_OPERANDS
        case P_CALL: {
            CallSite &site = code.calls[static_cast<std::size_t>(op.call)];
            if (run.depth >= run.max_depth || (site.checked != run.stamp && !resolve(run, site)))
                return false;
            top -= op.count;
            bool ended_by_return = false;
            double returned_value = 0; // value itself stays in a register
            if (!activate(run, *site.callee, top, op.count, &returned_value, &ended_by_return))
                return false;
            value = returned_value;
            run.called = true;
            // the call's slots came and went above these: the vectors may have moved
            slots = run.slots.data() + base;
            steps = run.steps.data() + loop_base;
            break;
        }
        case P_STORE_ELEMENT:
            top -= 2;
            if (!occurrence_of(top[0], op.count, &k) || !holds(top[1], kWholeLimit, op.length, &slots[op.slot + k - 1]))
                return false;
            continue;
        case P_START:
            if (!holds(*--top, kLoopLimit, op.length, &slots[op.slot]))
                return false;
            continue;
        case P_STEP:
            // A step that is no whole number makes the first advance drop the run: dropped
            // now, so that every advance adds two whole numbers and stays whole.
            if (!whole(steps[op.loop] = *--top, kLoopLimit))
                return false;
            continue;
        case P_ADVANCE: {
            double &slot = slots[op.slot];
            if (empty(slot) || !advanced(&slot, steps[op.loop], op.length))
                return false;
            if (op.target >= 0)
                pc = ops + op.target;
            continue;
        }
        case P_COND_SLOT_CONST:
            if (empty(value = slots[op.slot]))
                return false;
            if (!order_holds(op.op, value - op.number))
                pc = ops + op.target;
            continue;
        case P_LOOP: {
            double &slot = slots[op.slot];
            if (empty(slot) || !advanced(&slot, steps[op.loop], op.length))
                return false;
            pc = ops + (order_holds(op.op, slot - op.number) ? op.target : op.exit);
            continue;
        }
        case P_COND:
            if (*--top == 0.0)
                pc = ops + op.target;
            continue;
        case P_JUMP:
            pc = ops + op.target;
            continue;
        case P_RETURN:
            // The result of a procedure of no declared type is an integer.
            value = *--top;
            if (!whole(value, kResultLimit))
                return false;
            *result = value == 0 ? 0.0 : value; // no "-0"
            *returned = true;
            return true;
        case P_END:
            *result = 0.0;
            *returned = false;
            return true;
        default:
            __builtin_unreachable(); // the compiler makes no other kind
        }
        // a value: onto the stack, or into its variable as an assignment stores it
        if (op.store < 0)
            *top++ = value;
        else if (!holds(value, kWholeLimit, op.length, &slots[op.store]))
            return false;
    }
}

// Runs a procedure with its parameters given the arguments, as texts of their digits would
// fill them. result may be where the arguments are.
bool activate(Run &run, KslPureCode &code, const double *args, int count, double *result, bool *returned)
{
    std::size_t base = run.slots.size();
    std::size_t loop_base = run.steps.size();
    run.slots.resize(base + static_cast<std::size_t>(code.slots), kEmpty);
    run.steps.resize(loop_base + static_cast<std::size_t>(code.loops));
    bool bound = true;
    for (std::size_t i = 0; i < code.params && i < static_cast<std::size_t>(count); i++) {
        // An argument goes as its text: the digits of a whole number, cut to the parameter.
        const Variable &param = code.variables[i];
        if (!holds(args[i], kWholeLimit, param.length, &run.slots[base + static_cast<std::size_t>(param.slot)])) {
            bound = false;
            break;
        }
    }
    run.depth++;
    bool done = bound && execute(run, code, base, loop_base, result, returned);
    run.depth--;
    run.slots.resize(base);
    run.steps.resize(loop_base);
    return done;
}

// A parameter's text as the call machinery fills it, when it is the digits of a whole number
// (as the short cuts write them) that the parameter holds whole.
bool argument_number(const std::string &text, int length, double *out)
{
    long long value = 0;
    if (text.size() > static_cast<std::size_t>(length) || !ksl_whole_digits(text, 15, &value))
        return false;
    *out = static_cast<double>(value);
    return true;
}

} // namespace ksl_pure_parts

void ksl_pure_enable(bool on) { pure_enabled = on; }

std::uint64_t ksl_pure_completed() { return runs_completed; }

bool ksl_pure_run(KslFrame *frame, KslProcCode *code, KslResult *result)
{
    // Variables that outlive the run (those a screen's or public module's first procedure makes
    // for the module) are left to the statements, and so is what a native frame or an
    // occurrence the assignment refuses would make of them.
    if (!pure_enabled || !frame || !frame->proc || (frame->proc->kind & (KSL_PROC_DOUBLE | KSL_PROC_STRING)) || !code ||
        (frame->scope & KSL_SCOPE_IN_NATIVE) ||
        ((frame->scope & KSL_SCOPE_OWN_VARS) && (frame->scope & (KSL_SCOPE_SCREEN | KSL_SCOPE_PUBLIC))) ||
        frame->context_occurrence == -1)
        return false;
    KslPureCode *pure = pure_of(code);
    if (!pure || pure->given_up || !ksl_fast_ready())
        return false;
    int places = sm_option(DECIMAL_PLACES, SM_OPTION_QUERY);
    if (places != 0 && places != kAllPlaces)
        return false;
    double args[KSL_MAX_ARGS];
    std::size_t count = std::min(frame->args.size(), pure->params);
    if (count > KSL_MAX_ARGS)
        return false;
    for (std::size_t i = 0; i < count; i++)
        if (!argument_number(frame->args[i], pure->variables[i].length, &args[i]))
            return false;
    // A run calls no other code, so runs do not nest: their slot stores are kept for the next.
    static thread_local Run kept;
    if (kept.busy)
        return false;
    Run &run = kept;
    struct Busy {
        bool &busy;
        explicit Busy(bool &b) : busy(b) { busy = true; }
        ~Busy() { busy = false; }
    } busy(run.busy);
    run.slots.clear();
    run.steps.clear();
    run.depth = 0;
    run.called = false;
    char here = 0;
    long room = os_stack_room(&here);
    long levels = room < 0 ? kUnsizedNesting - ksl_exec_nesting() - 1 : (room - kStackReserve) / kLevelRoom;
    run.max_depth = static_cast<int>(std::clamp<long>(levels, 1, kMaxCallDepth + 1));
    run.stamp = ++runs_made;
    run.frame = frame;
    run.top = pure;
    run.top_names_shared = (frame->scope & KSL_SCOPE_OWN_VARS) != 0;
    double value = 0;
    bool returned = false;
    if (!activate(run, *pure, args, static_cast<int>(count), &value, &returned)) {
        if (++pure->dropped >= kDropsGivenUp)
            pure->given_up = true;
        return false;
    }
    pure->dropped = 0;
    runs_completed++;
    // What the calls would have left: the message module is the frame's.
    if (run.called && ksl_message_module() != frame->module_name)
        ksl_set_message_module(frame->module_name);
    if (returned) {
        ksl_result_set_int(result, static_cast<long>(value));
        ksl_unwind();
    } else {
        frame->current = nullptr;
    }
    return true;
}

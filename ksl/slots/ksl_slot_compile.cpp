// The compiler of typed slots (see ksl_slots.h): a compiled procedure's operations (ksl_proc_ops.h)
// turned into one program over slots. Each expression is flattened onto a small stack with the
// type the evaluator's value has at each point, known here: a literal number, an arithmetic
// result or a double procedure's result is a double, @length and an integer procedure's result an
// integer, a comparison a truth, a quoted text, a join or a string procedure's result a string, a
// variable or a substring of one a text. The conversions between them are those of the evaluator
// for each operator; a form whose conversion the evaluator always refuses (a string in arithmetic,
// a string compared with a number, a truth compared) is not compiled, and the statements run it.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ksl/exec/ksl_exec.h"
#include "ksl/compiled/ksl_fast.h"
#include "ksl/compiled/ksl_proc_ops.h"
#include "ksl/source/ksl_script.h"
#include "ksl/slots/ksl_slots.h"

using namespace ksl_slot_parts;

namespace {

// As many occurrences as a variable may have at all (one character each).
constexpr long kMaxSlots = KSL_VAR_MAX_BYTES;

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

bool is_number_type(ValueType type) { return type == V_DOUBLE || type == V_INTEGER; }

class SlotCompiler {
public:
    SlotCompiler(KslPureCode *out, int proc_kind) : out_(out) { out_->result = ksl_slot_result_kind(proc_kind); }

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
            if (!statement(code, op))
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
        for (SlotOp &op : out_->ops) {
            specialize(&op);
            op.accept = accept_of(op.op);
        }
        for (SlotOp &op : out_->ops) {
            if (op.kind != S_ADVANCE || op.target < 0)
                continue;
            const SlotOp &condition = out_->ops[static_cast<std::size_t>(op.target)];
            if (condition.kind == S_COND_SLOT_CONST && condition.slot == op.slot) {
                op.kind = S_LOOP;
                op.op = condition.op;
                op.number = condition.number;
                op.accept = condition.accept;
                op.exit = condition.target;
                op.target++;
            }
        }
        return !out_->ops.empty() && out_->ops.back().kind == S_END;
    }

private:
    KslPureCode *out_;
    std::vector<const Variable *> loop_variables_;
    std::size_t statement_start_ = 0; // the first operation of the statement being compiled

    // The operators worked out most often get kinds of their own, each without a choice to make.
    static void specialize(SlotOp *op)
    {
        static_assert(OP_ADD == 0 && OP_SUBTRACT == 1 && OP_MULTIPLY == 2);
        static const SlotOpKind forms[] = {S_BINARY, S_BINARY_CONST, S_SLOT_CONST, S_SLOT_SLOT, S_SLOT_LEFT, S_SLOT_RIGHT};
        for (SlotOpKind form : forms)
            if (op->kind == form && op->op <= OP_MULTIPLY)
                op->kind = static_cast<SlotOpKind>(form + 1 + op->op);
    }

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

    SlotOp &emit(SlotOpKind kind, const Variable *var = nullptr)
    {
        SlotOp op;
        op.kind = kind;
        if (var) {
            op.slot = var->slot;
            op.count = var->count;
            op.length = var->length;
        }
        out_->ops.push_back(op);
        return out_->ops.back();
    }

    int literal(const std::string &text)
    {
        TextCell cell;
        cell.assign(text);
        out_->literals.push_back(std::move(cell));
        return static_cast<int>(out_->literals.size()) - 1;
    }

    static bool usable(const KslFastCode *tree, bool assignment)
    {
        return tree && tree->usable && tree->assignment == assignment && tree->root >= 0 &&
               (!assignment || tree->target >= 0);
    }

    const Node &node_at(const KslFastCode &tree, int index) const { return tree.nodes[static_cast<std::size_t>(index)]; }

    // The variable a node names when it is one of the procedure's without a subscript.
    const Variable *plain_variable(const KslFastCode &tree, int index) const
    {
        if (index < 0)
            return nullptr;
        const Node &node = node_at(tree, index);
        return node.kind == NODE_VARIABLE && node.left < 0 ? out_->find(node.text) : nullptr;
    }

    // A call's name that is one of the procedure's variables names a substring of it.
    const Variable *substring_of(const Node &node) const
    {
        return node.kind == NODE_CALL ? out_->find(node.text) : nullptr;
    }

    // What a call's procedure returns, as the call site finds it in the running module.
    static bool callee_kind(const Node &node, ResultKind *kind)
    {
        if (!node.callee || node.args.size() > KSL_MAX_ARGS)
            return false;
        KslProc *proc = ksl_call_site_proc(&node.site, node.text.c_str());
        if (!proc)
            return false;
        *kind = ksl_slot_result_kind(proc->kind);
        return true;
    }

    // The type of a node's value; false for a node slots do not run.
    bool type_of(const KslFastCode &tree, int index, ValueType *type) const
    {
        const Node &node = node_at(tree, index);
        switch (node.kind) {
        case NODE_NUMBER: *type = V_DOUBLE; return true;
        case NODE_STRING: *type = V_STRING; return true;
        case NODE_VARIABLE: *type = V_TEXT; return out_->find(node.text) != nullptr;
        case NODE_LENGTH: *type = V_INTEGER; return true;
        case NODE_BINARY:
            *type = node.op == OP_CONCAT                              ? V_STRING
                    : node.op == OP_BIT_AND || node.op == OP_BIT_OR ? V_INTEGER
                    : node.op >= OP_EQUAL                            ? V_TRUTH
                                                                     : V_DOUBLE;
            return true;
        case NODE_CALL: {
            if (substring_of(node)) {
                *type = V_TEXT;
                return true;
            }
            ResultKind kind = R_INTEGER;
            if (!callee_kind(node, &kind))
                return false;
            *type = kind == R_STRING ? V_STRING : kind == R_DOUBLE ? V_DOUBLE : V_INTEGER;
            return true;
        }
        default:
            return false;
        }
    }

    // The program of a node's value, its stack entries starting at depth: as a number (number;
    // a text is read as one, a string refused) or as the value of its own type (*type).
    bool expression(const KslFastCode &tree, int index, int depth, bool number, ValueType *type)
    {
        if (depth >= kStack)
            return false;
        const Node &node = node_at(tree, index);
        switch (node.kind) {
        case NODE_NUMBER:
            emit(S_CONST).number = node.number;
            *type = V_DOUBLE;
            return true;
        case NODE_STRING:
            if (number)
                return false; // a string is never a number
            emit(S_CONST_TEXT).index = literal(node.text);
            *type = V_STRING;
            return true;
        case NODE_VARIABLE:
            return variable(tree, node, depth, number, type);
        case NODE_LENGTH:
            *type = V_INTEGER;
            return length(tree, node, depth);
        case NODE_BINARY:
            if (node.op == OP_CONCAT) {
                if (number)
                    return false;
                *type = V_STRING;
                return concat(tree, node, depth);
            }
            if (node.op >= OP_EQUAL) {
                *type = V_TRUTH;
                return comparison(tree, node, depth);
            }
            if (node.op == OP_BIT_AND || node.op == OP_BIT_OR) {
                // Numbers (a text read as one) taken as whole numbers; a truth keeps its own
                // type through that, and a string is no number: the statements decide those.
                ValueType left = V_DOUBLE, right = V_DOUBLE;
                if (!type_of(tree, node.left, &left) || !type_of(tree, node.right, &right) || left == V_TRUTH ||
                    right == V_TRUTH || left == V_STRING || right == V_STRING)
                    return false;
                *type = V_INTEGER;
                return arithmetic(tree, node, depth);
            }
            *type = V_DOUBLE;
            return arithmetic(tree, node, depth);
        case NODE_CALL:
            if (const Variable *var = substring_of(node)) {
                if (!substring(tree, node, var, depth))
                    return false;
                *type = V_TEXT;
                if (number)
                    emit(S_TO_NUMBER);
                return true;
            }
            return call(tree, node, depth, number, type);
        default:
            return false;
        }
    }

    bool variable(const KslFastCode &tree, const Node &node, int depth, bool number, ValueType *type)
    {
        const Variable *var = out_->find(node.text);
        if (!var)
            return false;
        *type = V_TEXT;
        if (const Variable *index = plain_variable(tree, node.left)) {
            emit(number ? S_ELEMENT_SLOT : S_ELEMENT_SLOT_VALUE, var).index = index->slot;
            return true;
        }
        ValueType subscript = V_DOUBLE;
        if (node.left >= 0 && !expression(tree, node.left, depth, true, &subscript))
            return false;
        if (node.left >= 0)
            emit(number ? S_ELEMENT : S_ELEMENT_VALUE, var);
        else
            emit(number ? S_SLOT : S_SLOT_VALUE, var);
        return true;
    }

    bool length(const KslFastCode &tree, const Node &node, int depth)
    {
        const Node &measured = node_at(tree, node.left);
        if (measured.kind == NODE_VARIABLE) {
            const Variable *var = out_->find(measured.text);
            if (!var)
                return false;
            ValueType subscript = V_DOUBLE;
            if (measured.left >= 0 && !expression(tree, measured.left, depth, true, &subscript))
                return false;
            emit(measured.left >= 0 ? S_LENGTH_ELEMENT : S_LENGTH, var);
            return true;
        }
        ValueType type = V_DOUBLE;
        if (!expression(tree, node.left, depth, false, &type))
            return false;
        emit(S_LENGTH_OF).type = type;
        return true;
    }

    bool concat(const KslFastCode &tree, const Node &node, int depth)
    {
        ValueType left = V_DOUBLE, right = V_DOUBLE;
        if (!expression(tree, node.left, depth, false, &left) || !expression(tree, node.right, depth + 1, false, &right))
            return false;
        SlotOp &op = emit(S_CONCAT);
        op.type = left;
        op.type2 = right;
        return true;
    }

    // A comparison as the evaluator matches its operands: as numbers when either is a number
    // (a text then read as one), as two texts, or as strings.
    bool comparison(const KslFastCode &tree, const Node &node, int depth)
    {
        ValueType left = V_DOUBLE, right = V_DOUBLE;
        if (!type_of(tree, node.left, &left) || !type_of(tree, node.right, &right))
            return false;
        // The evaluator refuses a truth compared by order, and matches truths by rules of
        // their own; a string against a number it refuses always.
        if (left == V_TRUTH || right == V_TRUTH)
            return false;
        if (is_number_type(left) || is_number_type(right)) {
            if (left == V_STRING || right == V_STRING)
                return false;
            return arithmetic(tree, node, depth);
        }
        if (!expression(tree, node.left, depth, false, &left) || !expression(tree, node.right, depth + 1, false, &right))
            return false;
        SlotOp &op = emit(S_COMPARE_TEXT);
        op.op = node.op;
        op.type2 = left == V_TEXT && right == V_TEXT ? V_TEXT : V_STRING;
        return true;
    }

    // An operator on two numbers (arithmetic, or a comparison of numbers).
    bool arithmetic(const KslFastCode &tree, const Node &node, int depth)
    {
        const Variable *left = plain_variable(tree, node.left);
        const Variable *right = plain_variable(tree, node.right);
        const Node &right_node = node_at(tree, node.right);
        ValueType type = V_DOUBLE;
        SlotOp op;
        op.op = node.op;
        if (left && right_node.kind == NODE_NUMBER) {
            op.kind = S_SLOT_CONST;
            op.slot = left->slot;
            op.number = right_node.number;
        } else if (left && right) {
            op.kind = S_SLOT_SLOT;
            op.slot = left->slot;
            op.index = right->slot;
        } else if (left) {
            if (!expression(tree, node.right, depth, true, &type))
                return false;
            op.kind = S_SLOT_LEFT;
            op.slot = left->slot;
        } else if (right) {
            if (!expression(tree, node.left, depth, true, &type))
                return false;
            op.kind = S_SLOT_RIGHT;
            op.slot = right->slot;
        } else {
            if (!expression(tree, node.left, depth, true, &type))
                return false;
            if (right_node.kind == NODE_NUMBER) {
                op.kind = S_BINARY_CONST;
                op.number = right_node.number;
            } else if (expression(tree, node.right, depth + 1, true, &type)) {
                op.kind = S_BINARY;
            } else {
                return false;
            }
        }
        out_->ops.push_back(op);
        return true;
    }

    bool substring(const KslFastCode &tree, const Node &node, const Variable *var, int depth)
    {
        if (node.args.empty() || node.args.size() > 2)
            return false;
        int at = depth;
        ValueType type = V_DOUBLE;
        for (int arg : node.args)
            if (!expression(tree, arg, at++, true, &type))
                return false;
        SlotOp &op = emit(S_SUBSTRING, var);
        op.count = static_cast<int>(node.args.size());
        return true;
    }

    bool call(const KslFastCode &tree, const Node &node, int depth, bool number, ValueType *type)
    {
        CallSite site;
        if (!callee_kind(node, &site.kind) || (number && site.kind == R_STRING))
            return false;
        site.node = &node;
        int at = depth;
        for (int arg : node.args) {
            ValueType arg_type = V_DOUBLE;
            if (!expression(tree, arg, at++, false, &arg_type))
                return false;
            site.arguments.push_back(arg_type);
            site.texts = site.texts || text_type(arg_type) || arg_type == V_DOUBLE;
        }
        *type = site.kind == R_STRING ? V_STRING : site.kind == R_DOUBLE ? V_DOUBLE : V_INTEGER;
        SlotOp &op = emit(S_CALL);
        op.count = static_cast<int>(node.args.size());
        op.call = static_cast<int>(out_->calls.size());
        out_->calls.push_back(std::move(site));
        return true;
    }

    // An assignment's (or a loop start's) target: a variable of the procedure, and its
    // occurrence onto the stack when it has one (nothing in it may call).
    const Variable *target(const KslFastCode &tree, bool subscript_allowed)
    {
        const Node &node = node_at(tree, tree.target);
        const Variable *var = node.kind == NODE_VARIABLE ? out_->find(node.text) : nullptr;
        if (!var || node.left < 0)
            return var;
        std::size_t before = out_->ops.size();
        ValueType type = V_DOUBLE;
        if (!subscript_allowed || !expression(tree, node.left, 0, true, &type))
            return nullptr;
        for (std::size_t i = before; i < out_->ops.size(); i++)
            if (out_->ops[i].kind == S_CALL)
                return nullptr;
        return var;
    }

    bool assignment(const Op &op)
    {
        const KslFastCode *tree = op.fast.get();
        if (!usable(tree, true))
            return false;
        const Node &node = node_at(*tree, tree->target);
        const Variable *var = target(*tree, true);
        ValueType type = V_DOUBLE;
        bool element = node.left >= 0;
        if (!var || !expression(*tree, tree->root, element ? 1 : 0, false, &type))
            return false;
        if (!tree->format.empty()) {
            // through a number format: a string reads as a number here
            out_->formats.push_back(tree->format);
            SlotOp &store = emit(S_STORE_FORMAT, var);
            store.type = type;
            store.index = static_cast<int>(out_->formats.size()) - 1;
            store.count = element ? var->count : 0;
            return true;
        }
        SlotOp &last = out_->ops.back();
        if (!element && !text_type(type)) {
            // the number's own operation stores it
            last.store = var->slot;
            last.length = var->length;
            return true;
        }
        SlotOp &store = emit(element ? S_STORE_ELEMENT : S_STORE, var);
        store.type = type;
        store.store = var->slot;
        return true;
    }

    // A variable of the procedure, or an occurrence of one in a plain variable: its slot, the
    // slot of its occurrence (-1 for none) and its count.
    bool variable_operand(const KslFastCode &tree, int index, int *slot, int *occurrence, int *count) const
    {
        const Node &node = node_at(tree, index);
        const Variable *var = node.kind == NODE_VARIABLE ? out_->find(node.text) : nullptr;
        const Variable *in = var && node.left >= 0 ? plain_variable(tree, node.left) : nullptr;
        if (!var || (node.left >= 0 && !in))
            return false;
        *slot = var->slot;
        *occurrence = in ? in->slot : -1;
        *count = var->count;
        return true;
    }

    // A condition that compares two variables' texts, as one operation with its jump.
    bool texts_compared(const KslFastCode &tree, const Node &root)
    {
        SlotOp op;
        op.kind = S_COND_TEXT;
        op.op = root.op;
        if (!variable_operand(tree, root.left, &op.slot, &op.index, &op.count) ||
            !variable_operand(tree, root.right, &op.slot2, &op.index2, &op.count2))
            return false;
        out_->ops.push_back(op);
        return true;
    }

    bool cat(const KslProcCode &code, const Op &op)
    {
        if (op.cat < 0 || static_cast<std::size_t>(op.cat) >= code.cats.size())
            return false;
        const ksl_proc_code_parts::CatPlan &plan = code.cats[static_cast<std::size_t>(op.cat)];
        const Variable *destination = out_->find(plan.destination.text);
        if (!destination)
            return false;
        SlotCat made;
        made.slot = destination->slot;
        made.length = destination->length;
        for (const CatPart &part : plan.values) {
            SlotCat::Part slot_part;
            if (part.name) {
                const Variable *var = out_->find(part.text);
                if (!var)
                    return false;
                slot_part.slot = var->slot;
            } else {
                slot_part.literal = literal(part.text);
            }
            made.parts.push_back(slot_part);
        }
        out_->cats.push_back(std::move(made));
        emit(S_CAT).index = static_cast<int>(out_->cats.size()) - 1;
        return true;
    }

    bool statement(const KslProcCode &code, const Op &op)
    {
        statement_start_ = out_->ops.size();
        const char *text = op.stmt ? op.stmt->text.c_str() + op.offset : nullptr;
        switch (op.kind) {
        case OP_ASSIGN:
            return assignment(op);
        case OP_CAT:
            return cat(code, op);
        case OP_COND: {
            const KslFastCode *tree = op.fast.get();
            if (!usable(tree, false))
                return false;
            // a comparison, whose value is a truth
            const Node &root = node_at(*tree, tree->root);
            ValueType type = V_TRUTH;
            if (root.kind != NODE_BINARY || root.op < OP_EQUAL)
                return false;
            if (texts_compared(*tree, root))
                return true;
            if (!expression(*tree, tree->root, 0, true, &type))
                return false;
            if (out_->ops.size() - statement_start_ == 1 && out_->ops.back().kind == S_SLOT_CONST &&
                out_->ops.back().store < 0)
                out_->ops.back().kind = S_COND_SLOT_CONST; // the comparison and its jump as one
            else
                emit(S_COND);
            return true;
        }
        case OP_FOR: {
            auto tree = ksl_fast_code(op.stmt, text, true);
            if (!usable(tree.get(), true) || !tree->format.empty() || op.loop < 0 || op.loop >= out_->loops)
                return false;
            const Variable *var = target(*tree, false);
            ValueType type = V_DOUBLE;
            if (!var || !expression(*tree, tree->root, 0, true, &type))
                return false;
            loop_variables_[static_cast<std::size_t>(op.loop)] = var;
            emit(S_START, var);
            out_->trees.push_back(std::move(tree));
            return true;
        }
        case OP_STEP: {
            if (op.loop < 0 || op.loop >= out_->loops)
                return false;
            double literal_step = 0;
            auto tree = ksl_fast_code(op.stmt, text, false);
            ValueType type = V_DOUBLE;
            if (usable(tree.get(), false)) {
                if (!expression(*tree, tree->root, 0, true, &type))
                    return false;
            } else if (negative_literal(text, &literal_step)) {
                emit(S_CONST).number = literal_step;
            } else {
                return false;
            }
            emit(S_STEP).loop = op.loop;
            out_->trees.push_back(std::move(tree));
            return true;
        }
        case OP_ADVANCE: {
            const Variable *var = op.loop >= 0 && op.loop < out_->loops
                                      ? loop_variables_[static_cast<std::size_t>(op.loop)]
                                      : nullptr;
            if (!var)
                return false;
            SlotOp &advance = emit(S_ADVANCE, var);
            advance.loop = op.loop;
            advance.target = -1;
            return true;
        }
        case OP_JUMP:
            emit(S_JUMP);
            return true;
        case OP_RETURN: {
            ValueType type = V_DOUBLE;
            if (!usable(op.fast.get(), false) || !expression(*op.fast, op.fast->root, 0, false, &type))
                return false;
            // A procedure of numbers refuses a string as its result.
            if (type == V_STRING && out_->result != R_STRING)
                return false;
            emit(S_RETURN).type = type;
            return true;
        }
        case OP_END:
            emit(S_END);
            return true;
        default:
            return false;
        }
    }
};

} // namespace

ResultKind ksl_slot_result_kind(int proc_kind)
{
    return (proc_kind & KSL_PROC_STRING) ? R_STRING : (proc_kind & KSL_PROC_DOUBLE) ? R_DOUBLE : R_INTEGER;
}

KslPureCode *ksl_slot_code_of(KslProcCode *code, int proc_kind)
{
    if (!code->pure_tried) {
        code->pure_tried = true;
        auto made = std::make_shared<KslPureCode>();
        SlotCompiler compiler(made.get(), proc_kind);
        if (compiler.run(*code))
            code->pure = std::move(made);
    }
    return code->pure.get();
}

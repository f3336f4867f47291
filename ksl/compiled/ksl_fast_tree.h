// The compiled tree of a statement's expressions and the numbers it is worked out on: shared
// by the compiled statements (ksl_fast.cpp) and the number-only procedures (ksl_pure.cpp).
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ksl/calls/ksl_call.h"
#include "ksl/exec/ksl_exec.h"
#include "vnt/sm_calc.h"

struct RefSpec;
struct SmScreen;
struct SmWidget;
// Named, not anonymous: the compiled code record outside holds these, and a unity batch would warn.
namespace ksl_fast_nodes {

enum NodeKind : unsigned char { NODE_NUMBER, NODE_STRING, NODE_VARIABLE, NODE_BINARY, NODE_LENGTH, NODE_CALL, NODE_DATE };

enum BinaryOp : unsigned char {
    OP_ADD,
    OP_SUBTRACT,
    OP_MULTIPLY,
    OP_DIVIDE,
    OP_CONCAT,
    OP_BIT_OR,  // "|" and "&": operands taken as 4-byte integers, an integer result
    OP_BIT_AND,
    OP_EQUAL,
    OP_NOT_EQUAL,
    OP_LESS,
    OP_LESS_EQUAL,
    OP_GREATER,
    OP_GREATER_EQUAL,
};

struct Node {
    NodeKind kind = NODE_NUMBER;
    BinaryOp op = OP_ADD;
    int left = -1; // a binary operator's left operand; a variable's subscript (-1: none); the
                   // argument of @length or @date
    int right = -1;
    double number = 0.0;
    std::string text; // a quoted literal's value, or a variable's or procedure's name
    std::vector<int> args;           // a call's arguments
    std::shared_ptr<RefSpec> callee; // a call's name as the evaluator's reference to it
    int position = 0;                // a call's offset in the text, where its errors point
    int start = 0; // where the evaluator's operand for it begins (its leftmost operand's start)
    // A variable's last lookup: good for the same frame while no variable came or went.
    mutable KslFrame *found_frame = nullptr;
    mutable std::uint64_t found_generation = 0;
    mutable KslVar *found = nullptr;
    // Where in its frame's own variables the name was last found (-1: not among the first
    // few): a frame of the same procedure made later has its variables in the same order.
    mutable int local_index = -1;
    // A field's last lookup by name: good for the same screen while no name index changed.
    mutable SmScreen *field_screen = nullptr;
    mutable std::uint64_t field_generation = 0;
    mutable SmWidget *field_widget = nullptr;
    mutable KslCallSite site; // a call's name as last resolved
    bool numeric = false;     // numbers, variables, @length of a variable and the arithmetic
                              // and comparison operators alone, no calls
    // Runs in a row that numbers alone could not decide (names that are fields, texts that are
    // no numbers): past a few, the node is left to the values' way for good.
    mutable unsigned char numeric_misses = 0;
};

// The frame variable a variable node's name names (ksl_var_lookup_name), tried first where the
// node found it in an earlier frame: a frame holds one variable of a name, and its own come
// before any other, so a variable of the name there is the one the lookup finds.
inline KslVar *frame_variable_of(KslFrame *frame, const Node &node)
{
    constexpr int kLocalHints = 16;
    if (node.local_index >= 0 && !(frame->scope & KSL_SCOPE_IN_NATIVE)) {
        KslVar *v = frame->locals;
        for (int i = 0; v && i < node.local_index; i++)
            v = v->next;
        if (v && v->name == node.text)
            return v;
    }
    KslVar *var = ksl_var_lookup_name(frame, node.text.c_str());
    node.local_index = -1;
    int i = 0;
    for (KslVar *v = var ? frame->locals : nullptr; v && i < kLocalHints; v = v->next, i++)
        if (v == var) {
            node.local_index = i;
            break;
        }
    return var;
}

} // namespace ksl_fast_nodes
using namespace ksl_fast_nodes;

namespace ksl_fast_numbers {

// NUM_BINARY_CONST: a binary operator whose right operand is the literal number.
enum NumOpKind : unsigned char { NUM_CONST, NUM_VAR, NUM_LENGTH, NUM_BINARY, NUM_BINARY_CONST };

struct NumOp {
    NumOpKind kind = NUM_CONST;
    BinaryOp op = OP_ADD;
    bool subscript = false; // NUM_VAR, NUM_LENGTH: the occurrence is on the stack
    int node = -1;          // NUM_VAR, NUM_LENGTH: the variable's node, whose lookup it shares
    double number = 0.0;
};

// A number the tree made (a double), a variable's reading, a truth, an integer (@length), or a
// variable whose text compares as a text (no number: only a comparison takes it).
enum Tag : unsigned char { TAG_NUMBER, TAG_VAR_INTEGER, TAG_VAR_DOUBLE, TAG_TRUTH, TAG_INTEGER, TAG_VAR_TEXT };

struct Entry {
    double value;
    Tag tag;
};

constexpr int kStackDepth = 32;
constexpr unsigned char kNumericMisses = 16;

// A binary operator on two numbers, as the evaluator reduces it when both are numbers; false
// when it would fail or the evaluator's own rules must decide (a division by zero, a truth in
// a comparison).
// Whether a comparison holds for the order of its operands (-1, 0, 1); false for an operator
// that is no comparison.
inline bool comparison_holds(BinaryOp op, int order, bool *truth)
{
    switch (op) {
    case OP_EQUAL: *truth = order == 0; return true;
    case OP_NOT_EQUAL: *truth = order != 0; return true;
    case OP_LESS: *truth = order < 0; return true;
    case OP_LESS_EQUAL: *truth = order <= 0; return true;
    case OP_GREATER: *truth = order > 0; return true;
    case OP_GREATER_EQUAL: *truth = order >= 0; return true;
    default: return false;
    }
}

// A variable's reading as a number: false when its text does not read the same way for
// arithmetic and for comparisons (or is no number), and the evaluator's rules must decide.
inline bool reading_entry(const KslVarReading &reading, Entry *out)
{
    if (reading.text_kind != reading.numeric_kind)
        return false;
    if (reading.text_kind == KSL_INTEGER)
        *out = Entry{static_cast<double>(reading.integer), TAG_VAR_INTEGER};
    else if (reading.text_kind == KSL_DOUBLE)
        *out = Entry{reading.real, TAG_VAR_DOUBLE};
    else
        return false;
    return true;
}

// A number as the evaluator takes it for "|" and "&": a whole number of 4-byte range.
inline bool whole_integer(double v, int *out)
{
    if (!(std::fabs(v) <= 2147483647.01) || v != std::trunc(v))
        return false;
    *out = static_cast<int>(v);
    return true;
}

inline bool number_binary(BinaryOp op, Entry *a, const Entry &b)
{
    double x = a->value, y = b.value;
    switch (op) {
    case OP_BIT_OR:
    case OP_BIT_AND: {
        // A truth keeps its own type through the conversion, and a text that reads no number
        // is refused: the evaluator's rules decide those.
        int i = 0, j = 0;
        if (a->tag == TAG_TRUTH || b.tag == TAG_TRUTH || a->tag == TAG_VAR_TEXT || b.tag == TAG_VAR_TEXT ||
            !whole_integer(x, &i) || !whole_integer(y, &j))
            return false;
        *a = Entry{static_cast<double>(op == OP_BIT_AND ? (i & j) : (i | j)), TAG_INTEGER};
        return true;
    }
    case OP_ADD: *a = Entry{x + y, TAG_NUMBER}; return true;
    case OP_SUBTRACT: *a = Entry{x - y, TAG_NUMBER}; return true;
    case OP_MULTIPLY: *a = Entry{x * y, TAG_NUMBER}; return true;
    case OP_DIVIDE:
        if (y == 0.0)
            return false; // the full path reports the division by zero
        *a = Entry{x / y, TAG_NUMBER};
        return true;
    default:
        break;
    }
    if (a->tag == TAG_TRUTH || b.tag == TAG_TRUTH)
        return false;
    // Two variables' readings, or a reading and a number, compare as numbers; the evaluator's
    // order is the sign of their difference.
    double difference = x - y;
    bool truth = false;
    if (!comparison_holds(op, difference < 0 ? -1 : difference > 0, &truth))
        return false;
    *a = Entry{truth ? 1.0 : 0.0, TAG_TRUTH};
    return true;
}

} // namespace ksl_fast_numbers
using namespace ksl_fast_numbers;

struct KslNumProgram;

struct KslFastCode {
    std::string source; // the text the tree was made from
    bool assignment = false;
    bool usable = false;
    int target = -1; // an assignment's variable or field
    int target_offset = 0; // where the target begins in the text, for the store's errors
    std::string format;    // an assignment's number format ("%.2f"), empty for none
    int root = -1;
    bool calls = false;
    // Its calls run in the evaluator's order (see calls_in_order); a tree whose calls do not is
    // run only when every one of them is a substring of a frame variable.
    bool calls_ordered = true;
    std::vector<Node> nodes;
    // Runs in a row that the numeric program could not decide: past a few, it is left for good.
    unsigned char simple_misses = 0;
    // The numeric program of the tree (made on first use; null when the tree has none).
    bool numeric_tried = false;
    std::shared_ptr<KslNumProgram> numeric;
};

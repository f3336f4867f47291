// Typed slots (see ksl_pure.h): the runner of the slot programs (ksl_slots.h). A run takes the
// frame's arguments into the procedure's slots and works its program through; each call it
// makes binds its arguments straight into the called procedure's slots, one frame of slots per
// call depth, kept for the next call at that depth.
//
// A whole number stays a number from store to store: its text is its digits, written only when
// a text is wanted of it (a join, a comparison of texts, a substring). Texts are kept in cells
// beside the slots, with what they read as once that was asked.
#include "ksl/slots/ksl_pure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/os/os_stack.h"
#include "ksl/exec/ksl_exec.h"
#include "ksl/compiled/ksl_fast.h"
#include "ksl/compiled/ksl_proc_ops.h"
#include "ksl/source/ksl_script.h"
#include "ksl/slots/ksl_slot_text.h"
#include "vnt/sm_options.h"

using namespace ksl_slot_parts;

namespace {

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
// The room of a call's argument texts, each with its end.
constexpr std::size_t kArgumentRoom = KSL_ARG_BYTES - 1;
// The most characters of a variable that "cat" takes, and that it writes.
constexpr std::size_t kCatText = 255;

bool slots_enabled = true;
std::uint64_t runs_made = 0;
std::uint64_t runs_completed = 0;
std::uint64_t runs_dropped = 0;

// One run from the frame's procedure down through the calls it makes.
struct Run {
    std::vector<std::unique_ptr<Frame>> frames; // by call depth, from 1
    int depth = 0;
    int max_depth = 0;
    int places = 0;
    std::uint64_t stamp = 0;
    KslFrame *frame = nullptr;
    const KslPureCode *top = nullptr;
    bool top_names_shared = false; // the frame's variables are its module's, seen by its calls
    bool called = false;
    bool busy = false;
    TextCell result;     // the text the run's procedure returned
    std::string scratch; // a number's text made for a join, a length or a cat
};

Frame &new_frame(Run &run, std::size_t at)
{
    if (at >= run.frames.size())
        run.frames.resize(at + 1);
    run.frames[at] = std::make_unique<Frame>();
    return *run.frames[at];
}

inline Frame &frame_at(Run &run, int depth)
{
    auto at = static_cast<std::size_t>(depth);
    if (at < run.frames.size() && run.frames[at])
        return *run.frames[at];
    return new_frame(run, at);
}

void grow(Frame &frame, const KslPureCode &code)
{
    if (frame.slots.size() < static_cast<std::size_t>(code.slots))
        frame.slots.resize(static_cast<std::size_t>(code.slots));
    if (frame.steps.size() < static_cast<std::size_t>(code.loops))
        frame.steps.resize(static_cast<std::size_t>(code.loops));
}

// A frame of slots for a procedure: every variable the empty text.
inline void prepare(Frame &frame, const KslPureCode &code)
{
    if (frame.slots.size() < static_cast<std::size_t>(code.slots) ||
        frame.steps.size() < static_cast<std::size_t>(code.loops))
        grow(frame, code);
    double *slots = frame.slots.data();
    for (int i = 0; i < code.slots; i++)
        slots[i] = kEmpty;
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
    *out = value + 0.0;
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

// A number the evaluator takes as an integer (a substring's start and length).
inline bool integral(double d) { return std::fabs(d) <= 2147483647.01 && d == std::trunc(d); }

// The characters of a value as a string.
std::size_t text_length(Run &run, ValueType type, double value, const TextCell *cell)
{
    char digits[24];
    return value_text(type, value, cell, digits, &run.scratch).size();
}

inline double slot_length(const Frame &frame, int slot)
{
    double v = frame.slots[static_cast<std::size_t>(slot)];
    return static_cast<double>(is_mark(v) ? slot_cell(frame, slot).text.size() : digits_of(v));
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
    case OP_BIT_OR:
    case OP_BIT_AND: {
        int i = 0, j = 0;
        if (!whole_integer(x, &i) || !whole_integer(b, &j))
            return false; // no whole number of 4 bytes: the statements report it
        *a = static_cast<double>(op == OP_BIT_AND ? (i & j) : (i | j));
        return true;
    }
    default:
        *a = order_holds(op, x - b) ? 1.0 : 0.0;
        return true;
    }
}

bool activate(Run &run, KslPureCode &code, const double *args, const TextCell *const *cells, const ValueType *types,
              int count, bool texts, double *result, TextCell *result_cell, bool *returned);

// Finds a call site's procedure once a run, as the call would: false when the name goes
// elsewhere or to a procedure that slots do not run or that returns another kind than compiled.
bool resolve(Run &run, CallSite &site)
{
    const Node &node = *site.node;
    if (run.top_names_shared && run.top->find(node.text))
        return false;
    if (ksl_call_site_elsewhere(&node.site, node.callee.get(), node.text.c_str(), run.frame->context_occurrence))
        return false;
    KslProc *proc = ksl_call_site_proc(&node.site, node.text.c_str());
    if (!proc || ksl_slot_result_kind(proc->kind) != site.kind)
        return false;
    KslProcCode *code = ksl_proc_code_of(proc);
    KslPureCode *callee = code && code->usable ? ksl_slot_code_of(code, proc->kind) : nullptr;
    if (!callee || callee->given_up)
        return false;
    site.callee = callee;
    site.checked = run.stamp;
    return true;
}

// "cat" of variables and quoted texts into a variable, as the statement joins them.
void run_cat(Run &run, Frame &frame, const KslPureCode &code, const SlotCat &plan)
{
    std::string &joined = run.scratch;
    joined.clear();
    for (const SlotCat::Part &part : plan.parts) {
        char digits[24];
        std::string_view text;
        if (part.slot >= 0) {
            double v = frame.slots[static_cast<std::size_t>(part.slot)];
            text = is_mark(v) ? std::string_view(slot_cell(frame, part.slot).text) : digits_text(v, digits);
            text = text.substr(0, kCatText);
        } else {
            text = code.literals[static_cast<std::size_t>(part.literal)].text;
        }
        joined += text;
        if (joined.size() > kCatText) {
            joined.resize(kCatText); // the destination keeps no more
            break;
        }
    }
    store_text(frame, plan.slot, joined, plan.length);
}

bool execute(Run &run, KslPureCode &code, Frame &frame, double *result, TextCell *result_cell, bool *returned)
{
    double stack[kStack];
    const TextCell *cells[kStack]; // the cells of marked entries of text type
    double *top = stack;
    const SlotOp *ops = code.ops.data();
    double *slots = frame.slots.data();
    double *steps = frame.steps.data();
    const SlotOp *pc = ops;
    // A slot read as a number: a marked slot's text read as one, else the run is dropped.
#define SLOT_NUMBER(out, at)                                                                        \
    if (is_mark(out = slots[at]) && !cell_number(slot_cell(frame, at), &out))                        \
        return false;
    // A slot's value of text type onto the stack.
#define PUSH_SLOT(at)                                                                               \
    {                                                                                               \
        double pushed = slots[at];                                                                  \
        if (is_mark(pushed))                                                                        \
            cells[top - stack] = &slot_cell(frame, at);                                             \
        *top++ = pushed;                                                                            \
    }
    for (;;) {
        const SlotOp &op = *pc++;
        double value = 0, a = 0, b = 0;
        int k = 0;
        switch (op.kind) {
        case S_CONST:
            value = op.number;
            break;
        case S_CONST_TEXT:
            cells[top - stack] = &code.literals[static_cast<std::size_t>(op.index)];
            *top++ = kText;
            continue;
        case S_SLOT:
            SLOT_NUMBER(value, op.slot)
            break;
        case S_SLOT_VALUE:
            PUSH_SLOT(op.slot)
            continue;
        case S_ELEMENT:
            if (!occurrence_of(*--top, op.count, &k))
                return false;
            SLOT_NUMBER(value, op.slot + k - 1)
            break;
        case S_ELEMENT_VALUE:
            if (!occurrence_of(*--top, op.count, &k))
                return false;
            PUSH_SLOT(op.slot + k - 1)
            continue;
        case S_ELEMENT_SLOT:
            SLOT_NUMBER(a, op.index)
            if (!occurrence_of(a, op.count, &k))
                return false;
            SLOT_NUMBER(value, op.slot + k - 1)
            break;
        case S_ELEMENT_SLOT_VALUE:
            SLOT_NUMBER(a, op.index)
            if (!occurrence_of(a, op.count, &k))
                return false;
            PUSH_SLOT(op.slot + k - 1)
            continue;
        case S_LENGTH:
            value = slot_length(frame, op.slot);
            break;
        case S_LENGTH_ELEMENT:
            if (!occurrence_of(*--top, op.count, &k))
                return false;
            value = slot_length(frame, op.slot + k - 1);
            break;
        case S_LENGTH_OF:
            --top;
            value = static_cast<double>(text_length(run, op.type, *top, cells[top - stack]));
            break;
        case S_SUBSTRING: {
            // name(start[, length]): the variable's text from character start (from 1), at most
            // length characters of it; the evaluator refuses a start below 1, a negative length
            // and what is no integer.
            top -= op.count;
            double start = top[0];
            double count = op.count > 1 ? top[1] : -1;
            if (!integral(start) || start < 1 || (op.count > 1 && (!integral(count) || count < 0)))
                return false;
            char digits[24];
            double v = slots[op.slot];
            std::string_view text = is_mark(v) ? std::string_view(slot_cell(frame, op.slot).text) : digits_text(v, digits);
            auto from = static_cast<std::size_t>(start) - 1;
            text = from >= text.size() ? std::string_view() : text.substr(from);
            if (count >= 0 && static_cast<std::size_t>(count) < text.size())
                text = text.substr(0, static_cast<std::size_t>(count));
            TextCell &out = frame.buffers[top - stack];
            out.assign(text);
            cells[top - stack] = &out;
            *top++ = kText;
            continue;
        }
        case S_TO_NUMBER:
            --top;
            if (!value_number(*top, cells[top - stack], &value))
                return false;
            break;
        case S_CONCAT: {
            // Both brought to strings, joined into the left one's entry.
            top -= 2;
            std::size_t at = static_cast<std::size_t>(top - stack);
            TextCell &out = frame.buffers[at];
            char digits[24];
            if (!(text_type(op.type) && is_mark(top[0]) && cells[at] == &out))
                out.text.assign(value_text(op.type, top[0], cells[at], digits, &run.scratch));
            out.text.append(value_text(op.type2, top[1], cells[at + 1], digits, &run.scratch));
            out.changed();
            cells[at] = &out;
            *top++ = kText;
            continue;
        }
        case S_COMPARE_TEXT: {
            top -= 2;
            std::size_t at = static_cast<std::size_t>(top - stack);
            int order = 0;
            if (op.type2 == V_TEXT && !is_mark(top[0]) && !is_mark(top[1]))
                order = number_order(top[0], top[1]); // two whole numbers' digits read as numbers
            else if (!text_order(top[0], cells[at], top[1], cells[at + 1], op.type2 == V_TEXT,
                                 op.op == OP_EQUAL || op.op == OP_NOT_EQUAL, &order))
                return false;
            value = accepts(op.accept, order) ? 1.0 : 0.0;
            break;
        }
        // An operator's operands into a and b: from the stack, number, slot or slot index.
#define SLOT_OPERANDS(kind, fetch)                                                                  \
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
        SLOT_OPERANDS(S_BINARY, top -= 2; a = top[0]; b = top[1])
        SLOT_OPERANDS(S_BINARY_CONST, a = *--top; b = op.number)
        SLOT_OPERANDS(S_SLOT_CONST, SLOT_NUMBER(a, op.slot) b = op.number)
        SLOT_OPERANDS(S_SLOT_SLOT, SLOT_NUMBER(a, op.slot) SLOT_NUMBER(b, op.index))
        SLOT_OPERANDS(S_SLOT_LEFT, b = *--top; SLOT_NUMBER(a, op.slot))
        SLOT_OPERANDS(S_SLOT_RIGHT, a = *--top; SLOT_NUMBER(b, op.slot))
#undef SLOT_OPERANDS
        case S_CALL: {
            CallSite &site = code.calls[static_cast<std::size_t>(op.call)];
            if (run.depth >= run.max_depth || (site.checked != run.stamp && !resolve(run, site)))
                return false;
            top -= op.count;
            std::size_t at = static_cast<std::size_t>(top - stack);
            bool ended_by_return = false;
            double returned_value = 0; // value itself stays in a register
            TextCell &out = frame.buffers[at];
            if (!activate(run, *site.callee, top, cells + at, site.arguments.data(), op.count, site.texts,
                          &returned_value, &out, &ended_by_return))
                return false;
            run.called = true;
            if (site.kind == R_STRING) {
                if (is_mark(returned_value))
                    cells[at] = &out;
                *top++ = returned_value;
                continue;
            }
            value = returned_value;
            break;
        }
        case S_STORE:
            --top;
            if (!store_value(frame, op.store, op.type, *top, cells[top - stack], op.length, run.places))
                return false;
            continue;
        case S_STORE_ELEMENT:
            top -= 2;
            if (!occurrence_of(top[0], op.count, &k) ||
                !store_value(frame, op.slot + k - 1, op.type, top[1], cells[top - stack + 1], op.length, run.places))
                return false;
            continue;
        case S_STORE_FORMAT: {
            --top;
            int slot = op.slot;
            if (op.count > 0) {
                if (!occurrence_of(top[-1], op.count, &k))
                    return false;
                slot += k - 1;
                --top;
                top[0] = top[1]; // the value where the occurrence was
                cells[top - stack] = cells[top - stack + 1];
            }
            if (!store_formatted(frame, slot, op.type, *top, cells[top - stack],
                                 code.formats[static_cast<std::size_t>(op.index)], op.length, run.places))
                return false;
            continue;
        }
        case S_CAT:
            run_cat(run, frame, code, code.cats[static_cast<std::size_t>(op.index)]);
            continue;
        case S_START:
            if (!holds(*--top, kLoopLimit, op.length, &slots[op.slot]))
                return false;
            continue;
        case S_STEP:
            // A step that is no whole number makes the first advance drop the run: dropped
            // now, so that every advance adds two whole numbers and stays whole.
            if (!whole(steps[op.loop] = *--top, kLoopLimit))
                return false;
            continue;
        case S_ADVANCE: {
            double &slot = slots[op.slot];
            if (is_mark(slot) || !advanced(&slot, steps[op.loop], op.length))
                return false;
            if (op.target >= 0)
                pc = ops + op.target;
            continue;
        }
        case S_COND_SLOT_CONST:
            SLOT_NUMBER(value, op.slot)
            if (!accepts(op.accept, number_order(value, op.number)))
                pc = ops + op.target;
            continue;
        case S_COND_TEXT: {
            int i = op.slot, j = op.slot2;
            if (op.index >= 0) {
                SLOT_NUMBER(a, op.index)
                if (!occurrence_of(a, op.count, &k))
                    return false;
                i += k - 1;
            }
            if (op.index2 >= 0) {
                SLOT_NUMBER(b, op.index2)
                if (!occurrence_of(b, op.count2, &k))
                    return false;
                j += k - 1;
            }
            double x = slots[i], y = slots[j];
            int order = 0;
            bool equality = op.op == OP_EQUAL || op.op == OP_NOT_EQUAL;
            if (!is_mark(x) && !is_mark(y)) {
                order = number_order(x, y); // two whole numbers' digits read as numbers
            } else {
                const TextCell &cx = slot_cell(frame, i);
                const TextCell &cy = slot_cell(frame, j);
                if (is_mark(x) && is_mark(y) && (cell_numeric(cx) == KSL_TEXT || cell_numeric(cy) == KSL_TEXT))
                    order = string_order(cx.text, cy.text, equality); // two texts, one no number
                else if (!text_order(x, &cx, y, &cy, true, equality, &order))
                    return false;
            }
            if (!accepts(op.accept, order))
                pc = ops + op.target;
            continue;
        }
        case S_LOOP: {
            double &slot = slots[op.slot];
            if (is_mark(slot) || !advanced(&slot, steps[op.loop], op.length))
                return false;
            pc = ops + (accepts(op.accept, number_order(slot, op.number)) ? op.target : op.exit);
            continue;
        }
        case S_COND:
            if (*--top == 0.0)
                pc = ops + op.target;
            continue;
        case S_JUMP:
            pc = ops + op.target;
            continue;
        case S_RETURN: {
            value = *--top;
            const TextCell *cell = cells[top - stack];
            switch (code.result) {
            case R_INTEGER:
                // The result of a procedure of no declared type is an integer.
                if ((text_type(op.type) && !value_number(value, cell, &value)) || !whole(value, kResultLimit))
                    return false;
                *result = value + 0.0;
                break;
            case R_DOUBLE:
                if (text_type(op.type) && !value_number(value, cell, &value))
                    return false;
                *result = value;
                break;
            case R_STRING:
                string_result(op.type, value, cell, result, result_cell);
                break;
            }
            *returned = true;
            return true;
        }
        case S_END:
            if (code.result == R_STRING) {
                result_cell->assign("");
                *result = kText;
            } else {
                *result = 0.0;
            }
            *returned = false;
            return true;
        default:
            __builtin_unreachable(); // the compiler makes no other kind
        }
        // a number: onto the stack, or into its variable as an assignment stores it
        if (op.store < 0)
            *top++ = value;
        else if (!holds(value, kWholeLimit, op.length, &slots[op.store]) &&
                 !store_double(frame, op.store, value, op.length, run.places))
            return false;
    }
#undef SLOT_NUMBER
#undef PUSH_SLOT
}

// Runs a procedure with its parameters given the arguments, as their texts would fill them.
bool activate(Run &run, KslPureCode &code, const double *args, const TextCell *const *cells, const ValueType *types,
              int count, bool texts, double *result, TextCell *result_cell, bool *returned)
{
    Frame &frame = frame_at(run, ++run.depth);
    prepare(frame, code);
    // The call's arguments go as texts into a room of their own: a call past it fails. A whole
    // number's digits take at most 24 characters; a text and a decimal take what they take.
    std::size_t bytes = static_cast<std::size_t>(count) * 25;
    std::size_t bound = std::min(code.params, static_cast<std::size_t>(count));
    const Variable *params = code.variables.data();
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); i++) {
        double value = args[i];
        ValueType type = types[i];
        bool whole_number = !texts || (type == V_DOUBLE ? slot_whole(value) : !is_mark(value));
        if (!whole_number)
            bytes += argument_size(type, value, cells[i]);
        if (i < bound) {
            if (whole_number)
                store_number(frame, params[i].slot, value, params[i].length);
            else
                bind_argument_slow(frame, params[i], type, value, cells[i]);
        }
    }
    if (bytes > kArgumentRoom) {
        bytes = static_cast<std::size_t>(count);
        for (int i = 0; i < count; i++)
            bytes += argument_size(types[i], args[i], cells[i]);
        if (bytes > kArgumentRoom) {
            run.depth--;
            return false;
        }
    }
    bool done = execute(run, code, frame, result, result_cell, returned);
    run.depth--;
    return done;
}

} // namespace

void ksl_pure_enable(bool on) { slots_enabled = on; }

std::uint64_t ksl_pure_completed() { return runs_completed; }

std::uint64_t ksl_pure_dropped() { return runs_dropped; }

bool ksl_pure_run(KslFrame *frame, KslProcCode *code, KslResult *result)
{
    // Variables that outlive the run (those a screen's or public module's first procedure makes
    // for the module) are left to the statements, and so is what a native frame or an
    // occurrence the assignment refuses would make of them.
    if (!slots_enabled || !frame || !frame->proc || !code || (frame->scope & KSL_SCOPE_IN_NATIVE) ||
        ((frame->scope & KSL_SCOPE_OWN_VARS) && (frame->scope & (KSL_SCOPE_SCREEN | KSL_SCOPE_PUBLIC))) ||
        frame->context_occurrence == -1 || frame->args.size() > KSL_MAX_ARGS)
        return false;
    KslPureCode *pure = ksl_slot_code_of(code, frame->proc->kind);
    if (!pure || pure->given_up || !ksl_fast_ready())
        return false;
    // Whole numbers are written as their digits alone only without decimal places.
    int places = sm_option(DECIMAL_PLACES, SM_OPTION_QUERY);
    if (places != 0 && places != kAllPlaces)
        return false;
    // A run calls no other code, so runs do not nest: their frames are kept for the next.
    static thread_local Run kept;
    if (kept.busy)
        return false;
    Run &run = kept;
    struct Busy {
        bool &busy;
        explicit Busy(bool &b) : busy(b) { busy = true; }
        ~Busy() { busy = false; }
    } busy(run.busy);
    run.depth = 0;
    run.called = false;
    run.places = places;
    long room = os_stack_room(os_stack_here());
    long levels = room < 0 ? kUnsizedNesting - ksl_exec_nesting() - 1 : (room - kStackReserve) / kLevelRoom;
    run.max_depth = static_cast<int>(std::clamp<long>(levels, 1, kMaxCallDepth + 1));
    run.stamp = ++runs_made;
    run.frame = frame;
    run.top = pure;
    run.top_names_shared = (frame->scope & KSL_SCOPE_OWN_VARS) != 0;
    // The frame's arguments are texts already: each as its parameter keeps it.
    Frame &slots = frame_at(run, ++run.depth);
    prepare(slots, *pure);
    for (std::size_t i = 0; i < pure->params && i < frame->args.size(); i++) {
        const Variable &param = pure->variables[i];
        store_text(slots, param.slot, frame->args[i], param.length);
    }
    double value = 0;
    bool returned = false;
    bool done = execute(run, *pure, slots, &value, &run.result, &returned);
    run.depth--;
    if (!done) {
        runs_dropped++;
        if (++pure->dropped >= kDropsGivenUp)
            pure->given_up = true;
        return false;
    }
    pure->dropped = 0;
    runs_completed++;
    // What the calls would have left: the message module is the frame's.
    if (run.called && ksl_message_module() != frame->module_name)
        ksl_set_message_module(frame->module_name);
    if (!returned) {
        frame->current = nullptr;
        return true;
    }
    switch (pure->result) {
    case R_INTEGER:
        ksl_result_set_int(result, static_cast<long>(value));
        break;
    case R_DOUBLE:
        *result = KslResult{};
        result->type = KSL_TYPE_DOUBLE;
        result->number = value;
        break;
    case R_STRING: {
        *result = KslResult{};
        result->type = KSL_TYPE_STRING;
        char digits[24];
        result->text = is_mark(value) ? std::string(run.result.text) : std::string(digits_text(value, digits));
        break;
    }
    }
    ksl_unwind();
    return true;
}

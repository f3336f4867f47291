// Typed slots (see ksl_pure.h): the program a procedure becomes (made by ksl_slot_compile.cpp,
// run by ksl_pure.cpp) and the slots and texts it runs on (their rules in ksl_slot_text.cpp).
//
// A slot is a double: a whole number below 10^15 (the variable's text is then its digits), or a
// mark (a NaN no arithmetic makes) for the empty text or for a text kept in the slot's cell. A
// value of text type on the stack is held the same way, its cell beside it. Every text is kept
// as the variable reads it: cut to the variable's length, without blanks at its end.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ksl/compiled/ksl_fast_tree.h"

struct KslProcCode;
struct KslPureCode;

namespace ksl_slot_parts {

// The type an expression's value has in the evaluator, known when the procedure is compiled.
enum ValueType : unsigned char { V_DOUBLE, V_INTEGER, V_TRUTH, V_STRING, V_TEXT };

inline bool text_type(ValueType type) { return type == V_STRING || type == V_TEXT; }

// Entries of an expression's stack.
constexpr int kStack = 32;

// What a procedure returns: an integer, a double or a string (its declared kind).
enum ResultKind : unsigned char { R_INTEGER, R_DOUBLE, R_STRING };

// A text with what it reads as, found when first asked (the decimal point and the radix rules
// cannot change during a run).
struct TextCell {
    std::string text;
    mutable signed char numeric = 0; // ksl_numeric_kind of the text; 0 not asked yet
    mutable signed char kind = 0;    // calc_text_number's answer; 0 not asked yet
    mutable double number = 0.0;     // the number it reads as (kind integer or double)

    void assign(std::string_view t)
    {
        text.assign(t.data(), t.size());
        numeric = kind = 0;
    }
    void changed() { numeric = kind = 0; }
};

inline constexpr std::uint64_t kEmptyBits = 0x7ff8517e00000001ULL;
inline constexpr std::uint64_t kTextBits = 0x7ff8517e00000002ULL;
inline constexpr double kEmpty = std::bit_cast<double>(kEmptyBits);
inline constexpr double kText = std::bit_cast<double>(kTextBits);

inline bool is_mark(double v) { return v != v; }
inline bool is_text_mark(double v) { return std::bit_cast<std::uint64_t>(v) == kTextBits; }

enum SlotOpKind : unsigned char {
    // values: each pushes one value after taking its operands, or stores a number (store >= 0)
    S_CONST,
    S_CONST_TEXT,   // the literal index
    S_SLOT,         // a variable read as a number
    S_SLOT_VALUE,   // a variable's text
    S_ELEMENT,      // the occurrence is on the stack
    S_ELEMENT_VALUE,
    S_ELEMENT_SLOT, // the occurrence in slot index
    S_ELEMENT_SLOT_VALUE,
    S_LENGTH,
    S_LENGTH_ELEMENT,
    S_LENGTH_OF,    // of the value on the stack, of type
    S_SUBSTRING,    // of the variable's first occurrence; count numbers on the stack
    S_TO_NUMBER,    // the text value on the stack read as a number
    S_CONCAT,       // of the two values on the stack, of type and type2
    S_COMPARE_TEXT, // of the two text values on the stack (type2 V_TEXT: two texts, else strings)
    S_BINARY,       // of the two numbers on the stack
    S_BINARY_ADD,
    S_BINARY_SUBTRACT,
    S_BINARY_MULTIPLY,
    S_BINARY_CONST, // of the number on the stack and number
    S_BINARY_CONST_ADD,
    S_BINARY_CONST_SUBTRACT,
    S_BINARY_CONST_MULTIPLY,
    S_SLOT_CONST,   // of slot and number
    S_SLOT_CONST_ADD,
    S_SLOT_CONST_SUBTRACT,
    S_SLOT_CONST_MULTIPLY,
    S_SLOT_SLOT,    // of slot and slot index
    S_SLOT_SLOT_ADD,
    S_SLOT_SLOT_SUBTRACT,
    S_SLOT_SLOT_MULTIPLY,
    S_SLOT_LEFT,    // of slot and the number on the stack
    S_SLOT_LEFT_ADD,
    S_SLOT_LEFT_SUBTRACT,
    S_SLOT_LEFT_MULTIPLY,
    S_SLOT_RIGHT,   // of the number on the stack and slot
    S_SLOT_RIGHT_ADD,
    S_SLOT_RIGHT_SUBTRACT,
    S_SLOT_RIGHT_MULTIPLY,
    S_CALL,         // count arguments on the stack
    // statements
    S_STORE,         // the value on the stack (of type) into slot store
    S_STORE_ELEMENT, // the value on the stack (of type), the occurrence below it
    S_STORE_FORMAT,  // the same through the number format index (an occurrence below when count > 0)
    S_CAT,           // the cat plan index
    S_START,         // a for loop's variable gets its start
    S_STEP,
    S_ADVANCE,         // and on to target when it is not -1
    S_COND,            // on false, on to target
    S_COND_SLOT_CONST, // slot compared with number: on false, on to target
    S_COND_TEXT,       // two variables' texts compared (each an occurrence in slot index, or
                       // none for -1): on false, on to target
    S_LOOP,            // S_ADVANCE and the S_COND_SLOT_CONST it goes to: on to target or exit
    S_JUMP,
    S_RETURN,          // the value on the stack (of type), as the procedure's kind returns it
    S_END,
};

struct SlotOp {
    SlotOpKind kind = S_END;
    BinaryOp op = OP_ADD;
    unsigned char accept = 0; // a comparison's: the orders it holds for (1 less, 2 equal, 4 greater)
    ValueType type = V_DOUBLE;
    ValueType type2 = V_DOUBLE;
    int slot = 0;   // a variable's first slot
    int count = 1;  // its occurrences; S_CALL, S_SUBSTRING: the arguments
    int length = 0; // its characters per occurrence
    int index = 0;  // S_ELEMENT_SLOT, S_SLOT_SLOT: the second slot; the literal, format or plan
    int store = -1; // a number's: the slot it is stored in (of length characters), or -1
    int loop = 0;   // S_STEP, S_ADVANCE, S_LOOP
    int target = 0; // S_COND, S_COND_SLOT_CONST, S_JUMP, S_ADVANCE, S_LOOP
    int exit = 0;   // S_LOOP: where the loop ends
    int call = 0;   // S_CALL: the call site
    int slot2 = 0;  // S_COND_TEXT: the second variable's first slot, its occurrence's slot, its count
    int index2 = -1;
    int count2 = 1;
    double number = 0.0;
};

// The orders (-1, 0, 1) a comparison holds for, as a mask by order + 1.
inline unsigned char accept_of(BinaryOp op)
{
    switch (op) {
    case OP_EQUAL: return 2;
    case OP_NOT_EQUAL: return 5;
    case OP_LESS: return 1;
    case OP_LESS_EQUAL: return 3;
    case OP_GREATER: return 4;
    case OP_GREATER_EQUAL: return 6;
    default: return 0;
    }
}

inline bool accepts(unsigned char accept, int order) { return (accept >> (order + 1)) & 1; }

// The order of two numbers as the evaluator finds it, by the sign of their difference: none
// (0) when that is no number.
inline int number_order(double x, double y) { return (x > y) - (x < y); }

struct Variable {
    std::string name;
    int slot = 0;
    int count = 1;
    int length = 255;
};

struct CallSite {
    const Node *node = nullptr;
    ResultKind kind = R_INTEGER;     // what the procedure found when compiling returns
    std::vector<ValueType> arguments; // the arguments' types
    bool texts = false;              // one of them is of text type
    std::uint64_t checked = 0;       // the run that last found its procedure
    KslPureCode *callee = nullptr;
};

// "cat" into a variable of its variables and quoted texts.
struct SlotCat {
    int slot = 0; // the destination's first occurrence
    int length = 255;
    struct Part {
        int slot = -1;   // a variable's first occurrence, or -1 for a literal
        int literal = 0; // the literal index
    };
    std::vector<Part> parts;
};

} // namespace ksl_slot_parts

struct KslPureCode {
    std::vector<ksl_slot_parts::SlotOp> ops;
    std::vector<ksl_slot_parts::Variable> variables; // the parameters first, in order
    std::size_t params = 0;
    int slots = 0;
    int loops = 0;
    ksl_slot_parts::ResultKind result = ksl_slot_parts::R_INTEGER;
    std::vector<ksl_slot_parts::CallSite> calls;
    std::vector<ksl_slot_parts::TextCell> literals;
    std::vector<std::string> formats; // number formats of math statements ("%.2f")
    std::vector<ksl_slot_parts::SlotCat> cats;
    std::vector<std::shared_ptr<KslFastCode>> trees; // those of the for and step statements
    int dropped = 0; // runs dropped in a row
    bool given_up = false;

    const ksl_slot_parts::Variable *find(const std::string &name) const
    {
        for (const ksl_slot_parts::Variable &v : variables)
            if (v.name == name)
                return &v;
        return nullptr;
    }
};

// The slot program of a compiled procedure of the given kind (KSL_PROC_...), made on first use;
// null when the procedure is not of the forms slots run. Asked while the procedure's module runs
// (its calls are looked up there).
KslPureCode *ksl_slot_code_of(KslProcCode *code, int proc_kind);
ksl_slot_parts::ResultKind ksl_slot_result_kind(int proc_kind);

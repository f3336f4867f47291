// The operations of a compiled procedure (ksl_proc_code.h), for the files that run them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ksl/calls/ksl_call.h"
#include "ksl/source/ksl_script.h"

struct KslFastCode;
struct KslPureCode;

namespace ksl_proc_code_parts {

enum OpKind : unsigned char {
    OP_RUN,     // a statement through the executor's statement path
    OP_ASSIGN,  // an assignment: the numeric short cut, else as OP_RUN
    OP_CAT,     // "cat" of variables and quoted texts into a variable, else as OP_RUN
    OP_FOR,     // a for loop's variable and start value
    OP_STEP,    // its step
    OP_COND,    // a condition: on false, on to target
    OP_JUMP,    // on to target
    OP_ADVANCE, // a for loop's variable moves on by its step
    OP_RETURN,  // a return of its compiled expression, else as OP_RUN
    OP_PARAMS,  // a parameter list bound by the call machinery, else as OP_RUN
    OP_END,
};

// "cat" with a variable as its destination and its values plain names or quoted texts.
struct CatPart {
    std::string text; // a quoted text's value, or a name
    bool name = false;
    mutable KslFrame *found_frame = nullptr;
    mutable std::uint64_t found_generation = 0;
    mutable KslVar *found = nullptr;
};

struct CatPlan {
    CatPart destination;
    std::vector<CatPart> values;
};

// "vars" of names with plain lengths and occurrences, without initial values: made at once.
struct VarsPart {
    std::string name;
    int hash = 0;
    int length = 0;      // 0: none given
    int occurrences = 0; // 0: none given
};

struct Op {
    OpKind kind = OP_END;
    int loop = -1;   // the loop of OP_FOR, OP_STEP, OP_ADVANCE
    int target = -1; // where OP_COND and OP_JUMP go on
    int offset = 0;  // where the text behind the keyword starts, blanks skipped
    int cat = -1;    // the plan of OP_CAT
    int vars = -1;   // the plan of an OP_RUN that is "vars", if it has one
    int condition = -1; // OP_ADVANCE: its loop's condition, when that is the variable against a number
    KslStmt *stmt = nullptr;
    std::shared_ptr<KslFastCode> numbers; // OP_ASSIGN, OP_COND: the numeric short cut, if any
    std::shared_ptr<KslFastCode> fast;    // OP_ASSIGN, OP_COND: the compiled expressions, if any
};

} // namespace ksl_proc_code_parts
using namespace ksl_proc_code_parts;

struct KslProcCode {
    const KslStmt *first = nullptr; // the statements the code was made from
    bool usable = false;
    int loops = 0;
    std::vector<Op> ops;
    std::vector<CatPlan> cats;
    std::vector<std::vector<VarsPart>> vars;
    // The procedure as a number-only program (ksl_pure.h), made on its first run.
    bool pure_tried = false;
    std::shared_ptr<KslPureCode> pure;
    // The opening declarations: the first ops (its parameter list, then plain "vars" right
    // behind it) that make a frame's first variables, names of distinct hashes (so they stand
    // in the order declared); 0 when the procedure opens otherwise. The variables of a returned
    // frame that made just these are kept, reset, for the next frame of the procedure.
    int prologue = 0;
    int prologue_params = 0; // how many of those variables are parameters
    struct Declared {
        std::string name;
        int hash = 0;
        int length = 0;
        int occurrences = 0;
    };
    std::vector<Declared> declared; // the variables the opening declarations make, in order
    std::vector<KslVar *> spare_locals;
    KslProcCode() = default;
    KslProcCode(const KslProcCode &) = delete;
    KslProcCode &operator=(const KslProcCode &) = delete;
    ~KslProcCode();
};

// The compiled code of a procedure, made on its first run (or again when its statements changed).
KslProcCode *ksl_proc_code_of(KslProc *proc);
// Runs the frame's procedure (compiled as code) as a number-only procedure: true when it ran
// to its end (the result is set); false when it is not of that kind or its run was dropped,
// and nothing was changed.
bool ksl_pure_run(KslFrame *frame, KslProcCode *code, KslResult *result);

// Fuzz target for running KSL procedures: the bytes choose a program of the forms procedures
// kept as numbers run in (loops, ifs, occurrences, calls, the operators; values that run into
// fractions, long numbers, empty variables, division by zero), and the program runs three ways:
// kept as numbers where it can, as compiled procedures, and walked by the executor (a never-run
// "atch" in each procedure). The same bytes also choose a program of text work (texts of declared
// lengths, decimals, text occurrences, cat, formatted math, calls with text arguments and
// results), as written and made for typed slots, each run compiled, walked, compiled without
// slots, and compiled with every statement left to the full evaluator.
// Results, what the programs emit, and messages must agree. Only these forms are made, so a
// program never reaches files, commands or the database.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ksl/exec/ksl_exec.h" // ksl_fast.h needs its records
#include "ksl/source/ksl_script.h"
#include "ksl/compiled/ksl_fast.h"
#include "ksl/slots/ksl_pure.h"
#include "tests/ksl/ksl_program_maker.h"
#include "vnt/sm_install.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_messages.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

std::vector<std::string> &shown()
{
    static std::vector<std::string> texts;
    return texts;
}

int record(const char *text, int number)
{
    shown().push_back(text ? text : std::to_string(number));
    return 1;
}

int emit(const char *text)
{
    shown().push_back(std::string("emit ") + (text ? text : "(null)"));
    return 0;
}

struct Outcome {
    int result = 0;
    std::string messages;
};

// Runs "main" of a public module of that text (written to a file of the working folder).
Outcome run(const std::string &program)
{
    static int serial = 0;
    std::string name = "run" + std::to_string(++serial);
    std::string file = name + ".ksl";
    FILE *out = std::fopen(file.c_str(), "wb");
    require(out != nullptr);
    std::fwrite(program.data(), 1, program.size(), out);
    std::fclose(out);
    shown().clear();
    Outcome outcome;
    require(sm_kslpublic(name.c_str()) == 0);
    outcome.result = sm_kslcall("main");
    sm_kslunload(name.c_str());
    std::remove(file.c_str());
    for (const std::string &text : shown())
        outcome.messages += text + "|";
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static bool ready = [] {
        sm_set_msg_hook(record);
        FuncEntry entry = {"emit(s)", SM_FUNC(emit), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0};
        int count = 1;
        sm_install(SM_LIST_PROTO, &entry, &count);
        return true;
    }();
    (void)ready;
    std::string program = ksl_program::Maker(data, size).program();
    ksl_pure_enable(true);
    Outcome kept = run(ksl_program::with_walk(program, "\n\n")); // as many lines as the walked program
    ksl_pure_enable(false);
    Outcome compiled = run(ksl_program::with_walk(program, "\n\n"));
    ksl_pure_enable(true);
    Outcome walked = run(ksl_program::with_walk(program, "if 0\n atch nothing\n"));
    require(kept.result == compiled.result && kept.result == walked.result);
    require(kept.messages == compiled.messages && kept.messages == walked.messages);

    for (bool for_slots : {false, true}) {
        std::string text_program = ksl_program::TextMaker(data, size, for_slots).program();
        Outcome text_compiled = run(ksl_program::with_walk(text_program, "\n\n"));
        Outcome text_walked = run(ksl_program::with_walk(text_program, "if 0\n atch nothing\n"));
        ksl_pure_enable(false);
        Outcome text_no_slots = run(ksl_program::with_walk(text_program, "\n\n"));
        ksl_pure_enable(true);
        ksl_fast_enable(false);
        Outcome text_full = run(ksl_program::with_walk(text_program, "\n\n"));
        ksl_fast_enable(true);
        for (const Outcome *other : {&text_walked, &text_no_slots, &text_full})
            require(text_compiled.result == other->result && text_compiled.messages == other->messages);
    }
    return 0;
}

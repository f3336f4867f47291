// Fuzz target for the expression evaluator: script expressions are outside input (screens,
// libraries and module files carry them).
//
// Input: an expression text, evaluated in every mode (plain, a blank ends it, concatenation,
// range) and in check mode, with a resolver that answers every name with a text taken from the
// input, and calls that answer their argument count. Every evaluation must answer 0, 1 or a
// message number of class 8, put an error position inside the text (or none), leave the cursor
// inside the text, and free everything (the sanitizers watch).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ksl/calc/calc.h"
#include "vnt/sm_calc.h"

namespace {

std::string field_text;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

int fetch(RefSpec *ref, int, int, KslValue *out)
{
    if (ref->name[0] == 'z')
        return SM_FNUM;
    return calc_value_set_string(out, field_text.c_str(), static_cast<int>(field_text.size()), KSL_TEXT);
}

int names_data(RefSpec *ref, int, int) { return ref->name[0] == 'f'; }

int call(const char *, const char *, KslValue *, int count, KslValue *result)
{
    std::string answer = std::to_string(count);
    return calc_value_set_string(result, answer.c_str(), static_cast<int>(answer.size()), KSL_TEXT);
}

int window_count() { return 3; }

const CalcResolver kResolver = {fetch, names_data, call, nullptr, nullptr, window_count};

bool inside(const char *position, const std::string &text)
{
    return position >= text.c_str() && position <= text.c_str() + text.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t split = input.find('\0');
    std::string text = input.substr(0, split);
    field_text = split == std::string::npos ? "12" : std::string(input.c_str() + split + 1);
    calc_set_reference_resolver(&kResolver);

    const int flag_sets[] = {0, CALC_SPACE_ENDS, CALC_CONCAT, CALC_RANGE};
    const int wanted_sets[] = {0, KSL_STRING, KSL_INTEGER, KSL_TRUTH, KSL_REFERENCE | KSL_OBJECT};
    for (int flags : flag_sets) {
        for (int wanted : wanted_sets) {
            KslValue value{};
            value.type = wanted;
            const char *cursor = text.c_str();
            const char *error = nullptr;
            int answer = calc_eval(&value, 2, 3, &cursor, flags, &error);
            require(answer == 0 || answer == 1 || (answer >= 32768 && answer < 36864));
            require(inside(cursor, text));
            if (answer > 1)
                require(!error || inside(error, text) || std::strcmp(error, "Match Type") == 0);
            ksl_value_free(&value);
        }
        const char *cursor = text.c_str();
        int type = 0;
        int answer = calc_check_expression(&cursor, 2, flags, nullptr, &type);
        require(answer == 0 || (answer >= 32768 && answer < 36864));
    }
    calc_set_reference_resolver(nullptr);
    return 0;
}

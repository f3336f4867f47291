// The evaluator behind the script engine: names read KSL variables and then the script
// constants, name(...) is a substring of a variable or a call of a native function or a KSL
// procedure.
#include "tests/ksl/ksl_support.h"

#include "ksl/calls/ksl_engine.h"
#include "ksl/exec/ksl_exec.h"
#include "vnt/sm_calc.h"

namespace {

using ksl_test::KslTest;

int triple(int n) { return 3 * n; }

// The double case keeps the first four characters of the six-decimal text, so 3.5 becomes
// "3.500000" and then "3.50". The expected values therefore need one digit before the point.
std::string text_of(const KslResult &value)
{
    switch (value.type) {
    case KSL_TYPE_INT: return std::to_string(value.integer);
    case KSL_TYPE_DOUBLE: return std::to_string(value.number).substr(0, 4);
    default: return value.text;
    }
}

// KSL elements count from 1, hence the + 1 on the vector index. A failed ASSERT leaves only this
// helper, not the test that called it.
void set_global(const char *name, const std::vector<std::string> &values)
{
    KslVar *var = nullptr;
    ASSERT_EQ(ksl_var_create(nullptr, true, name, 20, static_cast<int>(values.size()), &var), 0);
    for (size_t i = 0; i < values.size(); i++)
        ksl_var_put(var, static_cast<int>(i) + 1, values[i]);
}

TEST_F(KslTest, TheEvaluatorReadsVariablesConstantsAndCalls)
{
    module("calcs", "proc twice(x)\n"
                    "return x * 2\n");
    ASSERT_EQ(make_public("calcs"), 0);
    install({"triple(i)", SM_FUNC(triple), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0});
    set_global("calc_price", {"1.50", "2"});
    set_global("calc_word", {"abcdef"});
    // Variables are sought before constants, so this global must hide the constant of the same
    // name.
    set_global("PLACES_MAX", {"shadow"});
    struct Case {
        const char *text;
        // A want of 0 leaves the type to the expression: 1.50 + 2 stays a double, while triple(4)
        // + 1 asked for as a string arrives as the text "13".
        int want;
        int status;
        int type;
        const char *value;
    } cases[] = {
        {"calc_price + calc_price[2]", 0, 0, KSL_TYPE_DOUBLE, "3.50"},
        {"calc_price[2]", 0, 0, KSL_TYPE_INT, "2"},
        {"calc_word(2, 3)", 0, 0, KSL_TYPE_STRING, "bcd"},
        {"PV_COMBO_BOX = 12", 0, 0, KSL_TYPE_INT, "1"},
        {"PLACES_MAX", 0, 0, KSL_TYPE_STRING, "shadow"},
        {"triple(4) + 1", KSL_TYPE_STRING, 0, KSL_TYPE_STRING, "13"},
        {"twice(21)", KSL_TYPE_INT, 0, KSL_TYPE_INT, "42"},
        {"calc_price[5]", 0, SM_FNUM, 0, ""},
        {"NO_SUCH_NAME", 0, SM_FNUM, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const char *cursor = c.text;
        const char *error = nullptr;
        KslResult result;
        EXPECT_EQ(ksl_eval_expr(&result, c.want, &cursor, &error), c.status);
        // Failing cases stop at the status, as their type and value columns are only fillers.
        if (c.status == 0) {
            EXPECT_EQ(result.type, c.type);
            EXPECT_EQ(text_of(result), c.value);
            // The evaluator moves the cursor, which must end at the terminator: the whole text was
            // read.
            EXPECT_EQ(*cursor, '\0');
        }
    }
}

} // namespace

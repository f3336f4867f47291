// Compiled statements over the fields of a screen: a procedure run with the short cuts gives the
// same field texts, values and messages as the same procedure run through the full evaluator,
// on its first run and on the later runs that use the compiled form, including the cases the
// short cut hands back to the full path.
#include <string>
#include <vector>

#include "ksl/exec/ksl_exec.h"
#include "ksl/compiled/ksl_fast.h"
#include "manager/windows/window_stack.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "tests/ksl/ksl_support.h"
#include "vnt/sm_edit_keys.h"

namespace {

struct FormField {
    const char *name;
    const char *value;
    int length;
    int occurrences;
};

// An order form: input fields, result fields, a due date shown as a date, a field too short
// for most numbers, one of three occurrences, one with an amount edit, one with a date format
// of its own.
const FormField kOrderForm[] = {
    {"qty1", "3", 6, 1},          {"price1", "4.25", 10, 1},  {"qty2", "12", 6, 1},
    {"price2", "0.80", 10, 1},    {"discount", "5", 4, 1},    {"taxrate", "8.25", 6, 1},
    {"customer", "Harbour Clinic", 30, 1}, {"invoiced", "12/25/2024", 10, 1},
    {"terms", "30", 4, 1},        {"subtotal", "", 12, 1},    {"tax", "", 12, 1},
    {"total", "", 12, 1},         {"label", "", 40, 1},       {"due", "", 10, 1},
    {"small", "", 4, 1},          {"multi", "", 6, 3},        {"cash", "1,234.50", 12, 1},
    {"isodate", "2024-02-29", 10, 1},
};

SmScreen *order_form(const char *name, const char *qty1)
{
    const int count = static_cast<int>(sizeof kOrderForm / sizeof kOrderForm[0]);
    SmScreen *screen = screen_new(name, 24, 80);
    if (!screen || screen_elements_reserve(screen, count + 2) != 0)
        return nullptr;
    int field = 1;
    for (int i = 0; i < count; i++) {
        const FormField &entry = kOrderForm[i];
        SmWidget *widget = widget_new(screen, field, entry.occurrences, i + 1, 2, 1, 0, entry.length, 0);
        field += entry.occurrences;
        if (!widget || edit_set_str(widget, 1, entry.name) != 0)
            return nullptr;
        std::string field_name = entry.name;
        if (field_name == "due") {
            static const char edit[] = "\0\0n%0m/%0d/%4y"; // two bytes of flags, then the format
            if (edit_set(widget, SDATETIME, edit, static_cast<int>(sizeof edit - 1)) != 0)
                return nullptr;
        } else if (field_name == "isodate") {
            if (edit_set_str(widget, UDATETIME, "n%4y-%0m-%0d") != 0)
                return nullptr;
        } else if (field_name == "cash") {
            // selector, fill, left, zero empty, format empty, rounding, decimal, min, max,
            // separator, position, currency
            static const char amount[] = "\0 \0\0\0\0.\2\2,l$\0\0\0\0\0";
            if (edit_set(widget, CURRED, amount, static_cast<int>(sizeof amount - 1)) != 0)
                return nullptr;
        }
        const char *value = field_name == "qty1" ? qty1 : entry.value;
        if (screen_putfield_by_name(screen, entry.name, 1, value) != 0)
            return nullptr;
    }
    return screen;
}

std::string field_texts(SmScreen *screen)
{
    std::string out;
    for (const FormField &entry : kOrderForm) {
        for (int k = 1; k <= entry.occurrences; k++) {
            char text[256] = {};
            screen_getfield_by_name(text, screen, entry.name, k);
            out += std::string(entry.name) + (k > 1 ? "[" + std::to_string(k) + "]" : "") + "=" + text + ";";
        }
    }
    return out;
}

class KslFastFields : public ksl_test::KslTest {
protected:
    void TearDown() override
    {
        ksl_fast_enable(true);
        sm_cur_screen = nullptr;
        for (SmScreen *screen : screens_)
            screen_free(screen);
        KslTest::TearDown();
    }

    SmScreen *form(const char *name = "order", const char *qty1 = "3", bool indexed = false)
    {
        SmScreen *screen = order_form(name, qty1);
        EXPECT_NE(screen, nullptr);
        if (screen && indexed)
            screen_build_name_index(screen); // as a screen loaded from its file has
        screens_.push_back(screen);
        return screen;
    }

    // What a procedure body leaves (the result, the field texts, what it emitted, the messages
    // shown) after running `runs` times on a fresh order form.
    std::string outcome(const std::string &body, bool fast, int runs, bool indexed)
    {
        static int serial = 0;
        std::string name = "fields" + std::to_string(++serial);
        module(name, "proc main\nvars n\n" + body + "\n");
        ksl_fast_enable(fast);
        SmScreen *screen = form("order", "3", indexed);
        sm_cur_screen = screen;
        ksl_test::emitted().clear();
        ksl_test::shown().clear();
        EXPECT_EQ(sm_kslpublic(name.c_str()), 0);
        std::string results;
        for (int i = 0; i < runs; i++)
            results += std::to_string(sm_kslcall("main")) + ",";
        sm_kslunload(name.c_str());
        sm_cur_screen = nullptr;
        return results + " " + field_texts(screen) + " out:" + out() + " shown:" + messages();
    }

    std::vector<SmScreen *> screens_;
};

TEST_F(KslFastFields, ProceduresOverFieldsGiveTheTextsOfTheFullEvaluator)
{
    const struct Case {
        const char *name;
        const char *body;
        const char *expected; // a part of the outcome that must be there ("" for none)
    } cases[] = {
        {"the order form",
         "vars sub\nsub = qty1 * price1\nsub = sub + qty2 * price2\n"
         "math %.2 subtotal = sub - sub * discount / 100\nmath %.2 tax = subtotal * taxrate / 100\n"
         "math %.2 total = subtotal + tax\ndue = @date(invoiced) + terms\nlabel = customer ## \" / \" ## total",
         "subtotal=21.23;tax=1.75;total=22.98;label=Harbour Clinic / 22.98;due=01/24/2025;"},
        {"a name that is a variable and a field reads the variable",
         "vars qty1\nqty1 = 5\ntotal = qty1 * 2\nqty1 = 6", "qty1=3;"},
        {"a field that is not on the screen",
         "total = nosuch + 1\ncall emit(\"never\")", ""},
        {"an assignment to a field that is not on the screen",
         "nosuch = qty1\ncall emit(\"never\")", ""},
        {"numbers that do not fit the field",
         "math %.2 small = 12345.678\ncall emit(small)\nmath %10.3 total = 1 / 3\nsmall = 123456\n"
         "call emit(small)\nmath %.2 small = 1 / 8",
         ""},
        {"formats of every kind",
         "math %t.2 subtotal = 2 / 3\nmath %5 tax = 7.5\nmath %.0 total = 2.5\nmath %-8.3 label = 1 / 7\n"
         "math %+.2 small = 1\nmath %.2 multi = price1",
         ""},
        {"a format that is no format", "math %t subtotal = 1", ""},
        {"a number format into a variable", "vars x\nmath %.2 x = 2 * 3\ncall emit(x)", "out:6.00|6.00"},
        {"a division by zero", "total = qty1 / 0\ncall emit(\"never\")", ""},
        {"a text in a formatted number", "math %.2 total = customer", ""},
        {"dates: a field's own format, a variable, an invalid date, a day out of range",
         "vars d\nd = \"01/02/2025\"\nsubtotal = @date(isodate)\ntax = @date(d)\ndue = @date(isodate) - 1\n"
         "due = -5",
         ""},
        {"a date that is no date", "invoiced = \"13/45/2024\"\ndue = @date(invoiced)", ""},
        {"a text and a number into a date field", "due = customer\ncall emit(due)\ndue = 0\ncall emit(due)", ""},
        {"fields of several occurrences and amounts",
         "multi = 7\ntotal = multi + 1\ntax = cash * 2\ncash = 99.5\ncall emit(cash)\ncash = qty1\ncall emit(cash)\n"
         "subtotal = multi[1] ## \"|\"",
         ""},
        {"conditions, loops and returns over fields",
         "while qty1 < 7\n qty1 = qty1 + 1\nif customer == \"Harbour Clinic\"\n label = \"yes\"\nreturn qty1 * price1",
         "label=yes;"},
        {"texts, whole numbers and fractions written as they read",
         "subtotal = price1\ntax = price2 ## \"\"\ntotal = qty2 / 4\nlabel = @length(customer) ## customer\nsmall = 2 == 2",
         ""},
    };
    for (const Case &c : cases) {
        for (bool indexed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (indexed ? " (name index)" : ""));
            std::string fast = outcome(c.body, true, 2, indexed);
            std::string full = outcome(c.body, false, 2, indexed);
            EXPECT_EQ(fast, full);
            EXPECT_NE(fast.find(c.expected), std::string::npos) << fast;
        }
    }
}

// The failures the short cut hands back show the full path's messages.
TEST_F(KslFastFields, FailuresShowTheMessagesOfTheFullEvaluator)
{
    const struct Case {
        const char *statement;
        int message;
    } cases[] = {
        {"total = nosuch + 1", SM_FNUM},
        {"total = qty1 / 0", SM_DZERO},
        {"math %.2 total = customer", SM_MISMATCH},
        {"due = -5", SM_INVDATE},
        {"invoiced = \"13/45/2024\"\ndue = @date(invoiced)", SM_INVDATE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        std::string fast = outcome(c.statement, true, 2, true);
        EXPECT_EQ(fast, outcome(c.statement, false, 2, true));
        EXPECT_NE(fast.find(sm_msg_get(c.message)), std::string::npos) << fast;
    }
}

// A compiled statement finds its fields again on another screen, after a field is renamed, and
// after its screen is freed and another takes its place.
TEST_F(KslFastFields, FieldsAreFoundAgainWhenTheScreenChanges)
{
    module("moves", "proc main\ntotal = qty1 + 1\nreturn total\n");
    ASSERT_EQ(make_public("moves"), 0);
    SmScreen *first = form("first", "3", true);
    SmScreen *second = form("second", "40", true);
    sm_cur_screen = first;
    EXPECT_EQ(sm_kslcall("main"), 4);
    sm_cur_screen = second;
    EXPECT_EQ(sm_kslcall("main"), 41);
    sm_cur_screen = first;
    EXPECT_EQ(sm_kslcall("main"), 4);
    // qty1 renamed: the name now finds another field, and a new field takes the old name
    sm_cur_screen = first;
    ASSERT_EQ(edit_set_str(screen_widget_by_name("qty1", first), 1, "old"), 0);
    ASSERT_EQ(edit_set_str(screen_widget_by_name("qty2", first), 1, "qty1"), 0);
    screen_build_name_index(first);
    EXPECT_EQ(sm_kslcall("main"), 13);
    // the screen freed and another made, maybe at the same place
    sm_cur_screen = nullptr;
    screen_free(first);
    screens_.erase(screens_.begin());
    SmScreen *third = form("third", "500", true);
    sm_cur_screen = third;
    EXPECT_EQ(sm_kslcall("main"), 501);
    EXPECT_EQ(messages(), "");
}

} // namespace

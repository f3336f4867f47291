// References in expressions, the @-functions and the math assignment over the fields of a
// screen built in memory: what the evaluator reads, what calc_assign writes.
#include <cstring>
#include <string>

#include "ksl/calc/calc.h"
#include "ksl/exec/ksl_exec.h"
#include "manager/windows/window_stack.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "tests/ksl/ksl_support.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_edit_keys.h"

namespace {

// Each test gets a fresh 24 by 80 screen whose fields start as qty 10, 9 and 3, price 1.00 and who
// ann, so what one test writes to them is gone before the next. The evaluator is never handed this
// screen: it reaches it through the global sm_cur_screen and the installed reference resolver,
// which is why SetUp sets both and TearDown undoes them. Reading tests pass text through eval(),
// which folds value and failure into one string to compare. Writing tests run an assignment or a
// KSL module and then look at the fields with get().
class KslRefs : public ksl_test::KslTest {
protected:
    void SetUp() override
    {
        KslTest::SetUp();
        screen_ = screen_new("form1", 24, 80);
        ASSERT_NE(screen_, nullptr);
        // Room for ten elements: five are used here, and the date test adds fields 6 and 7 later.
        ASSERT_EQ(screen_elements_reserve(screen_, 10), 0);
        add(1, 2, "qty", 3, 8);   // fields 1-3
        add(4, 6, "price", 1, 10); // field 4
        add(5, 8, "who", 1, 10);   // field 5
        sm_cur_screen = screen_;
        // The resolver is process-wide state, so the one in force before is kept for TearDown to
        // put back.
        previous_ = calc_set_reference_resolver(ksl_reference_resolver());
        put("qty", 1, "10");
        put("qty", 2, "9");
        put("qty", 3, "3");
        put("price", 1, "1.00");
        put("who", 1, "ann");
    }
    void TearDown() override
    {
        calc_set_reference_resolver(previous_);
        // The global is cleared before the screen is freed, so it never points at released memory.
        sm_cur_screen = nullptr;
        screen_free(screen_);
        KslTest::TearDown();
    }

    // The count elements are numbered from field upwards, so the next widget has to start at field
    // + count: qty takes 1 to 3 and price starts at 4. An ASSERT in here leaves only this helper,
    // not the calling test.
    void add(int field, int row, const char *name, int count, int length)
    {
        SmWidget *made = widget_new(screen_, field, count, row, 2, 1, 0, length, 0);
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(edit_set_str(made, 1, name), 0);
    }
    void put(const char *name, int occurrence, const char *text)
    {
        ASSERT_EQ(screen_putfield_by_name(screen_, name, occurrence, text), 0) << name;
    }
    std::string get(const char *name, int occurrence = 1)
    {
        char buffer[256] = {};
        // The status is not looked at; the buffer starts zeroed, so a read that writes nothing
        // comes back as an empty string.
        screen_getfield_by_name(buffer, screen_, name, occurrence);
        return buffer;
    }
    // The expression's value as a string, or "error N".
    static std::string eval(const char *text, int field = 0, int occurrence = 0)
    {
        KslValue value{};
        value.type = KSL_STRING;
        const char *p = text;
        int status = calc_eval(&value, field, occurrence, &p, 0, nullptr);
        // Both 0 and 1 count as success here; any other status becomes the text the tables compare
        // with.
        if (status != 0 && status != 1)
            return "error " + std::to_string(status);
        // The text is copied before ksl_value_free releases the value that holds it.
        std::string out = value.data.text ? value.data.text : "";
        ksl_value_free(&value);
        return out;
    }

    SmScreen *screen_ = nullptr;
    const CalcResolver *previous_ = nullptr;
};

TEST_F(KslRefs, ExpressionsReadFieldsAndVariables)
{
    ASSERT_EQ(sm_kslcall("nothing"), -1); // no frame: globals are made by a module below
    // Making the module public is what creates both variables, so this has to come before the
    // table that reads them.
    module("globals", "global gx = \"7\"\nglobal PV_COMBO_BOX = \"shadow\"\n");
    ASSERT_EQ(make_public("globals"), 0);
    // Worked values: @sum(qty, 1.5, price) adds all three occurrences, 10 + 9 + 3 + 1.5 + 1 =
    // 24.5, and @length adds the lengths 2 + 3 + 3 = 8. Substring positions start at 1, so who(2)
    // is "nn" and who(0) is refused.
    const struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"qty[1] + qty[2]", "19"},
        {"qty[1] > qty[2]", "1"},       // "10" and "9" compare as numbers
        {"price == 1", "1"},            // "1.00" equals "1"
        {"qty", "10"},                  // occurrence 1 without a subscript
        {"#5", "ann"},
        {"#4 * 2", "2"},
        {"who(2, 2)", "nn"},
        {"who(2)", "nn"},
        {"who(0)", "error 32897"},
        {"gx * 3", "21"},
        {"PV_COMBO_BOX", "shadow"},     // a variable hides the constant
        {"SM_FNUM", "32776"},
        {"nosuch", "error 32776"},
        {"who@form1", "error 32776"},   // form1 is not an open window
        {"@sum(qty)", "22"},
        {"@sum(qty, 1.5, price)", "24.5"},
        {"@length(\"ab\", 123, who)", "8"},
        {"@widget(\"who\")", "ann"},
        {"@field_num(4)", "1.00"},
        {"@kslvar(\"gx\")", "error 33083"},
        {"@kslvar(\"none\")", "error 33084"},
        {"@global(\"gx\")", "error 33083"},
        {"@widget(\"none\")", "error 33084"},
        {"@obj(5)", "error 33084"},
        {"@property(\"x\")", "error 33078"},
        {"@app(\"other\")", "error 33084"},
        {"@date(\"12/25/2024\") == @date(12/25/2024)", "1"},
        {"@date(\"13/45/2024\")", "error 32779"},
        {"@date(12/25/2024", "error 32890"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(eval(c.text), c.expected);
    }
    // Relative subscripts: [+1] at occurrence 2 is occurrence 3; [-5] at 2 is an error.
    EXPECT_EQ(eval("qty[+1]", 1, 2), "3");
    // 2 - 5 would be occurrence -3, which is out of range.
    EXPECT_EQ(eval("qty[-5]", 1, 2), "error 32897");
    // Relative field numbers count from the running field: 2 - 1 is field 1, the first occurrence
    // of qty.
    EXPECT_EQ(eval("#-1", 2, 0), "10");
    // Clearing the global store frees the variables: the constant shows again.
    ksl_globals_clear();
    EXPECT_EQ(eval("PV_COMBO_BOX"), "12");
    EXPECT_EQ(eval("gx"), "error 32776");
}

// @date of a field reads the field's own date format, as the field's date check does: a date
// the field holds in its format is the same day as the literal.
TEST_F(KslRefs, AtDateReadsAFieldWithItsDateFormat)
{
    add(6, 10, "seen", 1, 10);
    add(7, 11, "stamp", 1, 10);
    ASSERT_EQ(edit_set_str(screen_widget_of_field(screen_, 6), UDATETIME, "n%4y-%0m-%0d"), 0);
    ASSERT_EQ(edit_set_str(screen_widget_of_field(screen_, 7), SDATETIME, "n%0d.%0m.%4y"), 0);
    put("seen", 1, "2024-12-25");
    // One day after the date in seen, written in another format, so the difference of 1 below
    // shows that both formats were read and that @date counts in days.
    put("stamp", 1, "26.12.2024");
    const struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"@date(seen) == @date(12/25/2024)", "1"},
        {"@date(stamp) - @date(seen)", "1"},
        {"@date(who)", "error 32779"}, // no date edit: the literal format, which "ann" is not
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(eval(c.text), c.expected);
    }
}

TEST_F(KslRefs, TheMathAssignmentWritesFields)
{
    // The rows share one screen and build on each other, so their order matters. who(3, 2) = "XYZ"
    // puts only "XY" over "cd" of the earlier "abcdefghij"; who(3) without a length replaces
    // everything from position 3, leaving "abXY"; who(6, 2) = "Q" then fills the gap at position 5
    // with a space.
    const struct Case {
        const char *text;
        const char *field;
        int occurrence;
        const char *expected;
    } cases[] = {
        {"price = 1 + 2", "price", 1, "3"},
        {"%.2 price = 1 + 2", "price", 1, "3.00"},
        {"price = 7 / 2", "price", 1, "3.5"},
        {"who = \"abcdefghij\"", "who", 1, "abcdefghij"},
        {"who(3, 2) = \"XYZ\"", "who", 1, "abXYefghij"},
        {"who(3) = \"XY\"", "who", 1, "abXY"},
        {"who(6, 2) = \"Q\"", "who", 1, "abXY Q"},
        {"qty[3] = qty[1] ## qty[2]", "qty", 3, "109"},
        {"who = \"007\"; price = who", "price", 1, "7"},     // a number written as text
        {"who = \"4.50\"; price = who", "price", 1, "4.5"},
        {"who = \"1.00\"; price = who", "price", 1, "1"},
        {"who = \"12 ab\"; price = who", "price", 1, "12 ab"}, // no number: the text
        {"who = 12; qty[2] = who + 1", "qty", 2, "13"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const char *at = nullptr;
        EXPECT_EQ(calc_assign(0, 0, c.text, &at), 0);
        EXPECT_EQ(get(c.field, c.occurrence), c.expected);
    }
    // A statement running for occurrence 1 of qty writes occurrence 2 through [+1].
    EXPECT_EQ(calc_assign(1, 1, "qty[+1] = 42", nullptr), 0);
    EXPECT_EQ(get("qty", 2), "42");
    // A failing assignment keeps the ones before it.
    put("who", 1, "before");
    const char *at = nullptr;
    const char *text = "who = \"after\"; nosuch = 1";
    EXPECT_EQ(calc_assign(0, 0, text, &at), SM_DESTINATION);
    EXPECT_EQ(get("who"), "after");
    // Nothing follows the equals sign; sm_calc answers this with plain -1.
    EXPECT_EQ(sm_calc(0, 0, "price = "), -1);
}

TEST_F(KslRefs, KslProgramsReadAndWriteFields)
{
    // The loop has no step, so i goes up by one and sum becomes 10 + 9 + 3 = 22. Inside quotes,
    // :qty expands to all the occurrences with spaces between them, which gives who its "10 9 3".
    module("fields", "proc total\n"
                     "vars i sum = 0\n"
                     "for i = 1 while i <= 3\n"
                     "  sum = sum + qty[i]\n"
                     "price = sum\n"
                     "cat who \"n=\" \":qty\"\n"
                     "return sum\n");
    ASSERT_EQ(make_public("fields"), 0);
    EXPECT_EQ(sm_kslcall("total"), 22);
    EXPECT_EQ(get("price"), "22");
    EXPECT_EQ(get("who"), "n=10 9 3");
}

} // namespace

namespace {

TEST_F(KslRefs, ScannersReadReferences)
{
    const char *p = "qty[2] rest";
    EXPECT_EQ(scan_int_or_ref(&p), 9);
    // The scanner moves the pointer just past the subscript and leaves the blank for the caller.
    EXPECT_STREQ(p, " rest");
    std::string value;
    // The result is the number of characters used, 8 for "who(1,2)", while the value arrives
    // through the second argument.
    EXPECT_EQ(ksl_scan_value("who(1,2) x", &value), 8);
    EXPECT_EQ(value, "an");
    EXPECT_EQ(ksl_scan_value("nosuch", &value), -1);
    FieldRef ref;
    p = "price";
    ASSERT_EQ(parse_field_ref(&p, &ref, FREF_READ), 1);
    // field_ref_text answers the length of the text, 4 for "1.00".
    EXPECT_EQ(field_ref_text(&ref, &value), 4);
    EXPECT_EQ(value, "1.00");
    // A reference that lives on the stack is released with 0; the one from new_field_ref further
    // down is released with 1.
    fref_release(&ref, 0);
    p = "nosuch";
    EXPECT_EQ(parse_field_ref(&p, &ref, FREF_READ), 0);
    FieldRef *made = new_field_ref("qty[3]", FREF_READ);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(field_ref_text(made, &value), 1);
    EXPECT_EQ(value, "3");
    fref_release(made, 1);

    SmScreen *saved = sm_top_window;
    sm_top_window = screen_; // one open window
    // A result of 0 is ambiguous alone: a name and "*" give 0 with the name filled in, "#-1" gives
    // 0 with it empty. "#2" is returned as written although only one window is open, and "#-2"
    // gives the same -1 as the malformed "#x" and the empty text.
    const struct Case {
        const char *text;
        int expected;
        const char *name;
    } cases[] = {
        {"#2", 2, ""}, {"#-1", 0, ""}, {"#-2", -1, ""}, {"*", 0, "*"},
        {"form1 x", 0, "form1"}, {"#x", -1, ""}, {"", -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string name;
        const char *cursor = c.text;
        EXPECT_EQ(parse_window_token(&cursor, &name), c.expected);
        EXPECT_EQ(name, c.name);
    }
    // The loop uses EXPECT, so a failed row still gets here; otherwise the global would point at
    // the screen after TearDown frees it.
    sm_top_window = saved;
}

} // namespace

namespace {

TEST_F(KslRefs, TheParentQualifierLooksInsideAnObject)
{
    // "@current" finds the fixture's screen through sm_cur_screen. An unknown child keeps the
    // ordinary unknown-name error 32776, while a number on either side of the ! gives 32894.
    const struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"@screen(\"@current\")!who", "ann"},
        {"@screen(\"@current\")!@widget(\"who\")", "ann"},
        {"@screen(\"@current\")!nosuch", "error 32776"},
        {"3!who", "error 32894"},        // the parent must be a reference
        {"@screen(\"@current\")!3", "error 32894"}, // so must the child
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(eval(c.text), c.expected);
    }
}

TEST_F(KslRefs, PropertiesNameTheirObjectsFirst)
{
    // The error tells which half failed: an unknown object reports its own lookup error, 32776 for
    // nosuch and 33084 for @kslvar("x"), and 33078 appears only where the object was found and the
    // property was not.
    const struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"who->nosuchproperty", "error 33078"},
        {"who->@property(\"nosuchproperty\")", "error 33078"},
        {"nosuch->title", "error 32776"},
        {"@kslvar(\"x\")->title", "error 33084"},
        {"3->title", "error 32897"},
        {"who!qty", "error 32776"}, // a widget holds no widget named qty
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(eval(c.text), c.expected);
    }
}

} // namespace

// Field references: reference texts to what they resolve to, @-variables, the name index and
// the field-number inquiries.
#include "screen_test_support.h"

#include "ksl/exec/ksl_exec.h"
#include "screen/field/field_ref.h"
#include "vnt/sm_field.h"

#include <cstring>
#include <string>

namespace {

// Builds one screen with the fields "name" (1), "qty" (2 to 5) and "total" (6) and a group
// "choice", then checks what reference texts and numbers resolve to on it. Most tests go through
// resolve(), which makes a reference, turns it into a short string and releases it. Lookups start
// from the globals sm_cur_screen and sm_top_window, so SetUp points both at the screen, and a test
// that moves them must put them back.
struct FieldRefs : ScreenFixture {
    SmWidget *name = nullptr, *qty = nullptr, *single = nullptr;

    void SetUp() override
    {
        ScreenFixture::SetUp();
        name = widget(1, 1, 1, "name", 1, 10);
        qty = widget(2, 3, 1, "qty", 4, 6);   // fields 2-5
        single = widget(6, 9, 1, "total", 1, 8);
        SmGroup *group = group_new(screen, 0);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(edit_set_str(group, 1, "choice"), 0);
        sm_cur_screen = screen;
        sm_top_window = screen;
    }
    void TearDown() override
    {
        // The window list and the @-variables are global, so they are cleared here to keep one
        // test's leftovers out of the next.
        sm_top_window = nullptr;
        at_var_reset();
        ScreenFixture::TearDown();
    }
    // "kind:field:occurrence" of what a text resolves to, or "null".
    std::string resolve(const char *text, int field = 0, int element = 0, int occurrence = 0)
    {
        // A zero argument means "not given". A group or variable has no element, which leaves the
        // middle part empty, as in "4::1".
        FieldRef ref;
        if (!fref_make(&ref, text, field, element, occurrence, FREF_READ))
            return "null";
        std::string out = std::to_string(fref_kind(&ref)) + ":";
        if (SmElement *e = fref_element(&ref))
            out += std::to_string(e->field_no);
        out += ":" + std::to_string(ref.occurrence);
        fref_release(&ref, 0);
        return out;
    }
};

TEST_F(FieldRefs, ReferenceTextsResolve)
{
    // "qty" starts at field 2, so "qty[3]" is field 2 + 3 - 1 = 4. Numbers work the other way too:
    // "#5" is the fourth occurrence of "qty", and "#+1" counts on from the context field.
    struct Row {
        const char *text;
        int field, element, occurrence;
        const char *expected;
    } rows[] = {
        {"name", 0, 0, 0, "0:1:1"},
        {"qty", 0, 0, 0, "0:2:1"},
        {"qty[3]", 0, 0, 0, "0:4:3"},
        {"qty[[2]]", 0, 0, 0, "0:3:2"},
        {"qty", 0, 0, 4, "0:5:4"},
        {"qty", 0, 2, 0, "0:3:2"},
        {"qty[2]", 0, 0, 3, "null"},   // a subscript given twice
        {"qty[5]", 0, 0, 0, "null"},   // beyond the elements
        {"#5", 0, 0, 0, "0:5:4"},
        {"#99", 0, 0, 0, "null"},
        {"#+1", 0, 0, 0, "null"},      // no context field
        {"#+1", 4, 0, 0, "0:5:4"},
        {"qty 2", 0, 0, 0, "null"},    // text after the reference
        {"missing", 0, 0, 0, "null"},
        {"choice", 0, 0, 0, "4::1"},   // a group
        {"choice[[1]]", 0, 0, 0, "null"},
        {"@SM_SHORT_MAX", 0, 0, 0, "5::1"},
        {"@nothing", 0, 0, 0, "null"},
        {"@current", 0, 0, 0, "null"}, // no current field
        {"name@form1", 0, 0, 0, "0:1:1"},
        {"name@other", 0, 0, 0, "null"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(resolve(row.text, row.field, row.element, row.occurrence), row.expected)
            << row.text;
    screen->current_element = &qty->first[2];
    EXPECT_EQ(resolve("@current"), "0:4:3");
    screen->current_element = nullptr;
}

TEST_F(FieldRefs, NumbersWithoutText)
{
    EXPECT_EQ(resolve(nullptr, 3), "0:3:2");
    // The occurrence counts from the start of the array: field 2, occurrence 4 is field 5.
    EXPECT_EQ(resolve(nullptr, 2, 0, 4), "0:5:4");
    EXPECT_EQ(resolve(nullptr, 0), "null");
    EXPECT_EQ(resolve(nullptr, 7), "null");
}

TEST_F(FieldRefs, BuiltInAtVariables)
{
    FieldRef ref;
    ASSERT_NE(fref_make(&ref, "@SM_SHORT_MAX", 0, 0, 0, FREF_READ), nullptr);
    // The text is taken by length, so the check does not depend on a terminator.
    EXPECT_EQ(std::string(ref.data, ref.length), "32767");
    ASSERT_NE(fref_make(&ref, "@SM_INT_MAX", 0, 0, 0, FREF_READ), nullptr);
    EXPECT_EQ(ref.length, 10);
    // A name without the leading @ is refused, and so is a length of 256.
    EXPECT_EQ(at_var_create("bad", 5, 1, 0, nullptr, 0), -1);
    EXPECT_EQ(at_var_create_plain("@big", 256, 1), -1);
    EXPECT_EQ(at_var_create_plain("@list", 4, 3), 0);
    EXPECT_EQ(resolve("@list[3]"), "5::3");
    EXPECT_EQ(resolve("@list[4]"), "null");
}

TEST_F(FieldRefs, KslGlobalVariablesAfterTheScreen)
{
    KslVar *var = nullptr;
    ASSERT_EQ(ksl_var_create(nullptr, true, "counter", 8, 2, &var), 0);
    ASSERT_EQ(ksl_var_put(var, 2, "seven"), 0);
    FieldRef ref;
    ASSERT_NE(fref_make(&ref, "counter[2]", 0, 0, 0, FREF_READ), nullptr);
    EXPECT_EQ(fref_kind(&ref), FREF_VARIABLE);
    EXPECT_STREQ(ref.data, "seven");
    fref_release(&ref, 0);
    // A variable with the same name as a field exists here, which shows that the screen is
    // searched before the variables.
    ASSERT_EQ(ksl_var_create(nullptr, true, "name", 8, 1, &var), 0);
    EXPECT_EQ(resolve("name"), "0:1:1"); // the screen's field comes first
}

TEST_F(FieldRefs, FieldNumberInquiries)
{
    // The same answers must come back with and without the name index.
    for (bool indexed : {false, true}) {
        if (indexed)
            screen_build_name_index(screen);
        else
            screen_drop_name_index(screen);
        EXPECT_EQ(sm_n_fldno("qty"), 2);
        EXPECT_EQ(sm_n_fldno("total"), 6);
        // A prefix of a name must not match.
        EXPECT_EQ(sm_n_fldno("tota"), 0);
        EXPECT_EQ(sm_e_fldno("qty", 0), 2);
        EXPECT_EQ(sm_e_fldno("qty", 3), 4);
        EXPECT_EQ(sm_e_fldno("qty", -1), 0);
        EXPECT_EQ(sm_e_fldno("qty", 5), 0);
        EXPECT_EQ(sm_i_fldno("qty", 4), 5);
        // Any field of the array leads back to its first: field 4 with occurrence 0 gives 2.
        EXPECT_EQ(sm_o_fldno(4, 0), 2);
        EXPECT_EQ(sm_o_fldno(4, 9), 0);
        EXPECT_EQ(sm_base_fldno(5), 2);
        EXPECT_EQ(sm_base_fldno(0), 0);
    }
    // The last pass left the index built. The array takes one entry, not four.
    EXPECT_EQ(screen->name_index_count, 3);
}

TEST_F(FieldRefs, ScreenWithoutNamedWidgets)
{
    SmScreen *bare = screen_new("bare", 5, 20);
    ASSERT_EQ(screen_elements_reserve(bare, 2), 0);
    ASSERT_NE(widget_new(bare, 1, 1, 0, 0, 1, 0, 4, 0), nullptr);
    screen_build_name_index(bare);
    EXPECT_EQ(bare->name_index_count, 0);
    sm_cur_screen = bare;
    // The fixture's screen does have a "name", so 0 shows that only the current screen is
    // searched.
    EXPECT_EQ(sm_n_fldno("name"), 0);
    sm_cur_screen = screen;
    screen_free(bare);
}

TEST_F(FieldRefs, AllWindowsQualifierFindsEachWindow)
{
    SmScreen *top = screen_new("top", 5, 20);
    ASSERT_EQ(screen_elements_reserve(top, 2), 0);
    SmWidget *x = widget_new(top, 1, 1, 0, 0, 1, 0, 4, 0);
    ASSERT_EQ(edit_set_str(x, 1, "name"), 0);
    // Both links are set, with the new window on top; the search starts there and moves down until
    // no window is left.
    top->below = screen;
    screen->above = top;
    sm_top_window = top;
    FieldRef ref;
    ASSERT_NE(fref_make(&ref, "name@*", 0, 0, 0, FREF_READ), nullptr);
    EXPECT_EQ(ref.screen, top);
    ASSERT_NE(fref_find_next(&ref, FREF_READ), nullptr);
    EXPECT_EQ(ref.screen, screen);
    EXPECT_EQ(fref_find_next(&ref, FREF_READ), nullptr);
    // The links to the top window go before it is freed, otherwise the screen and sm_top_window
    // would point at freed memory.
    screen->above = nullptr;
    sm_top_window = screen;
    screen_free(top);
}

} // namespace

// The report wizard's script functions on a screen of generated widgets, the carried output
// values, and the list of the writer's script functions.
#include <functional>
#include <string>
#include <vector>

#include "foundation/hooks/find_function.h"
#include "report/nodes/rw_node.h"
#include "screen/objects/obj_build.h"
#include "tests/report/report_support.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"

namespace rw_test {
namespace {

// Builds a screen of nine named fields and two linked label arrays, opens it, and asks the
// wizard's functions what they find or change there. The first test compares generated names with
// the widgets on the screen, the second sorts and pages the label arrays through fill and
// occurrences. Paging keeps its offset between calls, so the fetch checks depend on their order.
// The last two tests leave the widgets alone: one checks values carried past the life of their
// source, the other the installed function list.
const char kLongPart[] = "abcdefghijklmnopqrst"; // 20 characters

class RwWizard : public ReportTest {
protected:
    // A failed ASSERT here leaves SetUp at once, and the test framework then skips the test body,
    // so no test runs on a half-built screen.
    void SetUp() override
    {
        ReportTest::SetUp();
        SmScreen *s = screen_new(nullptr, 12, 60);
        // Thirteen elements are used: nine single fields and two arrays of two elements each.
        ASSERT_EQ(screen_elements_reserve(s, 20), 0);
        const char *names[] = {"customer", "LCustomer", "Ta_b", "Ha", "H_b", "Icust", "Vcust", "proto_chart",
                               "Tabcdefghijkrst_sum"};
        int field = 1;
        for (const char *name : names) {
            // The loop gives field numbers 1 to 9 and puts each field on its own row, 0 to 8, so
            // the next free number is 10.
            SmWidget *widget = widget_new(s, field, 1, field - 1, 0, 0, 0, 5, WT_FIELD);
            edit_set_str(widget, 1, name);
            field++;
        }
        // Two label arrays that scroll together: two rows shown, six occurrences.
        SyncGroup *group = sync_group_new(s);
        // The arrays take field numbers 10-11 and 12-13, which is why the number advances by two
        // per array.
        for (int column : {20, 30}) {
            SmWidget *labels = widget_new(s, field, 2, 1, column, 1, 0, 8, WT_FIELD);
            edit_set_str(labels, 1, column == 20 ? "lab1" : "lab2");
            ASSERT_NE(widget_scroll_record(labels, 6), nullptr);
            ASSERT_EQ(sync_group_link(group, labels), 0);
            field += 2;
        }
        // The screen is complete before it is registered and opened; the window call finds it by
        // the name given here.
        register_screen("rwwizard", s);
        ASSERT_EQ(sm_r_window("rwwizard", 0, 0), 0);
    }

    static void fill(const char *array, const std::vector<std::string> &texts)
    {
        // Occurrences count from 1, hence i + 1. A failed ASSERT returns from this helper but not
        // from the test that called it.
        for (std::size_t i = 0; i < texts.size(); i++)
            ASSERT_EQ(sm_i_putfield(array, static_cast<int>(i + 1), texts[i].c_str()), 0);
    }
    static std::vector<std::string> occurrences(const char *array, int count)
    {
        std::vector<std::string> texts;
        for (int i = 1; i <= count; i++) {
            // A null pointer becomes "?", so an occurrence that cannot be reached is told apart
            // from an empty one.
            const char *text = sm_i_fptr(array, i);
            texts.push_back(text ? text : "?");
        }
        return texts;
    }
};

// A history name starts with T when both parts are given and with H when one is missing, and the
// second part keeps its underscore: a and b give Ta_b, a alone Ha, b alone H_b. The long total is
// T, then abcdefghijk, then rst, then _sum.
TEST_F(RwWizard, NamesOfGeneratedWidgetsAreFoundOnTheCurrentScreen)
{
    // Each name is built in the one buffer of the functions: every case is asked alone.
    const struct Case {
        const char *what;
        std::function<const char *()> name;
        const char *expected; // null: no such object
    } cases[] = {
        {"field", [] { return wz_widget_field("customer"); }, "customer"},
        {"label", [] { return wz_widget_label("customer"); }, "LCustomer"},
        {"history of two parts", [] { return wz_widget_history("a", "b"); }, "Ta_b"},
        {"history of one", [] { return wz_widget_history("a", ""); }, "Ha"},
        {"history of the second only", [] { return wz_widget_history(nullptr, "b"); }, "H_b"},
        {"index", [] { return wz_widget_index("cust"); }, "Icust"},
        {"table view", [] { return wz_widget_tv("cust"); }, "Vcust"},
        {"graph", [] { return wz_widget_graph("anything"); }, "proto_chart"},
        {"a long first part keeps its first 11 and last 3", [] { return wz_widget_total(kLongPart, "sum"); },
         "Tabcdefghijkrst_sum"},
        {"an absent object", [] { return wz_widget_label("supplier"); }, nullptr},
        {"a total of one part not there", [] { return wz_widget_total("amount", ""); }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The text is compared before the next case runs, since the next call may overwrite it.
        const char *name = c.name();
        if (c.expected)
            EXPECT_STREQ(name, c.expected);
        else
            EXPECT_EQ(name, nullptr);
    }
}

// Six labels on two rows make three columns. Written row by row they read 1 2 3 over 4 5 6; taken
// down the columns that is 1, 4, 2, 5, 3, 6.
TEST_F(RwWizard, LabelsSortDownColumnsAndPageThroughTheirOccurrences)
{
    fill("lab1", {"1", "2", "3", "4", "5", "6"});
    fill("lab2", {"a", "b", "c", "d", "e", "f"});
    EXPECT_EQ(wz_sort_labels("lab1"), 0);
    EXPECT_EQ(occurrences("lab1", 6), (std::vector<std::string>{"1", "4", "2", "5", "3", "6"}));
    EXPECT_EQ(occurrences("lab2", 6), (std::vector<std::string>{"a", "d", "b", "e", "c", "f"})) << "every array";
    EXPECT_EQ(wz_sort_labels("customer"), 0) << "no group: nothing happens";
    EXPECT_EQ(occurrences("customer", 1), (std::vector<std::string>{""}));

    // Three pages of two: the call that pages past the maximum of six says so.
    fill("lab1", {"1", "2", "3", "4", "5", "6"});
    // The offset moves by two with each call: 0, 2, 4, then 6. Each page appears in occurrences 1
    // and 2, the rows shown.
    EXPECT_EQ(wz_fetch_labels("lab1"), 0);
    EXPECT_EQ(occurrences("lab1", 2), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(wz_fetch_labels("lab1"), 0);
    EXPECT_EQ(occurrences("lab1", 2), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(wz_fetch_labels("lab1"), 0) << "offset 6: the maximum is still reached";
    EXPECT_EQ(occurrences("lab1", 2), (std::vector<std::string>{"5", "6"}));
    EXPECT_EQ(wz_fetch_labels("lab1"), 3);
    // The call past the end also blanks the visible rows, so no old page stays in view.
    EXPECT_EQ(occurrences("lab1", 2), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(rw_wizard_fetch_offset(), 0) << "back to the first page";
    // Paging a field without a group is an error, whereas sorting the same field returned 0.
    EXPECT_EQ(wz_fetch_labels("customer"), -1);
}

TEST_F(RwWizard, CarriedValuesOutliveTheirOutput)
{
    int position = 1440;
    EXPECT_EQ(rw_carry_set(RW_CARRY_POSITION, &position), 0);
    // Changing the source after the call shows that the value was copied.
    position = 0;
    EXPECT_EQ(*static_cast<int *>(rw_carry_get(RW_CARRY_POSITION)), 1440);
    RwNode *first = rw_node_new(RW_NODE_FORMAT, nullptr);
    RwNode *second = rw_node_new(RW_NODE_FORMAT, nullptr);
    first->next = second;
    // The text sits on the second node, so a copy of the head alone would fail the check below.
    rw_node_set_str(second, rw_attr(RW_NODE_FORMAT, RW_ATTR_STRING, 0), "66");
    EXPECT_EQ(rw_carry_set(RW_CARRY_NODES, first), 0);
    // Both originals are freed before the carried chain is read, so the chain must have nodes and
    // texts of its own.
    rw_node_free(first);
    rw_node_free(second);
    auto *kept = static_cast<RwNode *>(rw_carry_get(RW_CARRY_NODES));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->next, nullptr);
    EXPECT_STREQ(rw_node_get_str(kept->next, rw_attr(RW_NODE_FORMAT, RW_ATTR_STRING, 0)), "66");
    EXPECT_EQ(rw_carry_get(3), nullptr);
    EXPECT_EQ(rw_carry_set(3, &position), -1);
    // Storing null succeeds and empties the slot.
    EXPECT_EQ(rw_carry_set(RW_CARRY_NODES, nullptr), 0);
    EXPECT_EQ(rw_carry_get(RW_CARRY_NODES), nullptr);
}

TEST_F(RwWizard, TheWritersScriptFunctions)
{
    rw_script_functions_install();
    const char *names[] = {"wz_sort_labels",  "wz_fetch_labels",  "wz_widget_field",     "wz_widget_label",
                           "wz_widget_history", "wz_widget_graph", "wz_widget_index",     "wz_widget_tv",
                           "wz_widget_total", "sm_rw_runreport",  "sm_rw_play_metafile", "sm_rw_error_message"};
    for (const char *name : names) {
        FuncEntry *entry = sm_find_function(SM_LIST_PROTO, name);
        // Fatal, because the next line reads through the pointer; it also lets the two lookups
        // after the loop go unchecked.
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->language, SM_LANG_C) << name;
    }
    // The label function returns text and carries the string option; the sort function returns a
    // number and does not.
    EXPECT_NE(sm_find_function(SM_LIST_PROTO, "wz_widget_label")->options & SM_FN_STRING, 0);
    EXPECT_EQ(sm_find_function(SM_LIST_PROTO, "wz_sort_labels")->options & SM_FN_STRING, 0);
}

} // namespace
} // namespace rw_test

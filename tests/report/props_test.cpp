// The report property set through the property interface: its names beside the built-in set,
// which property applies to which object, the placement record of widgets and labels (with
// damaged records from screen files), node properties over the nodes' attributes, and the
// application and screen properties.
#include <cstring>
#include <string>

#include "report/core/rw_core.h"
#include "report/nodes/rw_node.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/prop_names.h"
#include "tests/report/report_support.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_rw.h"

namespace rw_test {
namespace {

// The fixture builds a screen with a field, a dynamic label, a push button and a plain label, and
// the tests set and read report properties on these, on nodes made by node(), on the screen and on
// the application. Values mostly go in through the property interface by object id and are then
// checked in the placement record, node attribute or flag bit behind it, or the other way round.
// Nodes collect in nodes_ and are freed at the end of the test, before the screen they were made
// for. The base class is set up first and torn down last.
class RwProps : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        screen_ = screen_new("report", 10, 60);
        ASSERT_NE(screen_, nullptr);
        // Ten leaves room for the four objects made here and the three widgets that the test of
        // applicable properties adds.
        ASSERT_EQ(screen_elements_reserve(screen_, 10), 0);
        field_ = widget_new(screen_, 1, 1, 1, 1, 0, 0, 10, WT_FIELD);
        dynamic_ = widget_new(screen_, 2, 1, 2, 1, 0, 0, 10, WT_DYNAMIC_LABEL);
        button_ = widget_new(screen_, 3, 1, 3, 1, 0, 0, 10, WT_PUSH_BUTTON);
        label_ = label_insert(screen_, 4, 1, "Total:", 7);
        // A fatal failure in SetUp keeps googletest from running the test body, so the tests use
        // these pointers without checking them.
        ASSERT_TRUE(field_ && dynamic_ && button_ && label_);
    }
    void TearDown() override
    {
        for (RwNode *node : nodes_)
            rw_node_free(node);
        screen_free(screen_);
        ReportTest::TearDown();
    }
    // Makes a node that the fixture owns, so callers must not free it. An integer is stored only
    // when the kind has that slot. The direct write bypasses the property setters and their side
    // effects, such as dropping a detail's source text when its type changes.
    RwNode *node(int kind, int integer0 = 0, int integer1 = 0)
    {
        RwNode *made = rw_node_new(kind, screen_);
        EXPECT_NE(made, nullptr);
        if (made->int_count > 0)
            made->integers[0] = integer0;
        if (made->int_count > 1)
            made->integers[1] = integer1;
        nodes_.push_back(made);
        return made;
    }
    // Stores raw placement data (what follows the length and key bytes) on an object.
    static void raw_placement(void *object, const std::string &data)
    {
        // The explicit size keeps zero bytes inside the data, and going around rw_placement_write
        // lets a test store a record that is cut short.
        ASSERT_EQ(edit_set(object, '=', data.data(), static_cast<int>(data.size())), 0);
    }

    SmScreen *screen_ = nullptr;
    SmWidget *field_ = nullptr;
    SmWidget *dynamic_ = nullptr;
    SmWidget *button_ = nullptr;
    SmLabel *label_ = nullptr;
    std::vector<RwNode *> nodes_;
};

TEST_F(RwProps, NamesBesideTheBuiltInSets)
{
    // Several names lead to one id, as the three names for 2149 do, so an id cannot be turned back
    // into a single name. The trailing space in "report_reserve_lines " belongs to the name, and
    // tidying up either odd spelling here would make its lookup fail.
    const struct Case {
        const char *name;
        int id;
    } cases[] = {
        {"detail_root", 2149}, {"cursor_and_using", 2149}, {"sql_statement", 2149},
        {"area", 2249},        {"function_call", 2249},    {"report_invocation", 2249},
        {"floating_foooter", 2454}, {"report_reserve_lines ", 2251},
        {"floating_footer", -1},    {"report_reserve_lines", -1}, // spelled as stored, exactly
        {"placement", PR_RW_PLACEMENT}, // a set after the built-in one is consulted first
    };
    for (const Case &c : cases)
        EXPECT_EQ(sm_prop_name_to_id(c.name), c.id) << c.name;
    // Every name of the set finds its id, and no id of the set is a built-in property's.
    int count = 0;
    const PropName *names = rw_prop_names(&count);
    // The fixed count makes adding or dropping a name a deliberate change: this number has to
    // change with the table.
    EXPECT_EQ(count, 39);
    for (int i = 0; i < count; i++) {
        EXPECT_EQ(sm_prop_name_to_id(names[i].name), names[i].id) << names[i].name;
        if (i > 0) {
            // The comparison is strict, so a duplicate name fails as well as one out of order.
            EXPECT_LT(std::strcmp(names[i - 1].name, names[i].name), 0) << "sorted";
        }
    }
    int builtin_count = 0;
    const PropName *builtin = pr_builtin_names(&builtin_count);
    // The report set owns the ids from PR_RW up to, but not including, PR_PI.
    for (int i = 0; i < builtin_count; i++)
        EXPECT_FALSE(builtin[i].id >= PR_RW && builtin[i].id < PR_PI) << builtin[i].name;
    EXPECT_EQ(rw_prop_register(), 0) << "a second start-up registers nothing more";
}

TEST_F(RwProps, WhatAppliesByActionTypeDetailTypeAndRole)
{
    RwNode *print = node(RW_NODE_ACTION, RW_ACTION_PRINT);
    RwNode *subreport = node(RW_NODE_ACTION, RW_ACTION_SUBREPORT);
    RwNode *end_page = node(RW_NODE_ACTION, RW_ACTION_END_PAGE);
    RwNode *sql = node(RW_NODE_DETAIL, RW_DETAIL_VARIANT_DETAIL, RW_SOURCE_SQL);
    RwNode *receive = node(RW_NODE_DETAIL, RW_DETAIL_VARIANT_DETAIL, RW_SOURCE_RECEIVE);
    RwNode *instance = node(RW_NODE_DETAIL, RW_DETAIL_VARIANT_INSTANCE, RW_SOURCE_SQL);
    RwNode *group = node(RW_NODE_GROUP);
    RwNode *footer_off = node(RW_NODE_GROUP);
    // Bit 8 turns the footer off when it is set, so this group differs from the one above only in
    // that, and custom space applies to it alone.
    footer_off->flags |= 1u << 8;
    // The members are alignment, role, group link, source, reset link and second link. The role
    // decides which of the others count: a total uses both links, a copy only its source and group
    // link, and a page number none of them.
    const RwPlacement total{0, PV_RW_TOTAL, 3, "amount", "g1", "g2"};
    const RwPlacement counter{0, PV_RW_PAGE_NUMBER, 3, "", "", ""};
    const RwPlacement copy{0, PV_RW_COPY, 3, "name", "", ""};
    SmWidget *total_widget = widget_new(screen_, 5, 1, 5, 1, 0, 0, 8, WT_DYNAMIC_LABEL);
    SmWidget *counter_widget = widget_new(screen_, 6, 1, 6, 1, 0, 0, 8, WT_DYNAMIC_LABEL);
    SmWidget *copy_widget = widget_new(screen_, 7, 1, 7, 1, 0, 0, 8, WT_DYNAMIC_LABEL);
    ASSERT_EQ(rw_placement_write(total_widget, &total), 0);
    ASSERT_EQ(rw_placement_write(counter_widget, &counter), 0);
    ASSERT_EQ(rw_placement_write(copy_widget, &copy), 0);
    // Rows come mostly in pairs, one object that has the property and one that lacks it. The
    // instance rows show that the variant is weighed as well as the source: an instance has no
    // statement even though its source is SQL.
    const struct Case {
        const char *what;
        void *object;
        int prop;
        bool applies;
    } cases[] = {
        {"call text of a print", print, PR_RW_ACTION_STRING, true},
        {"call text of an end page", end_page, PR_RW_ACTION_STRING, false},
        {"indent of a subreport", subreport, PR_RW_INDENT, true},
        {"indent of an end page", end_page, PR_RW_INDENT, false},
        {"reserve lines of a subreport", subreport, PR_RW_REPORT_RESERVE_LINES, true},
        {"reserve lines of a print", print, PR_RW_REPORT_RESERVE_LINES, false},
        {"caller layout of a print", print, PR_RW_REPORT_USE_CALLER_LAYOUT, false},
        {"justification of a print", print, PR_RW_AREA_JUSTIFICATION, true},
        {"shrink of a subreport", subreport, PR_RW_AREA_SHRINK, false},
        {"keep of a subreport (area)", subreport, PR_RW_AREA_KEEP_ON_PAGE, false},
        {"action type of an end page", end_page, PR_RW_ACTION_TYPE, true},
        {"bundle of a receive detail", receive, PR_RW_DETAIL_BUNDLE, true},
        {"bundle of an SQL detail", sql, PR_RW_DETAIL_BUNDLE, false},
        {"statement of an instance", instance, PR_RW_SQL_STATEMENT, false},
        {"pre-break calls of an instance", instance, PR_RW_PRE_BREAK_CALL, false},
        {"one per page of a detail", sql, PR_RW_ONE_PER_PAGE, true},
        {"default cursor of an SQL detail", sql, PR_RW_USE_DEFAULT_CURSOR, true},
        {"default cursor of a receive detail", receive, PR_RW_USE_DEFAULT_CURSOR, false},
        {"custom space while the footer is on", group, PR_RW_GROUP_CUSTOM_SPACE, false},
        {"custom space while the footer is off", footer_off, PR_RW_GROUP_CUSTOM_SPACE, true},
        {"break field of a group", group, PR_RW_GROUP_FIELD, true},
        {"source of a plain widget", dynamic_, PR_RW_VALUE_SOURCE, false},
        {"source of a counter", counter_widget, PR_RW_VALUE_SOURCE, false},
        {"source of a copy", copy_widget, PR_RW_VALUE_SOURCE, true},
        {"group link of a counter", counter_widget, PR_RW_CONTEXT, false},
        {"group link of a copy", copy_widget, PR_RW_CONTEXT, true},
        {"reset link of a copy", copy_widget, PR_RW_INITIALIZE_IN, false},
        {"reset link of a total", total_widget, PR_RW_INITIALIZE_IN, true},
        {"second link of a total", total_widget, PR_RW_UPDATE_IN, true},
        {"alignment of a counter", counter_widget, PR_RW_PLACEMENT, true},
        {"role of a counter", counter_widget, PR_RW_VALUE, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rw_prop_applies(c.object, c.prop), c.applies ? 1 : 0);
        // Through the property interface a property that does not apply reads as PR_E_PROP.
        const int answer = pr_get_int(0, id_of(c.object), 0, c.prop, 0);
        // The table mixes integer and string properties, all read here as integers, so for those
        // that apply only the refusal is ruled out and no value is checked.
        if (c.applies)
            EXPECT_NE(answer, PR_E_PROP);
        else
            EXPECT_EQ(answer, PR_E_PROP);
    }
}

TEST_F(RwProps, PlacementOfWidgetsAndLabels)
{
    // Without a record: alignment 0, role 0, group link 9999, empty strings.
    const int dynamic = id_of(dynamic_);
    EXPECT_EQ(sm_prop_get_int(dynamic, PR_RW_PLACEMENT), 0);
    EXPECT_EQ(sm_prop_get_int(dynamic, PR_RW_VALUE), 0);
    EXPECT_EQ(sm_prop_get_int(dynamic, PR_RW_CONTEXT), kRwNoGroupLink);
    // With role 0 the value source does not apply, so an ordinary read would answer with a
    // refusal. The request bit gets past that test and shows the empty default.
    EXPECT_STREQ(pr_get_str(1, pr_obj_id(1, dynamic_), 0, PR_RW_VALUE_SOURCE, 0), "") << "bit 0 skips the test";
    // Widget types: the alignment on fields and texts, the rest on dynamic labels only.
    EXPECT_EQ(sm_prop_set_int(id_of(field_), PR_RW_PLACEMENT, 3), 0);
    EXPECT_EQ(sm_prop_get_int(id_of(field_), PR_RW_PLACEMENT), 3);
    EXPECT_EQ(sm_prop_get_int(id_of(field_), PR_RW_VALUE), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_int(id_of(button_), PR_RW_PLACEMENT), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_int(id_of(label_), PR_RW_PLACEMENT, 2), 0);
    EXPECT_EQ(sm_prop_get_int(id_of(label_), PR_RW_PLACEMENT), 2);

    // A copy's source, then the role becomes a counter: the next write of any placement
    // property clears what no longer applies.
    ASSERT_EQ(sm_prop_set_int(dynamic, PR_RW_VALUE, PV_RW_COPY), 0);
    ASSERT_EQ(sm_prop_set_str(dynamic, PR_RW_VALUE_SOURCE, "inv!amount"), 0);
    ASSERT_EQ(sm_prop_set_int(dynamic, PR_RW_CONTEXT, 4), 0);
    ASSERT_EQ(sm_prop_set_int(dynamic, PR_RW_VALUE, PV_RW_PAGE_NUMBER), 0);
    RwPlacement read;
    rw_placement_read(dynamic_, &read);
    EXPECT_STREQ(read.source, "inv!amount") << "kept until the next write";
    // Any placement write stores the whole record again, and that is where the leftovers go:
    // setting the alignment empties the source and returns the group link to 9999, while the new
    // role stays.
    ASSERT_EQ(sm_prop_set_int(dynamic, PR_RW_PLACEMENT, 1), 0);
    rw_placement_read(dynamic_, &read);
    EXPECT_STREQ(read.source, "");
    EXPECT_EQ(read.group_link, kRwNoGroupLink);
    EXPECT_EQ(read.alignment, 1);
    EXPECT_EQ(read.role, PV_RW_PAGE_NUMBER);

    // A record that would reach 256 bytes is not written: the old one stays.
    ASSERT_EQ(sm_prop_set_int(dynamic, PR_RW_VALUE, PV_RW_TOTAL), 0);
    ASSERT_EQ(sm_prop_set_str(dynamic, PR_RW_VALUE_SOURCE, std::string(120, 's').c_str()), 0);
    ASSERT_EQ(sm_prop_set_str(dynamic, PR_RW_INITIALIZE_IN, std::string(120, 'r').c_str()), 0);
    EXPECT_EQ(sm_prop_set_str(dynamic, PR_RW_UPDATE_IN, std::string(20, 'u').c_str()), PR_E_PROP);
    // The refused write must leave the whole earlier record in place, not a shortened or partly
    // updated one.
    rw_placement_read(dynamic_, &read);
    EXPECT_EQ(std::string(read.source), std::string(120, 's'));
    EXPECT_STREQ(read.second_link, "");
    EXPECT_EQ(sm_prop_set_str(dynamic, PR_RW_UPDATE_IN, std::string(5, 'u').c_str()), PR_E_PROP) << "256 bytes";
    EXPECT_EQ(sm_prop_set_str(dynamic, PR_RW_UPDATE_IN, std::string(4, 'u').c_str()), 0) << "255 bytes fit";
}

TEST_F(RwProps, ADamagedPlacementRecordReadsAsFarAsItIsWhole)
{
    // A record is three 16-bit numbers, high byte first, then three zero-terminated strings. Three
    // bytes 00 02 00 give alignment 2, and the half number after it is ignored, so role and link
    // keep 0 and 9999. In "abc\0de" the first string is whole and kept, while "de" has no end and
    // is dropped. The lengths are given because the data holds zero bytes, and the literals are
    // split because "\x07abc" would read as one hex escape.
    const struct Case {
        const char *what;
        std::string data; // the record after its length and key bytes
        RwPlacement expected;
    } cases[] = {
        {"numbers only", std::string("\x00\x02\x00\x04\x00\x05", 6), {2, 4, 5, "", "", ""}},
        {"numbers cut short", std::string("\x00\x02\x00", 3), {2, 0, 9999, "", "", ""}},
        {"a string without its end", std::string("\x00\x01\x00\x03\x00\x07" "abc", 9), {1, 3, 7, "", "", ""}},
        {"the second string cut", std::string("\x00\x01\x00\x03\x00\x07" "abc\0de", 12), {1, 3, 7, "abc", "", ""}},
        {"whole", std::string("\x00\x01\x00\x03\x00\x07" "a\0b\0c\0", 12), {1, 3, 7, "a", "b", "c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        raw_placement(dynamic_, c.data);
        // The struct starts uninitialised, so the checks below also require rw_placement_read to
        // fill in defaults for whatever the record lacks.
        RwPlacement read;
        rw_placement_read(dynamic_, &read);
        EXPECT_EQ(read.alignment, c.expected.alignment);
        EXPECT_EQ(read.role, c.expected.role);
        EXPECT_EQ(read.group_link, c.expected.group_link);
        EXPECT_STREQ(read.source, c.expected.source);
        EXPECT_STREQ(read.reset_link, c.expected.reset_link);
        EXPECT_STREQ(read.second_link, c.expected.second_link);
    }
}

TEST_F(RwProps, NodePropertiesOverTheNodesAttributes)
{
    RwNode *detail = node(RW_NODE_DETAIL, RW_DETAIL_VARIANT_DETAIL, RW_SOURCE_SQL);
    const int detail_id = id_of(detail);
    // The property and the node attribute are two ways to the same text, so what is set through
    // one is read back through the other.
    ASSERT_EQ(sm_prop_set_str(detail_id, PR_RW_SQL_STATEMENT, "select name from patient"), 0);
    EXPECT_STREQ(rw_node_get_str(detail, RW_ATTR_DETAIL_SOURCE), "select name from patient");
    // A new source kind drops the text of the previous one.
    EXPECT_EQ(sm_prop_set_int(detail_id, PR_RW_DETAIL_TYPE, RW_SOURCE_CURSOR), 0);
    EXPECT_EQ(rw_node_get_str(detail, RW_ATTR_DETAIL_SOURCE), nullptr);
    EXPECT_EQ(rw_node_get_int(detail, RW_ATTR_DETAIL_TYPE), RW_SOURCE_CURSOR);
    EXPECT_EQ(sm_prop_get_int(detail_id, RW_PROP_WIDGET_TYPE), PV_DETAIL);
    // A node's type follows from its kind and can only be read. Three refusals are told apart
    // here: PR_E_NO_SET for a read-only property, PR_E_OBJ_TYPE for one that belongs to another
    // kind of node, and PR_E_PROP for one that this node's present settings rule out.
    EXPECT_EQ(sm_prop_set_int(detail_id, RW_PROP_WIDGET_TYPE, PV_REPORT), PR_E_NO_SET);
    EXPECT_EQ(sm_prop_get_int(detail_id, PR_RW_LAYOUT_LINES), PR_E_OBJ_TYPE) << "a format's property";
    EXPECT_EQ(sm_prop_set_int(detail_id, PR_RW_USE_DEFAULT_CURSOR, 1), PR_E_PROP) << "not for a cursor source";

    // one_detail_footer is bit 8 inverted; one_per_page of a group is the group's bit 0.
    RwNode *group = node(RW_NODE_GROUP);
    const int group_id = id_of(group);
    group->flags |= 1u << 8;
    EXPECT_EQ(sm_prop_get_int(group_id, PR_RW_ONE_DETAIL_FOOTER), 0);
    // This has to precede the next line: once the footer is on again, custom space no longer
    // applies.
    EXPECT_EQ(sm_prop_set_str(group_id, PR_RW_GROUP_CUSTOM_SPACE, "1c"), 0) << "applies while off";
    EXPECT_EQ(sm_prop_set_int(group_id, PR_RW_ONE_DETAIL_FOOTER, 1), 0);
    EXPECT_EQ(group->flags & (1u << 8), 0u);
    EXPECT_EQ(sm_prop_set_int(group_id, PR_RW_ONE_PER_PAGE, 1), 0);
    EXPECT_EQ(group->flags & 1u, 1u);
    EXPECT_EQ(sm_prop_set_int(group_id, RW_PROP_GROUP_BIT7, 1), 0) << "reached by id";
    EXPECT_NE(group->flags & (1u << 7), 0u);

    // The name is set only by an interactive request, and lands in edit record 1 too.
    EXPECT_EQ(sm_prop_set_str(group_id, RW_PROP_NAME, "by_town"), PR_E_NO_SET);
    EXPECT_EQ(pr_set_str(PR_REQ_INTERACTIVE, group_id, 0, RW_PROP_NAME, 0, "by_town"), 0);
    EXPECT_STREQ(sm_prop_get_str(group_id, RW_PROP_NAME), "by_town");
    EXPECT_STREQ(obj_name(group), "by_town");
    // An empty name removes the name altogether: both the node's pointer and the edit record's
    // name are null afterwards, not empty strings.
    EXPECT_EQ(pr_set_str(PR_REQ_INTERACTIVE, group_id, 0, RW_PROP_NAME, 0, ""), 0);
    EXPECT_EQ(group->name, nullptr);
    EXPECT_EQ(obj_name(group), nullptr);

    // A two-line text reads as its first line in an interactive read only.
    RwNode *print = node(RW_NODE_ACTION, RW_ACTION_PRINT);
    const int print_id = id_of(print);
    ASSERT_EQ(sm_prop_set_str(print_id, PR_RW_ACTION_STRING, "header\nsecond line"), 0);
    EXPECT_STREQ(pr_get_str(PR_REQ_INTERACTIVE, print_id, 0, PR_RW_ACTION_STRING, 0), "header");
    // The ordinary read comes second to show that the interactive one shortened only its answer
    // and left the stored text whole.
    EXPECT_STREQ(sm_prop_get_str(print_id, PR_RW_ACTION_STRING), "header\nsecond line");
    EXPECT_EQ(sm_prop_get_int(print_id, RW_PROP_WIDGET_TYPE), PV_PRINT);
}

TEST_F(RwProps, NodeAttributesByCode)
{
    RwNode *format = node(RW_NODE_FORMAT);
    RwNode *other = node(RW_NODE_FORMAT);
    RwNode *action = node(RW_NODE_ACTION);
    // A code combines node kind, attribute type and index, and all three are checked on access.
    // The setters and the copy answer 0 for success and 1 for a code that does not fit the node.
    const RwAttrCode lines = rw_attr(RW_NODE_FORMAT, RW_ATTR_STRING, 0);
    const RwAttrCode floating = rw_attr(RW_NODE_FORMAT, RW_ATTR_FLAG, 0);
    EXPECT_EQ(rw_node_set_str(format, lines, "66"), 0);
    EXPECT_EQ(rw_node_set_str(action, lines, "66"), 1) << "another kind";
    EXPECT_EQ(rw_node_set_str(format, rw_attr(RW_NODE_FORMAT, RW_ATTR_STRING, 5), "x"), 1) << "past the strings";
    EXPECT_EQ(rw_node_set_str(format, rw_attr(RW_NODE_FORMAT, RW_ATTR_INT, 0), "x"), 1) << "not a string";
    EXPECT_EQ(rw_node_set_str(nullptr, lines, "x"), 1);
    EXPECT_EQ(rw_node_set_int(format, floating, 7), 0);
    // A flag is a single bit, so the 7 stored above reads back as 1.
    EXPECT_EQ(rw_node_get_int(format, floating), 1);
    EXPECT_EQ(rw_node_set_int(format, rw_attr(RW_NODE_FORMAT, RW_ATTR_INT, 2), 1), 1) << "past the integers";
    EXPECT_EQ(rw_node_get_int(nullptr, floating), 0);
    // Copies: one attribute, then all of them.
    EXPECT_EQ(rw_node_copy_attrs(format, other, lines), 0);
    EXPECT_STREQ(rw_node_get_str(other, lines), "66");
    EXPECT_NE(rw_node_get_str(other, lines), rw_node_get_str(format, lines)) << "a copy of its own";
    // Copying one attribute must leave the others alone. The flag set on the source arrives only
    // with code 0 below, which stands for all attributes.
    EXPECT_EQ(rw_node_get_int(other, floating), 0);
    rw_node_set_int(format, rw_attr(RW_NODE_FORMAT, RW_ATTR_INT, 1), 1);
    EXPECT_EQ(rw_node_copy_attrs(format, other, 0), 0);
    EXPECT_EQ(rw_node_get_int(other, floating), 1);
    EXPECT_EQ(rw_node_get_int(other, rw_attr(RW_NODE_FORMAT, RW_ATTR_INT, 1)), 1);
    EXPECT_EQ(rw_node_copy_attrs(format, action, 0), 1) << "kinds differ";
    // Copying a node onto itself must succeed, although source and target are then the same
    // string.
    EXPECT_EQ(rw_node_copy_attrs(format, format, lines), 0);
    EXPECT_EQ(rw_node_copy_attrs(format, other, rw_attr(RW_NODE_FORMAT, 7, 0)), 1);
}

TEST_F(RwProps, NodesDescribeThemselves)
{
    // The long form is a type label, a colon, and the name or text, with <Unnamed> when there is
    // neither. The short form leaves the label out unless nothing else is left, as with End Page.
    // A detail puts its source kind before its text, so the TM instance without text shortens to
    // "TM " with the space kept. A kind that has no description reads as Unknown in both forms.
    const struct Case {
        int kind, integer0, integer1;
        const char *name;
        const char *text;
        const char *long_form;
        const char *short_form;
    } cases[] = {
        {RW_NODE_DETAIL, RW_DETAIL_VARIANT_DETAIL, RW_SOURCE_SQL, nullptr, "select * from t", "Detail: SQL select * from t",
         "SQL select * from t"},
        {RW_NODE_DETAIL, RW_DETAIL_VARIANT_INSTANCE, RW_SOURCE_TM, "letter", nullptr, "Instance: letter", "TM "},
        {RW_NODE_GROUP, 0, 0, nullptr, "town", "Group: town", "town"},
        {RW_NODE_ACTION, RW_ACTION_END_PAGE, 0, nullptr, nullptr, "End Page: <Unnamed>", "End Page"},
        {RW_NODE_ACTION, RW_ACTION_CALL_STATUS, 0, nullptr, "check()", "Call: check()", "check()"},
        {RW_NODE_REPORT, 0, 0, "monthly", nullptr, "Report: monthly", "monthly"},
        {RW_NODE_NAME, 0, 0, "p1", nullptr, "Unknown", "Unknown"},
    };
    for (const Case &c : cases) {
        RwNode *made = node(c.kind, c.integer0, c.integer1);
        if (c.name)
            rw_node_set_name(made, c.name);
        // The text goes into string 0 of the row's own kind, since a code made for another kind
        // would be refused.
        if (c.text)
            rw_node_set_str(made, rw_attr(c.kind, RW_ATTR_STRING, 0), c.text);
        char *long_form = rw_node_describe(made, 1);
        char *short_form = rw_node_describe(made, 0);
        EXPECT_STREQ(long_form, c.long_form);
        EXPECT_STREQ(short_form, c.short_form);
        // Both descriptions belong to the caller and are released with sm_ffree.
        sm_ffree(long_form);
        sm_ffree(short_form);
    }
}

TEST_F(RwProps, ApplicationAndScreenProperties)
{
    const int app = sm_prop_id_app();
    EXPECT_EQ(sm_prop_get_int(app, PR_RW_POLL_FREQUENCY), 10);
    EXPECT_EQ(sm_prop_set_int(app, PR_RW_POLL_FREQUENCY, 3), 0);
    // The property and this accessor must agree on one value.
    EXPECT_EQ(rw_poll_frequency(), 3);
    EXPECT_EQ(sm_prop_set_int(app, PR_RW_MERGE_IS_BROKEN, 5), 0);
    // The 5 set above reads back as 1, because the property is kept as a yes or no.
    EXPECT_EQ(sm_prop_get_int(app, PR_RW_MERGE_IS_BROKEN), 1);
    EXPECT_EQ(sm_prop_get_int(app, PR_RW_VIEW_FULL_PAGE), 0) << "no window system draws the viewer";
    EXPECT_EQ(sm_prop_set_int(app, PR_RW_VIEW_FULL_PAGE, 1), 0);
    const int screen = id_of(screen_);
    EXPECT_EQ(sm_prop_get_int(screen, PR_RW_OLD_MIRAVEL_COMPATIBLE), 0);
    EXPECT_EQ(sm_prop_set_int(screen, PR_RW_OLD_MIRAVEL_COMPATIBLE, 1), 0);
    // The property is stored as one bit of the screen's flags, and the accessor below has to see
    // the same bit.
    EXPECT_EQ(screen_->flags & 0x800000u, 0x800000u);
    EXPECT_EQ(rw_screen_old_miravel_compatible(screen_), 1);
}

TEST_F(RwProps, ScriptLinesOfAnObjectBecomeWebStrings)
{
    ASSERT_EQ(pr_edit_put_item(dynamic_, 'B', 32, 1, "first();"), 0);
    ASSERT_EQ(pr_edit_put_item(dynamic_, 'B', 32, 2, "second();"), 0);
    // Only the items under number 32 are collected. This one differs in that number alone and must
    // stay out, leaving two lines in the order of their line numbers.
    ASSERT_EQ(pr_edit_put_item(dynamic_, 'B', 33, 1, "other"), 0);
    RwCellStack *lines = rw_webdata_from_edits(dynamic_);
    // A fatal check, because the lines below follow the list to its second cell.
    ASSERT_EQ(rw_cell_count(lines), 2);
    EXPECT_STREQ(static_cast<const char *>(rw_cell_ptr(lines)), "first();");
    EXPECT_STREQ(static_cast<const char *>(rw_cell_ptr(lines->next)), "second();");
    // The struct is zeroed so that its other members are empty when it is freed. Once the list
    // hangs on it, rw_webdata_free releases both, and the list must not be freed separately.
    auto *webdata = static_cast<RwWebData *>(sm_zalloc(sizeof(RwWebData)));
    webdata->plain = lines;
    rw_webdata_free(webdata);
    // An object without such items gives null, not an empty list.
    EXPECT_EQ(rw_webdata_from_edits(field_), nullptr);
}

} // namespace
} // namespace rw_test

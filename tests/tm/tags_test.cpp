// Transaction-manager properties as tags in edit lists: the bytes of the lists as tags are
// added, changed and removed; the getters and setters by field number and name; settability
// while a transaction uses an object; value tables and relation operands.
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_model.h"
#include "screen/screenfile/screen_source.h"
#include <fstream>
#include <sstream>
#include "tests/tm/tm_support.h"

namespace tm_test {
namespace {

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class TmTags : public TmTest {};

// The edit list of an object, each record as "length key [code] text" with bytes shown.
std::string list_bytes(void *object)
{
    const unsigned char *run = edit_list_data(obj_head(object)->ext);
    std::string out;
    // The first byte of a record is its whole length, itself included, so adding it leads to the
    // next record and a zero ends the list. "9/1:pat_id\0" is two header bytes, six letters and
    // the terminator.
    for (const unsigned char *p = run; *p; p += *p) {
        char head[24];
        std::snprintf(head, sizeof head, "%s%d/%d", out.empty() ? "" : " ", p[0], p[1]);
        out += head;
        int at = 2;
        // Records with key 60 are the tags. They have a third header byte, the code, so their text
        // starts one byte later: "6/60/30:id\0" is 3 + 2 + 1.
        if (p[1] == 60) {
            out += "/" + std::to_string(p[2]);
            at = 3;
        }
        out += ":";
        for (int i = at; i < p[0]; i++)
            out += p[i] ? std::string(1, static_cast<char>(p[i])) : std::string("\\0");
    }
    return out;
}

TEST_F(TmTags, TagsAreAddedChangedAndRemovedInPlace)
{
    open("tmtree");
    SmWidget *remark = tm_find_view_object("patient")->first_member; // pat_id
    ASSERT_NE(remark, nullptr);
    EXPECT_EQ(list_bytes(remark), "9/1:pat_id\\0 6/60/30:id\\0 5/60/75:Y\\0");
    // A second item goes after the first of its code; a new code after the last tag.
    EXPECT_EQ(tm_tag_add(remark, DM_COLUMN, "id2"), 1);
    // The answer is the new item's index among the tags of its code: 0 here for the first
    // DM_WHERE, 1 above for the second DM_COLUMN.
    EXPECT_EQ(tm_tag_add(remark, DM_WHERE, "="), 0);
    EXPECT_EQ(list_bytes(remark), "9/1:pat_id\\0 6/60/30:id\\0 7/60/30:id2\\0 5/60/75:Y\\0 5/60/180:=\\0");
    // Replacing, the same text again, removing.
    EXPECT_EQ(tm_tag_set(remark, DM_COLUMN, "key", 1), 0);
    // Setting the text already stored succeeds and leaves the bytes unchanged.
    EXPECT_EQ(tm_tag_set(remark, DM_INSELECT, "Y", 0), 0);
    // An empty text removes the item. The one after it moves up, so "key", set as item 1 above, is
    // item 0 from here on.
    EXPECT_EQ(tm_tag_set(remark, DM_COLUMN, "", 0), 0);
    EXPECT_EQ(list_bytes(remark), "9/1:pat_id\\0 7/60/30:key\\0 5/60/75:Y\\0 5/60/180:=\\0");
    // Only a first item can be created through a setter.
    EXPECT_EQ(tm_tag_set(remark, DM_PKEY, "k", 1), -1);
    // Removing a tag that is not there counts as done and creates no empty record, as the count
    // below confirms.
    EXPECT_EQ(tm_tag_set(remark, DM_PKEY, "", 0), 0);
    EXPECT_EQ(tm_tag_count(remark->head.ext, DM_PKEY), 0);
    // A text longer than a tag holds is refused and the list stays as it was.
    std::string longest(251, 'a');
    // The length byte holds at most 255. Three header bytes, 251 letters and the terminator make
    // exactly 255; one letter more would need 256.
    std::string too_long(252, 'a');
    EXPECT_EQ(tm_tag_set(remark, DM_HAVING, too_long.c_str(), 0), -1);
    EXPECT_EQ(tm_tag_add(remark, DM_HAVING, too_long.c_str()), -1);
    // The third way in: the two calls above would create a tag, this one would replace an existing
    // text. The old "key" has to survive the refusal.
    EXPECT_EQ(tm_tag_set(remark, DM_COLUMN, too_long.c_str(), 0), -1);
    EXPECT_EQ(list_bytes(remark), "9/1:pat_id\\0 7/60/30:key\\0 5/60/75:Y\\0 5/60/180:=\\0");
    EXPECT_EQ(tm_tag_set(remark, DM_HAVING, longest.c_str(), 0), 0);
    EXPECT_EQ(tm_tag_get(remark->head.ext, DM_HAVING, 0), longest);
    // The getter answers a pointer into the list itself, not a copy, so the header can be read
    // just before the text: code at -1, key at -2, length at -3.
    const char *stored = tm_tag_get(remark->head.ext, DM_HAVING, 0);
    EXPECT_EQ(static_cast<unsigned char>(stored[-3]), 255) << "the record's length byte";
}

TEST_F(TmTags, GettersFindTheObjectByFieldOrName)
{
    open("tmtree");
    EXPECT_STREQ(sm_tm_prop_get(2, DM_COLUMN), "name");
    EXPECT_STREQ(sm_tm_prop_get_m(8, DM_RELATIONS, 1), "'A' status lookup");
    // An index past the last item gives an empty text, not a null pointer.
    EXPECT_STREQ(sm_tm_prop_get_m(8, DM_RELATIONS, 3), "");
    EXPECT_STREQ(sm_tm_prop_get(8, 47), "link");
    EXPECT_STREQ(sm_tm_prop_get(2, 47), "field");
    EXPECT_STREQ(sm_n_tm_prop_get("", DM_ROOT), "");
    EXPECT_STREQ(sm_n_tm_prop_get("visit", DM_TBLNAME), "visits");
    EXPECT_STREQ(sm_n_tm_prop_get_m("visit", DM_PKEY, 1), "patient_id");
    EXPECT_STREQ(sm_n_tm_prop_get("pat_drug", DM_PTABLE), "patient");
    EXPECT_STREQ(sm_n_tm_prop_get("pat_name", DM_WHERE), "like%");
    // "#4" means field number 4, for fields that are to be reached without a name.
    EXPECT_STREQ(sm_n_tm_prop_get("#4", DM_VALIDATIONLINK), "drug_check");
    EXPECT_STREQ(sm_n_tm_prop_get("nosuch", DM_COLUMN), "");
    EXPECT_EQ(tm_field_number("ward_name"), 6);
    EXPECT_EQ(tm_field_number("#6"), 6);
    // 0 stands for no such field.
    EXPECT_EQ(tm_field_number("nosuch"), 0);
    EXPECT_EQ(tm_field_is_link(9), 1);
    EXPECT_EQ(tm_field_is_link(1), 0);
}

TEST_F(TmTags, StructuralCodesStayWhileATransactionUsesTheObject)
{
    open("tmtree");
    SmTableView *visit = tm_find_view_object("visit");
    SmWidget *link = tm_find_link("pat_visit");
    SmWidget *member = tm_first_member(visit);
    // The object is an untyped pointer, so kind has to match what it points to. The two flags are
    // the expected answers before and after a transaction uses the view.
    struct Case {
        int code;
        int kind;
        void *object;
        bool before, during;
    } cases[] = {
        {DM_TBLNAME, SM_OBJ_TABLE_VIEW, visit, true, false},
        {DM_PKEY, SM_OBJ_TABLE_VIEW, visit, true, false},
        {DM_HOOK_FN, SM_OBJ_TABLE_VIEW, visit, true, true},
        {DM_COLUMN, SM_OBJ_WIDGET, member, true, false},
        {DM_WHERE, SM_OBJ_WIDGET, member, true, true},
        {DM_RELATIONS, SM_OBJ_WIDGET, link, true, false},
        {DM_PTABLE, SM_OBJ_WIDGET, link, true, false},
        {DM_PTABLE, SM_OBJ_WIDGET, member, false, false},
        {DM_ROOT, SM_OBJ_SCREEN, sm_cur_screen, true, false},
        {47, SM_OBJ_WIDGET, member, false, false},
        {DM_COUNT_WARNING, SM_OBJ_TABLE_VIEW, visit, false, false},
    };
    // Has to run before start(): the same table is checked again once "visit" is in use, and the
    // structural codes then change from true to false.
    for (const Case &c : cases)
        EXPECT_EQ(tm_prop_settable(c.code, c.kind, c.object), c.before) << c.code;
    start("main");
    get_tv("visit");
    for (const Case &c : cases)
        EXPECT_EQ(tm_prop_settable(c.code, c.kind, c.object), c.during) << c.code;
    // Counting properties depend on the table view's counting switches.
    ASSERT_EQ(tm_tag_set(visit, DM_COUNT_SELECT, "Y", 0), 0);
    EXPECT_TRUE(tm_prop_settable(DM_COUNT_WARNING, SM_OBJ_TABLE_VIEW, visit));
    EXPECT_FALSE(tm_prop_settable(DM_COUNT_THRESHOLD, SM_OBJ_TABLE_VIEW, visit));
}

TEST_F(TmTags, ApiSettersChangeOnlyWhatIsNotStructural)
{
    open("tmtree");
    // Refused although no transaction is running. tm_prop_settable() would allow DM_PKEY at this
    // point, so the API setters are the stricter of the two.
    EXPECT_EQ(sm_n_tm_prop_set("patient", DM_PKEY, "other"), -1);
    EXPECT_EQ(sm_n_tm_prop_set("patient", DM_TBLNAME, "other"), -1);
    EXPECT_STREQ(sm_n_tm_prop_get("patient", DM_PKEY), "id");
    EXPECT_EQ(sm_tm_prop_set(2, DM_WHERE, ">="), 0);
    EXPECT_STREQ(sm_tm_prop_get(2, DM_WHERE), ">=");
    EXPECT_EQ(sm_n_tm_prop_set_m("patient", DM_HOOK_FN, 0, "patient_hook"), 0);
    // Item 0 was accepted just above; a second hook function is refused and the first stays.
    EXPECT_EQ(sm_n_tm_prop_set_m("patient", DM_HOOK_FN, 1, "second"), -1);
    EXPECT_STREQ(sm_n_tm_prop_get("patient", DM_HOOK_FN), "patient_hook");
    EXPECT_EQ(sm_tm_prop_set(2, 47, "link"), -1);
    EXPECT_EQ(sm_n_tm_prop_set("nosuch", DM_WHERE, "="), 0) << "nothing to set";
}

TEST_F(TmTags, ValueTablesBothWays)
{
    struct Case {
        TmValueTable table;
        const char *text;
        int value;
    } cases[] = {
        {TM_VT_YESNO, "Y", 1},       {TM_VT_YESNO, "N", 0},         {TM_VT_WHERE, "not %like%", 13},
        {TM_VT_WHERE, "", -1},       {TM_VT_NYDEFAULT, "", 9999},   {TM_VT_LINK, "seq", 1},
        {TM_VT_JOIN, "full", 3},     {TM_VT_FETCH, "-none-", 4},    {TM_VT_HANDLING, "Invoke", 2},
    };
    for (const Case &c : cases) {
        // An empty text is an entry like the others: it gives -1 in one table and 9999 in another,
        // and both numbers lead back to "".
        EXPECT_EQ(tm_value_of(c.table, c.text), c.value) << c.text;
        EXPECT_STREQ(tm_text_of(c.table, c.value), c.text) << c.value;
    }
    // Unknown or missing texts answer the table's unknown value; texts compare exactly.
    EXPECT_EQ(tm_value_of(TM_VT_WHERE, nullptr), -1);
    EXPECT_EQ(tm_value_of(TM_VT_NYDEFAULT, "y"), 9999);
    EXPECT_EQ(tm_value_of(TM_VT_LINK, "SRV"), -1);
    // The answer for an unknown text differs by table: 0 here, -1 for TM_VT_LINK and 9999 for
    // TM_VT_NYDEFAULT. A caller cannot test for one common value.
    EXPECT_EQ(tm_value_of(TM_VT_JOIN, "outer"), 0);
    EXPECT_EQ(tm_value_of(TM_VT_HANDLING, "sql"), -1);
    // A number without a text gives a null pointer, which differs from the "" that -1 gives in the
    // same table.
    EXPECT_EQ(tm_text_of(TM_VT_WHERE, 14), nullptr);
}

TEST_F(TmTags, RelationOperandsAndOperators)
{
    std::string operand;
    // Operands count from 1. Leading blanks are skipped, and a quoted operand keeps both its
    // quotes and the blank inside, so status is the second operand and not the third.
    ASSERT_TRUE(tm_relation_operand("  'A b' status lookup", 1, &operand));
    EXPECT_EQ(operand, "'A b'");
    ASSERT_TRUE(tm_relation_operand("  'A b' status lookup", 2, &operand));
    EXPECT_EQ(operand, "status");
    ASSERT_TRUE(tm_relation_operand("::pat_id[2] patient_id join ", 3, &operand));
    EXPECT_EQ(operand, "join");
    // With two operands present the third is reported as missing, not as an empty text.
    EXPECT_FALSE(tm_relation_operand("id patient_id", 3, &operand));
    EXPECT_EQ(tm_relation_op("id patient_id join"), PV_REL_OP_JOIN);
    EXPECT_EQ(tm_relation_op("id patient_id lookup"), PV_REL_OP_LOOKUP);
    // The third operand decides the operator. "Join" is not recognised, although the tmtree screen
    // has a relation written just so.
    EXPECT_EQ(tm_relation_op("name patient_name Join"), -1) << "only a lower-case first letter";
    EXPECT_EQ(tm_relation_op("id"), -1);
    EXPECT_TRUE(tm_yes("y"));
    EXPECT_TRUE(tm_yes("Yes"));
    EXPECT_FALSE(tm_yes("N"));
    EXPECT_FALSE(tm_yes(nullptr));
}

TEST_F(TmTags, ScreenSourcesNameThePropertiesByTheirDmNames)
{
    // Opened in binary mode so that the line ends reach the comparison below unchanged.
    std::ifstream in(VNT_SOURCE_DIR "/data/screens/tmtree.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    SmScreen *screen = nullptr;
    std::string error;
    ASSERT_EQ(screen_source_build(text.str(), &screen, &error), 0) << error;
    // A round trip: printing the built screen has to give back the source text exactly, apart from
    // its comments.
    EXPECT_EQ(screen_source_print(screen), screen_source_without_comments(text.str()));
    // The screen was built but not opened, so it is passed to the lookups by hand.
    SmTableView *visit = tm_find_view_object("visit", screen);
    ASSERT_NE(visit, nullptr);
    EXPECT_STREQ(tm_view_tag(visit, DM_PKEY, 1), "patient_id");
    EXPECT_STREQ(tm_link_tag(tm_find_link("pat_drug", screen), DM_RELATIONS, 2), "name patient_name Join");
    screen_free(screen);
    // Unknown names and texts without quotes are refused.
    const char *bad[] = {"  DM_NOSUCH \"x\"", "  DM_TBLNAME x", "  DM_TBLNAME"};
    for (const char *line : bad) {
        // The same screen line is used each time, with one property line after it, so the three
        // cases differ in that line alone.
        std::string source = "screen height=5 width=20 numflds=0 attrib=0x0007 border_attrib=0x0007 border=0 "
                             "border_style=0 dialog=0 resizeable=0 title_bar=0 ldb=0 ldb_read_only=0 pi_reset=0\n" +
                             std::string(line) + "\n";
        SmScreen *built = nullptr;
        EXPECT_NE(screen_source_build(source, &built, &error), 0) << line;
        // built starts as null, so this frees a screen only if one was handed out in spite of the
        // error.
        if (built)
            screen_free(built);
    }
}

} // namespace
} // namespace tm_test

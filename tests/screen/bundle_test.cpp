// Bundles: the send and receive command grammar, items read from fields and arrays and written
// back, the list and its limit, the direct item functions and the report writer's stepwise
// receive.
#include "screen_test_support.h"

#include <cstring>
#include <string>
#include <vector>

#include "screen/arrays/array_scroll.h"
#include "screen/stores/wrap_engine.h"
#include "screen/field/field_text.h"
#include "vnt/sm_bundle.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"
#include "vnt/sm_rules.h"

namespace {

struct Bundles : ScreenFixture {
    void SetUp() override
    {
        ScreenFixture::SetUp();
        bundle_free_all();
        widget(1, 1, 1, "name", 1, 8);
        widget(2, 2, 1, "qty", 10, 4);   // fields 2-11
        widget(12, 13, 1, "dest", 5, 4); // fields 12-16
        widget(17, 19, 1, "pair", 2, 4); // fields 17-18
        sm_cur_screen = screen;
    }
    void TearDown() override
    {
        bundle_free_all();
        ScreenFixture::TearDown();
    }
    static std::vector<std::string> occurrences(const char *bundle, int item)
    {
        std::vector<std::string> out;
        int n = sm_get_bundle_occur_count(bundle, item);
        for (int i = 1; i <= n; i++)
            out.push_back(sm_get_bundle_data(bundle, item, i));
        return out;
    }
    static std::string field(const char *name, int occurrence)
    {
        char buffer[64];
        return sm_i_getfield(buffer, name, occurrence) < 0 ? "?" : buffer;
    }
};

TEST_F(Bundles, TheSendGrammar)
{
    struct Case {
        const char *text;
        int result;
        int error;
    } cases[] = {
        {"name", -1, SM_SEND_SYNTAX},                   // a field name alone is no keyword
        {"", 0, 0},                                      // an empty unnamed bundle
        {"data \"a\", 7", 0, 0},                         // keywords in any case
        {"BUNDLE \"b\" DATA name", 0, 0},
        {"DATA name qty", -1, SM_SEND_SYNTAX},           // no comma between items
        {"BUNDLE \"b\" BUNDLE \"c\"", -1, SM_SEND_SYNTAX}, // a keyword twice
        {"BUNDLEXXXXXX \"b\"", -1, SM_SEND_SYNTAX},      // longer than a keyword
        {"APPEND BUNDLE \"none\" DATA 1", -1, SM_SEND_INVALID_BUNDLE},
        {"DATA qty[]", -1, SM_FNUM},                      // empty brackets
        {"DATA name, nosuch[2]", -1, SM_FNUM},            // no such field
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sm_send(c.text), c.result);
        EXPECT_EQ(bundle_last_error(), c.error);
    }
    const char *position = nullptr;
    const char text[] = "DATA 1, name foo";
    EXPECT_EQ(bundle_send_at(text, &position), SM_SEND_SYNTAX);
    ASSERT_NE(position, nullptr);
    EXPECT_STREQ(position, "foo");
}

// Each receive runs on a fresh bundle "b" of two items; a failure shows where in the text it
// was found.
TEST_F(Bundles, TheReceiveGrammar)
{
    struct Case {
        const char *text;
        int result;
        int error;
        const char *position; // the rest of the text from the failure on; null: none
    } cases[] = {
        {"BUNDLE \"b\" DATA dest, name", 0, 0, nullptr},
        {"bundle \"b\" keep item 2 data name", 0, 0, nullptr}, // any order, any case
        {"KEEP BUNDLE \"b\" KEEP", -1, SM_RECEIVE_SYNTAX, "KEEP"},
        {"BUNDLE \"b\" FETCH dest", -1, SM_RECEIVE_SYNTAX, "FETCH dest"},
        {"BUNDLE \"b\" ITEM 0 DATA dest", -1, SM_RECEIVE_ITEM_NUMBER, "ITEM 0 DATA dest"},
        {"BUNDLE \"b\" ITEM 3 DATA dest", -1, SM_RECEIVE_ITEM_NUMBER, "ITEM 3 DATA dest"},
        {"BUNDLE \"b\" DATA dest name", -1, SM_RECEIVE_SYNTAX, "name"}, // no comma
        {"BUNDLE \"b\" DATA dest[]", -1, SM_FNUM, "dest[]"},
        {"BUNDLE \"b\" DATA dest, nosuch", -1, SM_FNUM, "nosuch"},
        {"BUNDLE \"b\" DATA dest, name, pair", -1, SM_RECEIVE_OVERFLOW, "pair"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        bundle_free_all();
        ASSERT_EQ(sm_send("BUNDLE \"b\" DATA 1, 2"), 0);
        const char *position = nullptr;
        EXPECT_EQ(bundle_receive_at(c.text, &position), c.error);
        if (c.position) {
            ASSERT_NE(position, nullptr);
            EXPECT_STREQ(position, c.position);
        }
        ASSERT_EQ(sm_send("BUNDLE \"b\" DATA 1, 2"), 0);
        EXPECT_EQ(sm_receive(c.text), c.result);
        EXPECT_EQ(bundle_last_error(), c.error);
    }
}

TEST_F(Bundles, ItemsFromValuesFieldsAndArrays)
{
    sm_n_putfield("name", "Smith");
    for (int i = 1; i <= 3; i++)
        sm_i_putfield("qty", i, std::to_string(i * 10).c_str());
    ASSERT_EQ(sm_send("BUNDLE \"b\" DATA \"x\" ## \"y\", name, qty, qty[1..5], qty[2], 3 + 4"), 0);
    EXPECT_EQ(sm_get_bundle_item_count("b"), 6);
    EXPECT_EQ(occurrences("b", 1), (std::vector<std::string>{"xy"}));
    EXPECT_EQ(occurrences("b", 2), (std::vector<std::string>{"Smith"}));
    // Without subscript every occurrence, empty ones too; a range stops at those in use.
    EXPECT_EQ(occurrences("b", 3),
              (std::vector<std::string>{"10", "20", "30", "", "", "", "", "", "", ""}));
    EXPECT_EQ(occurrences("b", 4), (std::vector<std::string>{"10", "20", "30"}));
    EXPECT_EQ(occurrences("b", 5), (std::vector<std::string>{"20"}));
    EXPECT_EQ(occurrences("b", 6), (std::vector<std::string>{"7"}));
}

// A group travels as its values: without subscript every value up to its maximum (the
// positions of its selections, then empty ones), and a receive selects the positions sent.
TEST_F(Bundles, AGroupTravelsAsItsValues)
{
    auto check_boxes = [&](int field, int row, const char *name) {
        SmWidget *boxes = widget(field, row, 30, nullptr, 4, 1, WT_CHECK_BOX);
        SmGroup *group = boxes ? group_new(screen, 0) : nullptr;
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(edit_set_str(group, NAMED, name), 0);
        ASSERT_EQ(group_add_member(group, boxes), 0);
    };
    check_boxes(19, 1, "pets");
    check_boxes(23, 6, "toys");
    sm_select("pets", 2);
    sm_select("pets", 4);
    ASSERT_EQ(sm_send("BUNDLE \"g\" DATA pets, pets[2]"), 0);
    EXPECT_EQ(occurrences("g", 1), (std::vector<std::string>{"2", "4", "", ""}));
    EXPECT_EQ(occurrences("g", 2), (std::vector<std::string>{"4"}));
    ASSERT_EQ(sm_receive("BUNDLE \"g\" DATA toys"), 0);
    std::string marks;
    for (int k = 1; k <= 4; k++)
        marks += sm_isselected("toys", k) == 1 ? 'x' : '.';
    EXPECT_EQ(marks, ".x.x");
}

TEST_F(Bundles, ReplacingAppendingAndFailedSends)
{
    ASSERT_EQ(sm_send("BUNDLE \"b\" DATA 1, 2"), 0);
    ASSERT_EQ(sm_send("BUNDLE \"b\" DATA 3"), 0); // replaces
    EXPECT_EQ(sm_get_bundle_item_count("b"), 1);
    ASSERT_EQ(sm_send("APPEND BUNDLE \"b\" DATA 4, 5"), 0);
    EXPECT_EQ(sm_get_bundle_item_count("b"), 3);
    EXPECT_STREQ(sm_get_bundle_data("b", 3, 1), "5");

    // A failing APPEND leaves the bundle as it was before the call.
    EXPECT_EQ(sm_send("APPEND BUNDLE \"b\" DATA 6, 7, qty[]"), -1);
    EXPECT_EQ(sm_get_bundle_item_count("b"), 3);
    EXPECT_EQ(sm_get_bundle_occur_count("b", 4), -1);
    ASSERT_EQ(sm_append_bundle_item("b"), 0); // and stays usable
    EXPECT_EQ(sm_get_bundle_item_count("b"), 4);

    // A failing send without APPEND leaves no bundle of that name at all.
    EXPECT_EQ(sm_send("BUNDLE \"b\" DATA 1, qty[]"), -1);
    EXPECT_EQ(sm_is_bundle("b"), 0);
}

TEST_F(Bundles, TheListKeepsTheNewestUpToTheLimit)
{
    for (int i = 1; i <= 11; i++)
        ASSERT_EQ(sm_send(("BUNDLE \"b" + std::to_string(i) + "\"").c_str()), 0);
    std::vector<std::string> names;
    for (char *n = sm_get_next_bundle_name(nullptr); n; n = sm_get_next_bundle_name(n))
        names.push_back(n);
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), "b11");
    EXPECT_EQ(names.back(), "b2");
    EXPECT_EQ(sm_is_bundle("b1"), 0);

    EXPECT_EQ(bundle_set_max(3), 10);
    EXPECT_EQ(bundle_set_max(0), 3); // only asks
    EXPECT_EQ(sm_is_bundle("b9"), 1);
    EXPECT_EQ(sm_is_bundle("b8"), 0);
    EXPECT_EQ(sm_get_next_bundle_name("b9"), nullptr);
    EXPECT_EQ(sm_get_next_bundle_name("b1"), nullptr);

    EXPECT_EQ(sm_free_bundle("b10"), 0);
    EXPECT_EQ(sm_free_bundle("b10"), -1);
    EXPECT_EQ(sm_create_bundle("b11"), 0); // replaces: empty again
    EXPECT_EQ(sm_get_bundle_item_count("b11"), 0);
}

TEST_F(Bundles, Receiving)
{
    for (int i = 1; i <= 5; i++)
        sm_i_putfield("dest", i, "old");
    // A bundle that does not exist: nothing happens.
    EXPECT_EQ(sm_receive("BUNDLE \"none\" DATA dest"), 0);
    EXPECT_EQ(field("dest", 1), "old");

    // Two occurrences into an array with five in use: 1 and 2 written, 3 to 5 cleared.
    sm_i_putfield("qty", 1, "a");
    sm_i_putfield("qty", 2, "b");
    ASSERT_EQ(sm_send("BUNDLE \"b\" DATA qty[1..2], \"n1\""), 0);
    EXPECT_EQ(sm_receive("KEEP BUNDLE \"b\" DATA dest, name"), 0);
    EXPECT_EQ(field("dest", 1), "a");
    EXPECT_EQ(field("dest", 2), "b");
    EXPECT_EQ(field("dest", 3), "");
    EXPECT_EQ(field("dest", 5), "");
    EXPECT_EQ(field("name", 1), "n1");
    EXPECT_EQ(sm_is_bundle("b"), 1); // KEEP

    // ITEM starts later; a subscript places the item there.
    EXPECT_EQ(sm_receive("KEEP BUNDLE \"b\" ITEM 2 DATA dest[4]"), 0);
    EXPECT_EQ(field("dest", 4), "n1");
    EXPECT_EQ(sm_receive("KEEP BUNDLE \"b\" ITEM 3 DATA dest"), -1);
    EXPECT_EQ(bundle_last_error(), SM_RECEIVE_ITEM_NUMBER);
    EXPECT_EQ(sm_receive("KEEP KEEP"), -1);
    EXPECT_EQ(bundle_last_error(), SM_RECEIVE_SYNTAX);

    // More targets than items: the others are received, the first left over is reported,
    // and the bundle is consumed all the same.
    EXPECT_EQ(sm_receive("BUNDLE \"b\" DATA pair, name, dest"), -1);
    EXPECT_EQ(bundle_last_error(), SM_RECEIVE_OVERFLOW);
    EXPECT_EQ(field("pair", 1), "a");
    EXPECT_EQ(field("pair", 2), "b");
    EXPECT_EQ(sm_is_bundle("b"), 0);
}

TEST_F(Bundles, ReceivingIntoAScrollingArrayDropsTheOldTailFromItsStore)
{
    // Two rows showing up to ten occurrences; six of them in use.
    SmWidget *rows = widget(20, 20, 1, "rows", 2, 4);
    ScrollRecord *scroll = widget_scroll_record(rows, 10);
    ASSERT_NE(scroll, nullptr);
    ASSERT_EQ(sm_scroll_store_init(scroll), 0);
    for (int i = 1; i <= 6; i++)
        ASSERT_EQ(sm_i_putfield("rows", i, std::to_string(i).c_str()), 0);
    ASSERT_EQ(scroll->store.count, 6);

    ASSERT_EQ(sm_send("BUNDLE \"s\" DATA \"x\""), 0);
    ASSERT_EQ(sm_receive("BUNDLE \"s\" DATA rows[2]"), 0);
    EXPECT_EQ(field("rows", 1), "1");
    EXPECT_EQ(field("rows", 2), "x");
    EXPECT_EQ(sm_num_occurs(20), 2);
    EXPECT_EQ(scroll->store.count, 2); // the cleared tail is gone from the store

    // Unchanged count: the store keeps what it holds.
    ASSERT_EQ(sm_send("BUNDLE \"s\" DATA \"y\""), 0);
    ASSERT_EQ(sm_receive("BUNDLE \"s\" DATA rows[1]"), 0);
    EXPECT_EQ(field("rows", 1), "y");
    EXPECT_EQ(scroll->store.count, 2);
}

TEST_F(Bundles, DirectItemFunctionsAndTheItemSizeLimit)
{
    EXPECT_EQ(sm_append_bundle_item("x"), -1);
    ASSERT_EQ(sm_create_bundle(nullptr), 0); // the unnamed bundle
    EXPECT_EQ(sm_is_bundle(""), 1);
    ASSERT_EQ(sm_append_bundle_item(nullptr), 0);
    EXPECT_EQ(sm_append_bundle_data(nullptr, 2, "a"), -1);
    ASSERT_EQ(sm_append_bundle_data(nullptr, 1, "a"), 0);
    ASSERT_EQ(sm_append_bundle_data(nullptr, 1, nullptr), 0);
    EXPECT_EQ(occurrences(nullptr, 1), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(sm_get_bundle_data(nullptr, 1, 0), nullptr);
    EXPECT_EQ(sm_get_bundle_data(nullptr, 1, 3), nullptr);
    EXPECT_EQ(sm_append_bundle_done(nullptr), 0);
    EXPECT_EQ(sm_append_bundle_done("x"), -1);

    std::string big(BUNDLE_ITEM_MAX / 2, 'z');
    ASSERT_EQ(sm_append_bundle_data(nullptr, 1, big.c_str()), 0);
    EXPECT_EQ(sm_append_bundle_data(nullptr, 1, big.c_str()), -1); // beyond the item limit
    EXPECT_EQ(sm_get_bundle_occur_count(nullptr, 1), 3);
}

TEST_F(Bundles, TheStepwiseReceiveFillsTheTargetsPageByPage)
{
    ASSERT_EQ(sm_create_bundle("r"), 0);
    ASSERT_EQ(sm_append_bundle_item("r"), 0);
    for (const char *v : {"1", "2", "3", "4", "5"})
        ASSERT_EQ(sm_append_bundle_data("r", 1, v), 0);
    ASSERT_EQ(bundle_receive_start("bundle \"r\" data pair"), 0);
    EXPECT_EQ(field("pair", 1), ""); // nothing written yet
    std::vector<std::string> pages;
    for (int n; (n = bundle_receive_step("r")) > 0;)
        pages.push_back(std::to_string(n) + ":" + field("pair", 1) + "," + field("pair", 2));
    EXPECT_EQ(pages, (std::vector<std::string>{"2:1,2", "2:3,4", "1:5,"}));
    EXPECT_EQ(sm_is_bundle("r"), 1); // the report writer frees it
    EXPECT_EQ(bundle_last_error(), 0);
    EXPECT_EQ(bundle_receive_step("gone"), SM_SEND_INVALID_BUNDLE);
    EXPECT_EQ(bundle_last_error(), SM_SEND_INVALID_BUNDLE);
}

TEST_F(Bundles, WordWrappedFieldsTravelAsOneTextAndReceiveLines)
{
    // A word-wrapped array of 3 lines of 10 columns holding at most 20 lines.
    SmWidget *notes = widget(20, 20, 1, "notes", 3, 10);
    for (int i = 0; i < 3; i++)
        notes->first[i].bits[1] |= 0x40;
    unsigned char record[8] = {0, 20, 0, 20, 1, 0, 10, 0};
    ASSERT_EQ(screen_read_lengths(screen, record, sizeof record, 1), 0);
    ASSERT_NE(notes->scroll, nullptr);

    ASSERT_EQ(sm_create_bundle("w"), 0);
    ASSERT_EQ(sm_append_bundle_item("w"), 0);
    for (const char *line : {"one", "two", "three"})
        ASSERT_EQ(sm_append_bundle_data("w", 1, line), 0);
    ASSERT_EQ(sm_receive("bundle \"w\" data notes"), 0);
    char buffer[64];
    ASSERT_GT(sm_gwrap(buffer, 20, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "one\ntwo\nthree");

    ASSERT_EQ(sm_send("bundle \"back\" data notes"), 0);
    EXPECT_EQ(occurrences("back", 1), (std::vector<std::string>{"one\ntwo\nthree"}));
}

// Functions an item expression or a target subscript may call, running bundle commands of their
// own while a send or receive is under way.
int drop_bundle(const char *name)
{
    sm_free_bundle(name);
    return 1;
}

int renew_bundle(const char *name)
{
    sm_send(("BUNDLE \"" + std::string(name ? name : "") + "\" DATA 9").c_str());
    return 1;
}

struct NestedCommands : Bundles {
    ScriptReferences script;
    void SetUp() override
    {
        Bundles::SetUp();
        install(true);
    }
    void TearDown() override
    {
        install(false); // a null function disables the entry
        Bundles::TearDown();
    }
    static void install(bool on)
    {
        FuncEntry entries[] = {{"drop(s)", on ? SM_FUNC(drop_bundle) : nullptr, SM_LANG_C, 0, 0, 0},
                               {"renew(s)", on ? SM_FUNC(renew_bundle) : nullptr, SM_LANG_C, 0, 0, 0}};
        int count = 2;
        sm_install(SM_LIST_PROTO, entries, &count);
    }
    // The names on the list, newest first (a walk by name cannot pass two bundles of one name).
    static std::vector<std::string> names()
    {
        std::vector<std::string> list;
        for (char *n = sm_get_next_bundle_name(nullptr); n && list.size() < 20; n = sm_get_next_bundle_name(n))
            list.push_back(n);
        return list;
    }
    // The first occurrence of every item of the bundle.
    static std::vector<std::string> firsts(const char *name)
    {
        std::vector<std::string> items;
        for (int k = 1; k <= sm_get_bundle_item_count(name); k++)
            items.push_back(sm_get_bundle_data(name, k, 1));
        return items;
    }
};

// A function that frees or replaces the bundle a command is working on leaves no freed bundle
// in use or on the list, and never two bundles of one name.
TEST_F(NestedCommands, BundlesChangedWhileACommandRunsStaySound)
{
    struct Case {
        const char *what;
        const char *before; // a send made first
        const char *command;
        bool send;
        int result;
        int error;
        const char *qty, *dest;     // first occurrences afterwards
        std::vector<std::string> b; // first occurrences of the items of "b"; empty: no "b"
    } cases[] = {
        {"append, the item frees the bundle", "BUNDLE \"b\" DATA 1", "APPEND BUNDLE \"b\" DATA 2, drop(\"b\")", true,
         -1, SM_SEND_INVALID_BUNDLE, "", "", {}},
        {"append, the item replaces the bundle", "BUNDLE \"b\" DATA 1", "APPEND BUNDLE \"b\" DATA 2, renew(\"b\")", true,
         0, 0, "", "", {"9", "2", "1"}},
        {"a new bundle, the item makes one of its name", "", "BUNDLE \"b\" DATA 5, renew(\"b\")", true, 0, 0, "", "",
         {"5", "1"}},
        {"receive, a subscript frees the bundle", "BUNDLE \"b\" DATA 1, 2", "BUNDLE \"b\" DATA qty[drop(\"b\")], dest",
         false, 0, 0, "1", "2", {}},
        // While a receive holds a bundle, nested commands do not see it.
        {"kept, a subscript would free the bundle", "BUNDLE \"b\" DATA 1, 2",
         "KEEP BUNDLE \"b\" DATA qty[drop(\"b\")], dest", false, 0, 0, "1", "2", {"1", "2"}},
        {"kept, a subscript replaces the bundle", "BUNDLE \"b\" DATA 1, 2",
         "KEEP BUNDLE \"b\" DATA qty[renew(\"b\")], dest", false, 0, 0, "1", "2", {"9"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bundle_free_all();
        sm_i_putfield("qty", 1, "");
        sm_i_putfield("dest", 1, "");
        if (*c.before) {
            ASSERT_EQ(sm_send(c.before), 0);
        }
        EXPECT_EQ(c.send ? sm_send(c.command) : sm_receive(c.command), c.result);
        EXPECT_EQ(bundle_last_error(), c.error);
        EXPECT_EQ(field("qty", 1), c.qty);
        EXPECT_EQ(field("dest", 1), c.dest);
        EXPECT_EQ(names(), c.b.empty() ? std::vector<std::string>{} : std::vector<std::string>{"b"});
        EXPECT_EQ(firsts("b"), c.b);
    }
}

} // namespace

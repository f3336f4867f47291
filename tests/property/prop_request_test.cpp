// The property interface: registration, dispatch order, value conversions, the change test,
// errors and ranges, item counts and the exported families. A spy set (base PR_RTL) gives a
// property of every value type on screens and widgets and records every setter call.
#include <gtest/gtest.h>

#include "ksl/calls/ksl_engine.h"
#include "manager/control/qel_mode.h"
#include "manager/term/sm_keys.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/obj_ids.h"
#include "property/core/pr_request.h"
#include "property/core/pr_shared.h"
#include "property/handlers/pr_handlers.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_prop.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the property calls against a small in-memory screen by comparing values, error codes and
// setter calls. A set of test properties is registered beside the web and built-in sets, and its
// getter and setter work on one global state: a test plants a value there, makes a request, and
// looks at what came back or what was stored. The fixture rebuilds registry, ids, screen and state
// around each test. Message texts and application-wide control strings lie outside the fixture, so
// the tests that change them put them back themselves.
enum SpyProp {
    SPY_INT = PR_RTL + 1,
    SPY_STR,
    SPY_DBL,
    SPY_FLAG,
    SPY_OBJID,
    SPY_UINT,
    SPY_FORCED,
    SPY_LONG,
    SPY_READ_ONLY,
    SPY_TITLE_PASS = PR_TITLE,
};

// One slot stands behind several properties: SPY_INT, SPY_FLAG, SPY_OBJID, SPY_UINT and SPY_FORCED
// share ival, SPY_STR and SPY_LONG share sval. Setting one of them therefore changes what the
// others in its group read.
struct SpyState {
    int ival = 0;
    std::string sval;
    double dval = 0;
    int calls = 0;
    int last_prop = 0;
    // A negative value is handed back as the getter's error; 0 makes it answer "spy title".
    // Starting with PR_E_PROP keeps the built-in title reachable unless a test says otherwise.
    int title_answer = PR_E_PROP; // what the spy's title getter answers
    int title_calls = 0;
};
SpyState spy;

// Reports the property's own type and fills the matching field; turning that into the type the
// caller asked for is left to the request code. Strings are lent straight from spy.sval, so the
// pointer holds only until that string changes.
int spy_get(PropRequest *r)
{
    switch (r->prop) {
    case SPY_INT: r->type = PR_TYPE_INT; r->ival = spy.ival; return 0;
    case SPY_STR: r->type = PR_TYPE_STR; r->sval = spy.sval.c_str(); return 0;
    case SPY_DBL: r->type = PR_TYPE_DBL; r->dval = spy.dval; return 0;
    case SPY_FLAG: r->type = PR_TYPE_FLAG; r->ival = spy.ival; return 0;
    case SPY_OBJID: r->type = PR_TYPE_OBJID; r->ival = spy.ival; return 0;
    case SPY_UINT: r->type = PR_TYPE_UINT; r->ival = spy.ival; return 0;
    // The getter also runs ahead of a set, to supply the old value for the comparison, and
    // PR_REQ_SETTING marks that run. Answering 1 there asks for the setter even when old and new
    // value are equal; a plain read gets 0.
    case SPY_FORCED:
        r->type = PR_TYPE_INT;
        r->ival = spy.ival;
        return (r->flags & PR_REQ_SETTING) ? 1 : 0;
    case SPY_LONG: r->type = PR_TYPE_STR; r->sval = spy.sval.c_str(); return 0;
    case SPY_READ_ONLY: r->type = PR_TYPE_INT; r->ival = 4; return 0;
    case PR_TITLE:
        // Counted before the answer is chosen, so a getter that passes still leaves a trace of
        // having been asked.
        spy.title_calls++;
        if (spy.title_answer < 0)
            return spy.title_answer;
        r->type = PR_TYPE_STR;
        r->sval = "spy title";
        return 0;
    default: return PR_E_PROP;
    }
}

// Receives the value already converted to the type the getter reported: "Yes" written to SPY_FLAG
// arrives as 1 in ival, not as a string.
int spy_set(PropRequest *r)
{
    // Counted ahead of everything else, so a count of 0 proves that the request code held the set
    // back before it got here.
    spy.calls++;
    spy.last_prop = r->prop;
    if (r->prop == SPY_READ_ONLY)
        return PR_E_NO_SET;
    switch (r->type) {
    case PR_TYPE_STR: spy.sval = r->sval ? r->sval : "(null)"; break;
    case PR_TYPE_DBL: spy.dval = r->dval; break;
    // INT, FLAG, OBJID and UINT values all travel in ival.
    default: spy.ival = r->ival; break;
    }
    return 0;
}

// The zero row ends the table. SPY_READ_ONLY has no setter, which a set request must answer with
// PR_E_NO_SET, and PR_TITLE is also a built-in property, so two sets compete for that id.
const PropDescriptor spy_descriptors[] = {
    {SPY_INT, 0, 0, spy_get, spy_set},       {SPY_STR, 0, 0, spy_get, spy_set},
    {SPY_DBL, 0, 0, spy_get, spy_set},       {SPY_FLAG, 0, 0, spy_get, spy_set},
    {SPY_OBJID, 0, 0, spy_get, spy_set},     {SPY_UINT, 0, 0, spy_get, spy_set},
    {SPY_FORCED, 0, 0, spy_get, spy_set},    {SPY_LONG, 0, 0, spy_get, spy_set},
    {SPY_READ_ONLY, 0, 0, spy_get, nullptr}, {PR_TITLE, 0, 0, spy_get, spy_set},
    {0, 0, 0, nullptr, nullptr},
};

// The three classes share one descriptor table, so a request on the screen, the widget or the
// application lands in the same getter and setter. The zero row ends the list.
const PropClassRow spy_classes[] = {
    {SM_OBJ_SCREEN, spy_descriptors, 16, pr_desc_get, pr_desc_set},
    {SM_OBJ_WIDGET, spy_descriptors, 16, pr_desc_get, pr_desc_set},
    {SM_OBJ_APPLICATION, spy_descriptors, 16, pr_desc_get, pr_desc_set},
    {0, nullptr, 0, nullptr, nullptr},
};

// Ends at the null name. The spy properties without a row here are still reached by number, which
// is how the tests address them.
const PropName spy_names[] = {
    {"spy_int", SPY_INT},
    {"spy_str", SPY_STR},
    {nullptr, 0},
};

// Holds a screen "orders" with one widget "amount" of three occurrences, and the ids under which
// the property calls know them.
struct PropertyRequests : ::testing::Test {
    SmScreen *screen = nullptr;
    SmWidget *amount = nullptr;
    int screen_id = 0;
    int amount_id = 0;

    void SetUp() override
    {
        calc_init();
        spy = SpyState{};
        // Registrations left in the process go first, since the built-in set can be installed just
        // once. The spy set goes in last and is still asked before the built-in one, which has a
        // slot of its own.
        pr_props_reset();
        ASSERT_EQ(web_prop_install(), 0);
        ASSERT_EQ(pr_builtin_install(), 0);
        ASSERT_EQ(pr_register_props(PR_RTL, spy_names, spy_classes), 0);
        screen = screen_new("orders", 10, 40);
        // Makes room for the three occurrences before the widget that needs them is created.
        ASSERT_EQ(screen_elements_reserve(screen, 3), 0);
        amount = widget_new(screen, 1, 3, 1, 0, 1, 0, 6, WT_SINGLE_LINE_TEXT);
        ASSERT_NE(amount, nullptr);
        // Entry 1 of the edit list is the object's name; the lookup of "amount" below depends on
        // it.
        edit_set_str(amount, 1, "amount");
        // The screen plays current screen, top window and base form at once, so that calls which
        // take an object name have an open screen to search.
        sm_cur_screen = sm_top_window = sm_base_form = screen;
        screen_id = sm_prop_id_screen("orders", 0);
        amount_id = sm_prop_id_widget(screen_id, "amount");
        ASSERT_GT(screen_id, 0);
        ASSERT_GT(amount_id, 0);
    }
    void TearDown() override
    {
        // Ids lead back to object addresses, so the id table is emptied before the screen is
        // freed. The window globals are cleared afterwards because they would still point at it.
        pr_props_reset();
        pr_id_reset();
        screen_free(screen);
        sm_cur_screen = sm_top_window = sm_base_form = nullptr;
    }
};

TEST_F(PropertyRequests, RegistryHoldsNineteenSetsBesideTheBuiltinOne)
{
    // Drops the three sets the fixture registered, so the count starts from an empty registry.
    pr_props_reset();
    static const PropName none[] = {{nullptr, 0}};
    static const PropClassRow no_classes[] = {{0, nullptr, 0, nullptr, nullptr}};
    // The bases run from PR_RTL + 1024 to PR_RTL + 19456 and leave out PR_RTL itself. The refusal
    // that follows is thus about the number of sets and not about a base that is already taken.
    for (int i = 0; i < 19; i++)
        EXPECT_EQ(pr_register_props(PR_RTL + 1024 * (i + 1), none, no_classes), 0) << i;
    EXPECT_EQ(pr_register_props(PR_RTL, none, no_classes), -1) << "a twentieth set";
    EXPECT_EQ(pr_builtin_install(), 0) << "the built-in set has its own slot";
    EXPECT_EQ(pr_register_props(PR_CORE, none, no_classes), -1) << "and only one";
}

TEST_F(PropertyRequests, OtherSetsAnswerBeforeTheBuiltinSet)
{
    // Entry 36 is the screen's title, the text the built-in getter answers with.
    edit_set_str(screen, 36, "real title");
    // The spy's title getter passes (-6): the built-in set answers.
    EXPECT_STREQ(sm_prop_get_str(screen_id, PR_TITLE), "real title");
    EXPECT_EQ(spy.title_calls, 1);
    // The spy answers: the built-in getter is never asked.
    spy.title_answer = 0;
    EXPECT_STREQ(sm_prop_get_str(screen_id, PR_TITLE), "spy title");
    EXPECT_EQ(spy.title_calls, 2);
    // Any other error ends the walk as well.
    spy.title_answer = PR_E_RANGE;
    // A string getter has no room for an error code: it returns null, and the reason has to be
    // fetched with sm_prop_error.
    EXPECT_EQ(sm_prop_get_str(screen_id, PR_TITLE), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_RANGE);
}

TEST_F(PropertyRequests, ErrorsAreKeptUntilTheNextCall)
{
    // The int getter returns the error code in place of the value, so a property that holds the
    // same negative number looks alike. sm_prop_error tells the two apart, because a successful
    // call sets it back to 0.
    EXPECT_EQ(sm_prop_get_int(123456, PR_TITLE), PR_E_OBJID);
    EXPECT_EQ(sm_prop_error(), PR_E_OBJID);
    EXPECT_EQ(sm_prop_get_int(screen_id, SPY_INT), 0);
    EXPECT_EQ(sm_prop_error(), 0);
    EXPECT_EQ(sm_prop_get_x_int(screen_id, 1, SPY_INT), PR_E_ITEM) << "occurrences are widgets'";
    // Occurrence 2 of 3 exists, so the request goes through; the spy ignores the occurrence and
    // answers its single ival.
    EXPECT_EQ(sm_prop_get_x_int(amount_id, 2, SPY_INT), 0);
    EXPECT_EQ(sm_prop_get_int(screen_id, 4000), PR_E_PROP) << "no set has the id";
    EXPECT_EQ(sm_prop_get_int(screen_id, PR_TPI + 1), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_int(screen_id, PR_ACTIVEX + 3), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_int(screen_id, SPY_READ_ONLY, 9), PR_E_NO_SET);
    EXPECT_EQ(sm_prop_error(), PR_E_NO_SET);
    EXPECT_EQ(sm_prop_set_int(screen_id, PR_NUMFLDS, 9), PR_E_NO_SET) << "no descriptor setter";
    // The double getter hands the code back as well, converted to a double.
    EXPECT_DOUBLE_EQ(sm_prop_get_dbl(123456, SPY_DBL), PR_E_OBJID);
}

// Each row stores one value and reads it back as int, string and double. Text becomes an int only
// if it passes as one: "1.5" gives 0, not 1, and "1234567890" gives 0 although its double is
// exact. Doubles lose their fraction towards zero, so -2.75 reads as -2. The unsigned -1 stays -1
// as an int but prints as 4294967295, and a flag of 5 reads as 1.
TEST_F(PropertyRequests, ReadingConvertsBetweenTypes)
{
    struct Case {
        int prop;
        int ival;
        const char *sval;
        double dval;
        int as_int;
        const char *as_str;
        double as_dbl;
    } cases[] = {
        {SPY_STR, 0, "12", 0, 12, "12", 12},
        {SPY_STR, 0, "abc", 0, 0, "abc", 0},
        {SPY_STR, 0, "1.5", 0, 0, "1.5", 1.5},
        {SPY_STR, 0, "1234567890", 0, 0, "1234567890", 1234567890.0},
        {SPY_STR, 0, "", 0, 0, "", 0},
        {SPY_DBL, 0, "", 2.75, 2, "2.750000", 2.75},
        {SPY_DBL, 0, "", -2.75, -2, "-2.750000", -2.75},
        {SPY_INT, -7, "", 0, -7, "-7", -7},
        {SPY_UINT, -1, "", 0, -1, "4294967295", 4294967295.0},
        {SPY_FLAG, 5, "", 0, 1, "1", 1},
    };
    for (const Case &c : cases) {
        // All three slots are filled for each row, though the getter reads just the one that
        // belongs to the row's property.
        spy.ival = c.ival;
        spy.sval = c.sval;
        spy.dval = c.dval;
        EXPECT_EQ(sm_prop_get_int(screen_id, c.prop), c.as_int) << c.prop << " " << c.sval;
        EXPECT_EQ(sm_prop_error(), 0) << "a failed conversion is not reported";
        EXPECT_STREQ(sm_prop_get_str(screen_id, c.prop), c.as_str) << c.prop;
        EXPECT_DOUBLE_EQ(sm_prop_get_dbl(screen_id, c.prop), c.as_dbl) << c.prop << " " << c.sval;
    }
}

TEST_F(PropertyRequests, ObjectIdsReadAsNames)
{
    spy.ival = amount_id;
    EXPECT_STREQ(sm_prop_get_str(screen_id, SPY_OBJID), "amount");
    EXPECT_EQ(sm_prop_get_int(screen_id, SPY_OBJID), amount_id);
    // Id 0 stands for no object and reads as an empty string, not as an error.
    spy.ival = 0;
    EXPECT_STREQ(sm_prop_get_str(screen_id, SPY_OBJID), "");
    // A widget without a name or field number has no printable name.
    SmLabel *label = label_insert(screen, 5, 0, "text", 0);
    // Asks for the label's id by its address, since there is no name to look it up by. The
    // printable form falls back to that number.
    int label_id = pr_obj_id(0, label);
    spy.ival = label_id;
    EXPECT_EQ(std::string(sm_prop_get_str(screen_id, SPY_OBJID)),
              "@id(" + std::to_string(label_id) + ")");
}

TEST_F(PropertyRequests, WritingConvertsToThePropertysType)
{
    // The before value differs from the expected result wherever the set should succeed; otherwise
    // the change test would skip the setter and the row would prove nothing. In the failing rows
    // before and stored are both -1, which shows that a refused text leaves the old value alone.
    // An empty text counts as 0 for numbers and object ids.
    struct Case {
        int prop;
        int before;
        const char *text;
        int answer;
        int stored;
    } cases[] = {
        {SPY_FLAG, 0, "Yes", 0, 1},
        {SPY_FLAG, 1, "no", 0, 0},
        {SPY_FLAG, 0, "2", 0, 1},
        {SPY_FLAG, 1, "N", 0, 0},
        {SPY_INT, -1, "42", 0, 42},
        {SPY_INT, -1, " -3", 0, -3},
        {SPY_INT, -1, "abc", PR_E_PROP_VAL, -1},
        {SPY_INT, -1, "2.5", PR_E_PROP_VAL, -1},
        {SPY_INT, -1, "", 0, 0},
        {SPY_OBJID, -1, "amount", 0, -2},
        {SPY_OBJID, -1, "", 0, 0},
        {SPY_OBJID, -1, "77", 0, 77},
        {SPY_OBJID, -1, "nothing", PR_E_OBJECT, -1},
    };
    for (const Case &c : cases) {
        spy.ival = c.before;
        EXPECT_EQ(sm_prop_set_str(screen_id, c.prop, c.text), c.answer) << c.text;
        // The widget's id is known only at run time, so the table writes -2 for it.
        int expected = c.stored == -2 ? amount_id : c.stored;
        EXPECT_EQ(spy.ival, expected) << c.text;
        EXPECT_EQ(sm_prop_error(), c.answer) << c.text;
    }
    // The last row left ival at -1, so 3 is a change. The fraction is dropped, not rounded: 3.9 is
    // stored as 3.
    EXPECT_EQ(sm_prop_set_dbl(screen_id, SPY_INT, 3.9), 0);
    EXPECT_EQ(spy.ival, 3);
    EXPECT_EQ(sm_prop_set_int(screen_id, SPY_STR, 5), 0);
    EXPECT_EQ(spy.sval, "5");
    EXPECT_EQ(sm_prop_set_str(screen_id, SPY_DBL, "0.25"), 0);
    EXPECT_DOUBLE_EQ(spy.dval, 0.25);
}

TEST_F(PropertyRequests, AnUnchangedValueNeverReachesTheSetter)
{
    spy.ival = 8;
    spy.sval = "same";
    EXPECT_EQ(sm_prop_set_int(screen_id, SPY_INT, 8), 0);
    EXPECT_EQ(sm_prop_set_str(screen_id, SPY_STR, "same"), 0);
    // The comparison comes after the conversion: the text "8" becomes the int 8, equals the stored
    // 8, and the setter stays untouched.
    EXPECT_EQ(sm_prop_set_str(screen_id, SPY_INT, "8"), 0);
    EXPECT_EQ(spy.calls, 0);
    EXPECT_EQ(sm_prop_set_int(screen_id, SPY_INT, 9), 0);
    EXPECT_EQ(spy.calls, 1);
    // The getter may ask for the setter to run all the same.
    spy.ival = 3;
    // Old and new value are both 3, yet the count rises, because this getter answers 1 while a set
    // is under way.
    EXPECT_EQ(sm_prop_set_int(screen_id, SPY_FORCED, 3), 0);
    EXPECT_EQ(spy.calls, 2);
    EXPECT_EQ(spy.last_prop, SPY_FORCED);
}

TEST_F(PropertyRequests, LongTextsAreCutToTheDocumentedBuffer)
{
    spy.sval = std::string(600, 'x');
    const char *text = sm_prop_get_str(screen_id, SPY_LONG);
    ASSERT_NE(text, nullptr);
    // The buffer holds 256 bytes, 255 characters and the terminating zero.
    EXPECT_EQ(std::strlen(text), 255u);

    char buffer[400];
    // The fill makes stray writes visible: the zero lands at index 255, so index 256 is the first
    // byte that must still be a Z.
    std::memset(buffer, 'Z', sizeof buffer);
    int number = -1;
    // The list is made of pairs of property and destination and ends with 0. The second pair shows
    // that a cut text is no error: number changes from -1 to the stored 0.
    EXPECT_EQ(sm_prop_get_id(screen_id, SPY_LONG, buffer, SPY_INT, &number, 0), 0);
    EXPECT_EQ(std::strlen(buffer), 255u);
    EXPECT_EQ(buffer[256], 'Z') << "nothing written past the buffer of SM_PROP_TEXT_SIZE";
    EXPECT_EQ(number, 0);

    char small[12];
    std::memset(small, 'Z', sizeof small);
    // The size given includes the terminating zero, so 8 leaves seven characters and index 8 stays
    // a Z.
    EXPECT_EQ(sm_prop_get_id_sized(screen_id, 8, SPY_LONG, small, 0), 0);
    EXPECT_STREQ(small, "xxxxxxx");
    EXPECT_EQ(small[8], 'Z');

    // A huge double printed with six decimals is cut to the scratch buffer as well.
    spy.dval = 1e300;
    text = sm_prop_get_str(screen_id, SPY_DBL);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::strlen(text), 255u);
    EXPECT_EQ(std::string(text, 3), "100");
}

TEST_F(PropertyRequests, SeveralPropertiesInOneCall)
{
    spy.ival = 11;
    spy.sval = "eleven";
    spy.dval = 1.5;
    char text[SM_PROP_TEXT_SIZE];
    int number = 0;
    double real = 0;
    // The destination's type must fit the property, because a variable argument list carries no
    // types to check. A null destination, as for SPY_FLAG, does not stop the list or raise an
    // error.
    EXPECT_EQ(sm_prop_get("amount", SPY_INT, &number, SPY_STR, text, SPY_DBL, &real,
                          SPY_FLAG, nullptr, 0),
              0);
    EXPECT_EQ(number, 11);
    EXPECT_STREQ(text, "eleven");
    EXPECT_DOUBLE_EQ(real, 1.5);
    EXPECT_EQ(sm_prop_get("nosuch", SPY_INT, &number, 0), PR_E_OBJID);

    // Values are passed directly here, and the double has to be written as 5.5: a bare 5 would be
    // passed as an int and read back wrongly.
    EXPECT_EQ(sm_prop_set_id(amount_id, SPY_INT, 5, SPY_STR, "five", SPY_DBL, 5.5, 0), 0);
    EXPECT_EQ(spy.ival, 5);
    EXPECT_EQ(spy.sval, "five");
    EXPECT_DOUBLE_EQ(spy.dval, 5.5);
    // The first error ends the list.
    EXPECT_EQ(sm_prop_set("amount", SPY_INT, 6, SPY_READ_ONLY, 1, SPY_STR, "never", 0),
              PR_E_NO_SET);
    // What was set before the error stays set; nothing is rolled back.
    EXPECT_EQ(spy.ival, 6);
    EXPECT_EQ(spy.sval, "five");
}

TEST_F(PropertyRequests, OccurrenceAndItemFamiliesReachTheHandler)
{
    // Entry 58 holds the screen's comments, one item per line. Items count from 1, and item 0
    // reads the first one too.
    edit_set_str(screen, 58, "first");
    edit_put(screen, 58, -1, 2, "second", 0);
    EXPECT_STREQ(sm_prop_get_m_str(screen_id, PR_COMMENTS, 2), "second");
    EXPECT_STREQ(sm_prop_get_m_str(screen_id, PR_COMMENTS, 1), "first");
    EXPECT_STREQ(sm_prop_get_m_str(screen_id, PR_COMMENTS, 0), "first");
    EXPECT_EQ(sm_prop_set_m_str(screen_id, PR_COMMENTS, 2, "changed"), 0);
    EXPECT_STREQ(sm_prop_get_m_str(screen_id, PR_COMMENTS, 2), "changed");
    // Items 3 and 4 do not exist yet. Writing 5 leaves a gap that reads as empty text, and the
    // count becomes 5, the highest position, although three items hold text.
    EXPECT_EQ(sm_prop_set_m_str(screen_id, PR_COMMENTS, 5, "fifth"), 0);
    EXPECT_STREQ(sm_prop_get_m_str(screen_id, PR_COMMENTS, 5), "fifth") << "keeps its position";
    EXPECT_STREQ(sm_prop_get_m_str(screen_id, PR_COMMENTS, 4), "");
    EXPECT_EQ(pr_num_items(0, screen_id, 0, PR_COMMENTS), 5);
    EXPECT_EQ(sm_prop_set_x_int(amount_id, 2, SPY_INT, 4), 0);
    EXPECT_EQ(spy.ival, 4);
}

// A bound of -1 is open: -5 passes for -1 to 10, and 99 passes for 1 to -1. Both bounds belong to
// the range, so 7 passes for 7 to 7.
TEST_F(PropertyRequests, RangeChecks)
{
    PropRequest request{};
    struct Case {
        int value, low, high, answer;
    } cases[] = {
        {5, 1, 10, 0},   {0, 1, 10, PR_E_RANGE}, {11, 1, 10, PR_E_RANGE}, {-5, -1, 10, 0},
        {99, 1, -1, 0},  {0, 1, -1, PR_E_RANGE}, {7, 7, 7, 0},            {8, 7, 7, PR_E_RANGE},
    };
    for (const Case &c : cases) {
        request.ival = c.value;
        EXPECT_EQ(pr_range_check(&request, c.low, c.high), c.answer) << c.value;
    }
    // With the interactive flag the check shows the message itself and returns another code, one
    // that pr_error_msg_no maps to no message, so the user is not told twice.
    request.flags = PR_REQ_INTERACTIVE;
    request.ival = 0;
    EXPECT_EQ(pr_range_check(&request, 1, 10), PR_E_RANGE_ERR) << "the message was shown";
}

std::vector<std::string> range_messages;
// Keeps the finished text, or the number when there is no text, so a test can compare what would
// have been shown.
int record_range_message(const char *text, int number)
{
    range_messages.push_back(text ? text : std::to_string(number));
    return 1;
}

TEST_F(PropertyRequests, InteractiveRangeErrorsShowTheirBounds)
{
    const int numbers[] = {SM_MUSTBE, SM_BETWEEN, SM_ATLEAST, SM_ATMOST};
    // Copies of the current texts, since the calls below replace them for the whole process.
    std::vector<std::string> kept;
    for (int number : numbers)
        kept.push_back(sm_msg_get(number) ? sm_msg_get(number) : "");
    // The test texts ask for more numbers than a message needs, which reveals what is passed: with
    // a single bound the same number is given twice, as in "must be 7 (7)".
    sm_msg_set(SM_MUSTBE, "must be %d (%d)");
    sm_msg_set(SM_BETWEEN, "from %d to %d");
    sm_msg_set(SM_ATLEAST, "at least %d");
    sm_msg_set(SM_ATMOST, "at most %d (%d)");
    SmMsgErrorHook previous = sm_set_msg_hook(record_range_message);
    sm_key_reset();
    // The bounds pick the message: equal bounds give SM_MUSTBE, two different ones SM_BETWEEN, an
    // open upper bound SM_ATLEAST, an open lower one SM_ATMOST. Equal bounds leave one possible
    // value, and there the check also pushes EXIT as the next key.
    struct Case {
        int value, low, high;
        const char *shown;
        bool exit_pushed;
    } cases[] = {
        {8, 7, 7, "must be 7 (7)", true},
        {0, 1, 10, "from 1 to 10", false},
        {-4, 2, -1, "at least 2", false},
        {40, -1, 30, "at most 30 (30)", false},
    };
    for (const Case &c : cases) {
        range_messages.clear();
        PropRequest request{};
        request.flags = PR_REQ_INTERACTIVE;
        request.ival = c.value;
        EXPECT_EQ(pr_range_check(&request, c.low, c.high), PR_E_RANGE_ERR) << c.shown;
        ASSERT_EQ(range_messages.size(), 1u) << c.shown;
        EXPECT_EQ(range_messages[0], c.shown);
        EXPECT_EQ(sm_getkey() == EXIT, c.exit_pushed) << c.shown;
        // Empties the key queue so that a pushed EXIT cannot be taken for the next row's.
        sm_key_reset();
    }
    sm_set_msg_hook(previous);
    for (std::size_t i = 0; i < kept.size(); i++)
        sm_msg_set(numbers[i], kept[i].c_str());
}

// An unknown code such as -55, and 0 as well, falls back to 33082, the general error. A 0 in the
// message column means that there is nothing to show.
TEST_F(PropertyRequests, ErrorMessages)
{
    struct Case {
        int error, message;
    } cases[] = {
        {PR_E_ERROR, 33082},         {PR_E_MALLOC, 32769},       {PR_E_OBJID, 33083},
        {PR_E_OBJECT, 33084},        {PR_E_ITEM, 33085},         {PR_E_PROP, 33086},
        {PR_E_PROP_ITEM, 33087},     {PR_E_PROP_VAL, 33088},     {PR_E_CONVERT, 33089},
        {PR_E_OBJ_TYPE, 33090},      {PR_E_RANGE, 33091},        {PR_E_RANGE_ERR, 0},
        {PR_E_NO_SET, 33092},        {PR_E_BEYOND_SCREEN, 33093}, {PR_E_WW_SCROLLING, 33094},
        {PR_E_NO_SYNC, 33095},       {PR_E_TOO_BIG, 33096},      {PR_E_BAD_MASK, 33097},
        {PR_E_NO_KEYSTRUCT, 33100},  {PR_E_SORT_FUNC, 0},        {PR_E_NO_SORT_FUNC, 33149},
        {PR_E_DATA_FORMAT, 33150},   {PR_E_ARGS, 33082},         {-55, 33082},
        {0, 33082},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pr_error_msg_no(c.error), c.message) << c.error;
}

TEST_F(PropertyRequests, ItemCounts)
{
    // The limit depends on property and object class: a control string has 32767 items on a screen
    // but one on a widget. Ids that no set knows answer 1, like a property with a single value.
    EXPECT_EQ(pr_max_items(0, screen_id, PR_CONTROL_STRING), 32767);
    EXPECT_EQ(pr_max_items(0, amount_id, PR_CONTROL_STRING), 1);
    EXPECT_EQ(pr_max_items(0, screen_id, PR_MEMBER), 2147483647);
    EXPECT_EQ(pr_max_items(0, amount_id, PR_LEGEND), 12);
    EXPECT_EQ(pr_max_items(0, screen_id, PR_TITLE), 1);
    EXPECT_EQ(pr_max_items(0, screen_id, PR_ACTIVEX + 1), 1);

    edit_set_str(screen, 58, "one");
    edit_put(screen, 58, -1, 2, "two", 0);
    // A last item of blanks does not count, so three stored comments make 2.
    edit_put(screen, 58, -1, 3, "   ", 0);
    EXPECT_EQ(pr_num_items(0, screen_id, 0, PR_COMMENTS), 2);
    EXPECT_EQ(pr_num_items(0, screen_id, 0, PR_MEMBER), 1) << "the widget";
    EXPECT_EQ(pr_num_items(0, screen_id, 0, PR_MESSAGE), 2147483647);
    edit_set_str(screen, 36, "a title");
    EXPECT_EQ(pr_num_items(0, screen_id, 0, PR_TITLE), 1);

    // Control strings count up to the largest key bound, on the screen or application-wide.
    EXPECT_EQ(pr_num_items(0, screen_id, 0, PR_CONTROL_STRING), 0);
    ASSERT_EQ(sm_prop_set_m_str(screen_id, PR_CONTROL_STRING, 300, "^one"), 0);
    ASSERT_EQ(sm_prop_set_m_str(screen_id, PR_CONTROL_STRING, 12, "^two"), 0);
    // Two strings are bound, but the answer is the highest key number, 300, and not 2.
    EXPECT_EQ(pr_num_items(0, screen_id, 0, PR_CONTROL_STRING), 300);
    ASSERT_EQ(sm_prop_set_m_str(PR_APPLICATION, PR_CONTROL_STRING, 32767, "^three"), 0);
    EXPECT_EQ(pr_num_items(0, PR_APPLICATION, 0, PR_CONTROL_STRING), 32767);
    // An empty string removes the binding. The check that follows asks for less than 32767 and not
    // for 0, as other application-wide strings may exist.
    ASSERT_EQ(sm_prop_set_m_str(PR_APPLICATION, PR_CONTROL_STRING, 32767, ""), 0);
    EXPECT_LT(pr_num_items(0, PR_APPLICATION, 0, PR_CONTROL_STRING), 32767);
    // Application-wide strings do not belong to the screen, so freeing it in TearDown would not
    // remove them.
    qm_ctrl_reset_application();
}

} // namespace

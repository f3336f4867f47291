// Bind variables: the scan of a cursor's SQL text for markers, and the USING values of EXECUTE
// as the engine receives them (requests 43, 53 and 26), from literals, numbers, fields,
// @-variables, "##" joins and binary variables.
#include <string>
#include <vector>

#include "tests/dbms/dm_field_screen.h"
#include "tests/dbms/dm_support.h"

namespace dm_test {
namespace {

// Runs DECLARE CURSOR, EXECUTE and BINARY statements against a recording engine and checks both
// the return code and what the engine was handed. The fixture lets errors pass, so run() can
// execute a refused statement and still read its code. A script on the bind request turns the
// values into short texts that a test compares with its table. A cursor has to be declared before
// it is executed, because the declaration makes the list of binds that USING fills. Settings of
// the engine record are changed directly and take effect at the next declaration.
class DmBindTest : public DmTest {
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        // Refused statements belong to these tests, so an error must leave the test running for
        // run() to read the code.
        dm_handler_statement(DM_H_ONERROR, "CONTINUE");
        dm_handler_statement(DM_H_RETVAR, "rc");
    }
    void TearDown() override
    {
        // The convert-empty switch and the binary variables outlive a test's own objects, so they
        // are put back before the base class takes the rest down.
        dm_convert_empty(0);
        dm_binary_statement_reset();
        DmTest::TearDown();
    }
    // BINARY without a declaration drops the binary variables made so far; a dropped name then
    // answers 0 occurrences.
    static void dm_binary_statement_reset() { dm_dbms_noexp("BINARY"); }
    static long run(const char *text)
    {
        dm_dbms_noexp(text);
        return dm_stvar_lngval(DM_SV_RETCODE, 1);
    }
    // Records every bound variable as "type:value" (NULL for a NULL value).
    recording::Engine &recording_binds(std::vector<std::string> &bound)
    {
        recording::Engine &e = connected("rec");
        recording::Answer a;
        // The effect keeps a reference to the caller's vector and runs at later bind requests, so
        // the vector must live as long as the test executes statements.
        a.effect = [&bound](DmEngine *rec) {
            auto *b = static_cast<DmBindVar *>(rec->req_arg);
            // The NULL flag is looked at before the pointer, since a NULL output variable still
            // has a buffer. The text is built from the length because binary bytes may include
            // zeros.
            std::string value = (b->type & DM_BIND_NULL) ? "NULL"
                                : b->value ? std::string(static_cast<const char *>(b->value), static_cast<size_t>(b->length))
                                           : "";
            // A closing zero byte counted in the length is dropped so that texts compare simply.
            // Type 20 is left alone, as a zero there is data: "ab\0" of length 3 stays three
            // bytes.
            if (!value.empty() && value.back() == '\0' && (b->type & 0x1f) != 20)
                value.pop_back();
            // The low five bits hold the type and the flags lie above them, so a NULL text is
            // recorded as "2:NULL".
            bound.push_back(std::to_string(b->type & 0x1f) + ":" + value);
        };
        e.script(DM_REQ_BIND, a);
        return e;
    }
};

// A colon starts a marker only outside quotes, not inside a word and not before a blank. A
// replaced marker is padded to its old width: ":customer_number" takes 16 characters, so ":zz_0"
// is followed by 11 blanks, and ":x" becomes "? ". A colon at the very end is refused.
TEST_F(DmBindTest, TheScanFindsMarkersOutsideQuotes)
{
    recording::Engine &e = connected("rec");
    struct Case {
        const char *text;
        int max_name;
        int names_kept;
        long result;
        const char *sent;
        const char *names;
    } cases[] = {
        {"select a from t where x = :x and y = ':y'", 0, 1, 0,
         "select a from t where x = :x and y = ':y'", "x"},
        {"select a:b from t", 0, 1, 0, "select a:b from t", ""},
        {"select a from t where x = : 1 and y = :2", 0, 1, 0,
         "select a from t where x = : 1 and y = :2", "2"},
        {"select a from t where x = :customer_number and y = :id", 4, 1, 0,
         "select a from t where x = :zz_0            and y = :id", "zz_0,id"},
        {"select a from t where x = :x and y = :y", 0, 0, 0, "select a from t where x = ?  and y = ? ", ""},
        {"select a from t where x = :", 0, 1, DM_BAD_ARGS, "", ""},
    };
    for (const Case &c : cases) {
        // The scan reads these settings from the record while it declares, so they are set before
        // the statement runs. In this table the length limit matters only where it is 4:
        // "customer_number" is replaced, "id" fits.
        DmEngine *rec = e.record;
        rec->max_bind_name = c.max_name;
        rec->bind_names_kept = c.names_kept;
        rec->param_marker = c.names_kept ? ':' : '?';
        std::string statement = std::string("DECLARE CURSOR k FOR ") + c.text;
        EXPECT_EQ(run(statement.c_str()), c.result) << c.text;
        std::string log = e.take_log();
        if (c.result != 0) {
            // Request 24 carries the SQL text, so its absence shows that the statement was refused
            // before the engine saw it.
            EXPECT_EQ(log.find("rec:24"), std::string::npos) << log;
            continue;
        }
        // The " conn" that follows marks the end of the SQL text, so blanks padded at its end are
        // compared too.
        EXPECT_NE(log.find(std::string("rec:24 arg=") + c.sent + " conn"), std::string::npos) << log;
        std::string names;
        // The binds are linked in the order of their markers. With bare markers the names are
        // empty and add nothing to the list.
        for (DmBindVar *b = dm_cursor_find("k")->binds; b; b = b->next)
            names += (names.empty() ? "" : ",") + std::string(b->sql_name);
        EXPECT_EQ(names, c.names) << c.text;
    }
    DmEngine *rec = e.record;
    rec->max_bind_name = 4;
    rec->bind_names_kept = 1;
    rec->param_marker = ':';
    ASSERT_EQ(run("DECLARE CURSOR k FOR select a from t where x = :customer_number"), 0);
    EXPECT_EQ(run("EXECUTE k USING customer_number = 1"), DM_BIND_VAR) << "the engine knows it as zz_0";
    EXPECT_EQ(run("EXECUTE k USING zz_0 = 1"), 0);
    // An engine of bare markers: values named by the names as written, in any order (the
    // transaction manager's statements name every value).
    rec->bind_names_kept = 0;
    rec->param_marker = '?';
    ASSERT_EQ(run("DECLARE CURSOR n FOR delete from t where x = :x and y = :y"), 0);
    e.take_log();
    // Values named out of order still land at their own markers: y = 2 comes first in the
    // statement, yet the first bind holds '1' and the second '2'.
    EXPECT_EQ(run("EXECUTE n USING y = 2, x = 1"), 0);
    DmBindVar *x = dm_cursor_find("n")->binds;
    ASSERT_TRUE(x && x->value && x->next && x->next->value);
    EXPECT_EQ(static_cast<const char *>(x->value)[0], '1');
    EXPECT_EQ(static_cast<const char *>(x->next->value)[0], '2');
    EXPECT_EQ(run("EXECUTE n USING z = 1, y = 2"), DM_BIND_VAR);
    rec->bind_names_kept = 1;
    rec->param_marker = ':';
    // OUTPUT applies to the marker it follows and not to the next one.
    ASSERT_EQ(run("DECLARE CURSOR p FOR exec proc :a OUTPUT, :b"), 0);
    DmBindVar *a = dm_cursor_find("p")->binds;
    EXPECT_TRUE(a->type & DM_BIND_OUTPUT);
    EXPECT_FALSE(a->next->type & DM_BIND_OUTPUT);
}

TEST_F(DmBindTest, UsingValuesReachTheEngineInTheirTypes)
{
    FieldScreen screen;
    std::vector<std::string> bound;
    recording::Engine &e = recording_binds(bound);
    ASSERT_EQ(run("DECLARE CURSOR k FOR insert into t values (:a, :b)"), 0);
    std::string long_text(300, 'x');
    FieldScreen::put("name", "O'Neil");
    FieldScreen::put("amount", "1,234.50");
    FieldScreen::put("code", "0aFF");
    FieldScreen::put("maybe", "NONE");
    at_var_create_plain("@who", 10, 1);
    FieldRef who;
    fref_init(&who);
    ASSERT_NE(at_var_ref(&who, "@who", 1), nullptr);
    fref_put_text(&who, "ann");
    fref_release(&who, 0);
    // Values go by position or by name, but not mixed. Whole numbers arrive as type 3, texts as 2,
    // decimals as 8 and hex fields as 20. A number field loses its comma, "1,234.50" giving
    // "1234.50", and 'y' ## @who ## 'z' joins to "yannz". A refused list binds nothing, not even
    // the good values before the bad one.
    struct Case {
        std::string using_text;
        long result;
        std::string binds;
    } cases[] = {
        {"1, 'x'", 0, "3:1|2:x"},
        {"2.5, \"it\\'s\"", 0, "8:2.5|2:it's"},
        {"b = 'later', a = 'first'", 0, "2:first|2:later"},
        {"a = 1, 'x'", DM_BIND_VAR, ""},
        {"1", DM_BIND_COUNT, ""},
        {"1, 2, 3", DM_BIND_VAR, ""},
        {"1x, 2", DM_BIND_VAR, ""},
        {"'open, 2", SM_QUOTE, ""},
        {"'" + long_text + "', 'y' ## @who ## 'z'", 0, "2:" + long_text + "|2:yannz"},
        {"name, amount", 0, "2:O'Neil|8:1234.50"},
        {"maybe, @who", 0, "2:NULL|2:ann"},
        {"code, 'x'", 0, std::string("20:\x0a\xff", 5) + "|2:x"},
        {"@BI(name)[1], @bi(name)[-2]", 0, "2:|2:"},
        {"@BI(name)1, 2", DM_BAD_ARGS, ""},
        {"nosuchfield, 2", SM_NONAME, ""},
    };
    for (const Case &c : cases) {
        // Emptied for each case, so a refused statement has to show an empty list and not the
        // values of the case before.
        bound.clear();
        std::string statement = "EXECUTE k USING " + c.using_text;
        EXPECT_EQ(run(statement.c_str()), c.result) << c.using_text;
        std::string got;
        for (const std::string &b : bound)
            got += (got.empty() ? "" : "|") + b;
        EXPECT_EQ(got, c.binds) << c.using_text;
    }
    FieldScreen::put("code", "0aF");
    EXPECT_EQ(run("EXECUTE k USING code, 1"), DM_BIND_VAR) << "an odd number of hex digits";
    EXPECT_EQ(run("EXECUTE k"), DM_BIND_COUNT);
    e.take_log();
    // Empty numeric values: the empty text, or "0" with convert-empty on.
    FieldScreen::put("amount", "");
    bound.clear();
    EXPECT_EQ(run("EXECUTE k USING amount, 1"), 0);
    EXPECT_EQ(dm_convert_empty(1), 0);
    EXPECT_EQ(run("EXECUTE k USING amount, 1"), 0);
    // Two values for each of two EXECUTEs make four entries, so the amounts stand at 0 and 2.
    EXPECT_EQ(bound.size(), 4u);
    EXPECT_EQ(bound[0], "8:");
    EXPECT_EQ(bound[2], "8:0");
}

TEST_F(DmBindTest, OutputVariablesGetTheRoomOfTheirField)
{
    FieldScreen screen;
    recording::Engine &e = connected("rec");
    std::vector<std::string> rooms;
    recording::Answer a;
    a.effect = [&rooms](DmEngine *rec) {
        auto *b = static_cast<DmBindVar *>(rec->req_arg);
        // Records the length and occurrences the engine is offered. For "ann" the length is 21,
        // not 3, because an output variable is bound with the room for an answer.
        rooms.push_back(std::to_string(b->length) + "x" + std::to_string(b->occurs) + ((b->type & DM_BIND_NULL) ? " NULL" : ""));
    };
    e.script(DM_REQ_BIND, a);
    ASSERT_EQ(run("DECLARE CURSOR p FOR exec proc :a OUTPUT, :b OUT, :c"), 0);
    EXPECT_TRUE(dm_cursor_find("p")->flags & DM_CURSOR_OUT_BINDS);
    FieldScreen::put("name", "ann");
    FieldScreen::put("maybe", "NONE");
    EXPECT_EQ(run("EXECUTE p USING name, maybe, maybe"), 0);
    EXPECT_EQ(rooms, (std::vector<std::string>{"21x1", "7x1 NULL", "0x0 NULL"}))
        << "a NULL output variable still has its buffer; a NULL input value has none";
}

TEST_F(DmBindTest, BinaryVariablesBindTheirBytes)
{
    std::vector<std::string> bound;
    recording::Engine &e = recording_binds(bound);
    std::vector<std::string> binary_lengths;
    recording::Answer a;
    a.effect = [&binary_lengths](DmEngine *rec) {
        binary_lengths.push_back(std::to_string(rec->req_length));
        // The engine may change the length in its answer, and the bind that follows uses it: five
        // bytes are offered and three are bound.
        rec->req_length = 3; // the engine binds three bytes
    };
    e.script(DM_REQ_BINARY_BIND, a);
    ASSERT_EQ(run("BINARY img[2](8), small"), 0);
    EXPECT_EQ(dm_bin_length("img"), 8);
    EXPECT_EQ(dm_bin_max_occur("img"), 2);
    EXPECT_EQ(dm_bin_length("small"), 255);
    EXPECT_EQ(dm_bin_max_occur("small"), 1);
    // Declaring makes no buffer; an occurrence has none until it is created.
    EXPECT_EQ(dm_bin_get_occur("img", 1), nullptr);
    char *data = static_cast<char *>(dm_bin_create_occur("img", 1));
    ASSERT_NE(data, nullptr);
    // The zero in the middle means the length cannot be found from the data and has to be set
    // separately.
    std::memcpy(data, "ab\0cd", 5);
    dm_bin_set_dlength("img", 1, 1000);
    EXPECT_EQ(dm_bin_get_dlength("img", 1), 8) << "cut to the declared length";
    dm_bin_set_dlength("img", 1, 5);
    ASSERT_NE(dm_bin_create_occur("small", 1), nullptr);
    dm_bin_set_dlength("small", 1, 1000);
    EXPECT_EQ(dm_bin_get_dlength("small", 1), 255);
    EXPECT_EQ(dm_bin_create_occur("img", 3), nullptr);
    EXPECT_EQ(dm_bin_length("none"), 0);

    ASSERT_EQ(run("DECLARE CURSOR k FOR insert into t values (:a, :b)"), 0);
    e.take_log();
    EXPECT_EQ(run("EXECUTE k USING img, img[2]"), 0);
    // Only the first occurrence has a buffer, so one binary request is made; img[2] goes straight
    // to a NULL bind.
    EXPECT_EQ(binary_lengths, std::vector<std::string>{"5"});
    ASSERT_EQ(bound.size(), 2u);
    EXPECT_EQ(bound[0], "20:" + std::string("ab\0", 3)) << "the length the engine answered";
    EXPECT_EQ(bound[1], "20:NULL") << "an occurrence without a buffer is NULL";
    EXPECT_EQ(run("EXECUTE k USING img ## 'x', 1"), SM_MISMATCH);
    EXPECT_NE(dm_bin_delete_occur("img", 1), nullptr);
    EXPECT_EQ(dm_bin_delete_occur("img", 1), nullptr);
    EXPECT_EQ(run("BINARY bad{2}"), DM_BAD_ARGS);
    EXPECT_EQ(run("BINARY"), 0);
    EXPECT_EQ(dm_bin_max_occur("img"), 0);
}

// A declaration is a script's: a count past the limit or past an int is refused before anything
// is made, and a variable of the same name stays as it was.
TEST_F(DmBindTest, BinaryCountsAreBoundedAndReadChecked)
{
    connected("rec");
    ASSERT_EQ(run("BINARY x[2](8)"), 0);
    ASSERT_EQ(run("BINARY most[32767](1)"), 0);
    EXPECT_EQ(dm_bin_max_occur("most"), 32767);
    // The limits are met from just outside: 32768 occurrences, a length one past the largest int,
    // and zero. A valid count does not save a declaration whose length is out of range.
    struct Case {
        const char *statement;
    } refused[] = {
        {"BINARY x[32768]"},
        {"BINARY x[1000000000]"},
        {"BINARY x[10000000000000012]"}, // once wrapped to 1,086,210,060 by atoi
        {"BINARY x(2147483648)"},
        {"BINARY x[2](99999999999999999999)"},
        {"BINARY x[0]"},
    };
    for (const Case &c : refused) {
        EXPECT_EQ(run(c.statement), DM_BAD_ARGS) << c.statement;
        EXPECT_EQ(dm_bin_max_occur("x"), 2) << c.statement;
        EXPECT_EQ(dm_bin_length("x"), 8) << c.statement;
    }
    EXPECT_EQ(run("BINARY y[1](2147483647)"), 0);
    EXPECT_EQ(dm_bin_length("y"), 2147483647);
}

} // namespace
} // namespace dm_test

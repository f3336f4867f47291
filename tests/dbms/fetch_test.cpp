// Fetched rows delivered into the test screen tdbfetch (compiled from data/screens, opened
// headless) by DBMS statements on the recording engine: arrays paged with CONTINUE with and
// without the continuation store, the conversions of engine values into field texts, failures
// in the middle of a fetch, and the store's file read back.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/dbms/dm_screen_support.h"
#include "tm/props/tm_props.h"
#include "vnt/dm_bi.h"
#include "vnt/sm_date.h"
#include "vnt/sm_rules.h"

namespace dm_test {
namespace {

using recording::ResultSet;

class DmFetch : public DmScreenTest {};

TEST_F(DmFetch, TwentyFiveRowsPageThroughTenOccurrences)
{
    recording::Engine &e = connected("rec", 0, multi_row());
    ResultSet set = ResultSet::numbered("name", 25);
    module("pages", "proc first\ndbms declare cursor c1 for select name from t\n"
                    "dbms execute c1\n"
                    "proc next\ndbms continue c1\n");
    ASSERT_EQ(make_public("pages"), 0);
    set.install(e);
    EXPECT_EQ(sm_kslcall("first"), 0);
    EXPECT_EQ(column("name"), range(1, 10));
    EXPECT_EQ(sm_kslcall("next"), 0);
    EXPECT_EQ(column("name"), range(11, 20));

    // With a store the rows already fetched come back without the engine.
    set.next = 0;
    ASSERT_EQ(dbms("WITH CURSOR c1 STORE FILE"), 0);
    ASSERT_EQ(dbms("EXECUTE c1"), 0);
    EXPECT_EQ(column("name"), range(1, 10));
    ASSERT_EQ(dbms("CONTINUE c1"), 0);
    EXPECT_EQ(column("name"), range(11, 20));
    ASSERT_EQ(dbms("CONTINUE_UP c1"), 0);
    EXPECT_EQ(column("name"), range(1, 10));
    ASSERT_EQ(dbms("CONTINUE_BOTTOM c1"), 0);
    EXPECT_EQ(column("name"), range(16, 25));
    ASSERT_EQ(dbms("CONTINUE_TOP c1"), 0);
    EXPECT_EQ(column("name"), range(1, 10));
    EXPECT_EQ(dbms("CONTINUE_UP c1"), DM_NO_MORE_ROWS);
    // A new execution starts the store afresh.
    set.next = 0;
    ASSERT_EQ(dbms("EXECUTE c1"), 0);
    ASSERT_EQ(dbms("CONTINUE c1"), 0);
    ASSERT_EQ(dbms("CONTINUE_UP c1"), 0);
    EXPECT_EQ(column("name"), range(1, 10));
    EXPECT_EQ(dbms("CONTINUE_UP c1"), DM_NO_MORE_ROWS);
}

// A procedure's return values come after its rows, and CONTINUE brings the rows that end it.
TEST_F(DmFetch, ContinueAsksForTheReturnValues)
{
    recording::Engine &e = connected("rec", 0, multi_row());
    ResultSet set = ResultSet::numbered("name", 25);
    set.install(e);
    ASSERT_EQ(dbms("DECLARE CURSOR c1 FOR select name from t"), 0);
    ASSERT_EQ(dbms("EXECUTE c1"), 0);
    static int asked;
    asked = 0;
    recording::Answer count;
    count.effect = [](DmEngine *) { ++asked; };
    e.script(DM_REQ_RETURN_COUNT, count);
    ASSERT_EQ(dbms("CONTINUE c1"), 0);
    EXPECT_EQ(column("name"), range(11, 20));
    EXPECT_EQ(asked, 1);
}

TEST_F(DmFetch, WithoutAStoreGoingBackNeedsAnEngineThatScrolls)
{
    recording::Engine &e = connected("rec", 0, multi_row());
    ResultSet set = ResultSet::numbered("name", 25);
    ASSERT_EQ(query(e, set), 0);
    EXPECT_EQ(dbms("CONTINUE_UP c1"), DM_BAD_CMD);
    EXPECT_EQ(dbms("CONTINUE_TOP c1"), DM_BAD_CMD);
    EXPECT_EQ(dbms("CONTINUE_BOTTOM c1"), DM_BAD_CMD);
    EXPECT_EQ(dbms("CONTINUE nosuch"), DM_NO_CURSOR);
}

TEST_F(DmFetch, AnEngineThatPositionsRowsPagesBackWithoutAStore)
{
    recording::Setup setup;
    setup.caps = DM_CAP_MULTI_ROW_FETCH | DM_CAP_SCROLL_UP | DM_CAP_SCROLL_TOP | DM_CAP_SCROLL_BOTTOM;
    recording::Engine &e = connected("rec", 0, setup);
    ResultSet set = ResultSet::numbered("name", 25);
    set.positions = true;
    set.install(e);
    ASSERT_EQ(dbms("DECLARE CURSOR c1 FOR SELECT name FROM t"), 0);
    ASSERT_EQ(dbms("WITH CURSOR c1 SET_BUFFER 10"), 0);
    ASSERT_EQ(dbms("EXECUTE c1"), 0);
    ASSERT_EQ(dbms("CONTINUE c1"), 0);
    EXPECT_EQ(column("name"), range(11, 20));
    ASSERT_EQ(dbms("CONTINUE_UP c1"), 0);
    EXPECT_EQ(column("name"), range(1, 10));
    ASSERT_EQ(dbms("CONTINUE_BOTTOM c1"), 0);
    EXPECT_EQ(column("name"), range(16, 25));
    ASSERT_EQ(dbms("CONTINUE_TOP c1"), 0);
    EXPECT_EQ(column("name"), range(1, 10));
}

TEST_F(DmFetch, RowsPastTheLastOccurrenceAreNotWanted)
{
    recording::Engine &e = connected("rec", 0, multi_row());
    ResultSet set = ResultSet::numbered("name", 25);
    set.install(e);
    ASSERT_EQ(dbms("DECLARE CURSOR c1 FOR SELECT name FROM t"), 0);
    ASSERT_EQ(dbms("WITH CURSOR c1 OCCUR 11"), 0);
    ASSERT_EQ(dbms("WITH CURSOR c1 STORE FILE"), 0);
    EXPECT_EQ(dbms("EXECUTE c1"), 0);
    EXPECT_EQ(set.next, 0);
    EXPECT_EQ(dbms("CONTINUE_BOTTOM c1"), 0);
    EXPECT_EQ(dbms("CONTINUE_UP c1"), DM_NO_MORE_ROWS);
    EXPECT_EQ(column("name"), ",,,,,,,,,");
}

TEST_F(DmFetch, EngineValuesBecomeFieldTexts)
{
    recording::Engine &e = connected("rec");
    // The transaction manager's properties of the target fields, as its start-up lets the
    // fetch read them.
    DmColumnPropReader previous = dm_set_column_prop_reader([](void *object, int code, int index) {
        return tm_widget_tag(static_cast<SmWidget *>(object), code, index);
    });
    ResultSet set;
    set.columns = {{"when", 18, 11, 10},       {"stamp", 18, 11, 10},
                   {"price", 17, 12, 12},      {"code", 20, 4, 8},
                   {"qty", 8, 8, 12},          {"remark", 2 | DM_COL_MAY_BE_NULL, 10, 10},
                   {"name", 2 | DM_COL_MAY_BE_NULL, 12, 12}, {"ord", 8, 8, 6}};
    set.rows = {{"2026-03-05", "2026-03-05", "1234.5", std::string("\x01\xab\x7f", 3), "3.50000",
                 "", std::nullopt, "4.0"}};
    ASSERT_EQ(query(e, set), 0);
    EXPECT_EQ(field("when"), "2026-03-05");
    SmDateTime thursday{0, 0, 0, 5, 2, 126, 4, 63, 0};
    EXPECT_EQ(field("stamp"), sm_udtime(&thursday, "y%0f"));
    EXPECT_EQ(field("price"), "   $1,234.50") << "the amount format fills on the left";
    EXPECT_EQ(field("code"), "01AB7F");
    EXPECT_EQ(field("qty"), "3.5");
    EXPECT_EQ(field("ord", 1), "4");
    EXPECT_EQ(field("name", 1), "");
    // The empty text is written as one blank, which makes the occurrence non-empty data.
    EXPECT_EQ(sm_i_bitop("remark", 1, BIT_TST, SM_NBIT_VALIDED) != 0, true)
        << "the field's DM_SETVALID property marks it valid";
    EXPECT_EQ(sm_i_bitop("name", 1, BIT_TST, SM_NBIT_VALIDED), 0) << "a field without it is not";
    dm_set_column_prop_reader(previous);
}

TEST_F(DmFetch, AWordWrappedFieldTakesTheWholeText)
{
    recording::Engine &e = connected("rec");
    ResultSet set;
    set.columns = {{"note", 2, 60, 60}};
    set.rows = {{"the scan of the referral letter came in twice today"}};
    ASSERT_EQ(query(e, set), 0);
    char text[128] = {};
    ASSERT_GT(sm_n_gwrap(text, "note", sizeof text), 0);
    EXPECT_STREQ(text, "the scan of the referral letter came in twice today");
    EXPECT_NE(field("note", 2), "");
}

// Bound without an occurrence, a word-wrapped field gives its whole text as it wraps (a word
// longer than a line is not cut by a blank), and its before-image is the whole text too.
TEST_F(DmFetch, AWordWrappedFieldBindsItsWholeText)
{
    recording::Engine &e = connected("rec");
    const std::string text = "referral 0123456789012345678901234 came twice";
    ASSERT_GE(sm_pwrap(sm_n_fldno("note"), text.c_str()), 0);
    std::vector<std::string> bound;
    recording::Answer a;
    a.effect = [&bound](DmEngine *rec) {
        auto *b = static_cast<DmBindVar *>(rec->req_arg);
        bound.push_back(b->value ? static_cast<const char *>(b->value) : "");
    };
    e.script(DM_REQ_BIND, a);
    static std::vector<int> asked;
    asked.clear();
    const DmBiValueHooks hooks = {[](const char *, int occurrence) -> const char * {
                                      asked.push_back(occurrence);
                                      return "the old note";
                                  },
                                  nullptr, nullptr, nullptr};
    dm_set_bi_value_hooks(&hooks);
    // Written as the generated statements are: the markers are not colon-expanded.
    auto run = [](const char *text) {
        dm_dbms_noexp(text);
        return dm_stvar_lngval(DM_SV_RETCODE, 1);
    };
    ASSERT_EQ(run("DECLARE CURSOR k FOR insert into t values (:a, :b)"), 0);
    EXPECT_EQ(run("EXECUTE k USING note, @bi(note)[3]"), 0);
    dm_set_bi_value_hooks(nullptr);
    ASSERT_EQ(bound.size(), 2u);
    EXPECT_EQ(bound[0], text);
    EXPECT_EQ(bound[1], "the old note");
    EXPECT_EQ(asked, std::vector<int>{1}) << "a wrapped text keeps its image with its first line";
}

// An engine that answers more rows than it was asked for is held to the rows its buffers have.
TEST_F(DmFetch, AnEngineCountingPastItsBuffersIsHeldToThem)
{
    recording::Engine &e = connected("rec", 0, multi_row());
    ResultSet set = ResultSet::numbered("name", 25);
    recording::Answer greedy = set.fetch_answer();
    auto deliver = greedy.effect;
    greedy.effect = [deliver](DmEngine *engine) {
        deliver(engine);
        engine->row_count = 100000;
    };
    e.script(DM_REQ_FETCH, greedy);
    set.install(e, false);
    ASSERT_EQ(dbms("DECLARE CURSOR c1 FOR SELECT name FROM t"), 0);
    EXPECT_EQ(dbms("EXECUTE c1"), 0);
    EXPECT_EQ(column("name"), range(1, 10));
}

TEST_F(DmFetch, AFailedFetchKeepsTheRowsDeliveredBeforeIt)
{
    recording::Engine &e = connected("rec");
    ResultSet set = ResultSet::numbered("name", 25);
    recording::Answer two = set.fetch_answer();
    two.times = 2;
    e.script(DM_REQ_FETCH, two);
    recording::Answer fail;
    fail.result = -1;
    fail.err_code = 2291;
    fail.err_text = "cannot convert column 1";
    e.script(DM_REQ_FETCH, fail);
    set.install(e, false);
    for (int k = 3; k <= 10; k++)
        sm_i_putfield("name", k, "old");
    ASSERT_EQ(dbms("DECLARE CURSOR c1 FOR SELECT name FROM t"), 0);
    EXPECT_EQ(dbms("EXECUTE c1"), DM_FETCH);
    EXPECT_EQ(at_var("@dmengerrmsg"), "cannot convert column 1");
    EXPECT_EQ(column("name", 1, 3), "1,2,");
}

TEST_F(DmFetch, UniqueLeavesRepeatsEmpty)
{
    recording::Engine &e = connected("rec", 0, multi_row());
    ResultSet set;
    set.columns = {{"name", 2, 12, 12}, {"ord", 2, 6, 6}};
    set.rows = {{"ann", "1"}, {"ann", "2"}, {"bob", "3"}, {"bob", "4"}, {"ann", "5"}};
    set.install(e);
    ASSERT_EQ(dbms("DECLARE CURSOR c1 FOR SELECT name, ord FROM t"), 0);
    ASSERT_EQ(dbms("WITH CURSOR c1 UNIQUE name"), 0);
    EXPECT_EQ(dbms("EXECUTE c1"), DM_NO_MORE_ROWS);
    EXPECT_EQ(column("name", 1, 5), "ann,,bob,,ann");
    EXPECT_EQ(column("ord", 1, 5), "1,2,3,4,5");
}

TEST_F(DmFetch, FetchLimits)
{
    EXPECT_EQ(dm_set_max_rows_per_fetch(5000), 1000);
    EXPECT_EQ(dm_set_max_rows_per_fetch(0), 1000);
    EXPECT_EQ(dm_set_max_rows_per_fetch(7), 7);
    int fetches = dm_set_max_fetches(0);
    EXPECT_EQ(dm_set_max_fetches(0), fetches);
    // Seven rows per request: ten occurrences take a request of seven and one of three.
    recording::Engine &e = connected("rec", 0, multi_row());
    ResultSet set = ResultSet::numbered("name", 25);
    ASSERT_EQ(query(e, set), 0);
    EXPECT_EQ(column("name"), range(1, 10));
    EXPECT_EQ(set.next, 10);
}

TEST_F(DmFetch, ContinueBottomEndsOnAnEngineThatOnlyFlagsTheEnd)
{
    recording::Engine &e = connected("rec", 0, multi_row());
    ResultSet set = ResultSet::numbered("name", 25);
    set.end_by_flag = true;
    set.install(e);
    ASSERT_EQ(dbms("DECLARE CURSOR c1 FOR SELECT name FROM t"), 0);
    ASSERT_EQ(dbms("WITH CURSOR c1 STORE FILE"), 0);
    ASSERT_EQ(dbms("EXECUTE c1"), 0);
    ASSERT_EQ(dbms("CONTINUE_BOTTOM c1"), 0);
    EXPECT_EQ(column("name"), range(16, 25));
}

// A binary variable takes its column's bytes per occurrence (a NULL clears the occurrence, a
// longer value is cut to the variable's length); a blob variable gets the engine's blob width
// and fetch type 21 and is left to the engine; the fewest occurrences limit the rows.
TEST_F(DmFetch, BinaryAndBlobVariablesAsTargets)
{
    recording::Engine &e = connected("rec", 0, multi_row());
    e.record->blob_width = 16;
    ASSERT_EQ(dbms("BINARY img[3](4)"), 0);
    ASSERT_EQ(dm_blob_set_mlt("note", "pic[3]"), 0);
    ASSERT_NE(dm_bin_create_occur("img", 2), nullptr);
    dm_bin_set_dlength("img", 2, 2);
    int pic_type = 0, pic_stride = 0;
    recording::Answer bind;
    bind.effect = [&](DmEngine *engine) {
        auto *column = static_cast<DmColumn *>(engine->req_arg);
        if (std::string(column->name) == "pic") {
            pic_type = column->fetch_type;
            pic_stride = column->stride;
        }
    };
    e.script(DM_REQ_BIND_TARGET, bind);
    ResultSet set;
    set.columns = {{"img", 20 | DM_COL_MAY_BE_NULL, 8, 8}, {"pic", 2, 40, 40}, {"name", 2, 12, 12}};
    set.rows = {{std::string("\x01\x02\x00\x03", 4), "first", "a"},
                {std::nullopt, "second", "b"},
                {std::string("\x05\x06\x07\x08\x09\x0a", 6), "third", "c"},
                {std::string("zz"), "fourth", "d"}};
    ASSERT_EQ(query(e, set), 0);
    EXPECT_EQ(column("name", 1, 4), "a,b,c,");
    ASSERT_EQ(dm_bin_get_dlength("img", 1), 4);
    EXPECT_EQ(std::string(static_cast<char *>(dm_bin_get_occur("img", 1)), 4),
              std::string("\x01\x02\x00\x03", 4));
    EXPECT_EQ(dm_bin_get_occur("img", 2), nullptr) << "NULL clears the occurrence";
    ASSERT_EQ(dm_bin_get_dlength("img", 3), 4);
    EXPECT_EQ(std::string(static_cast<char *>(dm_bin_get_occur("img", 3)), 4),
              std::string("\x05\x06\x07\x08", 4));
    EXPECT_EQ(pic_type, 21);
    EXPECT_EQ(pic_stride, 17) << "the blob width and the terminator";
    dbms("BINARY");
}

// A column count past any engine's limit, or an engine that never stops naming columns, is
// refused before the columns are made; the cursor keeps no half-made list.
TEST_F(DmFetch, AnEngineDescribingTooManyColumnsIsRefused)
{
    recording::Engine &e = connected("rec");
    for (bool answers_count : {true, false}) {
        e.clear_script();
        long described = 0;
        recording::Answer count;
        count.effect = [answers_count](DmEngine *engine) {
            if (answers_count)
                engine->req_index = 1000000;
        };
        e.script(DM_REQ_COLUMN_COUNT, count);
        recording::Answer describe;
        describe.effect = [&described](DmEngine *engine) {
            std::snprintf(engine->req_text, 32, "c%ld", ++described);
            engine->req_length = static_cast<int>(std::strlen(engine->req_text));
            engine->req_index = 4;
            engine->req_width = 4;
            engine->req_type = 2;
        };
        e.script(DM_REQ_DESCRIBE, describe);
        ASSERT_EQ(dbms("DECLARE CURSOR c1 FOR SELECT * FROM t"), 0);
        EXPECT_EQ(dbms("EXECUTE c1"), DM_DESC_COL) << answers_count;
        EXPECT_LE(described, answers_count ? 0 : 4096);
        EXPECT_EQ(dm_cursor_find("c1")->columns, nullptr);
    }
}

} // namespace
} // namespace dm_test

// Engine registration and removal, the support-routine call with its failure mapping, the
// engine argument string and the status-variable store.
#include "tests/dbms/dm_support.h"

namespace dm_test {
namespace {

class DmRegistry : public DmTest {};

// The cases are refused for different reasons: a blank or tab in the name, the flags value 5, a
// name already taken, a routine already registered. One rule holds for all of them: the refusal
// comes before any request goes to the engine.
TEST_F(DmRegistry, RefusedRegistrationsLeaveNoRecord)
{
    // Slot 0 is taken first so that the last two cases have something to clash with: "first"
    // repeats its name from slot 1, "other" repeats its routine under a new name.
    ASSERT_EQ(engine(0).register_as("first"), 0);
    struct Case {
        const char *name;
        int slot;
        int flags;
        int expected;
    } cases[] = {
        {"has blank", 1, 0, DM_BAD_ARGS},
        {"tab\there", 1, 0, DM_BAD_ARGS},
        {"nibble", 1, 5, DM_BAD_ARGS},
        {"first", 1, 0, DM_ALREADY_INIT},
        {"other", 0, 0, DM_ALREADY_INIT}, // the routine of a registered engine
    };
    for (const Case &c : cases) {
        // Drops what the slot logged before, so that the log check below sees this attempt alone.
        engine(c.slot).take_log();
        EXPECT_EQ(engine(c.slot).register_as(c.name, recording::Setup(), c.flags), c.expected) << c.name;
        EXPECT_EQ(engine(c.slot).take_log(), "") << "no request reached the engine for " << c.name;
        // "first" must still be found here: refusing the duplicate may not take away the record
        // that was already there.
        EXPECT_EQ(dm_is_engine(c.name), std::string(c.name) == "first" ? 1 : 0) << c.name;
    }
    EXPECT_EQ(dm_init(nullptr, engine(1).routine(), 0, nullptr), DM_BAD_ARGS);
    EXPECT_EQ(dm_init("x", nullptr, 0, nullptr), DM_BAD_ARGS);
}

// The start request is scripted to fail, so the registration gets as far as the engine and then
// has to be undone. No other engine is registered, so none may be left as the current one.
TEST_F(DmRegistry, AnEngineRefusingItsStartIsRemovedWhole)
{
    recording::Answer refuse;
    refuse.result = DM_ABORTED;
    engine(0).script(DM_REQ_INIT, refuse);
    EXPECT_EQ(engine(0).register_as("bad"), DM_ABORTED);
    EXPECT_EQ(dm_is_engine("bad"), 0);
    EXPECT_EQ(dm_current_engine(), nullptr);
    // The same routine may register again once the refused record is gone.
    engine(0).clear_script();
    // A record left behind would turn this into DM_ALREADY_INIT, the answer for a routine that is
    // still registered.
    EXPECT_EQ(engine(0).register_as("good"), 0);
}

TEST_F(DmRegistry, FirstEngineBecomesCurrentAndRemovalMovesOn)
{
    recording::Setup setup;
    setup.model_name = "rec";
    setup.private_size = 64;
    // The flags value 2 comes back below as the engine's name_case.
    ASSERT_EQ(engine(0).register_as("one", setup, 2), 0);
    ASSERT_EQ(engine(1).register_as("two"), 0);
    EXPECT_STREQ(dm_current_engine()->name, "one");
    EXPECT_EQ(dm_find_engine(nullptr), dm_find_engine("one"));
    EXPECT_EQ(dm_find_engine("one")->name_case, 2);
    EXPECT_NE(dm_find_engine("one")->private_block, nullptr);
    // The model name is not handed back as given: "rec" in the setup becomes "dm_rec1".
    EXPECT_STREQ(dm_model_name("one"), "dm_rec1");
    EXPECT_STREQ(dm_model_name("two"), "");
    EXPECT_STREQ(dm_model_name("none"), "");
    EXPECT_EQ(dm_reset("none"), -1);
    engine(0).take_log();
    engine(1).take_log();
    // Removal sends the engine a single request, number 1, logged as "one:1". The logs were
    // emptied just before so that nothing from the registrations mixes in.
    EXPECT_EQ(dm_reset("one"), 0);
    EXPECT_EQ(engine(0).take_log(), "one:1");
    EXPECT_STREQ(dm_current_engine()->name, "two");
    // This call removes the last engine: "two" gets its request 1 as well, and the current engine
    // becomes null instead of pointing at a removed record.
    EXPECT_EQ(dm_dbi_callback(6, 0, nullptr), 0);
    EXPECT_EQ(dm_current_engine(), nullptr);
    EXPECT_EQ(engine(1).take_log(), "two:1");
}

// An engine's plain -1 is turned into a message that depends on the request, for example 24 into
// DM_PARSE_ERROR and 35 into DM_FETCH; requests 11 and 88 give the general DM_ABORTED. An answer
// that is already a code passes unchanged, as DM_NO_MORE_ROWS does for request 35, and 0 stays 0.
TEST_F(DmRegistry, FailuresAreMappedToTheRequestsMessage)
{
    ASSERT_EQ(engine(0).register_as("map"), 0);
    struct Case {
        int request, answer, expected;
    } cases[] = {
        {2, -1, DM_LOGON_DENIED},  {6, -1, DM_INVALID_DATE},  {8, -1, DM_INVALID_DATE},
        {10, -1, DM_COMMIT},       {15, -1, DM_ROLLBACK},     {24, -1, DM_PARSE_ERROR},
        {25, -1, DM_BIND_COUNT},   {26, -1, DM_BIND_VAR},     {31, -1, DM_DESC_COL},
        {33, -1, DM_DESC_COL},     {34, -1, DM_DESC_COL},     {35, -1, DM_FETCH},
        {87, -1, DM_TM_OJ_UNSUPPORTED}, {88, -1, DM_ABORTED}, {94, -1, DM_TM_OJ_UNSUPPORTED},
        {11, -1, DM_ABORTED},      {35, DM_NO_MORE_ROWS, DM_NO_MORE_ROWS},
        {27, DM_BAD_ARGS, DM_BAD_ARGS}, {27, 0, 0},
    };
    for (const Case &c : cases) {
        // Without this the answers scripted for earlier cases would still be in place, and request
        // 35 and 27 come up more than once.
        engine(0).clear_script();
        recording::Answer a;
        a.result = c.answer;
        engine(0).script(c.request, a);
        EXPECT_EQ(dm_callsup(c.request), c.expected) << c.request << " answering " << c.answer;
    }
    engine(0).clear_script();
    EXPECT_EQ(dm_callsup(63), 0) << "an unscripted request answers 0";
}

TEST_F(DmRegistry, CallsupStrCopiesTheEnginesText)
{
    ASSERT_EQ(engine(0).register_as("str"), 0);
    recording::Answer a;
    a.text_out = "clause";
    engine(0).script(88, a);
    char *text = nullptr;
    // The caller gets a copy of its own and releases it with free; the engine record's req_text is
    // null again after the call.
    EXPECT_EQ(dm_callsup_str(88, nullptr, &text), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "clause");
    EXPECT_EQ(dm_current_engine()->req_text, nullptr);
    std::free(text);
    recording::Answer fail;
    fail.result = -1;
    engine(0).clear_script();
    engine(0).script(88, fail);
    // The pointer still holds the address freed above, so the null check below shows that a failed
    // call overwrites it and leaves nothing to free twice.
    EXPECT_EQ(dm_callsup_str(88, nullptr, &text), DM_ABORTED);
    EXPECT_EQ(text, nullptr);
}

TEST_F(DmRegistry, ArgumentStringsSplitIntoWords)
{
    // A quote at the start of a word is dropped, but a blank still ends the word inside quotes: 'b
    // c' gives b and then c with its closing quote attached.
    struct Case {
        const char *args;
        std::vector<std::string> words;
    } cases[] = {
        {"a, 'db' d", {"a", "db", "d"}},
        {"'b c'", {"b", "c'"}},
        {"", {}},
        {"  \"x\",`y`", {"x", "", "y"}}, // the quote ended "x", the comma an empty word
    };
    int slot = 0;
    for (const Case &c : cases) {
        // A slot and a name of its own for each case, since a routine that is registered cannot
        // register again.
        ASSERT_EQ(engine(slot).register_as(("e" + std::to_string(slot)).c_str(), recording::Setup(), 0, c.args), 0);
        EXPECT_EQ(engine(slot).args_seen, c.words) << c.args;
        slot++;
    }
    // Words past the first half of the statement buffer are not taken.
    std::string many;
    // Twenty words of 100 letters and a blank make 2020 characters. Ten words, 1010 characters,
    // are taken, and the entry after the last one is null.
    for (int i = 0; i < 20; i++)
        many += std::string(100, static_cast<char>('a' + i)) + " ";
    EXPECT_EQ(dm_parse_args(many.c_str()), 10);
    EXPECT_EQ(dm_current_engine()->arg_vector[10], nullptr);
    EXPECT_EQ(dm_parse_args(nullptr), 0);
}

TEST_F(DmRegistry, StatusVariablesKeepTextsAndLongs)
{
    EXPECT_STREQ(dm_stvar_name(7), "@dmretcode");
    EXPECT_EQ(dm_stvar_name(21), nullptr);
    EXPECT_EQ(dm_stvar_ltofield(DM_SV_TMP, 3, 42), 0);
    EXPECT_STREQ(dm_stvar_fptr(DM_SV_TMP, 3), "42");
    EXPECT_EQ(dm_stvar_ltofield(DM_SV_TMP, 21, 1), -1);
    EXPECT_EQ(dm_stvar_putfield(21, 1, "x"), -1);
    // Occurrence -1 writes to the place that occurrence 1 reads, and a stored text is converted
    // when it is asked for as a long: "17" gives 17.
    EXPECT_EQ(dm_stvar_putfield(DM_SV_RETMSG, -1, "17"), 0);
    EXPECT_EQ(dm_stvar_lngval(DM_SV_RETMSG, 1), 17);
    dm_stvar_ltofield(DM_SV_RETCODE, -1, -53255);
    EXPECT_EQ(at_var("@dmretcode"), "-53255");
    EXPECT_EQ(at_var("@sm_tm_initialized"), "0");
    // The per-engine variables appear with the first engine, as wide as the widest one.
    EXPECT_EQ(at_var("@dmengerrcode"), "<none>");
    recording::Setup wide;
    // The widths come from the setup: errcode_occurs makes three occurrences of the error code,
    // and DM_CAP_WARN_FLAGS goes with eight of the warning code.
    wide.errcode_occurs = 3;
    wide.caps = DM_CAP_WARN_FLAGS;
    ASSERT_EQ(engine(0).register_as("wide", wide), 0);
    EXPECT_EQ(at_var("@dmengerrcode"), "0");
    EXPECT_EQ(at_var("@dmengerrdesc"), "-1");
    EXPECT_EQ(at_var("@dmerrsqlstate"), "00000");
    EXPECT_EQ(dm_stvar_occurrences(DM_SV_ENGERRCODE), 3);
    EXPECT_EQ(dm_stvar_occurrences(DM_SV_ENGWARNCODE), 8);
    EXPECT_EQ(at_var("@dmengerrcode", 3), "");
}

TEST_F(DmRegistry, ScriptFunctionsAreInstalled)
{
    ASSERT_EQ(engine(0).register_as("scripted"), 0);
    module("fn", "proc main\n"
                 "call emit(dm_is_engine(\"scripted\"))\ncall emit(dm_is_engine(\"no\"))\n"
                 "call emit(dm_set_trace_import(1))\ncall emit(dm_get_trace_import())\n"
                 "call emit(dm_set_max_fetches(3))\ncall emit(dm_set_max_rows_per_fetch(5000))\n"
                 "call emit(dm_convert_empty(1))\n");
    ASSERT_EQ(make_public("fn"), 0);
    sm_kslcall("main");
    // The values follow the order of the calls. The sixth shows a limit: 5000 rows per fetch are
    // asked for and 1000 is answered.
    EXPECT_EQ(out(), "1|0|1|1|3|1000|0");
    // The script lowered this setting to 3; it is raised again so that the low value cannot carry
    // over into a later test.
    dm_set_max_fetches(1000);
}

} // namespace
} // namespace dm_test

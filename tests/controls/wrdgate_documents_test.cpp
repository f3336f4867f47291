// Documents from templates, natively: the ODBC road on the sample practice database with the
// stand-in word processor's model behind the operations, the ADO road as far as this machine
// has ADO (none: its connection fails), and the failure table: a cancelled dialog, a server that
// cannot be created, a missing or failing macro, a template without headers or footers, database
// errors, and every object but the shown application released.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

#include "controls/common/odbc_errors.h"
#include "tests/controls/wrdgate_support.h"

namespace controls_test {
namespace {

// Letters are made end to end against a model of the word processor, with the server's texts,
// calls, live objects and the user's boxes compared afterwards. A test first fills the control's
// numbered statement and select slots, writes a template, makes the document through one of the
// two database roads, and then reads the model's state. The ODBC tests query a sample database
// through the harness. The ADO tests replace the database with scripted connections and recordsets
// that share one call log, so the order of opening and closing can be compared too. Most entry
// calls return 0 even when they fail, so the checks after them tell success from failure.
const char kPatient[] = "SELECT chart_number, last_name_first_name, birth_date FROM kvn_patient WHERE chart_number = 1016";

// The statements of a letter to patient 1016 and the names of their placeholders.
void fill_letter_slots(WrdgateControlData &c)
{
    // The slot number ties a statement to its select list: statement 0 is read with the names of
    // select slot 0.
    c.SqlInit(0, kPatient);
    // Names go to columns by position, not by column name: "name" is second and so takes
    // last_name_first_name. The blank before the comma is trimmed, otherwise the search would be
    // for "[name ]".
    c.SelectInit(0, "chart_number, name ,birth_date");
    // A gap (slot 1), then a second statement whose "name" the first already filled, and a
    // value with blanks around it.
    c.SqlInit(2, "SELECT last_name_first_name, '  Dr. Adler  ' FROM kvn_patient WHERE chart_number = 1001");
    // By the time slot 2 runs, the first statement has replaced each [name], so the name of
    // patient 1001 appears nowhere in the expected letter. Only the title still finds its
    // placeholder, and its value arrives without the blanks.
    c.SelectInit(2, "name, title");
}

TEST(WrdgateOdbc, ALetterIsFilledFromTheFirstRowsAndHandedToTheMacroAndShown)
{
    WrdHarness h;
    fill_letter_slots(h.control);
    // An arbitrary window value, set before the document is made so that it can be recognised as
    // the macro's fourth argument.
    h.control.wrd_on_set_client_site(true, 0x0004A1C2u);
    const std::string templ = h.write_template("letter.dot", letter_template());
    EXPECT_EQ(h.make_odbc(templ), 0);
    // The template spells the placeholders [NAME], [title] and [Title] while the slots use lower
    // case, so this text also shows that the search ignores case and replaces more than one
    // occurrence.
    EXPECT_EQ(h.server.story_text(kWpMainStory),
              "Dear O'Brien, Paul,\nchart 1016, born 19550426.\nDr. Adler Dr. Adler");
    EXPECT_EQ(h.server.story_text(kWpHeader), "Patient: O'Brien, Paul");
    EXPECT_EQ(h.server.story_text(kWpFooter), "Page footer O'Brien, Paul");
    EXPECT_EQ(h.server.story_text(kWpFirstHeader), "First 1016");
    EXPECT_EQ(h.server.story_text(kWpFirstFooter), "End O'Brien, Paul");
    // Filling headers and footers switches the view away from the main text; the user must get the
    // document with the view switched back.
    EXPECT_EQ(h.server.seek_view(), kWpMainStory);
    EXPECT_TRUE(h.server.visible());
    EXPECT_TRUE(h.server.activated());
    EXPECT_FALSE(h.server.quit());
    // The application has to stay alive because the user now works in it. Any other name in this
    // list would be a reference that was not released.
    EXPECT_EQ(h.server.live_objects(), std::vector<std::string>{"Application#1"});
    EXPECT_TRUE(h.services.boxes.empty());

    // The macro's arguments: the ADO string, update_sql, the path, the container's window, 26
    // omitted.
    ASSERT_EQ(h.server.macro_name(), "SetParameters");
    const std::vector<WpValue> &args = h.server.macro_args();
    ASSERT_EQ(args.size(), 30u);
    EXPECT_EQ(args[0], WpValue::ref_text("Provider=MSDASQL.1;Persist Security Info=False;Data Source=vndocs;User ID=;Password="));
    EXPECT_EQ(args[1], WpValue::ref_text("update kvn_document set page_count = 1"));
    EXPECT_EQ(args[2], WpValue::ref_text("C:\\docs\\new.doc"));
    // The window set through the client site above, passed as a 32-bit integer by reference.
    EXPECT_EQ(args[3], WpValue::ref_long(0x0004A1C2));
    EXPECT_EQ(args[3].vt, kWpI4);
    // Indexes 4 to 29 are the 26 omitted arguments. Each must still be present and passed by
    // reference, as the macro call takes a fixed 30.
    for (size_t i = 4; i < args.size(); i++)
        EXPECT_TRUE(args[i].is_omitted() && args[i].by_ref) << i;

    // The debug lines in order, the gap skipped without one, no password anywhere.
    const std::string debug = h.debug_text();
    // Three slots exist but only two "Process SQL" lines are expected, since slot 1 is empty. The
    // template path follows "by template" without a blank, and the comparison is exact, so
    // changing a debug text means changing it here as well.
    EXPECT_EQ(debug, "Call MakeNewDocODBC: " + templ + " C:\\docs\\new.doc vndocs update kvn_document set page_count = 1\n"
                     "Connect database: Provider=MSDASQL.1;Persist Security Info=False;Data Source=vndocs;User ID=;Password=\n"
                     "Create Word App\nMake new doc by template" + templ + "\nReplace placeholders\n"
                     "Process SQL: " + kPatient + "\nProcess SQL: " + h.control.statement_slots().at(2) +
                     "\nSet Parameters\nSet visible\n");
    // The slots are only read.
    EXPECT_EQ(h.control.statement_slots().size(), 3u);
}

TEST(WrdgateOdbc, TheOperationsReachTheServerWithTheirKindsAndValues)
{
    WrdHarness h;
    h.control.SqlInit(0, "SELECT 'x'");
    h.control.SelectInit(0, "a");
    const std::string templ = h.write_template("t.dot", letter_template(false));
    h.make_odbc(templ);
    const auto calls = h.journal_lines("call ");
    // Whole lines are compared, so the object number, the call number, and the kind, value and
    // by-reference mark of each argument must all agree.
    const auto has = [&](const std::string &line) { return std::find(calls.begin(), calls.end(), line) != calls.end(); };
    EXPECT_TRUE(has("call Documents#2 14 method (ref BSTR:" + templ + ", ref I2:0, ref ERROR:0x80020004, ref I2:1)"));
    // The placeholder is searched with its brackets, "[a]" for the name "a", and the replacement
    // "x" is the value the statement returned.
    EXPECT_TRUE(has("call Find#8 444 method (ref BSTR:[a], ref I2:0, ref I2:0, ref I2:0, ref I2:0, ref I2:0, ref I2:1, "
                    "ref I4:1, ref I2:0, ref BSTR:x, ref I4:2, ref I2:0, ref I2:0, ref I2:0, ref I2:0)"));
    EXPECT_TRUE(has("call Selection#7 504 method (ref I4:6, ref ERROR:0x80020004)"));
    EXPECT_TRUE(has("call View#6 28 put (I4:9)"));
    EXPECT_TRUE(has("call Application#1 23 put (BOOL:-1)"));
    EXPECT_TRUE(has("call Application#1 385 method ()"));
    EXPECT_TRUE(has("call Application#1 6 get ()"));
    // Without headers and footers the two guarded blocks end at their first switch.
    const auto seeks = h.journal_lines("call View#6 28");
    // Each block fails at its own first switch, 9 and then 5, and the put of 0 still follows. A
    // failure in the header block therefore skips neither the footer block nor the way back.
    EXPECT_EQ(seeks, (std::vector<std::string>{"call View#6 28 put (I4:9)", "call View#6 28 put (I4:5)",
                                               "call View#6 28 put (I4:0)"}));
    // The template has no [a], so the search recorded above finds nothing and the text stays as
    // written.
    EXPECT_EQ(h.server.story_text(kWpMainStory), "Dear [NAME],\nchart [chart_number], born [birth_date].\n[title] [Title]");
    EXPECT_TRUE(h.server.visible());
}

TEST(WrdgateOdbc, ResultsAndSlotsThatFillNothingReplaceNothing)
{
    // A null select means that SelectInit is not called, which differs from setting an empty list.
    // The first row names a placeholder that the template does contain, so the unchanged text
    // there can only come from the empty result.
    const struct {
        const char *statement, *select, *main;
    } cases[] = {
        // An empty result.
        {"SELECT chart_number FROM kvn_patient WHERE chart_number = -1", "chart_number",
         "Dear [NAME],\nchart [chart_number], born [birth_date].\n[title] [Title]"},
        // "[]" gets column 1; no select slot at all names nothing.
        {"SELECT 'a', 'Ms.' , 'c'", "a, ,c", "Dear [NAME],\nchart [chart_number], born [birth_date].\n[title] [Title]"},
        {"SELECT 1", nullptr, "Dear [NAME],\nchart [chart_number], born [birth_date].\n[title] [Title]"},
    };
    for (const auto &c : cases) {
        WrdHarness h;
        h.control.SqlInit(0, c.statement);
        if (c.select)
            h.control.SelectInit(0, c.select);
        const std::string templ = h.write_template("t.dot", wp_template_parse(
            "=main\nDear [NAME],\nchart [chart_number], born [birth_date].\n[title] [Title]\n=macro SetParameters\n"));
        EXPECT_EQ(h.make_odbc(templ), 0);
        EXPECT_EQ(h.server.story_text(kWpMainStory), c.main) << c.statement;
        EXPECT_TRUE(h.server.visible()) << c.statement;
        // The conversion to std::string makes this a comparison of texts; two const char pointers
        // would be compared by address.
        if (c.select && std::string(c.select) == "a, ,c") {
            // The blank middle name keeps its place and is searched as "[]" exactly once. That is
            // harmless here because the template has no such text.
            EXPECT_EQ(h.journal_lines("call Find#8 444 method (ref BSTR:[]").size(), 1u);
        }
    }
}

TEST(WrdgateOdbc, TheTemplateIsTheFileOrTheDialogsChoiceAndACancelDoesNothing)
{
    WrdHarness h;
    h.write_template("letter.dot", letter_template());
    // A folder: the dialog opens on it, with or without the final separator.
    for (const std::string &folder : {h.dir.string(), h.dir.string() + "/"}) {
        // The answer is the bare name as the dialog lists it; the folder and ".dot" are added to
        // it afterwards. It is set again in each round so that both dialogs have an answer.
        h.services.dialog_answers = {"letter"};
        h.make_odbc(folder);
        // Calling back() on an empty vector is undefined, so the test must stop here if no
        // document was made.
        ASSERT_FALSE(h.server.documents().empty());
        // A folder without a final separator gets a backslash, while one ending in "/" is used as
        // it is, so no second separator appears.
        EXPECT_EQ(h.server.documents().back().template_path, h.dir.string() + (folder.back() == '/' ? "/" : "\\") + "letter.dot");
        EXPECT_EQ(h.services.dialog_folders.back(), folder);
    }
    // Cancelled: no connection, no server.
    WrdHarness cancelled;
    // This harness has no dialog answer, which counts as a cancel. The data source does not exist
    // either, so an attempt to connect would leave a "Connect" line in the debug text.
    cancelled.make_odbc(cancelled.dir.string(), "no-such-dsn");
    EXPECT_EQ(cancelled.services.dialog_folders.size(), 1u);
    EXPECT_TRUE(cancelled.server.journal().empty());
    EXPECT_EQ(cancelled.debug_text().find("Connect"), std::string::npos);
}

TEST(WrdgateOdbc, FailuresShowTheirBoxOrLineOrLeaveAsErrorsAndReleaseWhatWasMade)
{
    // No connection: a debug line, no server.
    {
        WrdHarness h;
        const std::string templ = h.write_template("t.dot", letter_template());
        // The password is passed only to show that the failing road does not write it to the debug
        // text. The result is 0 here as well.
        EXPECT_EQ(h.make_odbc(templ, "no-such-dsn", "u", "hidden-pw"), 0);
        EXPECT_NE(h.debug_text().find("Can't connect to database\n"), std::string::npos);
        EXPECT_EQ(h.debug_text().find("hidden-pw"), std::string::npos);
        EXPECT_TRUE(h.server.journal().empty());
        EXPECT_TRUE(h.services.boxes.empty());
    }
    // Creation failing: the box, result 0.
    {
        WrdHarness h(wp_switches_parse("create"));
        EXPECT_EQ(h.make_odbc(h.write_template("t.dot", letter_template())), 0);
        // One box and no exception: a server that cannot be created is reported to the user,
        // unlike the later failures below, which reach the caller as errors.
        EXPECT_EQ(h.services.boxes, std::vector<std::string>{"Couldn't start Word and get Application object."});
    }
    // The macro missing or failing, Add failing, a statement failing, a name beyond the
    // columns: the server's or the database's text reaches the caller; not shown, not quit.
    const struct {
        // The error column is the server's exact text for a WpFault but only a part of the
        // database's text for an OdbcError. It is empty where the error code is checked instead,
        // as for "a, b" on a result with a single column.
        const char *switches, *macro, *statement, *select, *error;
    } cases[] = {
        {"", "=macro Other", "SELECT 1", "a", "Unable to run the specified macro"},
        {"", "=macro SetParameters fails The document is locked.", "SELECT 1", "a", "The document is locked."},
        {"add", "=macro SetParameters", "SELECT 1", "a", "The document could not be created."},
        {"", "=macro SetParameters", "SELECT a FROM nowhere", "a", "nowhere"},
        {"", "=macro SetParameters", "SELECT 1", "a, b", ""},
    };
    for (const auto &c : cases) {
        WrdHarness h(wp_switches_parse(c.switches));
        h.control.SqlInit(0, c.statement);
        h.control.SelectInit(0, c.select);
        const std::string templ = h.write_template("t.dot", letter_template(true, c.macro));
        try {
            h.make_odbc(templ);
            // Reached only when nothing was thrown. Without it a case that wrongly succeeded would
            // pass both handlers unnoticed.
            ADD_FAILURE() << "no error: " << c.macro;
        } catch (const WpFault &fault) {
            EXPECT_EQ(fault.what(), std::string(c.error));
        } catch (const OdbcError &error) {
            EXPECT_NE(error.text().find(c.error), std::string::npos) << error.text();
            // An empty text is found in any string, so the check above proves nothing for this
            // case and the code has to decide.
            if (!*c.error) {
                EXPECT_EQ(error.code(), kOdbcFieldNotFound);
            }
        }
        EXPECT_FALSE(h.server.visible()) << c.macro;
        // On this road an error leaves without telling the word processor to quit; the ADO road
        // does quit, as the NULL case further down expects.
        EXPECT_FALSE(h.server.quit()) << c.macro;
        EXPECT_TRUE(h.server.live_objects().empty()) << c.macro << ": " << h.server.live_objects().size();
        EXPECT_TRUE(h.services.boxes.empty());
        // A failed run must leave the slots as they were, so that the caller can try again with
        // the same statements.
        EXPECT_EQ(h.control.statement_slots().texts(), std::vector<std::string>{c.statement});
    }
}

TEST(WrdgateAdo, WithoutAdoTheConnectionFailsWithItsDescriptionAndNoPasswordIsLogged)
{
    WrdHarness h;
    h.control.SqlInit(0, kPatient);
    const std::string templ = h.write_template("t.dot", letter_template());
    // The password holds a semicolon, which would need quoting in the real connection string. The
    // debug line must still end at an empty "Password=".
    EXPECT_EQ(h.control.MakeNewDoc(templ, "C:\\d.doc", "Practice.DSN", "", "", "pw;x"), 0);
    EXPECT_EQ(h.debug_text(), "Connect database: Provider=MSDASQL.1;Persist Security Info=False;FILEDSN=Practice.DSN;"
                              "User ID=;Password=\nFailed to connect databaseClass not registered\n");
    // A failed connection shows a box on this road, whereas the ODBC road leaves only a debug
    // line.
    EXPECT_EQ(h.services.boxes, std::vector<std::string>{"Class not registered"});
    EXPECT_TRUE(h.server.journal().empty());
}

// ADO as the road sees it, from rows given here: column names and values, NULL as a value that
// converts to no text, and what was opened and closed.
struct AdoRows {
    // Parallel to first_row: the name at an index belongs to the value at the same index.
    std::vector<std::string> names;
    std::vector<std::optional<std::string>> first_row; // empty: an empty result
    bool fail_close = false;
};

// Connections and recordsets made from this object keep a reference to it and append to its call
// log, so it must outlive them. The boxes are recorded by the base class.
class ScriptedAdo : public RecordingWrdServices {
public:
    // The key is the exact statement text; a statement without an entry fails when it is opened.
    std::map<std::string, AdoRows> results; // by statement
    std::vector<std::string> calls;

    std::unique_ptr<WrdAdoConnection> ado_connect(const std::string &connection_string) override;
};

// Offers a single row and must be opened before it is read, because the row pointer is null until
// then.
class ScriptedRecordset : public WrdAdoRecordset {
public:
    explicit ScriptedRecordset(ScriptedAdo &ado) : ado_(ado) {}
    void open(const std::string &sql) override
    {
        ado_.calls.push_back("open " + sql);
        const auto found = ado_.results.find(sql);
        if (found == ado_.results.end())
            throw WrdAdoError("Syntax error in " + sql);
        // Points into the map instead of copying. Map elements do not move when others are added,
        // so the pointer holds as long as this entry is not removed.
        rows_ = &found->second;
    }
    bool at_end() override { return rows_->first_row.empty(); }
    long field_count() override { return static_cast<long>(rows_->names.size()); }
    std::string field_name(long index) override { return rows_->names.at(static_cast<size_t>(index)); }
    std::string field_text(long index) override
    {
        const auto &value = rows_->first_row.at(static_cast<size_t>(index));
        // NULL is reported as a failing conversion, which is what drives the quit in the second
        // half of the test below.
        if (!value)
            throw WrdAdoError("Type mismatch.");
        return *value;
    }
    void close() override { ado_.calls.push_back("close recordset"); }

private:
    ScriptedAdo &ado_;
    const AdoRows *rows_ = nullptr;
};

class ScriptedConnection : public WrdAdoConnection {
public:
    explicit ScriptedConnection(ScriptedAdo &ado) : ado_(ado) {}
    std::unique_ptr<WrdAdoRecordset> new_recordset() override { return std::make_unique<ScriptedRecordset>(ado_); }
    void close() override
    {
        ado_.calls.push_back("close connection");
        // Closing fails each time, after it was logged. A document made in spite of it shows that
        // this error reaches neither the caller nor the user.
        throw WrdAdoError("closing is refused");
    }

private:
    ScriptedAdo &ado_;
};

std::unique_ptr<WrdAdoConnection> ScriptedAdo::ado_connect(const std::string &connection_string)
{
    calls.push_back("connect " + connection_string);
    return std::make_unique<ScriptedConnection>(*this);
}

TEST(WrdgateAdo, PlaceholdersAreTheColumnNamesAndANullQuitsTheWordProcessor)
{
    WpServer server;
    WpModelFactory factory(server);
    ScriptedAdo ado;
    WrdgateControlData control(ado, factory);
    // Used only for its folder and template writer; the control and server under test are the ones
    // declared above.
    WrdHarness files;
    const std::string templ = files.write_template("t.dot", letter_template());
    // No select slots are set in this test: the recordset's own column names serve as
    // placeholders. The blanks around the name are trimmed before it is inserted.
    ado.results["a"] = {{"name", "chart_number"}, {std::string("  O'Brien, Paul "), std::string("1016")}};
    // "Other" must not appear in the letter, since statement "a" has already replaced [NAME].
    ado.results["b"] = {{"name", "title"}, {std::string("Other"), std::string("Dr.")}};
    ado.results["empty"] = {{"name"}, {}};
    control.SqlInit(0, "a");
    // Slot 1 stays empty, and the log below has no "open" for it.
    control.SqlInit(2, "empty");
    control.SqlInit(3, "b");
    EXPECT_EQ(control.MakeNewDoc(templ, "C:\\d.doc", "vndocs", "upd", "u", "p;w"), 0);
    EXPECT_EQ(server.story_text(kWpMainStory), "Dear O'Brien, Paul,\nchart 1016, born [birth_date].\nDr. Dr.");
    // Each recordset is closed before the next is opened, the empty one included, and the
    // connection is closed once at the end.
    EXPECT_EQ(ado.calls, (std::vector<std::string>{
                             "connect Provider=MSDASQL.1;Persist Security Info=False;Data Source=vndocs;User ID=u;Password=\"p;w\"",
                             "open a", "close recordset", "open empty", "close recordset", "open b", "close recordset",
                             "close connection"}));
    EXPECT_TRUE(server.visible());
    // The macro receives the password, quoted because of its semicolon, although the debug line
    // leaves it out.
    EXPECT_EQ(server.macro_args().at(0).text, "Provider=MSDASQL.1;Persist Security Info=False;Data Source=vndocs;User ID=u;Password=\"p;w\"");
    EXPECT_TRUE(ado.boxes.empty());

    // A NULL value: the word processor is told to quit, the box shows ADO's text.
    WpServer second;
    WpModelFactory second_factory(second);
    ScriptedAdo failing;
    WrdgateControlData failing_control(failing, second_factory);
    std::vector<std::string> lines;
    failing_control.SetDebugMode(true);
    failing_control.on_debug_line = [&](const std::string &line) { lines.push_back(line); };
    failing.results["n"] = {{"name"}, {std::nullopt}};
    failing_control.SqlInit(0, "n");
    // The error is caught inside, so the caller sees 0 and learns of it only through the box and
    // the debug line.
    EXPECT_EQ(failing_control.MakeNewDoc(templ, "", "vndocs", "", "", ""), 0);
    EXPECT_TRUE(second.quit());
    EXPECT_FALSE(second.visible());
    // After the quit even the application is released, in contrast to a successful run, where it
    // stays.
    EXPECT_TRUE(second.live_objects().empty());
    EXPECT_EQ(failing.boxes, std::vector<std::string>{"Type mismatch."});
    EXPECT_EQ(lines.back(), "Quit by exceptionType mismatch.");
    // Counted, not just searched for, so that a second quit during the cleanup would fail the
    // test.
    EXPECT_EQ(std::count(second.journal().begin(), second.journal().end(),
                         "call Application#1 1105 method (ref ERROR:0x80020004, ref ERROR:0x80020004, ref ERROR:0x80020004)"),
              1);
}

} // namespace
} // namespace controls_test

// Transaction state exported from the real transaction manager and imported back: a list of
// patients selected on the built-in engine, changed, exported, wiped and imported, then saved as
// if nothing had happened; VIEW mode and the all-rows flag; whole screens; the file forms.
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>

#include "tests/foundation/test_support.h"
#include "tests/tm/tm_support.h"
#include "tm/images/tm_images.h"
#include "tm/lists/tm_lists.h"
#include "tm/model/tm_model.h"
#include "vnt/dm_bi.h"
#include "vnt/dm_qdb.h"
#include "vnt/sm_field.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_rules.h"
#include "vnt/sm_screen_event.h"
#include "vnt/sm_tm_export.h"

namespace tm_test {
namespace {

// Exports the state of a running transaction as bytes, destroys that state, imports the bytes and
// checks that the same state is back. Buffer is the stream: write appends to its bytes and read
// moves a position through them, so a second import needs a fresh Buffer. The usual path is
// change_rows(), a copy of state(), an export, wipe(), an import and a comparison. state() shows
// what the transaction manager remembers about the rows and rows() what the fields hold; the two
// can differ, because an export may leave out the text of unchanged rows. SetUp starts the
// transaction "main" on the view plist that these helpers rely on.
struct Buffer {
    std::string bytes;
    std::size_t at = 0;
    // Takes the whole block and says so by returning count. The object arrives as a plain pointer
    // because the export passes it through without knowing its type.
    static int write(void *self, char *data, int count)
    {
        static_cast<Buffer *>(self)->bytes.append(data, static_cast<std::size_t>(count));
        return count;
    }
    static int read(void *self, char *data, int count)
    {
        auto *b = static_cast<Buffer *>(self);
        // Gives what is left when less remains than was asked for: with 10 bytes, position 8 and a
        // request for 4, it gives 2, and 0 from then on. The position cannot pass the end, so the
        // subtraction does not wrap.
        int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(count), b->bytes.size() - b->at));
        b->bytes.copy(data, static_cast<std::size_t>(n), b->at);
        b->at += static_cast<std::size_t>(n);
        return n;
    }
};

class TmExportLive : public TmTest {
protected:
    test_support::TempDir dir;
    void SetUp() override
    {
        TmTest::SetUp();
        // A fatal check inside make_clinic ends only that helper; the wrapper makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(make_clinic(dir.path(), {"1, 'Adams'", "2, 'Brown'", "3, 'Clark'", "5, 'Evans'"}));
        ASSERT_EQ(dm_dbi6_init(), 0);
        open("tmlist");
        // Set before the first SELECT, so the rows come in order of num and the tests can compare
        // them as fixed text.
        ASSERT_EQ(tm_tag_set(tm_find_view_object("plist"), DM_SORT, "num", 0), 0);
        ASSERT_EQ(sm_tm_command("START main plist"), 0);
    }
    void TearDown() override
    {
        // Finished before the base class takes down what the transaction uses. The result is not
        // checked, so teardown goes on whatever the test left behind.
        sm_tm_command("FINISH");
        TmTest::TearDown();
    }

    static std::string rows()
    {
        std::string out;
        // The row count comes from num alone. An empty row inside the list still gives " |", which
        // is how rows missing from a stream become visible.
        for (int o = 1; o <= sm_n_num_occurs("num"); ++o)
            out += tm_field_text("num", o) + " " + tm_field_text("family", o) + "|";
        return out;
    }

    // The record's state that an import must give back.
    static std::string state()
    {
        // Looked up again on each call rather than kept, as an import or a new START may replace
        // the record.
        TmTableViewRec *rec = tm_find_view("plist");
        if (!rec)
            return "no record";
        // One string for the ranges, the before images with their keys and old values, and the
        // deleted count, so a single comparison covers them and a mismatch prints both sides.
        std::string out = "ranges";
        for (const TmFetchedRange &r : rec->ranges)
            out += " " + std::to_string(r.first) + "-" + std::to_string(r.last);
        out += "; images";
        for (const TmBeforeImage &i : rec->images) {
            out += " [" + std::to_string(i.status) + " " + std::to_string(i.occurrence);
            for (const std::string &k : i.keys)
                out += " k=" + k;
            for (const std::string &v : i.values)
                out += " v=" + v;
            out += "]";
        }
        return out + "; deleted " + std::to_string(rec->deleted_count);
    }

    // Forgets what the import must rebuild: images, ranges, counts and the member fields.
    static void wipe()
    {
        TmTableViewRec *rec = tm_find_view("plist");
        // With capture on, clearing the fields could be recorded as edits and fill the image list
        // just emptied. It goes on again at the end so that later changes are tracked.
        tm_set_capture(false);
        rec->images.clear();
        rec->ranges.clear();
        rec->deleted_count = 0;
        sm_n_clear_array("num");
        sm_n_clear_array("family");
        tm_set_capture(true);
    }

    // Selected, then row 2 changed, a row 5 added and row 1 deleted.
    static void change_rows()
    {
        ASSERT_EQ(sm_tm_command("SELECT"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
        ASSERT_EQ(sm_i_putfield("family", 2, "Baker"), 0);
        ASSERT_EQ(sm_i_putfield("num", 5, "6"), 0);
        ASSERT_EQ(sm_i_putfield("family", 5, "Dunn"), 0);
        // Deleted last, because the rows behind it move up: Baker goes from row 2 to 1 and the new
        // row from 5 to 4. Done earlier, it would make the row numbers above wrong.
        ASSERT_EQ(sm_i_doccur("num", 1, 1), 1);
        ASSERT_EQ(rows(), "2 Baker|3 Clark|5 Evans|6 Dunn|");
    }
};

TEST_F(TmExportLive, AnUpdateComesBackAndSavesAsIfNeverExported)
{
    change_rows();
    std::string before = state();
    Buffer stream;
    ASSERT_EQ(sm_tm_export_data(&stream, Buffer::write, 0), 0);
    // Names follow their length: 05 stands before the five letters of plist.
    EXPECT_NE(stream.bytes.find("T05plist\n"), std::string::npos) << stream.bytes;
    EXPECT_NE(stream.bytes.find("u02\n"), std::string::npos) << "the unchanged rows 2 and 3 are counted";
    wipe();
    // Makes sure the wipe really lost something; otherwise the comparison after the import would
    // prove nothing.
    ASSERT_NE(state(), before);
    ASSERT_EQ(sm_tm_import_data(&stream, Buffer::read), 0);
    EXPECT_EQ(state(), before) << stream.bytes;
    EXPECT_EQ(rows(), "2 Baker| | |6 Dunn|") << "unchanged rows are not in the stream";
    ASSERT_EQ(sm_tm_command("SAVE"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
    // Closing and selecting again reads the rows from the database, so the last comparison is
    // about what SAVE stored. Clark and Evans are whole there: the two rows left blank by the
    // import were not saved as changes.
    ASSERT_EQ(sm_tm_command("CLOSE"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_EQ(rows(), "2 Baker|3 Clark|5 Evans|6 Dunn|");
}

TEST_F(TmExportLive, TheAllFlagWritesEveryRow)
{
    change_rows();
    std::string before = state();
    Buffer stream;
    ASSERT_EQ(sm_tm_export_data(&stream, Buffer::write, 1), 0);
    // With the flag set, unchanged rows are written out and not counted, so no line starts with u.
    EXPECT_EQ(stream.bytes.find("\nu"), std::string::npos) << stream.bytes;
    wipe();
    ASSERT_EQ(sm_tm_import_data(&stream, Buffer::read), 0);
    EXPECT_EQ(state(), before);
    // Unlike the import without the flag, Clark and Evans are back in the fields too.
    EXPECT_EQ(rows(), "2 Baker|3 Clark|5 Evans|6 Dunn|");
    // A mode change applies styles, whose bit changes capture nothing.
    ASSERT_EQ(sm_tm_command("CHANGE main"), 0);
    EXPECT_EQ(state(), before);
    ASSERT_EQ(sm_tm_command("SAVE"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
    ASSERT_EQ(sm_tm_command("CLOSE"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_EQ(rows(), "2 Baker|3 Clark|5 Evans|6 Dunn|");
}

TEST_F(TmExportLive, ViewModeWritesOnlyCountsUnlessAllRowsAreAsked)
{
    ASSERT_EQ(sm_tm_command("VIEW"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
    ASSERT_EQ(rows(), "1 Adams|2 Brown|3 Clark|5 Evans|");
    Buffer counted, every;
    ASSERT_EQ(sm_tm_export_data(&counted, Buffer::write, 0), 0);
    ASSERT_EQ(sm_tm_export_data(&every, Buffer::write, 1), 0);
    // Four rows were viewed and none changed, so they shrink to one count and no d line carries
    // data.
    EXPECT_NE(counted.bytes.find("\nu04\n"), std::string::npos) << counted.bytes;
    EXPECT_EQ(counted.bytes.find("\nd"), std::string::npos) << counted.bytes;
    EXPECT_NE(every.bytes.find("d05Evans\n"), std::string::npos) << every.bytes;
    ASSERT_EQ(sm_tm_import_data(&counted, Buffer::read), 0);
    EXPECT_EQ(rows(), "") << "the members are cleared, the rows not written stay empty";
    EXPECT_EQ(sm_i_bitop("num", 4, BIT_TST, SM_NBIT_VALIDED), 1) << "rows counted are marked validated";
    // Imported over the result of the first stream: the rows must come from the d lines, since the
    // fields are empty at this point.
    ASSERT_EQ(sm_tm_import_data(&every, Buffer::read), 0);
    EXPECT_EQ(rows(), "1 Adams|2 Brown|3 Clark|5 Evans|");
}

TEST_F(TmExportLive, RefusedStreamsChangeNothing)
{
    change_rows();
    std::string before = state();
    Buffer good;
    ASSERT_EQ(sm_tm_export_data(&good, Buffer::write, 0), 0);
    // Cut at every byte: refused, nothing changed.
    for (std::size_t cut = 0; cut < good.bytes.size(); cut++) {
        Buffer stream{good.bytes.substr(0, cut)};
        ASSERT_EQ(sm_tm_import_data(&stream, Buffer::read), -1) << cut;
    }
    EXPECT_EQ(state(), before);
    // A table view the transaction does not have; a range past the arrays.
    std::string unknown = good.bytes;
    // The length changes with the name, 05 to 06, so the stream stays well formed and is refused
    // for the unknown view alone.
    unknown.replace(unknown.find("T05plist"), 8, "T06noview");
    std::string far = good.bytes;
    // Points just behind the S, so the replacement runs to the end of that line. The new text
    // reads as 01 and 1ff, a range from 1 to 255, far beyond the rows of the arrays.
    std::size_t s = far.find("\nS") + 2;
    far.replace(s, far.find('\n', s) - s, "011ff");
    std::string image_far = good.bytes;
    std::size_t d = image_far.find("\nD") + 2;
    image_far.replace(d, image_far.find('\n', d) - d, "81" "1ff");  // a live image of occurrence 255
    for (const std::string &bytes : {unknown, far, image_far}) {
        Buffer stream{bytes};
        EXPECT_EQ(sm_tm_import_data(&stream, Buffer::read), -1) << bytes;
    }
    EXPECT_EQ(state(), before);
    EXPECT_EQ(sm_tm_import_data(&good, nullptr), -1);
    EXPECT_EQ(sm_tm_export_data(&good, nullptr, 0), -1);
}

TEST_F(TmExportLive, OneTableViewOrItsServerView)
{
    change_rows();
    std::string before = state();
    Buffer stream;
    ASSERT_EQ(tm_export_tv(&stream, Buffer::write, 0, "plist"), 0);
    wipe();
    // A second stream with the same bytes, read from the start. The refused import uses it up,
    // which leaves the first one unread for the import that must succeed.
    Buffer copy{stream.bytes};
    EXPECT_EQ(tm_import_tv(&copy, Buffer::read, "nosuch"), -1);
    ASSERT_EQ(tm_import_tv(&stream, Buffer::read, "plist"), 0);
    EXPECT_EQ(state(), before);
    Buffer server;
    ASSERT_EQ(tm_export_sv(&server, Buffer::write, 0, "plist"), 0);
    // Reading moves only the position, so copy still holds the bytes of the single view's export
    // to compare with.
    EXPECT_EQ(server.bytes, copy.bytes);
    wipe();
    ASSERT_EQ(tm_import_sv(&server, Buffer::read, "plist"), 0);
    EXPECT_EQ(state(), before);
}

TEST_F(TmExportLive, AScreenStartsItsTransactionsAgain)
{
    change_rows();
    std::string before = state();
    Buffer stream;
    // The screen's own transaction, started when it opened, goes first: the export is of "main".
    std::string own = tm_screen_tran_name(sm_cur_screen);
    ASSERT_EQ(sm_tm_command(("CHANGE " + own).c_str()), 0);
    ASSERT_EQ(sm_tm_command("FINISH"), 0);
    ASSERT_EQ(sm_tm_command("CHANGE main"), 0);
    ASSERT_EQ(sm_tm_export_screen_data(&stream, Buffer::write, 1), 0);
    // The line holds two parts after the Z: 04 for the mode, which comes back as TM_UPDATE_MODE
    // below, and 04 for the length of main.
    EXPECT_EQ(stream.bytes.substr(0, 10), "Z0404main\n") << stream.bytes;
    EXPECT_EQ(stream.bytes.substr(stream.bytes.size() - 8), "z04main\n");
    ASSERT_EQ(sm_tm_command("FINISH"), 0);
    // No transaction is left, so the import has to start main itself before it can put the state
    // back.
    ASSERT_EQ(tm_first_transaction(), nullptr);
    ASSERT_EQ(sm_tm_import_screen_data(&stream, Buffer::read), 0) << sm_tm_pinquire(TM_MSG_TEXT);
    ASSERT_NE(tm_current_transaction(), nullptr);
    EXPECT_EQ(tm_current_transaction()->name, "main");
    EXPECT_EQ(tm_current_transaction()->mode, TM_UPDATE_MODE);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(rows(), "2 Baker|3 Clark|5 Evans|6 Dunn|");
}

// Scripts reach the stream forms through a file they name, written and read by the runtime's own
// file routine; a routine of another name is none a script can give.
TEST_F(TmExportLive, ScriptsExportAndImportThroughAFileTheyName)
{
    change_rows();
    std::string before = state();
    // The path as a script's text holds it: "/" for a backslash, which escapes there, and a
    // drive's colon escaped, which would name a variable.
    auto slashed = [](std::string path) {
        // Turns C:\tmp\state.dat into C\:/tmp/state.dat.
        std::string out;
        for (char c : path)
            out += c == '\\' ? std::string("/") : c == ':' ? std::string("\\:") : std::string(1, c);
        return out;
    };
    const std::string file = dir.file("state.dat");
    // The second argument names the file routine: an empty text and "file" are both accepted,
    // while "memory" is refused. Each procedure emits the result of its call, so the outputs can
    // be checked together at the end.
    module("keep", "proc save_state(f)\ncall emit(sm_tm_export_data(f, \"\", 0))\n"
                   "proc load_state(f)\ncall emit(sm_tm_import_data(f, \"file\", 0))\n"
                   "proc save_screen(f)\ncall emit(sm_tm_export_screen_data(f, \"\", 1))\n"
                   "proc elsewhere(f)\ncall emit(sm_tm_export_data(f, \"memory\", 0))\n");
    ASSERT_EQ(make_public("keep"), 0);
    sm_kslcall(("save_state(\"" + slashed(file) + "\")").c_str());
    wipe();
    sm_kslcall(("load_state(\"" + slashed(file) + "\")").c_str());
    EXPECT_EQ(state(), before);
    sm_kslcall(("save_screen(\"" + slashed(file) + "\")").c_str());
    EXPECT_EQ(test_support::read_file(file).substr(0, 1), "Z");
    sm_kslcall(("elsewhere(\"" + slashed(file) + "\")").c_str());
    sm_kslcall(("load_state(\"" + slashed(dir.file("missing.dat")) + "\")").c_str());
    // In order of the calls: the state saved, loaded, the screen saved, then the unknown routine
    // and the missing file refused.
    EXPECT_EQ(out(), "0|0|0|-1|-1") << messages();
}

TEST_F(TmExportLive, TheFileFormsAnswerWhatTheyDid)
{
    std::filesystem::path saved = std::filesystem::current_path();
    // The file forms take no path and use export.dat in the current folder, which belongs to the
    // whole process, so the old one is put back at the end.
    std::filesystem::current_path(dir.path());
    EXPECT_EQ(sm_tm_import_data_fp(), -1) << "no export.dat";
    change_rows();
    std::string before = state();
    ASSERT_EQ(sm_tm_export_data_fp(), 0);
    EXPECT_EQ(sm_tm_ap_exported(tm_field_number("num")), 0) << "marked only in web mode";
    EXPECT_EQ(sm_tm_ap_exported(0), 0);
    wipe();
    ASSERT_EQ(sm_tm_import_data_fp(), 0);
    EXPECT_EQ(state(), before);
    // The unnamed stream is closed at the end of this statement, so the broken text is on disk
    // before the import opens the file. It replaces the good export and stops in the middle of a
    // view.
    std::ofstream("export.dat", std::ios::binary) << "T05plist\nO";
    EXPECT_EQ(sm_tm_import_data_fp(), -1) << "a refused file is no success";
    EXPECT_EQ(state(), before);
    std::filesystem::current_path(saved);
}

// A screen stream may name a transaction not there: it is started; a mode with no copy command
// (3) ends the import with the refusal of the empty command.
TEST_F(TmExportLive, AScreenStreamStartsWhatItNamesAndStopsAtAModeWithoutCopy)
{
    // Mode 03, then the name other with its length 05, written in the form the screen export uses.
    Buffer stream{"Z0305other\nt\nz00\n"};
    EXPECT_NE(sm_tm_import_screen_data(&stream, Buffer::read), 0);
    // The failure comes after the start and does not undo it, unlike a refused data stream, which
    // changes nothing.
    EXPECT_NE(sm_tm_find_transaction("other"), nullptr);
}

// A word-wrapped member is one text: written whole in row 1, a w line in every row after.
TEST_F(TmExportLive, AWrappedColumnIsWrittenWholeInItsFirstRow)
{
    // SetUp has started main on another screen; both go first so that the export holds only the
    // notes transaction.
    sm_tm_command("FINISH");
    close_screens();
    open("tmwrap");
    ASSERT_EQ(sm_tm_command("START notes visits"), 0) << sm_tm_pinquire(TM_MSG_TEXT);
    // Three rows, so that there are rows after the first in which the wrapped member has nothing
    // of its own to write.
    for (int o = 1; o <= 3; o++)
        ASSERT_EQ(sm_i_putfield("vid", o, std::to_string(o).c_str()), 0);
    const std::string note = "seen twice, then again after the holidays";
    ASSERT_GT(sm_n_pwrap("vnote", note.c_str()), 0);
    Buffer stream;
    ASSERT_EQ(sm_tm_export_data(&stream, Buffer::write, 1), 0);
    // Skips the 9 characters of the name line of vnote, the last member, so that the rest of the
    // stream can be compared exactly.
    const std::string rows = stream.bytes.substr(stream.bytes.find("N05vnote\n") + 9);
    // Each row writes vid, then vnote. The note has 41 characters, hex 29, written as 129: the
    // leading digit is 1 before two hex digits and 0 before one, as in 011, which is length 1 and
    // the text "1".
    EXPECT_EQ(rows, "d011\nd129" + note + "\nd012\nw\nd013\nw\nE\nt\n") << stream.bytes;
}

} // namespace
} // namespace tm_test

// Screen sources and the test screens the build compiles from them: source -> screen file ->
// source is the identity, the files read back and write the same bytes, every record type the
// writer knows appears, and damaged sources and records are refused with a clear answer.
#include "screen_test_support.h"

#include "foundation/test_support.h"
#include "support/child_process.h"

#include "screen/rules/rules.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_lifecycle.h"
#include "screen/screenfile/screen_file.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_library.h"
#include "vnt/sm_splitter.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Both paths come from macros set by the build, so the tests do not depend on the directory they
// are started in. kSources ends in a slash because the callers append the bare file name.
const std::string kSources = std::string(VNT_SOURCE_DIR) + "/data/screens/";
const std::string kLibrary = std::string(VNT_TEST_BINARY_DIR) + "/data/screens/vnttest.lib";

// Scope guard for the two record hooks of the screen reader. The hooks are process-wide, so a test
// that declares one of these at its top gets them for its own length, and even an ASSERT that
// returns early puts the former hooks back.
struct HooksInstalled {
    HooksInstalled()
    {
        // Setting a hook returns the one it replaces, and that value is all the destructor has to
        // go by. The two slots are saved separately because each may have held a different hook.
        previous_default = screen_read_hook_set(screen_record_keep_hook, SCREEN_HOOK_DEFAULT);
        previous_ctrl = screen_read_hook_set(screen_ctrl_strings_hook, SCREEN_HOOK_CTRLSTR);
    }
    ~HooksInstalled()
    {
        screen_read_hook_set(previous_default, SCREEN_HOOK_DEFAULT);
        screen_read_hook_set(previous_ctrl, SCREEN_HOOK_CTRLSTR);
    }
    // The hooks found at construction, handed back to the same two slots by the destructor.
    ScreenRecordHook previous_default, previous_ctrl;
};

// Binary mode keeps the bytes as stored, with no new-line translation, since callers compare the
// text exactly. A file that cannot be opened gives an empty string rather than an error, so a
// caller has to check for that itself.
std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns everything in the file from its first byte, wherever the position stood before. The
// position is left behind the last byte read, so a caller that wants to read the file again must
// seek first.
Bytes contents(KFILE *file)
{
    long size = kw_size(file);
    // A size of zero or less gives an empty vector, and the read below is then skipped, so a
    // negative size never turns into a huge unsigned one.
    Bytes bytes(static_cast<size_t>(size > 0 ? size : 0));
    // The file has normally just been written and its position stands at the end; without this
    // seek the read would find nothing.
    kw_seek(file, 0, SEEK_SET);
    if (size > 0) {
        EXPECT_EQ(kw_read(file, bytes.data(), size), size);
    }
    return bytes;
}

// Compiles into a memory file and copies the bytes out before closing it. A compile error is
// reported through EXPECT, so the caller goes on with whatever bytes were written; tests that
// expect errors call the build functions directly instead.
Bytes compiled(const std::string &source)
{
    KFILE *file = kw_mem_new();
    std::string error;
    EXPECT_EQ(screen_source_compile(source, file, &error), 0) << error;
    Bytes bytes = contents(file);
    kw_close(file, 0);
    return bytes;
}

// Reads a screen from bytes held in memory and passes the loader's result through, so that tests
// of damaged files can look at it. On success the caller owns the screen and ends it with
// screen_free.
int load(const Bytes &bytes, SmScreen **out)
{
    KFILE *file = kw_mem_open_buffer(bytes.data(), static_cast<long>(bytes.size()));
    int result = screen_file_load(file, out);
    kw_close(file, 0);
    return result;
}

// The counterpart of load: it writes the screen to a fresh memory file and returns the bytes. The
// screen stays the caller's, so one screen can be written, printed and then freed.
Bytes written(SmScreen *screen)
{
    KFILE *file = kw_mem_new();
    EXPECT_EQ(screen_write(screen, file, 0), 0);
    Bytes bytes = contents(file);
    kw_close(file, 0);
    return bytes;
}

// Gives the source text printed straight from the file bytes, without the test building a screen
// itself. Comparing it with the source checks the dumper apart from load and written.
std::string dumped(const Bytes &bytes)
{
    KFILE *file = kw_mem_open_buffer(bytes.data(), static_cast<long>(bytes.size()));
    std::string text;
    EXPECT_EQ(screen_source_dump(file, &text), 0);
    kw_close(file, 0);
    return text;
}

// Record types (and subtypes of record 37) in file order.
std::vector<int> record_types(const Bytes &bytes)
{
    // The result keeps file order and repeats, so comparing it with a list also finds a record
    // that was moved or written twice.
    std::vector<int> types;
    KFILE *file = kw_mem_open_buffer(bytes.data(), static_cast<long>(bytes.size()));
    BinFileHeader header{};
    // The file header stands before the first record; reading it here moves the position to where
    // the record loop has to start.
    kw_bin_read_file_header(file, &header);
    BinRecordHeader record{};
    // The walk stops at the end record, which is not put in the list, or at the first header that
    // cannot be read, so a cut-off file gives a shorter list and not an endless loop.
    while (kw_bin_read_header(file, &record) == 0 && record.type != KW_REC_END) {
        // A record 37 is told apart by its subtype: subtype 1 is listed as 3701 and subtype 2 as
        // 3702. Other types stand for themselves.
        types.push_back(record.type == SCR_REC_CARD_MEMBERS ? 3700 + record.subtype : record.type);
        // The length counts the header too, so start plus length is where the next record begins.
        // A record that starts at 12 with length 32 leads to 44, whatever its body holds.
        kw_seek(file, record.start + record.length, SEEK_SET);
    }
    kw_close(file, 0);
    return types;
}

// Base names used twice: with .txt for the source and bare for the member of the build library.
// The splitter screen tsplit is not listed, as its own test installs the splitter module before it
// loads the file.
const char *const kTestScreens[] = {"tform", "twindow", "tdialog", "tevery"};

// Checks two round trips for each screen: source to file to source, and file to screen to file. A
// fault in the compiler or dumper shows in the first, one in the reader or writer in the second.
TEST(ScreenSources, EveryTestScreenCompilesReadsAndPrintsAsItsSource)
{
    HooksInstalled hooks;
    for (const char *name : kTestScreens) {
        SCOPED_TRACE(name);
        // Comments are not stored in a screen file, so they have to be taken out before the
        // printed text can equal the source.
        std::string source = screen_source_without_comments(read_text(kSources + name + ".txt"));
        // A missing source file reads as an empty string; stopping here names that cause before
        // the compile reports a less direct one.
        ASSERT_FALSE(source.empty());
        Bytes file = compiled(source);
        EXPECT_EQ(dumped(file), source);
        SmScreen *screen = nullptr;
        // The load must stop the test when it fails, because the lines below write and free the
        // screen it gives.
        ASSERT_EQ(load(file, &screen), 0);
        EXPECT_EQ(written(screen), file);
        screen_free(screen);
    }
}

// First checks the list of records in the file, then loads it and checks that links between
// objects, which the file can only hold as numbers, are pointers to the right objects again.
TEST(ScreenSources, TheEveryRecordScreenHasEveryRecordTheWriterWrites)
{
    HooksInstalled hooks;
    Bytes file = compiled(read_text(kSources + "tevery.txt"));
    std::vector<int> types = record_types(file);
    // A record type added to the writer belongs both in tevery.txt and in this list, at the place
    // where the writer puts it. 3701 and 3702 are the two subtypes of record 37 as record_types
    // spells them.
    const std::vector<int> expected = {1, 10, 11, 13, 16, 19, 35, 20, 27, 25, 22, 28, 23, 30, 32, 3701, 3702, 33};
    EXPECT_EQ(types, expected);

    SmScreen *screen = nullptr;
    ASSERT_EQ(load(file, &screen), 0);
    // The tab deck's cards, their members, the grid's columns and the selections came back.
    auto *remark = static_cast<SmWidget *>(screen_find_object("remark", screen));
    ASSERT_NE(remark, nullptr);
    // Goes from a member to its card, from the card to the tab's own widget, whose first element
    // is field 10, and on to the deck with its two cards. A break in any of these links fails
    // here.
    TabCard *card = obj_card(remark);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->widget->first->field_no, 10);
    ASSERT_NE(card->deck, nullptr);
    EXPECT_EQ(card->deck->card_count, 2);
    auto *code = static_cast<SmWidget *>(screen_find_object("grid_code", screen));
    // The column data hangs in the widget's extension chain and is found by its kind. The cast is
    // right only for the kind asked for, so the two must be changed together.
    auto *column = reinterpret_cast<GridColumnMember *>(ext_find(code->head.ext, EXT_GRID_COLUMN));
    ASSERT_NE(column, nullptr);
    EXPECT_TRUE(column->grid->flags & AREA_GRID);
    auto *is_private = static_cast<SmWidget *>(screen_find_object("private", screen));
    // One selected and one unselected field are checked, so that neither a lost selection nor a
    // reader that selects everything can pass.
    EXPECT_TRUE(is_private->first->bits[2] & B2_SELECTED);
    auto *urgent = static_cast<SmWidget *>(screen_find_object("urgent", screen));
    EXPECT_FALSE(urgent->first->bits[2] & B2_SELECTED);
    EXPECT_EQ(screen_ctrl_strings_count(screen), 2);
    screen_free(screen);
}

// A word-wrapped array pages with a step of 0, which a screen file stores for no other array: a
// group it leads pages by at least one, so that a plain array in the group writes a step that
// reads back (with 0 it read back as not scrolling) and prints a source that builds.
TEST(ScreenSources, AGroupLedByAWrappedArrayPagesByAtLeastOne)
{
    // The group is led by field 1 with step 0 and also holds field 5 with step 1. The result is
    // tried on three screens: the one built from source, one rebuilt from its printed source, and
    // one read from its bytes.
    HooksInstalled hooks;
    // Each array has four elements, so field 1 takes the numbers 1 to 4 and field 5 takes 5 to 8,
    // which makes numflds 8. The group names each array by its first number.
    const std::string source = "screen height=12 width=60 numflds=8\n"
                               "field 1 start_row=2 start_column=2 length=20 array_size=4 field_bits=0x00400000"
                               " max_occurrences=50 scroll_increment=0 scroll_flags=0x00\n"
                               "  value 1 \"a note\"\n"
                               "field 5 start_row=2 start_column=30 length=10 array_size=4 max_occurrences=50"
                               " scroll_increment=1 scroll_flags=0x00\n"
                               "  value 6 \"sixth\"\n"
                               "sync_group members=1,5\n  edit name \"lines\"\n";
    SmScreen *built = nullptr;
    std::string error;
    ASSERT_EQ(screen_source_build(source, &built, &error), 0) << error;
    EXPECT_EQ(sync_groups_of(built), "lines:1,5");
    // Both members must end with the same step: the leader's 0 becomes 4 - 1 = 3, and field 5
    // takes that 3 in place of the 1 its own line gives.
    for (int field : {1, 5}) {
        SmWidget *widget = screen_widget_of_field(built, field);
        ASSERT_NE(widget->scroll, nullptr);
        EXPECT_EQ(widget->scroll->increment, 3) << field << ": the element count less one";
    }
    // The bytes and the printed source are both taken before the screen is freed, and serve as the
    // reference for the two screens made below.
    const Bytes first = written(built);
    const std::string printed = screen_source_print(built);
    screen_free(built);
    SmScreen *rebuilt = nullptr;
    ASSERT_EQ(screen_source_build(printed, &rebuilt, &error), 0) << error << "\n" << printed;
    // The rebuilt screen must write the very bytes of the first one, so a step that was printed
    // differently from how it is stored would show here.
    EXPECT_TRUE(written(rebuilt) == first);
    screen_free(rebuilt);
    // This time the screen comes from the file bytes, the path on which a stored step of 0 would
    // lose the scrolling and with it the group.
    SmScreen *again = nullptr;
    ASSERT_EQ(load(first, &again), 0);
    EXPECT_EQ(sync_groups_of(again), "lines:1,5");
    EXPECT_TRUE(written(again) == first);
    screen_free(again);
}

// Reads the library that the build made, not one compiled here, so a library left over from older
// sources fails this test until it is built again.
TEST(ScreenSources, TheBuildLibraryHoldsTheTestScreens)
{
    HooksInstalled hooks;
    // The library support is installed before the first library is opened.
    kw_lib_install();
    LibError error{};
    KLIB *lib = kw_lib_open(kLibrary.c_str(), 0, &error);
    ASSERT_NE(lib, nullptr) << kLibrary << " error " << error.code;
    for (const char *name : kTestScreens) {
        SCOPED_TRACE(name);
        // Each member is read through the same dumper as a plain file, and closed before the
        // library it came from.
        KFILE *member = kw_lib_open_member(lib, name, 0, -1);
        ASSERT_NE(member, nullptr);
        std::string text;
        EXPECT_EQ(screen_source_dump(member, &text), 0);
        kw_close(member, 0);
        EXPECT_EQ(text, screen_source_without_comments(read_text(kSources + name + ".txt")));
    }
    kw_lib_close(lib);
}

// Each source has one error, and the test compares the whole message. An editor of the messages
// therefore has to change this table as well.
TEST(ScreenSources, BadSourcesAreRefusedWithTheLine)
{
    const std::string screen_line =
        "screen height=5 width=20 numflds=1 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 "
        "resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0\n";
    const std::string field_line =
        "field 1 start_row=1 start_column=1 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 "
        "field_bits=0x00000000 widget_type=0 hidden=0\n";
    struct Case {
        const char *what;
        std::string source;
        const char *message;
    } cases[] = {
        {"no screen", "", "line 0: no screen line"},
        {"object before the screen", field_line, "line 1: the screen line comes first"},
        {"missing setting", "screen height=5\n", "line 1: missing width"},
        {"value out of range", "screen height=300 width=20\n", "line 1: bad height 300"},
        {"unknown setting", screen_line + field_line.substr(0, field_line.size() - 1) + " colour=3\n",
         "line 2: unknown setting colour"},
        {"unknown edit", screen_line + "  edit favourite \"x\"\n", "line 2: unknown edit favourite"},
        {"unclosed text", screen_line + "  edit title \"x\n", "line 2: unclosed or bad quoted text"},
        {"field taken twice", screen_line + field_line + field_line, "line 3: field numbers taken or out of memory"},
        {"group of a missing field", screen_line + field_line + "group 1 flags=0x00 members=1,2\n", "line 3: no field 2"},
        {"card that is no card", screen_line + field_line + "label start_row=0 start_column=0 attrib=0x0007 text=\"x\"\n  card 1\n",
         "line 4: field 1 is no tab card"},
        {"pane without a splitter", screen_line + "pane row=0 col=0\n", "line 2: a pane follows its splitter"},
        {"splitter of no rows", screen_line + "splitter rows=0 cols=3\n", "line 2: bad rows 0"},
        {"pane outside its splitter", screen_line + "splitter rows=2 cols=3\npane row=1 col=3\n", "line 3: bad col 3"},
        {"box data of missing fields", screen_line + "box start_row=0 start_column=0 end_row=3 end_column=9 attrib=0x0007 flags=0x0040\n  data \"\\x00\\x01\\x00\\x07\"\n",
         "line 3: box data names fields that are not there"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SmScreen *screen = nullptr;
        std::string error;
        EXPECT_EQ(screen_source_build(c.source, &screen, &error), -1);
        // A refused source must leave the caller's pointer null, so there is nothing to free on
        // this path.
        EXPECT_EQ(screen, nullptr);
        EXPECT_EQ(error, c.message);
    }
}

// The check of a source against what its compiled screen reads back as names the line (counted
// with the comments) and says what differs; blanks a field value cannot keep are named as such.
TEST(ScreenSources, TheCheckNamesTheLineThatDoesNotReadBack)
{
    // The test takes a source already in printed form and changes only its value line, so that
    // each case differs from a clean round trip in one way.
    HooksInstalled hooks;
    const std::string screen_line =
        "screen height=5 width=20 numflds=1 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 "
        "resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0\n";
    const std::string field_line =
        "field 1 start_row=1 start_column=1 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 "
        "field_bits=0x00000000 widget_type=0 hidden=0\n";
    // The printed form, as the dumper gives it.
    const std::string printed = dumped(compiled(screen_line + field_line + "  value 1 \"ab\"\n"));
    // The two leading blanks are part of the search, so the cut falls at the start of the line and
    // before_value ends with a complete line.
    const std::size_t value_at = printed.find("  value 1");
    ASSERT_NE(value_at, std::string::npos) << printed;
    const std::string before_value = printed.substr(0, value_at);
    const int value_line = 2 + static_cast<int>(std::count(before_value.begin(), before_value.end(), '\n'));
    // Starts behind the value line's new-line; it is empty when the value is the last line of the
    // printed source.
    const std::string after_value = printed.substr(printed.find('\n', value_at) + 1);
    // Puts the parts together around a replaced value line, which must bring its own new-line. The
    // comment on top checks that reported lines are those of the commented source and not of the
    // stripped one.
    auto with_value = [&](const std::string &line) { return "# a comment\n" + before_value + line + after_value; };
    const std::string at = "line " + std::to_string(value_line) + ": ";
    // A source with the message the check should give. The empty line takes the value's own line
    // number and moves the value down by one. For the missing last new-line, the line reported is
    // the value line plus the new-lines that follow it, so it is the value line itself when
    // nothing follows.
    struct Case {
        const char *what;
        std::string source;
        std::string message; // empty: in printed form
    } cases[] = {
        {"printed form with a comment", with_value("  value 1 \"ab\"\n"), ""},
        {"blanks after a value", with_value("  value 1 \"ab  \"\n"),
         at + "blanks at the end of a value are the field's padding and are not kept: write   value 1 \"ab\""},
        {"a value of blanks", with_value("  value 1 \"   \"\n"),
         at + "a value of blanks only is an empty field and is not kept: leave the line out"},
        {"a text not in printed form", with_value("  value 1 \"\\x61b\"\n"), at + "reads back as:   value 1 \"ab\""},
        {"an empty line", with_value("\n  value 1 \"ab\"\n"),
         at + "an empty line is not printed: leave it out or make it a comment"},
        {"no last new-line", with_value("  value 1 \"ab\"\n").substr(0, with_value("  value 1 \"ab\"\n").size() - 1),
         "line " + std::to_string(value_line + static_cast<int>(std::count(after_value.begin(), after_value.end(), '\n'))) +
             ": the last line needs its new-line"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string message;
        // All of these sources compile without error. What is wrong with them shows only when the
        // compiled screen is printed and compared with the text, which is the work of
        // screen_source_check.
        Bytes file = compiled(c.source);
        KFILE *screen = kw_mem_open_buffer(file.data(), static_cast<long>(file.size()));
        // The check must return 0 exactly when there is nothing to tell, and the comparison below
        // also asks that the message then stays empty.
        EXPECT_EQ(screen_source_check(c.source, screen, &message), c.message.empty() ? 0 : -1);
        kw_close(screen, 0);
        EXPECT_EQ(message, c.message);
    }
}

// One field order for the reader and for the repairs made while the program runs: side-by-side
// arrays are numbered in reading order, and tabs that share a place (a deck too narrow for
// them) keep the deck's card order, however the element table holds them.
TEST(ScreenSources, ACompiledScreenKeepsOneFieldOrderThroughARepair)
{
    // The source holds both cases that are hard to order: two arrays side by side, whose numbers
    // alternate as 1,3,5 and 2,4,6, and tabs 8 and 9 at the same row and column. Only the deck's
    // order can tell these two apart.
    HooksInstalled hooks;
    const std::string source =
        "screen height=20 width=40 numflds=9 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 "
        "resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0\n"
        "field 1 start_row=2 start_column=2 length=6 array_size=3 fields=1,3,5 row_step=1 column_step=0 "
        "attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0\n"
        "  edit name \"left\"\n"
        "field 2 start_row=2 start_column=20 length=6 array_size=3 fields=2,4,6 row_step=1 column_step=0 "
        "attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0\n"
        "  edit name \"right\"\n"
        "field 7 start_row=8 start_column=2 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 "
        "field_bits=0x00000000 widget_type=15 hidden=0\n"
        "  edit card_number raw \"\\x00\\x01\"\n"
        "field 8 start_row=8 start_column=9 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 "
        "field_bits=0x00000000 widget_type=15 hidden=0\n"
        "  edit card_number raw \"\\x00\\x02\"\n"
        "field 9 start_row=8 start_column=9 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 "
        "field_bits=0x00000000 widget_type=15 hidden=0\n"
        "  edit card_number raw \"\\x00\\x03\"\n"
        "box start_row=8 start_column=1 end_row=12 end_column=12 attrib=0x0007 flags=0x4100\n"
        "  data \"\\x00\\x03\\x00\\x06\\x00\\x07\\x00\\x08\"\n"
        "  edit topmost_card raw \"\\x00\\x01\"\n";
    SmScreen *screen = nullptr;
    ASSERT_EQ(load(compiled(source), &screen), 0);
    // The checks below index the table up to 8, so another count has to stop the test here.
    ASSERT_EQ(screen->element_count, 9);
    // Position and widget of each field number as the reader numbered them.
    struct Place {
        // Position and name describe an array element fully, but fields 8 and 9 have the same
        // entry in the table; the card comparison in check is what separates them.
        int row, col;
        const char *name; // the arrays by name, the cards by their tab text's absence
    };
    const Place expected[] = {{2, 2, "left"},  {2, 20, "right"}, {3, 2, "left"}, {3, 20, "right"},
                              {4, 2, "left"},  {4, 20, "right"}, {8, 2, nullptr}, {8, 9, nullptr},
                              {8, 9, nullptr}};
    // Run once on the screen as loaded and once after the repair, with the same expected values,
    // so the reader and screen_sort_fields are held to one order.
    auto check = [&](const char *when) {
        SCOPED_TRACE(when);
        for (int i = 0; i < 9; i++) {
            SmElement *element = screen->elements[i];
            // The field number must follow the place in the table: element 0 is field 1 and
            // element 8 is field 9.
            EXPECT_EQ(element->field_no, i + 1) << i;
            EXPECT_EQ(element->row, expected[i].row) << i;
            EXPECT_EQ(element->col, expected[i].col) << i;
            // A tab has no name here, so obj_name gives null. EXPECT_STREQ takes two nulls as
            // equal and a null against a text as different, which lets one comparison serve arrays
            // and tabs.
            const char *name = obj_name(element->widget);
            EXPECT_STREQ(name, expected[i].name) << i;
        }
        auto *card = reinterpret_cast<TabCard *>(ext_find(screen->elements[6]->widget->head.ext, EXT_TAB_CARD));
        ASSERT_NE(card, nullptr);
        ASSERT_NE(card->deck, nullptr);
        ASSERT_EQ(card->deck->card_count, 3);
        // Compares widget pointers, not positions: card 1 must be element 6, card 2 element 7 and
        // card 3 element 8. After the swap below this fails if the repair leaves the two tabs on
        // one place as it found them.
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(card->deck->cards[c], screen->elements[6 + c]->widget) << "card " << c + 1;
    };
    check("as read");
    // A repair after the table was left out of order (two tabs on one place swapped, the left
    // array's second element moved to the end) gives the same numbers again.
    std::swap(screen->elements[7], screen->elements[8]);
    // Takes the element at row 3, column 2 out, moves the six behind it down by one and puts it
    // last. With the swap before it, the table then holds the old fields 1, 2, 4, 5, 6, 7, 9, 8,
    // 3. No element is lost or doubled.
    SmElement *moved = screen->elements[2];
    for (int i = 2; i < 8; i++)
        screen->elements[i] = screen->elements[i + 1];
    screen->elements[8] = moved;
    // The repair has to restore the order and the numbers from the elements and the deck alone,
    // since the table no longer shows what the order was.
    screen_sort_fields(screen);
    check("after the repair");
    screen_free(screen);
}

// A colour name is written as its text and kept behind the mode byte the colour readers look
// for; colour edits of any other form (the class default, names stored by older compilers)
// print as bytes and compile to the same bytes again.
TEST(ScreenSources, ColourNamesAreKeptWithTheirModeByte)
{
    // The stored texts are built with an explicit length, as they contain zero bytes: mode byte,
    // three letters and a zero make 5 for red. For blue the literal is split, because the b would
    // otherwise be read as a further hex digit of the escape.
    const struct {
        const char *written;
        std::string stored;
        // Null when the edit prints just as it was written. The one other case is a raw edit with
        // mode byte, name and final zero: it is the stored form of a plain name and so prints as
        // one. Without the mode byte or the zero it stays raw.
        const char *printed;
    } cases[] = {
        {"edit fg_color_name \"red\"", std::string("\x01red\0", 5), nullptr},
        {"edit bg_color_name \"blue\"", std::string("\x01" "blue\0", 6), nullptr},
        {"edit border_bg_color_name \"\"", std::string("\x01\0", 2), nullptr},
        {"edit bg_color_name raw \"\\x01blue\\x00\"", std::string("\x01" "blue\0", 6), "edit bg_color_name \"blue\""},
        {"edit fg_color_name raw \"\\x02\"", "\x02", nullptr},
        {"edit fg_color_name raw \"\\x01red\"", "\x01red", nullptr},
        {"edit fg_color_name raw \"red\\x00\"", std::string("red\0", 4), nullptr},
    };
    // Ends with the two blanks of an indented line, so that each edit can be appended directly. It
    // spells out every setting because the printed source is compared with it word for word.
    const std::string head = "screen height=6 width=30 numflds=1 attrib=0x0007 border_attrib=0x0007 border=0 "
                             "border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0\n"
                             "field 1 start_row=1 start_column=2 length=8 array_size=1 row_step=0 column_step=0 "
                             "attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0\n  ";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.written);
        SmScreen *screen = nullptr;
        std::string error;
        ASSERT_EQ(screen_source_build(head + c.written + "\n", &screen, &error), 0) << error;
        // Gives the first record of the field's edit list. The field has no other edit, so this is
        // the one under test.
        const unsigned char *record = edit_list_data(screen->elements[0]->widget->head.ext);
        ASSERT_NE(record, nullptr);
        // The first byte of a record is its length, counting the two bytes before the data. For
        // red that is 7, and 7 - 2 leaves the 5 stored bytes.
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(record + 2), record[0] - 2u), c.stored);
        EXPECT_EQ(screen_source_print(screen), head + (c.printed ? c.printed : c.written) + "\n");
        // Bytes are compared as well as text, since two different stored forms could print alike
        // and the difference would then be lost on the next compile.
        Bytes file = compiled(screen_source_print(screen));
        EXPECT_EQ(written(screen), file) << "a printed screen compiles to the bytes it was printed from";
        screen_free(screen);
    }
}

// Checks that turning an edit key into its name and back gives the same key, for fields and for
// screens, and that names shared with the property system carry its numbers.
TEST(ScreenSources, EditNamesAreOneTableBothWays)
{
    // Covers the whole range of a one-byte key. A key without a name of its own is spelled as edit
    // and its number, and that spelling must be understood too.
    for (int key = 0; key <= 255; key++) {
        const char *name = screen_source_edit_name(key);
        std::string spelled = name ? name : "edit" + std::to_string(key);
        EXPECT_EQ(screen_source_edit_key(spelled), key) << spelled;
    }
    // On a screen the names follow the screen's properties: its exit function is edit 7, and a
    // stored edit 50 keeps its number.
    for (int key = 0; key <= 255; key++) {
        // The second argument asks for the names used on a screen. Running the full range again
        // finds a name that would lead to one key on a field and be printed for another on a
        // screen.
        const char *name = screen_source_edit_name(key, true);
        std::string spelled = name ? name : "edit" + std::to_string(key);
        EXPECT_EQ(screen_source_edit_key(spelled, true), key) << spelled;
    }
    // The same word means key 7 on a screen and key 50 elsewhere. validation_func is accepted for
    // 7 on a screen as well, so two spellings may share a key, while the key prints as only one of
    // them.
    EXPECT_EQ(screen_source_edit_key("exit_function", true), 7);
    EXPECT_EQ(screen_source_edit_key("exit_function"), 50);
    EXPECT_EQ(screen_source_edit_key("validation_func", true), 7);
    EXPECT_STREQ(screen_source_edit_name(1), "name");
    EXPECT_STREQ(screen_source_edit_name(36), "title");
    // The bare word without a number names no key. Neither does a number past 255, as the last
    // line of this test checks.
    EXPECT_EQ(screen_source_edit_key("edit"), -1);
    // Names that are property names are the property system's own.
    const struct {
        const char *name;
        int id;
    } properties[] = {{"name", 47}, {"title", 30}, {"memo9", 9}, {"entry_function", 50},
                      {"exit_function", 51}, {"status_line_text", 60}, {"menu_name", 54},
                      {"tooltip", 66}, {"java_tag", 361}, {"font_name", 25}};
    for (const auto &property : properties) {
        // These words are both property names and edit names, so each must be found by both
        // lookups. The property number and the edit key are separate numberings: title is property
        // 30 but edit 36.
        EXPECT_EQ(screen_source_property_id(property.name), property.id) << property.name;
        EXPECT_GT(screen_source_edit_key(property.name), 0) << property.name;
    }
    // Every setting name the sources put on object lines is a property name.
    const char *const settings[] = {"height", "width", "numflds", "attrib", "border", "border_style",
                                    "dialog", "resizeable", "title_bar", "start_row", "start_column",
                                    "end_row", "end_column", "length", "array_size", "widget_type",
                                    "hidden", "max_data_length", "shift_increment", "hor_scroll_bar",
                                    "listbox_type", "max_occurrences", "scroll_increment", "line_style"};
    for (const char *setting : settings)
        EXPECT_GT(screen_source_property_id(setting), 0) << setting;
    EXPECT_EQ(screen_source_edit_key("edit256"), -1);
}

} // namespace

namespace {

// Two limits are tried: a table that is accepted in memory but too large to save, and a single
// pair that is refused when it is set.
TEST(ScreenFileLimits, RecordsThatCannotContinueFailTheSaveInsteadOfBreakingTheFile)
{
    // Control strings are one short record: 300 strings of 250 bytes cannot fit.
    SmScreen *screen = screen_new("big", 5, 20);
    std::vector<int> keys;
    std::vector<std::string> texts;
    // Each text is a caret, 248 letters and its zero byte, 250 bytes in all, so 300 of them come
    // to 75,000 bytes. The keys 1000 to 1299 are all different.
    for (int i = 0; i < 300; i++) {
        keys.push_back(1000 + i);
        texts.push_back("^" + std::string(248, static_cast<char>('a' + i % 26)));
    }
    // The pointers are collected only after the last text is in place, because a growing vector
    // may move its strings and leave earlier c_str pointers dangling.
    std::vector<const char *> controls;
    for (const std::string &text : texts)
        controls.push_back(text.c_str());
    ASSERT_EQ(screen_ctrl_strings_set(screen, 300, keys.data(), controls.data(), nullptr), 0);
    KFILE *file = kw_mem_new();
    // The save must report the failure to its caller; a result of 0 here would mean that a file
    // had been written with control strings missing or cut.
    EXPECT_EQ(screen_write(screen, file, 0), -1);
    kw_close(file, 0);
    // A pair over 254 bytes is refused and the table stays as it was.
    std::string long_text(250, 'x');
    const char *control = long_text.c_str();
    const char *label = "label";
    int key = 7;
    // 250 letters and a zero with label and its zero make 251 + 6 = 257 bytes, over the limit of
    // 254.
    EXPECT_EQ(screen_ctrl_strings_set(screen, 1, &key, &control, &label), -1);
    // Still 300, so the refused call did not clear the old table before it looked at the new pair.
    EXPECT_EQ(screen_ctrl_strings_count(screen), 300);
    screen_free(screen);
}

// Builds the files byte by byte, as the writer would not produce such records. Every file is well
// formed apart from the body of its control string record, so the result can only come from that.
TEST(ScreenFileDamage, DamagedControlStringsLeaveNoTable)
{
    HooksInstalled hooks;
    // Each body goes wrong at another step of reading an entry: nothing behind the key, a length
    // that runs too far, a text without its end, and a key that cannot stand in a table.
    const Bytes bodies[] = {
        {0, 5},                  // one key, no entry
        {0, 5, 9, 'a', 0},       // entry longer than the record
        {0, 5, 3, 'a', 'b'},     // control string without its zero byte
        {0, 0, 3, 'a', 0},       // key 0 ends a table and names no key
    };
    for (const Bytes &body : bodies) {
        Bytes file = {'K', 'W', 0, 12, 0, 0, 0x07, 0x4F, 0, 0, 1, 0};
        Bytes screen_record = {1, 0, 0, 32, 0, 0, 10, 40, 0, 7, 0, 0, 7};
        // The record states a length of 32, so it is filled with zeros to that size; otherwise the
        // reader would take the following record as part of this one.
        screen_record.resize(32, 0);
        file.insert(file.end(), screen_record.begin(), screen_record.end());
        // The stated length includes the six header bytes: a body of 2 gives 8, one of 5 gives 11.
        // It fits the single byte used for it in the header below.
        long length = static_cast<long>(body.size()) + 6;
        Bytes head = {32, 0, 0, static_cast<unsigned char>(length), 0, 1};
        file.insert(file.end(), head.begin(), head.end());
        file.insert(file.end(), body.begin(), body.end());
        Bytes end = {255, 0, 0, 6, 0, 0};
        file.insert(file.end(), end.begin(), end.end());
        SmScreen *screen = nullptr;
        // The damage is confined to the control strings: the screen itself still loads, and it
        // simply has no control strings.
        ASSERT_EQ(load(file, &screen), 0);
        EXPECT_EQ(screen_ctrl_strings_count(screen), 0);
        screen_free(screen);
    }
}

} // namespace

namespace {

// What the test's hook saw, in call order: the requests it acted on, and for each read request the
// type of the record it was offered.
struct SplitterCalls {
    std::vector<int> requests;
    std::vector<int> record_types;
};
// The hook is a plain function with no argument of the test's own, so its notes have to be kept
// outside the test. The test clears them before it starts.
SplitterCalls splitter_calls;

// Stands in for the splitter module. It takes part only in reading and writing records, and
// answers any other request with 0 without noting it, so the expected lists do not depend on what
// else the screen code asks.
int recording_splitter(int request, long, void *data)
{
    if (request != SM_SPLITTER_READ_RECORD && request != SM_SPLITTER_WRITE_RECORDS)
        return 0;
    splitter_calls.requests.push_back(request);
    auto *args = static_cast<SmSplitterFileArgs *>(data);
    if (request == SM_SPLITTER_READ_RECORD) {
        splitter_calls.record_types.push_back(static_cast<BinRecordHeader *>(args->header)->type);
        return 0;
    }
    // The splitter writes its own record where the writer asks for it.
    auto *file = static_cast<KFILE *>(args->file);
    // The header starts with the length of a record without a body. The four bytes of the body are
    // written between begin and end, and the result of closing the record becomes the hook's
    // answer to the writer.
    BinRecordHeader header{};
    header.type = SCR_REC_SPLITTER;
    header.short_form = 1;
    header.length = KW_SHORT_HEADER;
    kw_bin_begin_record(file, &header);
    kw_write(file, "pane", 4);
    return kw_bin_end_record(file, &header);
}

// Shows that the writer asks the hook for its records and that the reader offers them back to it,
// using a record whose body means nothing to either side.
TEST(ScreenFileHooks, TheSplitterWritesAndReadsItsOwnRecord)
{
    // The former hook is kept and put back below. The checks in between are all EXPECT, which do
    // not leave the test, so the restoring line is reached even when one fails.
    SmSplitterHook previous = sm_splitter_set_hook(recording_splitter);
    splitter_calls = {};
    SmScreen *screen = screen_new("split", 5, 20);
    Bytes file = written(screen);
    screen_free(screen);
    std::vector<int> types = record_types(file);
    // The screen has no fields, so its file holds just its own record and the one the hook wrote.
    // The walk also depends on that record having a correct length.
    EXPECT_EQ(types, (std::vector<int>{1, SCR_REC_SPLITTER}));
    SmScreen *loaded = nullptr;
    EXPECT_EQ(load(file, &loaded), 0);
    screen_free(loaded);
    sm_splitter_set_hook(previous);
    // One write request from the save and one read request from the load. Record 1 was not offered
    // to the hook, as the list of types below shows.
    EXPECT_EQ(splitter_calls.requests, (std::vector<int>{SM_SPLITTER_WRITE_RECORDS, SM_SPLITTER_READ_RECORD}));
    EXPECT_EQ(splitter_calls.record_types, (std::vector<int>{SCR_REC_SPLITTER}));
}

} // namespace

// Every error of a source is told in one build, each with its line; the indented lines of an
// object that failed are passed over, as they could only repeat that it failed.
TEST(ScreenSources, EveryErrorOfASourceIsToldWithItsLine)
{
    const std::string source = "# three errors\n"
                               "screen height=5 width=20\n"
                               "field 1 start_row=1 start_column=1 length=300\n"
                               "  edit name \"a\"\n"
                               "field 2 start_row=2 start_column=1 length=5\n"
                               "  edit favourite \"x\"\n"
                               "label start_row=3 start_column=1\n"
                               "box start_row=0 start_column=0 end_row=4 end_column=19\n";
    SmScreen *screen = nullptr;
    std::vector<std::string> errors, warnings;
    EXPECT_EQ(screen_source_build_all(source, &screen, &errors, &warnings), -1);
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(errors, (std::vector<std::string>{"line 3: bad length 300", "line 6: unknown edit favourite",
                                                "line 7: missing text"}));
    std::string first;
    // The single-message build stops short of the list and gives its first entry, so callers of
    // either function see the same text for the same source.
    EXPECT_EQ(screen_source_build(source, &screen, &first), -1);
    EXPECT_EQ(first, "line 3: bad length 300");
}

// A field line in error still has its indented lines checked (against a stand-in of the field
// as far as its line reads), so that one run tells those errors too.
TEST(ScreenSources, AFieldLineInErrorHasItsIndentedLinesCheckedToo)
{
    const std::string source = "screen height=5 width=20\n"
                               "field 1 start_row=1 start_column=1 length=300 array_size=2 field_bits=0x01000000\n"
                               "  edit name \"weight\"\n"
                               "  edit range_low \"abc\"\n"
                               "  edit favourite \"x\"\n"
                               "  value 2 \"12\"\n"
                               "  value 3 \"13\"\n"
                               "  card\n"
                               "field 3 start_row=3 start_column=1 length=5 colour=2\n"
                               "  edit user_date \"garbage\"\n";
    SmScreen *screen = nullptr;
    std::vector<std::string> errors, warnings;
    EXPECT_EQ(screen_source_build_all(source, &screen, &errors, &warnings), -1);
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "line 2: bad length 300",
                          "line 4: edit range_low \"abc\": a digits field's limit is digits",
                          "line 5: unknown edit favourite",
                          "line 7: occurrence outside the field",
                          "line 8: card needs the card's field number",
                          "line 9: unknown setting colour",
                          "line 10: edit user_date \"garbage\": a date format begins with n (24-hour clock) or y "
                          "(12-hour clock)",
                      }));
}

// The values whose form the screen language defines are checked as they compile: a date format
// the runtime cannot read, or a limit that is no number on a digits or number field, would
// otherwise only show at run time, as a field that refuses every value.
TEST(ScreenSources, EditValuesOfADefinedFormAreChecked)
{
    struct Case {
        const char *what;
        const char *field_bits;
        const char *edit;
        const char *error; // "" when the source builds
    } cases[] = {
        {"a date format", "0x00000000", "user_date \"n%4y-%0m-%0d\"", ""},
        {"a 12-hour time", "0x00000000", "system_date \"y%h:%0M %p\"", ""},
        {"a named format and a doubled percent", "0x00000000", "user_date \"n%0f %%\"", ""},
        {"no clock flag", "0x00000000", "user_date \"garbage%Q\"",
         "edit user_date \"garbage%Q\": a date format begins with n (24-hour clock) or y (12-hour clock)"},
        {"an unknown code", "0x00000000", "user_date \"n%4y-%Q\"",
         "edit user_date \"n%4y-%Q\": \"%Q\" is no date format code (docs/screen-source.md lists them)"},
        {"an unknown code with a modifier", "0x00000000", "system_date \"n%4y %5d\"",
         "edit system_date \"n%4y %5d\": \"%5d\" is no date format code (docs/screen-source.md lists them)"},
        {"a percent at the end", "0x00000000", "user_date \"n%4y%\"",
         "edit user_date \"n%4y%\": \"%\" is no date format code (docs/screen-source.md lists them)"},
        {"literal text only", "0x00000000", "user_date \"nyear\"",
         "edit user_date \"nyear\": the format has no date or time code"},
        {"a digits limit", "0x01000000", "range_low \"10\"", ""},
        {"a digits limit of letters", "0x01000000", "range_low \"abc\"",
         "edit range_low \"abc\": a digits field's limit is digits"},
        {"a digits limit with a sign", "0x01000000", "range_high \"-5\"",
         "edit range_high \"-5\": a digits field's limit is digits"},
        {"a limit named by a variable", "0x01000000", "range_low \":lowest\"", ""},
        {"a number limit", "0x04000000", "range_low \"-1.5\"", ""},
        {"a number limit of two points", "0x04000000", "range_high \"1.2.3\"",
         "edit range_high \"1.2.3\": a number field's limit is a number"},
        {"a text limit on a text field", "0x00000000", "range_low \"abc\"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The field bits decide how a limit is checked: the same range_low "abc" is refused on a
        // digits field and accepted on a text field.
        const std::string source = std::string("screen height=5 width=20\nfield 1 start_row=1 start_column=1 length=10 "
                                               "field_bits=") +
                                   c.field_bits + "\n  edit " + c.edit + "\n";
        SmScreen *screen = nullptr;
        std::vector<std::string> errors, warnings;
        const int result = screen_source_build_all(source, &screen, &errors, &warnings);
        if (*c.error) {
            EXPECT_EQ(result, -1);
            // The whole list is compared, so a value that is wrong in one way must give one
            // message and no follow-up errors.
            EXPECT_EQ(errors, std::vector<std::string>{std::string("line 3: ") + c.error});
        } else {
            EXPECT_EQ(result, 0) << (errors.empty() ? "" : errors.front());
            // Only a build that succeeded gives a screen to free.
            screen_free(screen);
        }
    }
}

// scrc --help prints the usage and ends with status 0; without enough arguments the usage goes
// to standard error with status 2.
TEST(ScreenSources, TheCompilersHelpIsNoError)
{
    // Runs the real program, so the exit status and the choice between standard output and
    // standard error are checked as a user or a build script meets them.
    test_support::TempDir dir;
    const std::string scrc = std::string(VNT_TEST_BINARY_DIR) + "/tools/scrc";
    EXPECT_EQ(test_support::run_program(scrc, {"--help"}, {}, dir.file("out"), dir.file("err")), 0);
    // With position 0, rfind can match only at the start of the text, so this asks whether the
    // output begins with the usage line.
    EXPECT_EQ(test_support::read_file(dir.file("out")).rfind("usage: scrc [--check] SOURCE... OUTPUT", 0), 0u);
    EXPECT_EQ(test_support::read_file(dir.file("err")), "");
    // One file name is too few, as the program needs at least one source and an output; nothing is
    // compiled in this run.
    EXPECT_EQ(test_support::run_program(scrc, {"only.txt"}, {}, dir.file("out"), dir.file("err")), 2);
    EXPECT_NE(test_support::read_file(dir.file("err")).find("usage: scrc"), std::string::npos);
}

// A source may leave out every setting that has a default: it builds the screen that the same
// source with every setting written out builds.
TEST(ScreenSources, SettingsWithADefaultMayBeLeftOut)
{
    // No numflds is given: field 1 takes number 1 and the array of three takes 2 to 4, so the
    // printed screen line has numflds=4.
    const std::string shortest = "screen height=6 width=30\n"
                                 "field 1 start_row=1 start_column=2 length=8\n"
                                 "field 2 start_row=2 start_column=2 length=8 array_size=3\n"
                                 "label start_row=1 start_column=12 text=\"Name\"\n"
                                 "box start_row=0 start_column=0 end_row=5 end_column=29\n";
    // This is the list of defaults in effect, and changing one in the compiler means changing it
    // here. Not all are fixed values: row_step is 0 for a single field but 1 for the array, so
    // that its elements stand below each other.
    const std::string whole =
        "screen height=6 width=30 numflds=4 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 "
        "resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0\n"
        "field 1 start_row=1 start_column=2 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 "
        "field_bits=0x00000000 widget_type=0 hidden=0\n"
        "field 2 start_row=2 start_column=2 length=8 array_size=3 row_step=1 column_step=0 attrib=0x0007 "
        "field_bits=0x00000000 widget_type=0 hidden=0\n"
        "label start_row=1 start_column=12 attrib=0x0007 text=\"Name\"\n"
        "box start_row=0 start_column=0 end_row=5 end_column=29 attrib=0x0007 flags=0x0010\n";
    SmScreen *screen = nullptr;
    std::vector<std::string> errors, warnings;
    // The streamed text is evaluated only when the check fails, so front is not called on an empty
    // list after a good build. The same holds for the warnings below.
    ASSERT_EQ(screen_source_build_all(shortest, &screen, &errors, &warnings), 0) << errors.front();
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(screen_source_print(screen), whole);
    screen_free(screen);
}

// Warnings tell what builds but will not show as meant; they never make the build fail.
TEST(ScreenSources, LayoutWarningsAreToldAndTheScreenStillBuilds)
{
    const std::string screen_line = "screen height=5 width=20\n";
    // Rows and columns count from 0, so this screen ends at row 4 and column 19. Eight cells from
    // column 15 reach 22, and three elements from row 3 reach row 5. Columns 1 to 8 and 5 to 8
    // overlap on one row. The two fields on different cards share all their cells without a
    // warning. The numflds warnings concern the whole screen and carry no line number.
    struct Case {
        const char *what;
        std::string source;
        std::vector<std::string> warnings;
        int fields; // the screen's field table afterwards
    } cases[] = {
        {"a field past the last column", screen_line + "field 1 start_row=1 start_column=15 length=8\n",
         {"line 2: field 1 lies outside the screen (5 rows, 20 columns)"}, 1},
        {"an array past the last row", screen_line + "field 1 start_row=3 start_column=1 length=4 array_size=3\n",
         {"line 2: field 1 lies outside the screen (5 rows, 20 columns)"}, 3},
        {"overlapping fields",
         screen_line + "field 1 start_row=1 start_column=1 length=8\nfield 2 start_row=1 start_column=5 length=4\n",
         {"line 3: field 2 overlaps field 1"}, 2},
        {"fields on different cards share cells",
         screen_line + "field 1 start_row=0 start_column=0 length=3 widget_type=15\n  edit card_number raw \"\\x00\\x00\"\n"
                       "field 2 start_row=0 start_column=4 length=3 widget_type=15\n  edit card_number raw \"\\x00\\x00\"\n"
                       "field 3 start_row=2 start_column=1 length=5\n  card 1\n"
                       "field 4 start_row=2 start_column=1 length=5\n  card 2\n"
                       "box start_row=1 start_column=0 end_row=4 end_column=19 flags=0x4100\n"
                       "  data \"\\x00\\x02\\x00\\x00\\x00\\x01\"\n",
         {}, 4},
        {"numflds below the fields is raised",
         "screen height=5 width=20 numflds=1\nfield 2 start_row=1 start_column=1 length=5\n",
         {"numflds=1 but the fields are numbered to 2 (numflds raised)"}, 2},
        {"numflds above the fields is kept",
         "screen height=5 width=20 numflds=4\nfield 1 start_row=1 start_column=1 length=5\n",
         {"numflds=4 but the fields are numbered to 1"}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SmScreen *screen = nullptr;
        std::vector<std::string> errors, warnings;
        ASSERT_EQ(screen_source_build_all(c.source, &screen, &errors, &warnings), 0) << errors.front();
        EXPECT_EQ(warnings, c.warnings);
        // The table covers the higher of numflds and the largest field number: 1 is raised to 2
        // for a field numbered 2, while 4 stays 4 although only one field is there.
        EXPECT_EQ(screen->element_count, c.fields);
        screen_free(screen);
    }
}

// The worked example of the screen-source reference compiles as it stands, without a warning.
TEST(ScreenSources, TheDocumentedExampleCompiles)
{
    // The example is cut out of the document itself, so the text that readers copy is what gets
    // compiled. If the document cannot be read, the search for the heading fails.
    const std::string reference = read_text(std::string(VNT_SOURCE_DIR) + "/docs/screen-source.md");
    const std::size_t heading = reference.find("## Worked example");
    ASSERT_NE(heading, std::string::npos);
    // The opening fence must have no language name behind it, since the search includes the
    // new-line. These four characters are skipped below, and the closing fence is looked for only
    // after them.
    const std::size_t open = reference.find("```\n", heading);
    ASSERT_NE(open, std::string::npos);
    const std::size_t close = reference.find("```", open + 4);
    ASSERT_NE(close, std::string::npos);
    const std::string example = reference.substr(open + 4, close - open - 4);
    SmScreen *screen = nullptr;
    std::vector<std::string> errors, warnings;
    ASSERT_EQ(screen_source_build_all(example, &screen, &errors, &warnings), 0) << errors.front();
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    // The counts belong to the example in the document and have to follow when that example is
    // changed.
    EXPECT_EQ(screen->element_count, 7);
    EXPECT_EQ(screen->rows, 12);
    screen_free(screen);
}

// Splitter lines compile into the records the splitter module reads: the frame's rows, columns,
// name and sizes, and the pane that names its form.
#include "manager/windows/splitter.h"
#include "screen/objects/edit_list.h"

namespace {

TEST(ScreenSources, SplitterLinesAreTheRecordsTheSplitterModuleReads)
{
    const std::string source = read_text(kSources + "tsplit.txt");
    // The memory file is kept open here, and not made with compiled, because the same file is
    // loaded again further down.
    KFILE *file = kw_mem_new();
    std::string error;
    ASSERT_EQ(screen_source_compile(source, file, &error), 0) << error;
    // Clearing the hook returns the former one, which has to be kept before sm_splitter_install
    // puts the module's own hook in its place.
    SmSplitterHook previous = sm_splitter_set_hook(nullptr);
    sm_splitter_install();
    SmScreen *screen = nullptr;
    // Compiling leaves the position behind the last record; the loader has to start at the file
    // header.
    ASSERT_EQ(kw_seek(file, 0, SEEK_SET), 0);
    ASSERT_EQ(screen_file_load(file, &screen), 0);
    SplitList *list = sm_splitter_list(screen, false);
    ASSERT_NE(list, nullptr);
    SplitFrame *frame = list->first;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->rows, 2);
    EXPECT_EQ(frame->cols, 3);
    // The source has one splitter, so a second frame would mean that a record was read twice.
    EXPECT_EQ(frame->next, nullptr);
    int length = 0;
    const unsigned char *height = edit_find_nth(frame->head.ext, 117, -1, 2, &length);
    // The sizes are kept in the frame's edit list as text, not as numbers, which is why the height
    // is compared with "4.00".
    ASSERT_NE(height, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(height), "4.00");
    // Panes are addressed by row and column from 0. The pane at 1, 1 names a form and the one at
    // 0, 0 has none, so a form attached to the wrong pane would be noticed.
    const unsigned char *form = edit_find_sub(split_frame_pane(frame, 1, 1)->head.ext, 116, 0, &length);
    ASSERT_NE(form, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(form), "twindow");
    EXPECT_EQ(edit_find_sub(split_frame_pane(frame, 0, 0)->head.ext, 116, 0, &length), nullptr);
    // Printed from the module's frames, the screen is its source again.
    EXPECT_EQ(screen_source_print(screen), screen_source_without_comments(source));
    screen_free(screen);
    // The module's hook stays in place while the screen is printed and freed. It is a global
    // setting, so it is put back for the tests that run later in the same process.
    sm_splitter_set_hook(previous);
    kw_close(file, 0);
}

} // namespace

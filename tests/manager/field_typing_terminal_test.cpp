// Typing into fields through the terminal, as a user types in an xterm: the keys arrive as the
// terminal's bytes on the recording I/O hook, the xterm key file translates them, and the control
// loop runs the form. A key-change function takes a snapshot whenever F11 is read (also while a
// message waits for its acknowledgement): the display, the cursor drawn, the current field and
// the field values.
#include "tests/manager/qel_support.h"

#include "vnt/sm_calc.h"
#include "vnt/sm_field.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_qel.h"
#include "vnt/sm_rules.h"

#include "manager/display/sm_display.h"
#include "manager/messages/sm_msgline.h"

using qel_test::QelFixture;

namespace {

const char kInsert[] = "\x1b[2~";
const char kDelete[] = "\x1b[3~";
const char kBackspace[] = "\x7f";
const char kRight[] = "\x1b[C";
const char kLeft[] = "\x1b[D";
const char kUp[] = "\x1b[A";
const char kXmit[] = "\x18";
const char kF11[] = "\x1b[23~";

struct Snapshot {
    int field = 0;      // the current field number
    int row = -1, col = -1; // the cursor drawn on the display
    std::vector<std::string> values; // each field's data, 1..n
    std::vector<std::string> lines;
    std::string message_line;
    std::string wrapped; // the text of a word-wrapped field named "notes"
    long bells = 0;
};
std::vector<Snapshot> snapshots;

// F11 takes a snapshot and goes on to its control string, as a key bound on the form does; F12
// takes one and is then dropped, so that the field under the cursor sees nothing of it.
const char kF12[] = "\x1b[24~";

int snapshot_on_f5(int key)
{
    if (key != SM_PF(11) && key != SM_PF(12))
        return key;
    sm_flush();
    Snapshot s;
    if (SmScreen *screen = sm_cur_screen) {
        s.field = screen->current_element ? screen->current_element->field_no : 0;
        s.row = screen->cursor_row + screen->display_row_offset;
        s.col = screen->cursor_col + screen->display_col_offset;
        for (int n = 1; n <= screen->element_count; n++) {
            char text[300] = "";
            sm_getfield(text, n);
            s.values.push_back(text);
        }
        char text[300] = "";
        if (sm_n_gwrap(text, "notes", sizeof text) >= 0)
            s.wrapped = text;
    }
    for (int line = 0; line < 24; line++)
        s.lines.push_back(sm_display_shown_text(line));
    s.message_line = sm_msgline_shown_text();
    s.bells = sm_bell_count();
    snapshots.push_back(s);
    return key == SM_PF(12) ? 0 : key;
}

int nothing(const char *) { return 0; }

std::string source_file(const char *relative)
{
    std::ifstream in(std::filesystem::path(VNT_SOURCE_DIR) / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct TerminalTyping : QelFixture {
    void SetUp() override
    {
        QelFixture::SetUp();
        snapshots.clear();
        was_active = sm_display_set_active(1); // as the runtime's start-up leaves it
        // The xterm key file the runtime ships, in place of the fixture's small one.
        sm_keys_forget();
        sm_keyset_free_all();
        std::string keys = qel_test::compiled(true, source_file("data/term/xterm.keys"));
        ASSERT_EQ(sm_keyinit(keys.data(), static_cast<long>(keys.size())), 0);
        FuncEntry change{"snapshot", SM_FUNC(snapshot_on_f5), SM_LANG_C, 0, 0, 0};
        int count = 1;
        sm_install(SM_HOOK_KEY_CHANGE, &change, &count);
        FuncEntry entry{"nothing", SM_FUNC(nothing), SM_LANG_C, 0, 0, 0};
        count = 1;
        sm_install(SM_LIST_PROTO, &entry, &count);
        ASSERT_EQ(sm_putqctrl(SM_PF(11), "^nothing", 1), 0);
        sm_msg_set(SM_MUSTFILL, "The field must be filled.");
        sm_msg_set(SM_OUTRANGE, "Out of range.");
        sm_msg_set(SM_SP1, "Press SPACE to continue,");
        sm_msg_set(SM_SP2, "or HELP for more information.");
    }
    void TearDown() override
    {
        sm_msg_override_clear();
        sm_display_set_active(was_active);
        QelFixture::TearDown();
    }
    int was_active = 0;

    // Runs the form with the keys, each a moment after the one before.
    void run(const char *form, const std::vector<std::string> &keys)
    {
        press(keys);
        EXPECT_EQ(sm_qtop(form), 0);
    }
};

// A telephone number: "(", three digits, ") ", three digits, "-", four digits.
const char kMaskForm[] = R"(
screen height=24 width=80 numflds=2 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=2 start_column=10 length=14 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x07000000 widget_type=0 hidden=0
  edit name "phone"
  edit edit_mask "0(1919190)0 1919190-19191919"
field 2 start_row=4 start_column=10 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "other"
)";

// The field's element holds what it shows: the data merged with the literals.
const char kFull[] = "(555) 123-4567";
const char kEmpty[] = "(   )    -    ";

} // namespace

TEST_F(TerminalTyping, AMaskedFieldEditsItsDataPositionsAndKeepsItsLiterals)
{
    struct Case {
        const char *name;
        const char *value;        // what the field shows when the form opens
        std::vector<std::string> keys; // from the field's entry position
        const char *shown;        // the field on the display
        const char *data;         // its data
        int col;                  // the cursor column drawn (the field starts at 10)
        int bells;
    } cases[] = {
        {"overwrite", kFull, {"9"}, "(955) 123-4567", "9551234567", 12, 0},
        {"overwrite past a literal", kFull, {"987"}, "(987) 123-4567", "9871234567", 16, 0},
        {"delete closes up the data", kFull, {kDelete}, "(551) 234-567 ", "551234567", 11, 0},
        {"typing into the empty field", kEmpty, {"5"}, "(5  )    -    ", "5", 12, 0},
        {"typing on", kEmpty, {"5551234"}, "(555) 123-4   ", "5551234", 21, 0},
        {"right arrow skips literals", kFull, {kRight, kRight, kRight, "0"}, "(555) 023-4567", "5550234567", 17, 0},
        {"left arrow skips literals", kFull, {kRight, kRight, kRight, kLeft, "0"}, "(550) 123-4567", "5501234567", 16, 0},
        {"backspace after a literal", kFull, {kRight, kRight, kRight, kBackspace}, "(551) 234-567 ", "551234567", 13, 0},
        {"backspace at the first position", kFull, {kBackspace}, "(555) 123-4567", "5551234567", 11, 0},
        {"insert mode full field refuses", kFull, {kInsert, "9", kInsert}, "(555) 123-4567", "5551234567", 11, 1},
        {"insert mode shifts over literals", "(551) 234-567 ", {kInsert, "9", kInsert}, "(955) 123-4567", "9551234567", 12, 0},
        {"delete in the middle", kFull, {kRight, kRight, kRight, kDelete}, "(555) 234-567 ", "555234567", 16, 0},
        {"delete before a literal", kFull, {kRight, kRight, kDelete}, "(551) 234-567 ", "551234567", 13, 0},
        {"insert mode in the middle", "(551) 234-567 ", {kRight, kRight, kRight, kInsert, "9", kInsert},
         "(551) 923-4567", "5519234567", 17, 0},
        // A value stored as its data alone shows merged, and edits as the merged one does.
        {"data alone is shown merged", "5551234567", {}, kFull, "5551234567", 11, 0},
        {"data alone: right arrows, then overwrite", "5551234567", {kRight, kRight, kRight, "9"}, "(555) 923-4567",
         "5559234567", 17, 0},
        {"data alone: delete", "5551234567", {kDelete}, "(551) 234-567 ", "551234567", 11, 0},
        {"part of the data alone", "555123", {kRight, kRight, kRight, kRight, "9"}, "(555) 193-    ", "555193", 18, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        snapshots.clear();
        std::string source = kMaskForm;
        source.insert(source.find("field 2 "), std::string("  value 1 \"") + c.value + "\"\n");
        register_source(std::string("mask_") + std::to_string(&c - cases), source);
        std::vector<std::string> keys = {kF11};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        keys.push_back(kF11);
        run(names.back()->c_str(), keys);
        ASSERT_EQ(snapshots.size(), 2u);
        const Snapshot &before = snapshots[0], &after = snapshots[1];
        EXPECT_EQ(before.col, 11) << "the entry position is the first data position";
        EXPECT_EQ(after.lines[2].substr(10, 14), c.shown);
        ASSERT_EQ(after.values.size(), 2u);
        EXPECT_EQ(after.values[0], c.data);
        EXPECT_EQ(after.field, 1);
        EXPECT_EQ(after.row, 2);
        EXPECT_EQ(after.col, c.col);
        EXPECT_EQ(after.bells - before.bells, c.bells);
    }
}

TEST_F(TerminalTyping, InsertingIntoAMaskedFieldKeepsEachCharacterOfItsPositionsKind)
{
    // Letter, digit, letter, digit: a gap would move a letter onto a digit's position.
    std::string source = kMaskForm;
    source.replace(source.find("length=14"), 9, "length=4");
    source.replace(source.find("0(1919190)0 1919190-19191919"), 28, "1X191X19");
    source.insert(source.find("field 2 "), "  value 1 \"A1  \"\n");
    register_source("code", source);
    run("code", {kF11, kInsert, "B", kF11, kInsert, "B", kF11});
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(snapshots[1].values[0], "A1");
    EXPECT_EQ(snapshots[1].bells - snapshots[0].bells, 1);
    EXPECT_EQ(snapshots[1].col, 10);
    EXPECT_EQ(snapshots[2].values[0], "B1");
    EXPECT_EQ(snapshots[2].col, 11);
}

TEST_F(TerminalTyping, ARightJustifiedMaskedFieldFillsFromItsEnd)
{
    std::string source = kMaskForm;
    source.replace(source.find("field_bits=0x07000000"), 21, "field_bits=0x07004000");
    source.insert(source.find("field 2 "), std::string("  value 1 \"") + kEmpty + "\"\n");
    register_source("right", source);
    run("right", {kF11, "555", kF11, kBackspace, kF11});
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(snapshots[0].col, 23) << "the last data position";
    EXPECT_EQ(snapshots[1].lines[2].substr(10, 14), "(   )    - 555");
    EXPECT_EQ(snapshots[1].values[0], "555");
    EXPECT_EQ(snapshots[1].col, 23);
    EXPECT_EQ(snapshots[2].lines[2].substr(10, 14), "(   )    -  55");
    EXPECT_EQ(snapshots[2].col, 23);
}

TEST_F(TerminalTyping, TypingAMaskedFieldFullGoesOnToTheNextField)
{
    std::string source = kMaskForm;
    source.insert(source.find("field 2 "), std::string("  value 1 \"") + kEmpty + "\"\n");
    register_source("phone", source);
    run("phone", {"5551234567", kF11});
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0].lines[2].substr(10, 14), "(555) 123-4567");
    EXPECT_EQ(snapshots[0].values[0], "5551234567");
    EXPECT_EQ(snapshots[0].field, 2);
    EXPECT_EQ(snapshots[0].col, 10);
}

// A paste longer than the last field: the field takes what fits, the rest is refused with one
// bell for the whole paste and one message saying how much was left out, which the next key
// takes away; refused keys typed one at a time ring once each, without a message.
TEST_F(TerminalTyping, APasteLongerThanTheFieldIsCutWithOneBellAndSaysSo)
{
    sm_msg_set(SM_TYPED_LEFT_OUT, "Full: %s left out.");
    std::string source = kMaskForm;
    source.insert(source.find("field 2 "), std::string("  value 1 \"") + kFull + "\"\n");
    register_source("paste", source);
    run("paste", {kF11, "\t", "ABCDEFGHIJKLMNOPQRST", kF11, "U", "V", kF11});
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(snapshots[1].lines[4].substr(10, 10), "ABCDEFGHIJ");
    EXPECT_EQ(snapshots[1].values[1], "ABCDEFGHIJ");
    EXPECT_EQ(snapshots[1].bells - snapshots[0].bells, 1);
    EXPECT_NE(snapshots[1].message_line.find("Full: 10 left out."), std::string::npos) << snapshots[1].message_line;
    EXPECT_EQ(snapshots[2].values[1], "ABCDEFGHIJ");
    EXPECT_EQ(snapshots[2].bells - snapshots[1].bells, 2);
    EXPECT_EQ(snapshots[2].message_line.find("left out"), std::string::npos) << snapshots[2].message_line;
}

// Control keys the key file does not name (Ctrl-A, Ctrl-R, Ctrl-V, Ctrl-Z) are refused with the
// bell: they were typed in, hidden or shown as pieces of a frame, and kept in the data.
TEST_F(TerminalTyping, AControlKeyTheKeyFileDoesNotNameTypesNothing)
{
    register_source("plain", kMaskForm);
    run("plain", {kF11, "\t", "ab", "\x01", "\x12", "\x16", "\x1a", "cd", kF11});
    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(snapshots[1].values[1], "abcd");
    EXPECT_EQ(snapshots[1].lines[4].substr(10, 10), "abcd      ");
    EXPECT_EQ(snapshots[1].bells - snapshots[0].bells, 4);
}

namespace {

// A text wrapped at 10 columns over three rows, up to six lines.
const char kWrapForm[] = R"(
screen height=24 width=80 numflds=4 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=2 start_column=10 length=10 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00400000 widget_type=0 hidden=0 max_occurrences=6 scroll_increment=1 scroll_flags=0x00
  edit name "notes"
field 4 start_row=6 start_column=10 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "other"
)";

std::string wrapped_line(const Snapshot &s, int row) { return s.lines[static_cast<size_t>(row)].substr(10, 10); }

} // namespace

TEST_F(TerminalTyping, AWordWrappedFieldTakesEachCharacterAfterTheOneBefore)
{
    struct Case {
        const char *name;
        std::vector<std::string> keys;
        const char *rows[3];
        const char *text;
        int row, col; // the cursor drawn
    } cases[] = {
        {"a word wraps", {"hello world"}, {"hello     ", "world     ", "          "}, "hello world", 3, 15},
        {"the last column holds a blank's line", {"hi there you"}, {"hi there  ", "you       ", "          "}, "hi there you", 3, 13},
        {"a full line of one word", {"abcdefghijkl"}, {"abcdefghij", "kl        ", "          "}, "abcdefghijkl", 3, 12},
        {"exactly a line", {"0123456789"}, {"0123456789", "          ", "          "}, "0123456789", 3, 10},
        {"backspace over the wrap", {"hello world", kBackspace, kBackspace, kBackspace, kBackspace, kBackspace, kBackspace},
         {"hello     ", "          ", "          "}, "hello", 2, 15},
        {"delete joins the words", {"hello world", kUp, kDelete},
         {"helloworld", "          ", "          "}, "helloworld", 2, 15},
        {"insert pushes words on", {"ab cd ef gh", kUp, kLeft, kLeft, kInsert, "xyz ", kInsert},
         {"xyz ab cd ", "ef gh     ", "          "}, "xyz ab cd ef gh", 2, 14},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        snapshots.clear();
        register_source(std::string("wrap_") + std::to_string(&c - cases), kWrapForm);
        std::vector<std::string> keys = c.keys;
        keys.push_back(kF11);
        press(keys);
        ASSERT_EQ(sm_qtop(names.back()->c_str()), 0);
        ASSERT_EQ(snapshots.size(), 1u);
        const Snapshot &s = snapshots[0];
        for (int row = 0; row < 3; row++)
            EXPECT_EQ(wrapped_line(s, 2 + row), c.rows[row]) << "row " << row;
        EXPECT_GE(s.field, 1);
        EXPECT_LE(s.field, 3);
        EXPECT_EQ(s.row, c.row);
        EXPECT_EQ(s.col, c.col);
        EXPECT_EQ(s.wrapped, c.text);
    }
}

// At its last line a word-wrapped text refuses what would need another line, with the bell and
// a message saying why: Enter (it was taken on a line the text does not have, so the next line
// typed ran on into the last one), and characters past the end of the last line (each went over
// the last one typed, without a word). What fits is kept.
TEST_F(TerminalTyping, AWordWrappedTextAtItsLastLineRefusesMoreWithItsMessage)
{
    sm_msg_set(SM_WRAP_FULL, "Full text: %s lines.");
    sm_msg_set(SM_TYPED_LEFT_OUT, "Full: %s left out.");
    register_source("wrap_full", kWrapForm);
    run("wrap_full", {"a", "\r", "b", "\r", "c", "\r", "d", "\r", "e", "\r", "f", kF12, "\r", kF12, "g", kF12,
                      "hijklmnopq", kF12, "r", kF12});
    ASSERT_EQ(snapshots.size(), 5u);
    EXPECT_EQ(snapshots[0].wrapped, "a\nb\nc\nd\ne\nf");
    EXPECT_EQ(snapshots[1].wrapped, "a\nb\nc\nd\ne\nf") << "Enter on the last line";
    EXPECT_EQ(snapshots[1].bells - snapshots[0].bells, 1);
    EXPECT_NE(snapshots[1].message_line.find("Full text: 6 lines."), std::string::npos) << snapshots[1].message_line;
    EXPECT_EQ(snapshots[2].wrapped, "a\nb\nc\nd\ne\nfg") << "the next key does its own work";
    EXPECT_EQ(snapshots[2].message_line.find("Full text"), std::string::npos) << snapshots[2].message_line;
    // Characters typed together: what fits is kept (the last of them too), one bell and one
    // message for those left out; a character typed alone after them is told why.
    EXPECT_EQ(snapshots[3].wrapped, "a\nb\nc\nd\ne\nfghijklmno") << "the last line filled";
    EXPECT_EQ(snapshots[3].bells - snapshots[2].bells, 1);
    EXPECT_NE(snapshots[3].message_line.find("Full: 2 left out."), std::string::npos) << snapshots[3].message_line;
    EXPECT_EQ(snapshots[4].wrapped, "a\nb\nc\nd\ne\nfghijklmno") << "nothing overwritten";
    EXPECT_EQ(snapshots[4].bells - snapshots[3].bells, 1);
    EXPECT_NE(snapshots[4].message_line.find("Full text: 6 lines."), std::string::npos) << snapshots[4].message_line;
}

// Insert line in a list that holds as many rows as it may is refused with the bell and a message
// saying why (it did nothing, without a word); with room, it opens a row.
TEST_F(TerminalTyping, InsertLineInAFullListSaysWhyNothingWasAdded)
{
    sm_msg_set(SM_NO_ROOM_FOR_ROW, "No room: %s rows.");
    const std::string full = R"(
screen height=24 width=80 numflds=3 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=2 start_column=10 length=10 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0 max_occurrences=4 scroll_increment=1 scroll_flags=0x00
  edit name "drug"
  value 1 "aspirin"
  value 2 "ibuprofen"
  value 3 "codeine"
  value 4 "morphine"
)";
    register_source("list_full", full);
    run("list_full", {kF11, "\x0f", kF11});
    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(snapshots[1].values[0], "aspirin");
    EXPECT_EQ(snapshots[1].values[1], "ibuprofen");
    EXPECT_EQ(snapshots[1].bells - snapshots[0].bells, 1);
    EXPECT_NE(snapshots[1].message_line.find("No room: 4 rows."), std::string::npos) << snapshots[1].message_line;
    std::string room = full;
    room.replace(room.find("max_occurrences=4"), 17, "max_occurrences=5");
    register_source("list_room", room);
    snapshots.clear();
    run("list_room", {kF11, "\x0f", kF11});
    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(snapshots[1].values[0], "");
    EXPECT_EQ(snapshots[1].values[1], "aspirin");
    EXPECT_EQ(snapshots[1].bells - snapshots[0].bells, 0);
}

namespace {

// A field that must be filled, a masked one that must be filled, and an array of doses from 1
// to 5 showing three of its occurrences.
const char kCheckForm[] = R"(
screen height=24 width=80 numflds=5 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=2 start_column=10 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00100000 widget_type=0 hidden=0
  edit name "code"
field 2 start_row=3 start_column=10 length=14 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x07100000 widget_type=0 hidden=0
  edit name "phone"
  edit edit_mask "0(1919190)0 1919190-19191919"
  value 1 "(555) 123-4567"
field 3 start_row=5 start_column=10 length=4 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0 max_occurrences=10 scroll_increment=1 scroll_flags=0x00
  edit name "dose"
  edit range_low "1"
  edit range_high "5"
  value 1 "1"
  value 2 "2"
  value 3 "3"
  value 4 "4"
  value 5 "5"
)";

std::string check_form(const char *code, const char *phone, const char *fifth_dose)
{
    std::string source = kCheckForm;
    source.replace(source.find("value 1 \"(555) 123-4567\""), 24, std::string("value 1 \"") + phone + "\"");
    source.replace(source.find("value 5 \"5\""), 11, std::string("value 5 \"") + fifth_dose + "\"");
    if (*code)
        source.insert(source.find("field 2 "), std::string("  value 1 \"") + code + "\"\n");
    return source;
}

} // namespace

TEST_F(TerminalTyping, AfterAFailedValidationTypingGoesWhereTheCursorIsDrawn)
{
    // XMIT finds the field not filled; SPACE acknowledges the message; the cursor is drawn at
    // the field's entry position, and typing and the arrows go on from there.
    struct Case {
        const char *name;
        const char *code, *phone;
        std::vector<std::string> keys;
        int field, row, entry_col;
        const char *typed_value, *shown;
        int typed_col, right_col;
    } cases[] = {
        {"a field that must be filled", "", kFull, {"12"}, 1, 2, 10, "92", "92            ", 11, 12},
        {"a masked field: its first data position, not \"(\"", "123456", kEmpty, {"\t", "555"}, 2, 3, 11,
         "955", "(955)    -    ", 12, 13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        snapshots.clear();
        register_source(std::string("check_") + std::to_string(&c - cases), check_form(c.code, c.phone, "5"));
        std::vector<std::string> keys = c.keys;
        keys.insert(keys.end(), {kXmit, " ", kF11, "9", kF11, kRight, kF11});
        run(names.back()->c_str(), keys);
        ASSERT_EQ(snapshots.size(), 3u);
        const size_t index = static_cast<size_t>(c.field - 1);
        EXPECT_EQ(snapshots[0].field, c.field);
        EXPECT_EQ(snapshots[0].row, c.row);
        EXPECT_EQ(snapshots[0].col, c.entry_col);
        EXPECT_EQ(snapshots[1].values[index], c.typed_value);
        EXPECT_EQ(snapshots[1].lines[static_cast<size_t>(c.row)].substr(10, 14), c.shown);
        EXPECT_EQ(snapshots[1].col, c.typed_col);
        EXPECT_EQ(snapshots[2].col, c.right_col);
    }
}

TEST_F(TerminalTyping, AValueRefusedOnLeavingTheFieldKeepsTheCursorWhereTheUserWas)
{
    // TAB leaves the field; its check refuses the value, SPACE acknowledges the message; the
    // cursor stays after what was typed, and typing on completes the value there.
    struct Case {
        const char *name;
        const char *phone;
        std::vector<std::string> keys; // from the first field
        int field, row, col;           // where the cursor is drawn after the acknowledgement
        std::vector<std::string> more; // typed then
        size_t index;
        const char *value;
    } cases[] = {
        {"a masked field not filled", kEmpty, {"\t", "555", "\t"}, 2, 3, 16, {"1234567"}, 1, "5551234567"},
        {"a value out of range", kFull, {"\t", "\t", "7", "\t"}, 3, 5, 11, {kBackspace, "4"}, 2, "4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        snapshots.clear();
        register_source(std::string("refused_") + std::to_string(&c - cases), check_form("123456", c.phone, "5"));
        std::vector<std::string> keys = c.keys;
        keys.insert(keys.end(), {" ", kF11});
        keys.insert(keys.end(), c.more.begin(), c.more.end());
        keys.push_back(kF11);
        run(names.back()->c_str(), keys);
        ASSERT_EQ(snapshots.size(), 2u);
        EXPECT_EQ(snapshots[0].field, c.field);
        EXPECT_EQ(snapshots[0].row, c.row);
        EXPECT_EQ(snapshots[0].col, c.col);
        EXPECT_EQ(snapshots[1].values[c.index], c.value);
    }
}

namespace {

// A weight of up to three digits from 1 to 300 that goes on to the next field when full, and a
// code of three characters that keeps the cursor.
const char kFullForm[] = R"(
screen height=24 width=80 numflds=3 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=2 start_column=10 length=3 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x01000000 widget_type=0 hidden=0
  edit name "weight"
  edit range_low "1"
  edit range_high "300"
field 2 start_row=3 start_column=10 length=3 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00200000 widget_type=0 hidden=0
  edit name "code"
field 3 start_row=4 start_column=10 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "other"
)";

} // namespace

TEST_F(TerminalTyping, BackspaceAfterFillingAFieldTakesTheLastCharacterTyped)
{
    // The cursor stays on the last place of a full field (its value refused on the way out, or
    // a field that keeps the cursor), but the user's place is after what was typed there.
    struct Case {
        const char *name;
        std::vector<std::string> keys; // from the weight; " " acknowledges the range message
        int field;                     // where the cursor is then
        const char *weight, *code;
    } cases[] = {
        {"a refused value mended", {"301", " ", kBackspace, "0"}, 2, "300", ""},
        {"two backspaces", {"301", " ", kBackspace, kBackspace, "5"}, 1, "35", ""},
        {"a field that keeps the cursor", {"\t", "abc", kBackspace, "x"}, 2, "", "abx"},
        {"typed over at the end, then taken", {"\t", "abc", "d", kBackspace, "x"}, 2, "", "abx"},
        // Having moved, the cursor stands on the last character: BKSP takes the one before it.
        {"after moving away and back", {"\t", "abc", kLeft, kRight, kBackspace}, 2, "", "ac"},
    };
    for (bool insert : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (insert ? ", insert mode" : ""));
            snapshots.clear();
            register_source(std::string("full_") + std::to_string(&c - cases) + (insert ? "i" : ""), kFullForm);
            std::vector<std::string> keys;
            if (insert)
                keys.push_back(kInsert);
            keys.insert(keys.end(), c.keys.begin(), c.keys.end());
            keys.push_back(kF11);
            if (insert)
                keys.push_back(kInsert);
            run(names.back()->c_str(), keys);
            ASSERT_EQ(snapshots.size(), 1u);
            EXPECT_EQ(snapshots[0].field, c.field);
            EXPECT_EQ(snapshots[0].values[0], c.weight);
            EXPECT_EQ(snapshots[0].values[1], c.code);
        }
    }
}

namespace {

// Notes of three lines, each an occurrence (a multi-line text), and a field after them.
const char kLinesForm[] = R"(
screen height=24 width=80 numflds=4 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=2 start_column=10 length=30 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=3 hidden=0
  edit name "notes"
  value 1 "First visit."
  value 2 "Blood pressure normal."
field 4 start_row=6 start_column=10 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "other"
  value 1 "abc"
)";

} // namespace

TEST_F(TerminalTyping, HomeAndEndGoToTheEndsOfTheTextOnTheCurrentLine)
{
    const char kDown[] = "\x1b[B";
    struct Case {
        const char *name;
        std::vector<std::string> keys; // "End" and "Home" stand for each sequence of the key
        int row, col;
    } cases[] = {
        {"end of the first line", {"End"}, 2, 22},
        {"end of the second line", {kDown, "End"}, 3, 32},
        {"an empty line", {kDown, kDown, "End"}, 4, 10},
        {"back to the start", {kDown, "End", "Home"}, 3, 10},
        {"a field of one line", {"\t", "\t", "\t", "End"}, 6, 13},
    };
    const std::vector<std::pair<const char *, const char *>> sequences = {
        {"\x1b[F", "\x1b[H"}, {"\x1bOF", "\x1bOH"}, {"\x1b[4~", "\x1b[1~"}};
    for (const auto &[end, home] : sequences) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", End sent as " + (end + 1));
            snapshots.clear();
            register_source(std::string("lines_") + std::to_string(names.size()), kLinesForm);
            std::vector<std::string> keys;
            for (const std::string &key : c.keys)
                keys.push_back(key == "End" ? end : key == "Home" ? home : key);
            keys.push_back(kF11);
            run(names.back()->c_str(), keys);
            ASSERT_EQ(snapshots.size(), 1u);
            EXPECT_EQ(snapshots[0].row, c.row);
            EXPECT_EQ(snapshots[0].col, c.col);
        }
    }
}

// Esc on the sample's first form ends it at once while nothing was typed there; once something
// was, it asks first, and only Yes ends it (the sample's screens, run by the control loop).
TEST_F(TerminalTyping, EscOnTheSamplesFirstFormAsksOnceSomethingWasTyped)
{
    const char kEsc[] = "\x1b";
    sm_msg_set(SM_MB_YESLABEL, "&Yes"); // as the runtime's message file labels the buttons
    sm_msg_set(SM_MB_NOLABEL, "&No");
    run("vnmain", {kF11, kEsc});
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(sm_cur_screen, nullptr) << "nothing typed: Esc ended the run";

    snapshots.clear();
    run("vnmain", {"Jones", kEsc, kF11, "n", kF11, kEsc, kF11, "y"});
    ASSERT_EQ(snapshots.size(), 3u);
    auto shows = [](const Snapshot &s, const char *text) {
        for (const std::string &line : s.lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(shows(snapshots[0], "End the sample?"));
    EXPECT_FALSE(shows(snapshots[1], "End the sample?")) << "No keeps the form";
    EXPECT_EQ(snapshots[1].values[1], "Jones");
    EXPECT_TRUE(shows(snapshots[2], "End the sample?"));
    EXPECT_EQ(sm_cur_screen, nullptr) << "Yes ended the run";
}

// A date its format refuses on leaving the field: the date check puts the cursor on the field,
// at its entry position, so the date is typed again from its start (the refusals above keep it
// where the user was).
const char kDateForm[] = R"(
screen height=24 width=80 numflds=2 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=2 start_column=10 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "born"
  edit user_date "n%4y-%0m-%0d"
field 2 start_row=4 start_column=10 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "other"
)";

TEST_F(TerminalTyping, ADateRefusedOnLeavingTheFieldPutsTheCursorAtItsStart)
{
    register_source("dated", kDateForm);
    run("dated", {"2001-13-4", "\t", kF11, " ", kF11});
    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(snapshots[0].field, 1) << "the refused date keeps the cursor";
    EXPECT_EQ(snapshots[1].field, 1);
    EXPECT_EQ(snapshots[1].row, 2);
    EXPECT_EQ(snapshots[1].col, 10) << "at the start of the field, not after what was typed";
    EXPECT_EQ(snapshots[1].values[0], "2001-13-4");
}

TEST_F(TerminalTyping, AFailingOccurrenceBelowTheArrayScrollsItTheLeast)
{
    register_source("check", check_form("123456", kFull, "9"));
    run("check", {kXmit, " ", kF11});
    ASSERT_EQ(snapshots.size(), 1u);
    const Snapshot &s = snapshots[0];
    EXPECT_EQ(s.lines[5].substr(10, 4), "3   ");
    EXPECT_EQ(s.lines[6].substr(10, 4), "4   ");
    EXPECT_EQ(s.lines[7].substr(10, 4), "9   ");
    EXPECT_EQ(s.field, 5) << "the array's last row";
    EXPECT_EQ(s.row, 7);
    EXPECT_EQ(s.col, 10);
}

TEST_F(TerminalTyping, AWrongKeyWhileAnErrorWaitsShowsHowToGoOnThenRingsTheBell)
{
    register_source("check", check_form("", kFull, "5"));
    run("check", {kF11, "12", kXmit, "x", kF11, kF11, " ", kF11});
    ASSERT_EQ(snapshots.size(), 4u);
    const Snapshot &start = snapshots[0], &help = snapshots[1], &again = snapshots[2], &after = snapshots[3];
    // The first wrong key opens the message window with the two lines; it does not ring.
    EXPECT_EQ(help.bells, start.bells);
    int first = -1;
    for (int line = 0; line < 24; line++)
        if (help.lines[static_cast<size_t>(line)].find("Press SPACE to continue,") != std::string::npos)
            first = line;
    ASSERT_GE(first, 0) << help.message_line;
    EXPECT_NE(help.lines[static_cast<size_t>(first + 1)].find("or HELP for more information."), std::string::npos);
    // A wrong key after it rings the bell.
    EXPECT_EQ(again.bells, help.bells + 1);
    // SPACE acknowledges: the window is gone and the field takes typing again.
    for (const std::string &line : after.lines)
        EXPECT_EQ(line.find("Press SPACE"), std::string::npos) << line;
    EXPECT_EQ(after.field, 1);
    EXPECT_EQ(after.values[0], "12");
}

TEST_F(TerminalTyping, WithoutAMessageWindowScreenHowToGoOnShowsOnTheMessageLine)
{
    sm_rmformlist();
    register_source("check", check_form("", kFull, "5"));
    run("check", {kF11, "12", kXmit, "x", kF11, kF11, " ", kF11});
    ASSERT_EQ(snapshots.size(), 4u);
    EXPECT_EQ(snapshots[1].bells, snapshots[0].bells);
    EXPECT_EQ(snapshots[1].message_line.substr(0, 54), "Press SPACE to continue, or HELP for more information.");
    EXPECT_EQ(snapshots[2].bells, snapshots[1].bells + 1);
    EXPECT_EQ(snapshots[3].message_line.find("Press SPACE"), std::string::npos);
}

namespace {

int long_message(const char *)
{
    sm_emsg("The patient's record is held by another user at this moment; try again when that user has "
            "closed it.");
    return 0;
}

} // namespace

TEST_F(TerminalTyping, AMessageLongerThanTheLineWaitsInTheMessageWindow)
{
    FuncEntry entry{"long_message", SM_FUNC(long_message), SM_LANG_C, 0, 0, 0};
    int count = 1;
    sm_install(SM_LIST_PROTO, &entry, &count);
    ASSERT_EQ(sm_putqctrl(SM_PF(6), "^long_message", 1), 0);
    register_source("check", check_form("", kFull, "5"));
    run("check", {"\x1b[17~", kF11, " ", kF11});
    ASSERT_EQ(snapshots.size(), 2u);
    const std::vector<std::string> &lines = snapshots[0].lines;
    int first = -1;
    for (int line = 0; line < 24 && first < 0; line++)
        if (lines[static_cast<size_t>(line)].find("The patient's record is held") != std::string::npos)
            first = line;
    ASSERT_GE(first, 1);
    // Framed, the text broken over two lines, the OK button centred under it.
    EXPECT_NE(lines[static_cast<size_t>(first - 1)].find("+----"), std::string::npos);
    EXPECT_NE(lines[static_cast<size_t>(first + 1)].find("closed it."), std::string::npos);
    std::string button = lines[static_cast<size_t>(first + 3)];
    size_t ok = button.find("OK");
    ASSERT_NE(ok, std::string::npos) << button;
    size_t left = button.find('|'), right = button.rfind('|');
    EXPECT_LE((ok - left) > (right - ok - 2) ? (ok - left) - (right - ok - 2) : (right - ok - 2) - (ok - left), 1u);
    for (const std::string &line : snapshots[1].lines)
        EXPECT_EQ(line.find("The patient's record"), std::string::npos) << line;
}

// Clearing the unprotected fields (the CLR key, sm_cl_unprot) on arrays that scroll together:
// an array protected from clearing keeps every occurrence, on view or not, while its partner is
// emptied, whichever of the two comes first and however their rows are numbered.
namespace {

// Two arrays in a ring, three rows shown of up to eight and five filled; "kept" is protected
// from clearing (0x04 of its protection).
std::string clear_rows(bool kept_first, bool numbered_across)
{
    std::string text = "screen height=24 width=80 numflds=6\n";
    for (int column = 0; column < 2; column++) {
        const bool kept = (column == 0) == kept_first;
        const std::string fields = numbered_across ? (column == 0 ? " fields=1,3,5" : " fields=2,4,6") : "";
        text += "field " + std::to_string(numbered_across ? column + 1 : 3 * column + 1) + " start_row=2 start_column=" +
                std::to_string(2 + 8 * column) + " length=6 array_size=3" + fields + " field_bits=" +
                (kept ? "0x00000400" : "0x00000000") + " max_occurrences=8 scroll_increment=1 scroll_flags=0x00\n";
        text += std::string("  edit name \"") + (kept ? "kept" : "gone") + "\"\n";
        for (int k = 1; k <= 5; k++)
            text += "  value " + std::to_string(k) + " \"" + (kept ? "k" : "g") + std::to_string(k) + "\"\n";
    }
    text += numbered_across ? "sync_group members=1,2\n" : "sync_group members=1,4\n";
    return text;
}

using ClearArrays = QelFixture;

TEST_F(ClearArrays, AnArrayProtectedFromClearingKeepsItsOccurrencesBesideItsPartner)
{
    struct Case {
        const char *what;
        bool kept_first, numbered_across;
    } cases[] = {
        {"the protected array first", true, false},
        {"the protected array second", false, false},
        {"numbered along the rows, the protected array second", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("rows") + std::to_string(&c - cases);
        register_source(name, clear_rows(c.kept_first, c.numbered_across));
        ASSERT_EQ(sm_r_form(name.c_str()), 0);
        ASSERT_EQ(sm_cl_unprot(), 0);
        for (int k = 1; k <= 5; k++) {
            char text[64] = "";
            sm_i_getfield(text, "kept", k);
            EXPECT_EQ(std::string(text), "k" + std::to_string(k)) << k;
            sm_i_getfield(text, "gone", k);
            EXPECT_EQ(std::string(text), "") << k;
        }
        sm_close_screen();
    }
}

// The sample's lab results: Ctrl-U leaves every result as it is (the tests and units on view
// were emptied, the dates kept).
TEST_F(ClearArrays, TheLabResultsStayWhenTheFormIsCleared)
{
    ASSERT_EQ(sm_r_form("vnlabs"), 0);
    ASSERT_EQ(sm_cl_unprot(), 0);
    for (const char *column : {"lab_date", "lab_test", "lab_value", "lab_unit"})
        for (int k = 1; k <= 10; k++) {
            char text[64] = "";
            sm_i_getfield(text, column, k);
            EXPECT_NE(std::string(text), "") << column << " " << k;
        }
}

} // namespace

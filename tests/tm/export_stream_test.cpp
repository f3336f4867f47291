// The transaction-state stream: its primitives, whole screens written and read back, and the
// streams a reader must refuse (cut short, lengths past their buffers, short image lists, runs
// of rows past the arrays, a start name that is not one word).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tm/export/tm_export_stream.h"

namespace {

// Exercises the stream writer and reader against an in-memory string in place of a file. The two
// callbacks receive this struct as their opaque stream pointer: writes append to the bytes, while
// reads advance a separate position, so what was just written can be read from its start without
// rewinding. Helpers wrap writing a record and reading a screen or a transaction. The tests check
// exact encoded forms, compare a rewritten screen with its first bytes, and give the reader
// hand-made or shortened streams to see which it refuses with -1.
struct Memory {
    std::string bytes;
    std::size_t position = 0;
};

// Appends by count, not up to a terminator, so newlines and zero bytes inside a text survive.
// Returning the full count reports that everything was taken.
int write_memory(void *stream, char *bytes, int count)
{
    static_cast<Memory *>(stream)->bytes.append(bytes, static_cast<std::size_t>(count));
    return count;
}

// Reads one byte at a time, as the file forms do.
int read_memory(void *stream, char *bytes, int count)
{
    auto *m = static_cast<Memory *>(stream);
    // At the end of the bytes this returns 0, which is how a shortened stream shows itself to the
    // reader.
    if (count <= 0 || m->position >= m->bytes.size())
        return 0;
    bytes[0] = m->bytes[m->position++];
    return 1;
}

// The record type is deduced from both the write function and the record. The check on the result
// is EXPECT, because ASSERT returns without a value and cannot be used in a function that returns
// a string.
template <class Record> std::string written(int (*write)(TmStreamWriter &, const Record &), const Record &record)
{
    Memory m;
    TmStreamWriter out(&m, write_memory);
    EXPECT_EQ(write(out, record), 0);
    return m.bytes;
}

int read_screen(const std::string &bytes, TmExportScreen *screen, long long max_rows = 1000)
{
    Memory m{bytes};
    TmStreamReader in(&m, read_memory);
    return tm_export_screen_read(in, max_rows, screen);
}

// The transaction read is dropped; callers look only at the result, 0 or -1.
int read_transaction(const std::string &bytes, long long max_rows = 1000)
{
    Memory m{bytes};
    TmStreamReader in(&m, read_memory);
    TmExportTransaction transaction;
    return tm_export_transaction_read(in, max_rows, &transaction);
}

TEST(ExportStream, IntegersAndTextsHaveTheirForms)
{
    // The first character is the number of hex digits less one, plus 8 for a negative value; the
    // magnitude follows in lowercase hex. So 255 is 1 then ff, and -16 is 9 then 10.
    struct Case {
        long long value;
        const char *form;
    } integers[] = {{0, "00"}, {16, "110"}, {-16, "910"}, {255, "1ff"}, {-1, "81"},
                    {0xffffffffLL, "7ffffffff"}, {-0xffffffffLL, "fffffffff"}};
    for (const Case &c : integers) {
        Memory m;
        TmStreamWriter out(&m, write_memory);
        ASSERT_TRUE(out.integer(c.value));
        EXPECT_EQ(m.bytes, c.form) << c.value;
        TmStreamReader in(&m, read_memory);
        long long back = 0;
        ASSERT_TRUE(in.integer(&back));
        EXPECT_EQ(back, c.value);
    }
    Memory m;
    TmStreamWriter out(&m, write_memory);
    // A text is its length as an integer, then its bytes. A null text has length -1, written 81,
    // which keeps it apart from an empty one, written 00.
    out.text(std::string("ab"));
    out.text(std::nullopt);
    out.text(std::string());
    EXPECT_EQ(m.bytes, "02ab8100");
    TmStreamWriter too_big(&m, write_memory);
    // 0x100000000 needs nine hex digits, and the leading character can announce at most eight.
    EXPECT_FALSE(too_big.integer(0x100000000LL));
    // A length below 1 other than -1 reads as an empty text; capital hex is no integer.
    Memory odd{"82"};
    TmStreamReader in(&odd, read_memory);
    std::optional<std::string> text;
    ASSERT_TRUE(in.text(&text));
    EXPECT_EQ(text, std::string());
    Memory capital{"1FF"};
    TmStreamReader capitals(&capital, read_memory);
    long long value = 0;
    EXPECT_FALSE(capitals.integer(&value));
}

TmExportScreen sample_screen()
{
    TmExportBlock block;
    block.current_occurrence = 2;
    block.parenting_occurrence = 1;
    block.key_relations = {{std::string("patient.id"), std::string("17")}};
    block.insert_relations = {{std::string("visit.patient"), std::nullopt}};
    block.ranges = {{1, 3}, {5, 5}};
    block.key_columns = {std::string("id")};
    block.select_columns = {std::string("name"), std::string("born")};
    // Each image carries one value per key column and one per select column, here one and two. The
    // reader refuses an image whose counts differ, so change the columns and the images together.
    block.images = {{1, 2, {std::string("7")}, {std::string("O'Brien"), std::nullopt}},
                    {3, -4, {std::string("9")}, {std::string(""), std::string("1970")}}};
    block.members = {std::string("id"), std::string("name"), std::string("notes")};
    block.rows = {
        {0, {{'d', std::string("7")}, {'i', std::nullopt}, {'d', std::string("a\nlong\ntext")}}},
        {0, {{'i', std::nullopt}, {'d', std::nullopt}, {'w', std::nullopt}}},
        {16, {}},
        {0, {{'d', std::string("8")}}},  // a row ended early
    };
    TmExportScreen screen;
    screen.transactions.push_back({1, "", {{{"patients", block}}}});
    screen.transactions.push_back({4, "visits", {{{"patients", block}, {"visit", TmExportBlock()}}}});
    screen.current = "visits";
    return screen;
}

TEST(ExportStream, AScreenReadsBackAsItWasWritten)
{
    const std::string bytes = written(tm_export_screen_write, sample_screen());
    // Z, 01 for the mode, 00 for the empty name and a newline make six characters; T, the length
    // 08 and patients make the other eleven.
    EXPECT_EQ(bytes.substr(0, 17), "Z0100\nT08patients") << "mode 1, the default transaction";
    TmExportScreen back;
    ASSERT_EQ(read_screen(bytes, &back), 0);
    ASSERT_EQ(back.transactions.size(), 2u);
    EXPECT_EQ(back.transactions[1].name, "visits");
    EXPECT_EQ(back.transactions[0].transaction.views[0].block.images[1].occurrence, -4);
    EXPECT_EQ(back.transactions[0].transaction.views[0].block.rows[2].skipped, 16);
    // Writing the result again compares whatever the writer puts out, without a field-by-field
    // comparison of the structures.
    EXPECT_EQ(written(tm_export_screen_write, back), bytes);
}

TEST(ExportStream, AStreamCutAnywhereIsRefused)
{
    const std::string bytes = written(tm_export_screen_write, sample_screen());
    // The cuts run from an empty stream to one lacking only its last byte.
    for (std::size_t cut = 0; cut < bytes.size(); cut++) {
        TmExportScreen screen;
        EXPECT_EQ(read_screen(bytes.substr(0, cut), &screen), -1) << cut;
    }
}

TEST(ExportStream, CountsAndLengthsFromTheStreamAreBounded)
{
    const std::string name32(32, 'v');
    const std::string name31(31, 'v');
    // Lengths in these streams are hex in the integer form: 11f is 31, 120 is 32 and 128 is 40.
    struct Case {
        const char *what;
        std::string stream;
        int result;
    } cases[] = {
        {"a table-view name of 31", "T11f" + name31 + "\nO0000\nE\nt\n", 0},
        {"a table-view name of 32", "T120" + name32 + "\nO0000\nE\nt\n", -1},
        {"a member name of 40", "T01v\nO0000\nN128" + std::string(40, 'm') + "\nE\nt\n", -1},
        {"a text far longer than the stream", "T01v\nO0000\nN01a\nd50fffff\nE\nt\n", -1},
        {"a length past any text", "T01v\nO0000\nN01a\nd7ffffffff\nE\nt\n", -1},
        {"a text past its limit", "T01v\nO0000\nN01a\nd5100001\nE\nt\n", -1},
        {"an image short of key values", "T01v\nO0000\nQ02id\nQ02nm\nD0102\nk01a\nE\nt\n", -1},
        {"an image short of select values", "T01v\nO0000\nq02id\nD0102\nE\nt\n", -1},
        {"an image with a value too many", "T01v\nO0000\nQ02id\nD0102\nk01a\nk01b\nE\nt\n", -1},
        {"an image with its values", "T01v\nO0000\nQ02id\nq02nm\nD0102\nk01a\nn81\nE\nt\n", 0},
        {"rows up to the arrays", "T01v\nO0000\nN01a\nu05\nd01x\nE\nt\n", 0},
        {"a run past the arrays", "T01v\nO0000\nN01a\nu05\nd01x\nd01y\nE\nt\n", -1},
        {"a negative run", "T01v\nO0000\nN01a\nu81\nE\nt\n", -1},
        {"a row without columns", "T01v\nO0000\ni\nE\nt\n", -1},
        {"a block not opened by O", "T01v\nS0001\nE\nt\n", -1},
        {"an unknown table view tag", "T01v\nO0000\nX\nE\nt\n", -1},
        {"no end of the transaction", "T01v\nO0000\nE\n", -1},
    };
    // The row limit is 6. A run of 5 skipped rows (u05) plus one row just fits; a second row would
    // be the seventh and is refused.
    for (const Case &c : cases)
        EXPECT_EQ(read_transaction(c.stream, 6), c.result) << c.what;
}

TEST(ExportStream, OnlyOneWordNamesATransactionToStart)
{
    struct Case {
        std::string name;
        int result;
    } cases[] = {
        {"", 0}, {"visits", 0}, {std::string(31, 'a'), 0}, {std::string(40, 'a'), -1},
        {"visits patient", -1}, {"a\tb", -1},
    };
    for (const Case &c : cases) {
        TmExportScreen screen;
        screen.transactions.push_back({1, c.name, {}});
        Memory m;
        TmStreamWriter out(&m, write_memory);
        // The writer's result is not looked at, since the case concerns only whether the reader
        // accepts the name.
        tm_export_screen_write(out, screen);
        TmExportScreen back;
        EXPECT_EQ(read_screen(m.bytes, &back), c.result) << c.name;
    }
}

} // namespace

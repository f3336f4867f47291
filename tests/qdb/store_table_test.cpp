// Tables and scans: insert and fetch through a commit and a reopen, rollbacks of a transaction
// and of one statement, ordered scans, position lists over several work blocks, slot and block
// reuse, row length limits, and damaged catalogs refused with error 18.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/qdb/store_support.h"
#include "vnt/qdb.h"

namespace {

using namespace store_test;
using test_support::read_file;
using test_support::write_file;

// Keeps the order of the rows, so a comparison of ids checks the sequence in which a scan gave
// them as well as which rows it gave.
std::vector<int> ids(const std::vector<Row> &rows)
{
    std::vector<int> out;
    for (const Row &r : rows)
        out.push_back(r.id);
    return out;
}

// Row 4 (index 3) is stored with a null name. Its name is cleared too, because Row compares both
// the text and the null flag, and read_rows gives an empty string for a null.
TEST(StoreTable, RowsSurviveCommitAndReopen)
{
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    std::vector<Row> rows = numbered_rows(1, 40);
    rows[3].name_null = true;
    rows[3].name.clear();
    ASSERT_EQ(insert_rows(db, "t", rows), 0);
    ASSERT_EQ(commit(db), 0);
    ASSERT_EQ(close_db(db), 0);
    db = t.open();
    ASSERT_NE(db, nullptr);
    qdb_journal_begin(db);
    // Starts at -1 so that the later 0 proves read_rows stored a result. The helper turns
    // QDB_ENOROWS, the normal end of a scan, into 0.
    int error = -1;
    EXPECT_EQ(read_rows(db, "t", &error), rows);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(close_db(db), 0);
}

// One committed row is followed by two that are rolled back. Scans must show just the first, while
// the block in the file still counts the slots of the other two.
TEST(StoreTable, RollbackOfTwoInsertsLeavesDeletedSlots)
{
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(insert_rows(db, "t", numbered_rows(1, 1)), 0);
    ASSERT_EQ(commit(db), 0);
    ASSERT_EQ(insert_rows(db, "t", numbered_rows(2, 2)), 0);
    ASSERT_EQ(rollback(db), 0);
    EXPECT_EQ(ids(read_rows(db, "t")), std::vector<int>{1});
    // The database is closed before the file is read as raw bytes; it is opened again just to
    // learn where the table's first block lies.
    ASSERT_EQ(close_db(db), 0);
    // In the file: the block holds three slots, the last two with status 1.
    QdbTable *table = nullptr;
    db = t.open();
    ASSERT_NE(db, nullptr);
    table = qdb_open_table(db, "t");
    ASSERT_NE(table, nullptr);
    std::string image = read_file(t.path());
    // first_block is a byte offset into the file. A block starts with a four-byte link to the next
    // one and a two-byte slot count at offset 4, and the slots follow at offset 6.
    long block = table->first_block;
    EXPECT_EQ(qdb_decode_int16(reinterpret_cast<const unsigned char *>(image.data()) + block + 4), 3);
    // The first byte of a slot is its status, 0 for a live row. The test table's rows take 29
    // bytes (1 + 6 + 10 + 12), so the three status bytes lie at offsets 6, 35 and 64 of the block.
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(image[static_cast<size_t>(block + 6 + slot * table->row_length)], slot == 0 ? 0 : 1) << slot;
    EXPECT_EQ(close_db(db), 0);
}

// Deleted rows keep their slots: the file does not shrink and new rows go after the old slots.
TEST(StoreTable, DeletedSlotsAreNotReusedByNewRows)
{
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(insert_rows(db, "t", numbered_rows(1, 5)), 0);
    ASSERT_EQ(commit(db), 0);
    // Taken after the commit of the five rows, so the equality below shows that deleting them
    // neither returns space to the file nor adds to it.
    long size = qdb_db_size(db);
    ASSERT_EQ(change_rows(db, "t", [](Row &) { return 2; }), 0);
    ASSERT_EQ(commit(db), 0);
    EXPECT_EQ(qdb_db_size(db), size);
    ASSERT_EQ(insert_rows(db, "t", numbered_rows(9, 1)), 0);
    ASSERT_EQ(commit(db), 0);
    EXPECT_EQ(ids(read_rows(db, "t")), std::vector<int>{9});
    QdbTable *table = qdb_open_table(db, "t");
    ASSERT_NE(table, nullptr);
    // Six slots of 29 bytes and the 6-byte header come to 180 bytes, well inside a 1024-byte
    // block, so the count in the first block covers the whole table.
    unsigned char head[6];
    ASSERT_EQ(qdb_db_read(db, table->first_block, head, 6), 0);
    EXPECT_EQ(qdb_decode_int16(head + 4), 6) << "five deleted slots and the new row after them";
    EXPECT_EQ(close_db(db), 0);
}

// Compares the entire file before and after, not just the rows read back. Row 2 has a null name,
// so its indicator bytes must come back along with the values that the update overwrote.
TEST(StoreTable, RollbackOfUpdateRestoresOldBytes)
{
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    std::vector<Row> rows = numbered_rows(1, 3);
    rows[1].name_null = true;
    rows[1].name.clear();
    ASSERT_EQ(insert_rows(db, "t", rows), 0);
    ASSERT_EQ(commit(db), 0);
    // Read while the database is open, right after the commit. This relies on a commit having
    // brought the file up to date, because the final comparison is with the file after closing.
    std::string before = read_file(t.path());
    ASSERT_EQ(statement(db, [&] {
                  QdbScan *scan = qdb_open_scan(db, "t", nullptr);
                  // A fetch without a column array just moves the scan to the next row, which is
                  // what the update then works on.
                  while (qdb_fetch_row(scan, nullptr) == 0) {
                      RowValues values({99, "changed", 7.0, false});
                      qdb_update_row(scan, &values.array);
                  }
                  // The loop ends with QDB_ENOROWS set. The statement helper takes a nonzero error
                  // as failure and would roll the three updates back, so the error is cleared
                  // first.
                  qdb_put_error(0);
                  return qdb_close_scan(scan);
              }),
              0);
    // Before the rollback the transaction sees its own updates. This makes sure there is something
    // to undo, or the checks that follow would pass without proving anything.
    EXPECT_EQ(ids(read_rows(db, "t")), (std::vector<int>{99, 99, 99}));
    ASSERT_EQ(rollback(db), 0);
    EXPECT_EQ(read_rows(db, "t"), rows);
    EXPECT_EQ(close_db(db), 0);
    EXPECT_EQ(read_file(t.path()), before);
}

// Two statements share one transaction. The second inserts rows 10 and 11 and fails on row 12; its
// rollback must remove 10 and 11 but leave rows 1 and 2, which are still uncommitted at that
// point.
TEST(StoreTable, FailingStatementUndoesItselfOnly)
{
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(insert_rows(db, "t", numbered_rows(1, 2)), 0);
    // The third row of the next statement lacks its NOT NULL id: error 45.
    std::vector<Row> rows = numbered_rows(10, 3);
    int error = statement(db, [&] {
        QdbScan *scan = qdb_open_scan(db, "t", nullptr);
        int result = 0;
        for (size_t i = 0; i < rows.size() && result == 0; ++i) {
            RowValues values(rows[i]);
            // Values are matched to columns by name, so renaming the first one leaves id without a
            // value. The other two columns of this row are still given.
            if (i == 2)
                std::strcpy(values.columns[0].name, "nothing");
            result = qdb_insert_row(scan, &values.array);
        }
        // Carried across the close, so that the statement reports the error of the insert whatever
        // closing the scan does to the error state.
        int err = qdb_error();
        qdb_close_scan(scan);
        qdb_put_error(err);
        return result;
    });
    EXPECT_EQ(error, QDB_ENULL);
    ASSERT_EQ(commit(db), 0);
    EXPECT_EQ(ids(read_rows(db, "t")), (std::vector<int>{1, 2}));
    EXPECT_EQ(close_db(db), 0);
}

// The rows go in as 3, 1, 2, 4, an order that none of the four expected results has, so a scan
// that ignored the ordering would fail each check. Direction 1 ascends and 2 descends.
TEST(StoreTable, OrderedScans)
{
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    std::vector<Row> rows = {{3, "c", 0, false}, {1, "a", 0, false}, {2, "", 0, true}, {4, "b", 0, false}};
    ASSERT_EQ(insert_rows(db, "t", rows), 0);
    EXPECT_EQ(ids(read_rows(db, "t", nullptr, "id", 1)), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(ids(read_rows(db, "t", nullptr, "id", 2)), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(ids(read_rows(db, "t", nullptr, "name", 1)), (std::vector<int>{2, 1, 4, 3})); // null first
    EXPECT_EQ(ids(read_rows(db, "t", nullptr, "name", 2)), (std::vector<int>{3, 4, 1, 2})); // null last
    EXPECT_EQ(close_db(db), 0);
}

// The rows are inserted from 600 down to 1, the reverse of the order asked for, so the scan has to
// sort them. The sorted positions are kept in blocks of the work database, not in the table's own
// file.
TEST(StoreTable, OrderedScanOverManyRowsUsesLinkedWorkBlocks)
{
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    std::vector<Row> rows = numbered_rows(1, 600);
    std::reverse(rows.begin(), rows.end());
    ASSERT_EQ(insert_rows(db, "t", rows), 0);
    QdbColumn order_column = {};
    std::strcpy(order_column.name, "id");
    order_column.direction = 1;
    QdbColumns order{1, &order_column};
    qdb_clear_error();
    QdbScan *scan = qdb_open_scan(db, "t", &order);
    ASSERT_NE(scan, nullptr);
    // 600 positions: 254 + 254 + 92 over three linked blocks.
    unsigned char head[6];
    // position_list is the offset of the first block of the list. It has the same header as a
    // table block: a full count of 254 and a nonzero link show that the list goes on in another
    // block.
    ASSERT_EQ(qdb_db_read(qdb_work_database(), scan->position_list, head, 6), 0);
    EXPECT_EQ(qdb_decode_int16(head + 4), 254);
    EXPECT_NE(qdb_decode_int32(head), 0);
    int expected = 1, fetched = 0;
    while (qdb_fetch_row(scan, nullptr) == 0) {
        // With no column array the row is read in its stored form. The id is the first column, so
        // its four bytes start right after the status byte.
        EXPECT_EQ(qdb_decode_int32(scan->row + 1), expected++);
        ++fetched;
    }
    EXPECT_EQ(fetched, 600);
    // The loop stops on a failure as well as at the end; this tells the two apart.
    EXPECT_EQ(qdb_error(), QDB_ENOROWS);
    // Skipping on rewind.
    qdb_clear_error();
    // Skips 598 positions, so the next row is 599. As 598 is 2 * 254 + 90, the skip has to follow
    // both links and land in the third block.
    ASSERT_EQ(qdb_rewind_scan(scan, 598, 0), 0);
    ASSERT_EQ(qdb_fetch_row(scan, nullptr), 0);
    EXPECT_EQ(qdb_decode_int32(scan->row + 1), 599);
    // A skip past the 600 rows fails in the rewind itself rather than at the next fetch. The error
    // is then cleared so that the one checked below comes from the negative skip.
    EXPECT_EQ(qdb_rewind_scan(scan, 601, 0), -1);
    qdb_clear_error();
    EXPECT_EQ(qdb_rewind_scan(scan, -1, 0), -1);
    EXPECT_EQ(qdb_error(), QDB_EUNSUPPORTED);
    qdb_close_scan(scan);
    EXPECT_EQ(close_db(db), 0);
}

// A hundred rows at 35 to a block take three blocks. Dropping the table frees them, and a second
// table of the same size must fit into the freed space.
TEST(StoreTable, DropAndRecreateReuseSlotsAndBlocks)
{
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(insert_rows(db, "t", numbered_rows(1, 100)), 0);
    ASSERT_EQ(commit(db), 0);
    // Both figures are taken before the drop, as the descriptor they come from belongs to the
    // table that is about to go.
    long first_block = qdb_open_table(db, "t")->first_block;
    long size = qdb_db_size(db);
    ASSERT_EQ(statement(db, [&] { return qdb_drop_table(db, "t"); }), 0);
    ASSERT_EQ(commit(db), 0);
    qdb_clear_error();
    // A dropped table must be gone by name too, even though it was opened earlier through this
    // same database handle.
    EXPECT_EQ(qdb_open_table(db, "t"), nullptr);
    EXPECT_EQ(qdb_error(), QDB_ENOTABLE);
    ASSERT_EQ(statement(db, [&] { return qdb_create_table(db, "t", test_columns, 3, nullptr, 0); }), 0);
    ASSERT_EQ(insert_rows(db, "t", numbered_rows(1, 100)), 0);
    ASSERT_EQ(commit(db), 0);
    EXPECT_EQ(qdb_open_table(db, "t")->first_block, first_block); // first freed block first
    EXPECT_EQ(qdb_db_size(db), size);                              // the file did not grow
    EXPECT_EQ(read_rows(db, "t").size(), 100u);
    // Catalog and reserved names.
    qdb_clear_error();
    // The catalogs are tables themselves: dropping one is refused with its own error, while
    // creating one under a catalog's name fails as for a name already in use.
    EXPECT_EQ(qdb_drop_table(db, "sysviews"), -1);
    EXPECT_EQ(qdb_error(), QDB_ECATALOG);
    qdb_clear_error();
    EXPECT_EQ(qdb_create_table(db, "syscols", test_columns, 3, nullptr, 0), -1);
    EXPECT_EQ(qdb_error(), QDB_ETABLEEXISTS);
    EXPECT_EQ(close_db(db), 0);
}

TEST(StoreTable, RowLengthLimit)
{
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    // One CHAR column: 1 + n + 2 bytes.
    for (int n : {1015, 1016}) {
        // A block of 1024 bytes less its 6-byte header leaves 1018 for a row. A width of 1015
        // gives exactly 1 + 1015 + 2 = 1018, and 1016 is one byte too many.
        QdbColumnDef wide = {"w", QDB_CHAR, n, 0};
        std::string name = "w" + std::to_string(n);
        int error = statement(db, [&] { return qdb_create_table(db, name.c_str(), &wide, 1, nullptr, 0); });
        EXPECT_EQ(error, n == 1015 ? 0 : QDB_EROWTOOLONG) << n;
    }
    // Rows of 1018 bytes take a block each.
    std::string text(1015, 'x');
    ASSERT_EQ(statement(db, [&] {
                  QdbScan *scan = qdb_open_scan(db, "w1015", nullptr);
                  QdbColumn value = {};
                  std::strcpy(value.name, "w");
                  value.value = text.data();
                  QdbColumns array{1, &value};
                  // The bitwise or runs both inserts even when one fails, and gives nonzero if
                  // either did. A logical or would turn the result into a plain 0 or 1 and skip
                  // the second insert after a failure.
                  int result = qdb_insert_row(scan, &array) | qdb_insert_row(scan, &array);
                  qdb_close_scan(scan);
                  return result;
              }),
              0);
    QdbTable *table = qdb_open_table(db, "w1015");
    ASSERT_NE(table, nullptr);
    unsigned char head[6];
    ASSERT_EQ(qdb_db_read(db, table->first_block, head, 6), 0);
    // One slot and a nonzero link: the second row did not fit beside the first and went into a
    // block of its own.
    EXPECT_EQ(qdb_decode_int16(head + 4), 1);
    EXPECT_NE(qdb_decode_int32(head), 0);
    EXPECT_EQ(close_db(db), 0);
}

// One primary key and one foreign key to t, each over the single column id. That makes two rows
// for the keys, two for their columns, and one for the referenced column, which just the foreign
// key has.
TEST(StoreTable, KeyRowsGoIntoTheCatalog)
{
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    const char *key_columns[] = {"id"};
    const char *ref_columns[] = {"id"};
    QdbKeyDef keys[] = {{'P', 1, key_columns, nullptr, 0, nullptr}, {'F', 1, key_columns, "t", 1, ref_columns}};
    ASSERT_EQ(statement(db, [&] { return qdb_create_table(db, "k", test_columns, 3, keys, 2); }), 0);
    ASSERT_EQ(commit(db), 0);
    auto count_rows = [&](const char *table) {
        QdbScan *scan = qdb_open_scan(db, table, nullptr);
        int n = 0;
        while (scan && qdb_fetch_row(scan, nullptr) == 0)
            ++n;
        qdb_close_scan(scan);
        return n;
    };
    EXPECT_EQ(count_rows("syskeys"), 2);
    EXPECT_EQ(count_rows("syskeycols"), 2);
    EXPECT_EQ(count_rows("sysrkeycols"), 1);
    // The counts after the drop are read before a commit, within the same transaction. Zero is
    // right for the whole catalog because the table t was created without keys.
    ASSERT_EQ(statement(db, [&] { return qdb_drop_table(db, "k"); }), 0);
    EXPECT_EQ(count_rows("syskeys"), 0);
    EXPECT_EQ(count_rows("syskeycols"), 0);
    EXPECT_EQ(close_db(db), 0);
}

// Damaged catalogs: each case edits the committed file, then opens and reads every table.
TEST(StoreTable, DamagedCatalogsGiveError18)
{
    struct Case {
        const char *what;
        // Counted from the start of the file. The first data block is known only after the table
        // exists, so its case is marked with -1 and builds its bytes inside the loop.
        long offset; // -1: the test table's first block
        std::string bytes;
    } cases[] = {
        {"syscols chain loops", 1024, std::string(reinterpret_cast<const char *>(qdb_encode_int32(1024)), 4)},
        {"link past the end", 2048, std::string(reinterpret_cast<const char *>(qdb_encode_int32(1024 * 90)), 4)},
        {"link off a boundary", 1024, std::string(reinterpret_cast<const char *>(qdb_encode_int32(1500)), 4)},
        {"count over its block", 2048 + 4, std::string(reinterpret_cast<const char *>(qdb_encode_int16(14)), 2)},
        {"data chain loops", -1, ""},
        {"type code", 1024 + 6 + 69, std::string(reinterpret_cast<const char *>(qdb_encode_int16(109)), 2)},
    };
    for (const Case &c : cases) {
        TestDatabase t;
        QdbDatabase *db = t.create_with_table();
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(insert_rows(db, "t", numbered_rows(1, 20)), 0);
        ASSERT_EQ(commit(db), 0);
        // Taken while the database is open. The 20 rows fit in one block, and the case marked -1
        // makes the link of that block point back to the block itself.
        long first = qdb_open_table(db, "t")->first_block;
        ASSERT_EQ(close_db(db), 0);
        std::string image = read_file(t.path());
        // The bytes are replaced by the same number of bytes, so the file keeps its length and the
        // other offsets stay valid. Lengths are given explicitly because encoded numbers contain
        // zero bytes.
        if (c.offset == -1)
            image.replace(static_cast<size_t>(first), 4, reinterpret_cast<const char *>(qdb_encode_int32(first)), 4);
        else
            image.replace(static_cast<size_t>(c.offset), c.bytes.size(), c.bytes);
        write_file(t.path(), image);
        // Without the journal, whose committed images would mend the damage.
        std::remove((t.prefix + "j1" + t.name).c_str());
        // The damage may be found at the opening or later by a scan; either counts, so a failed
        // opening supplies its error as the result.
        db = t.open();
        int worst = db ? 0 : qdb_error();
        if (db) {
            // A chain that loops has to be noticed while it is followed, or this reading would not
            // end. Of several errors the last one is kept.
            for (const char *table : {"systabs", "syscols", "syskeys", "t"}) {
                int error = 0;
                read_rows(db, table, &error);
                if (error)
                    worst = error;
            }
            close_db(db);
        }
        EXPECT_EQ(worst, QDB_EBADFILE) << c.what;
    }
}

} // namespace

namespace {

using namespace store_test;

// More changed blocks than a transaction keeps in memory: the rest wait in the journal (blocks
// of the committed file) or in the file (new blocks), and commit, rollback and reopen see them
// all.
TEST(StoreTable, LongTransactionsKeepBoundedImages)
{
    // Room for 64 blocks of 1024 bytes, while the inserts below fill about 300, so most of the
    // changed blocks cannot stay in memory.
    qdb_set_transaction_memory(64 * 1024);
    // The limit is not tied to one database, so it would carry over into later tests. A destructor
    // sets it back to 1 MiB even when an ASSERT leaves the test early.
    struct Restore {
        ~Restore() { qdb_set_transaction_memory(1L << 20); }
    } restore;
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    // A row of 29 bytes fits 35 times into the 1018 bytes after a block's header, which gives
    // 10500 rows.
    const int rows = 35 * 300; // 300 blocks of rows
    ASSERT_EQ(insert_rows(db, "t", numbered_rows(1, rows)), 0);
    // The rollback must also undo blocks that have already left memory, not just those still held
    // there.
    ASSERT_EQ(rollback(db), 0);
    EXPECT_EQ(read_rows(db, "t").size(), 0u);
    ASSERT_EQ(insert_rows(db, "t", numbered_rows(1, rows)), 0);
    // A second statement of the same transaction deletes ids 100, 200 and so on up to 10500. These
    // 105 rows are spread over the table, so blocks already written out are changed again; 10395
    // rows remain.
    ASSERT_EQ(change_rows(db, "t", [](Row &row) { return row.id % 100 == 0 ? 2 : 0; }), 0);
    std::vector<Row> expected;
    for (const Row &r : numbered_rows(1, rows))
        if (r.id % 100 != 0)
            expected.push_back(r);
    // Read before the commit: blocks written again after their first spill are read as now.
    EXPECT_EQ(by_id(read_rows(db, "t")), by_id(expected));
    ASSERT_EQ(commit(db), 0);
    ASSERT_EQ(close_db(db), 0);
    db = t.open();
    ASSERT_NE(db, nullptr);
    qdb_journal_begin(db);
    EXPECT_EQ(by_id(read_rows(db, "t")), by_id(expected));
    EXPECT_EQ(close_db(db), 0);
}

} // namespace

namespace {

using namespace store_test;

TEST(StoreTable, UndoneCreateTableIsForgotten)
{
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(statement(db, [&] { return qdb_create_table(db, "u", test_columns, 3, nullptr, 0); }), 0);
    // Opening the table before the rollback matters: the database then has an opened table that it
    // must forget, besides the catalog rows to undo.
    ASSERT_NE(qdb_open_table(db, "u"), nullptr);
    ASSERT_EQ(rollback(db), 0);
    qdb_clear_error();
    EXPECT_EQ(qdb_open_table(db, "u"), nullptr);
    EXPECT_EQ(qdb_error(), QDB_ENOTABLE);
    // A key of an unknown kind fails the statement after the catalog rows are written.
    const char *key_columns[] = {"id"};
    QdbKeyDef bad = {'X', 1, key_columns, nullptr, 0, nullptr};
    EXPECT_EQ(statement(db, [&] { return qdb_create_table(db, "u", test_columns, 3, &bad, 1); }), QDB_EINTERNAL);
    qdb_clear_error();
    EXPECT_EQ(qdb_open_table(db, "u"), nullptr);
    // Creating the table under the same name works only if the failed attempt left nothing in the
    // catalogs; a leftover entry would give QDB_ETABLEEXISTS.
    EXPECT_EQ(statement(db, [&] { return qdb_create_table(db, "u", test_columns, 3, nullptr, 0); }), 0);
    EXPECT_EQ(close_db(db), 0);
}

} // namespace

namespace {

using namespace store_test;

// Runs once in file order and once ordered by amount descending. A position is saved after 37
// rows, the scan is read to its end, and going back to the position must give the same remaining
// 53 rows.
TEST(StoreTable, RestoredPositionFetchesTheSameRows)
{
    TestDatabase t;
    QdbDatabase *db = t.create_with_table();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(insert_rows(db, "t", numbered_rows(1, 90)), 0);
    for (int ordered = 0; ordered < 2; ++ordered) {
        QdbColumn order_column = {};
        std::strcpy(order_column.name, "amount");
        order_column.direction = 2;
        QdbColumns order{1, &order_column};
        qdb_clear_error();
        QdbScan *scan = qdb_open_scan(db, "t", ordered ? &order : nullptr);
        ASSERT_NE(scan, nullptr);
        // At 35 rows to a block, 37 fetches take the file-order scan into its second block, so
        // restoring must bring back the block as well as the slot. In the ordered pass the next id
        // is 53.
        for (int i = 0; i < 37; ++i)
            ASSERT_EQ(qdb_fetch_row(scan, nullptr), 0);
        QdbSavedPosition *saved = qdb_save_position(scan);
        ASSERT_NE(saved, nullptr);
        std::vector<long> first, again;
        while (qdb_fetch_row(scan, nullptr) == 0)
            first.push_back(qdb_decode_int32(scan->row + 1));
        // The scan has moved to its end since the save, so the position no longer matches; after
        // the restore it must match again.
        EXPECT_FALSE(qdb_position_unchanged(saved));
        qdb_clear_error();
        ASSERT_EQ(qdb_restore_position(saved), 0);
        EXPECT_TRUE(qdb_position_unchanged(saved));
        while (qdb_fetch_row(scan, nullptr) == 0)
            again.push_back(qdb_decode_int32(scan->row + 1));
        EXPECT_EQ(first, again);
        EXPECT_EQ(first.size(), 53u);
        // A rewind sorts again: an ordered scan's old positions are refused, not followed.
        qdb_clear_error();
        ASSERT_EQ(qdb_rewind_scan(scan, 0, 0), 0);
        // The same saved position is used a second time. In file order it points into the table,
        // which the rewind did not change, so it is still accepted.
        EXPECT_EQ(qdb_restore_position(saved), ordered ? -1 : 0);
        qdb_close_scan(scan);
    }
    EXPECT_EQ(close_db(db), 0);
}

} // namespace

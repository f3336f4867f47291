// The executor behind qdb_prepare, qdb_execute and qdb_fetch: name resolution after parsing,
// binding, the loops of INSERT, UPDATE, DELETE and SELECT, and the rows a SELECT produces.
//
// A query block reads its tables through copies held in memory, each holding only the rows its
// WHERE condition does not rule out by themselves; the join loop then walks the copies in FROM
// order. Grouped, DISTINCT and ordered results are produced whole at execute and handed out
// from memory; a large one is sorted through the disk sort.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "qdb/exec/exec_eval.h"
#include "qdb/sql/sql_records.h"
#include "vnt/sm_kfile.h"

// Resolution at prepare (CREATE TABLE, DELETE, INSERT, SELECT, UPDATE): answers the error word.
int qdb_resolve_statement(QdbStatement *statement);
// Binds the values and runs the statement (a SELECT opens its result).
int qdb_execute_statement(QdbStatement *statement, const QdbColumnArray *binds);
// The next row of the SELECT into the targets; 6 at the end (targets untouched).
int qdb_fetch_statement(QdbStatement *statement, QdbColumnArray *targets);
// Drops what execution keeps for the statement.
void qdb_release_execution(QdbStatement *statement);
// Whether equality joins use lookups (see vnt/qdb.h).
bool qdb_join_lookup_enabled(void);

namespace qdb_exec {

// -1, 0 or 1 with nulls first; values of types that do not compare order by type code.
int compare_values(const QdbValue &a, const QdbValue &b);

using Row = std::vector<QdbHeldValue>;

// Results of more rows than this are sorted through the disk sort (see vnt/qdb.h).
long sort_limit();
// The bytes an ordered result may hold in memory (see vnt/qdb.h).
long sort_memory_limit();
// A result sorted in the disk sort's work file, read back a row at a time.
struct DiskResult;
// Sorts the rows (of `columns` columns) by the keys (result column, descending; every column
// among them) through the disk sort and frees them: *out is the sorted result, or stays null
// when a key column mixes kinds of values (the rows are then untouched, for the sort in
// memory). 0 or an error.
int sort_rows_on_disk(std::vector<Row> &rows, const std::vector<std::pair<int, bool>> &order, size_t columns,
                      std::shared_ptr<DiskResult> *out);
// Rows packed for the disk sort as they come, a run sorted and written whenever it fills: the
// rows need not all be held first. The layout is taken from the rows the writer starts with.
class DiskWriter {
  public:
    // Packs the rows and lets them go: 0 with *ok, or 0 with *ok false when their values do not
    // suit the disk sort (the rows untouched), or an error.
    int start(std::vector<Row> &rows, const std::vector<std::pair<int, bool>> &order, size_t columns, bool *ok);
    // 0, 1 when the row does not fit the layout (nothing added), or an error.
    int add(const Row &row);
    // Every row added, in the order added, made again from the records.
    int take_back(std::vector<Row> &rows);
    // Sorts what was added: *out the sorted result; 0 or an error.
    int finish(std::shared_ptr<DiskResult> *out);

  private:
    bool fits(const Row &row) const;
    int write_run();
    std::shared_ptr<DiskResult> result_;
    size_t columns_ = 0, length_ = 0, per_run_ = 1, in_run_ = 0;
    uint32_t count_ = 0;
    std::vector<unsigned char> packed_;
    std::vector<uint32_t> by_key_;
    // A run's first two number keys, as 64-bit numbers, beside each record's place in it.
    struct Keyed {
        uint64_t first, second;
        uint32_t row;
    };
    std::vector<Keyed> keyed_;
};
// The next row of a sorted result: 0, 6 at the end, or an error.
int disk_result_next(DiskResult &result, Row &row);

// The rows (a row number of each table) that pass a grouped block's join, by group: in memory
// up to the sort limit, past it in a work file the disk sort orders by group.
class GroupMembers {
  public:
    explicit GroupMembers(size_t width);
    ~GroupMembers();
    GroupMembers(const GroupMembers &) = delete;
    GroupMembers &operator=(const GroupMembers &) = delete;
    // Adds a row of a group (numbered from 0 in the order found): 0 or an error.
    int add(size_t group, const uint32_t *rows);
    // Called once every row is added, before `next`: 0 or an error.
    int finish();
    // The next row, groups in their order, each group's rows in the order added: 0, 6 at the
    // end, or an error.
    int next(size_t *group, const uint32_t **rows);

  private:
    int spill();
    int put(uint32_t group, const uint32_t *rows);
    int write_block();

    size_t width_, record_, per_block_;
    std::vector<std::vector<uint32_t>> groups_;
    size_t held_ = 0, group_at_ = 0, member_at_ = 0;
    KFILE *file_ = nullptr;
    std::vector<unsigned char> block_;
    size_t in_block_ = 0, at_ = 0;
    uint64_t count_ = 0, read_ = 0;
    std::vector<uint32_t> current_;
};

// One table reference of a block: its rows that passed the block's own filter, packed, and
// the lookup of its equality join when it has one.
struct RangeRows {
    QdbRangeVar *range = nullptr;
    std::vector<QdbColumnSpec *> specs; // every column reference reading it, of any block
    // The kept rows, packed, in blocks of about 256 KB so that adding rows never moves them.
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    std::vector<int> kept_columns; // the table's columns the statement reads
    size_t row_size = 0;
    size_t rows_per_block = 1;
    size_t count = 0;
    unsigned char *row_at(size_t row) const
    {
        return blocks[row / rows_per_block].get() + (row % rows_per_block) * row_size;
    }
    // The join: the candidates at this level, and where the loop stands among them.
    const uint32_t *candidates = nullptr; // null: every row
    size_t candidate_count = 0;
    size_t position = 0;
    uint32_t current = 0;
    // Equality lookup: column = expression over earlier tables.
    int lookup_column = -1;
    QdbExpr *lookup_expr = nullptr;
    QdbExpr *lookup_conjunct = nullptr; // the equality itself: true for every candidate
    int lookup_class = 0;
    bool index_built = false;
    // The keys in order, with each key's rows beside it in storage order: numbers as the bits
    // of their value, texts and dates as strings (one of the two is used).
    std::vector<uint64_t> number_keys;
    std::vector<std::string> text_keys;
    std::vector<uint32_t> index_rows;
};

// A conjunct of a block's condition tried on a stored row before it is decoded.
struct RawTest;

// A query block being run: the statement's top block or a subquery.
struct BlockCursor {
    QdbStatement *statement = nullptr;
    QdbQuerySpec *query = nullptr;
    std::vector<RangeRows> ranges;
    bool grouped = false;
    bool materialized = false;
    std::vector<std::pair<int, bool>> order; // result column, descending; the whole sort key
    // The join loop.
    int level = 0;
    bool started = false;
    bool done = false;
    int live = -2; // the ranges up to this one deliver their rows (-2: not known)
    bool use_lookup = true;
    // Each level's conjuncts of the condition, in order, less the equalities its lookups and
    // those before it already make true.
    std::vector<std::vector<QdbExpr *>> where_at;
    // Rows produced whole, and the one handed out last.
    std::vector<Row> rows;
    size_t next_row = 0;
    Row current;
    // A large sorted result waits in the disk sort's file instead (DISTINCT: the last row
    // handed out, to pass over its repeats).
    std::shared_ptr<DiskResult> disk;
    Row last;
    bool has_last = false;
    // A block of one table produced whole reads the table in one pass: its rows go from the
    // scan through the condition to the result, or into its groups' running aggregates, with no
    // copy of the table in memory.
    QdbScan *stream = nullptr;
    std::vector<int> stream_positions;
    std::vector<QdbExpr *> stream_where;
    std::vector<RawTest> stream_tests; // the leading conjuncts, tried on the stored row
    BlockCursor(); // out of line, as the destructor: RawTest is complete only there
    BlockCursor(const BlockCursor &) = delete;
    BlockCursor &operator=(const BlockCursor &) = delete;
    ~BlockCursor();

    // Fills the copies and, when the block is produced whole, its rows.
    int open();
    // 0 with the row in `current`, 6 at the end, or an error.
    int next();

  private:
    int prefilter(size_t r);
    std::vector<bool> choose_columns(size_t r);
    int open_stream();
    int stream_next();
    void close_stream();
    int next_combination() { return stream ? stream_next() : join_next(); }
    int join_next();
    int where_truth(int level, int no_subqueries);
    void begin_level(size_t r);
    void set_live(int upto);
    void load(RangeRows &r, uint32_t row);
    void pack(RangeRows &r, unsigned char *p);
    void unpack(RangeRows &r, const unsigned char *p);
    bool distinct_aggregates() const;
    int evaluate_select(Row &row);
    int produce_grouped();
    int produce_grouped_at_once(std::vector<QdbExpr> &keys);
    int produce_all();
    int sort_and_dedupe();
    void sort_in_memory();
};

// What execution keeps for one statement.
struct Execution {
    std::vector<QdbHeldValue> binds;
    std::unordered_map<const QdbQuerySpec *, std::unique_ptr<BlockCursor>> cursors;
    BlockCursor *result = nullptr; // the SELECT's open result
    // An INSERT's target columns with their value buffers, kept from one execution to the next
    // (a statement prepared once and executed a row at a time makes them once).
    std::vector<QdbColumn> insert_targets;
    std::vector<std::vector<char>> insert_buffers;
    std::vector<int> insert_positions;
    const QdbTable *insert_table = nullptr; // what the positions were found for
    long insert_generation = -1;
};

Execution &execution_of(QdbStatement *statement);
BlockCursor *cursor_for(QdbStatement *statement, QdbQuerySpec *query);
// The statement whose subqueries the runner serves.
void set_running_statement(QdbStatement *statement);

} // namespace qdb_exec

// A query block being run: its tables copied with the rows its WHERE condition keeps, the join
// loop over the copies in FROM order (through an equality lookup where the condition gives
// one), grouping, and the rows produced whole for DISTINCT and ORDER BY. A block of one table
// produced whole (ordered, distinct or grouped) reads its table in one pass instead of copying
// it: aggregates keep one running value a group, whatever the number of rows.
#include <algorithm>
#include <cstring>

#include "qdb/exec/executor.h"
#include "qdb/qdb_error.h"
#include "qdb/store/qdb_store.h"

namespace qdb_exec {

// A conjunct "column op constant" (a literal or a bind) over a column of the table being read,
// tried on the stored row itself: that column's bytes decoded alone and compared, so that a
// row it rules out is never decoded whole. Taken only where the evaluator compares without
// converting a text into a number (numbers with numbers, texts with texts), so the answer is
// the evaluator's: the orders it accepts, and unknown for a null.
struct RawTest {
    enum Kind { INTEGER, REAL, TEXT } kind = INTEGER;
    const QdbTableColumn *column = nullptr;
    unsigned accept = 0; // bit order + 1 set for each order (-1, 0, 1) that makes it true
    bool flipped = false; // the constant on the left
    bool null_constant = false;
    int64_t integer = 0;
    double real = 0;
    std::string text;

    // A number column's value as the evaluator takes it to compare it with a double: a whole
    // number by its value, not its bytes read as a real.
    double stored_number(const unsigned char *field) const
    {
        switch (column->type) {
        case QDB_SMALLINT: return qdb_decode_int16(field);
        case QDB_INTEGER: return static_cast<double>(qdb_decode_int32(field));
        case QDB_FLOAT: return static_cast<double>(qdb_decode_float(field));
        default: return qdb_decode_real(field);
        }
    }

    int truth(const unsigned char *row) const
    {
        const unsigned char *field = row + column->offset;
        if (null_constant || qdb_decode_int16(field + column->width) == -1)
            return QDB_UNKNOWN;
        int order;
        if (kind == INTEGER) {
            int64_t v = column->width == 2 ? qdb_decode_int16(field) : qdb_decode_int32(field);
            order = (v > integer) - (v < integer);
        } else if (kind == REAL) {
            double v = stored_number(field);
            order = (v > real) - (v < real);
        } else {
            const void *end = std::memchr(field, 0, static_cast<size_t>(column->width));
            size_t n = end ? static_cast<size_t>(static_cast<const unsigned char *>(end) - field)
                           : static_cast<size_t>(column->width);
            int c = std::memcmp(field, text.data(), std::min(n, text.size()));
            order = c ? (c > 0) - (c < 0) : (n > text.size()) - (n < text.size());
        }
        if (flipped)
            order = -order;
        return (accept >> (order + 1)) & 1 ? QDB_TRUE : QDB_FALSE;
    }
};

namespace {

bool join_lookup = true;

// The error word after an evaluation, with the normal end of a subquery's rows not counted.
int evaluation_error()
{
    int code = qdb_error();
    if (code == QDB_ENOROWS || code == QDB_EGROUPEND) {
        qdb_put_error(0);
        return 0;
    }
    return code;
}

// Lookup key classes: values equal under qdb_compare have equal keys within a class.
enum KeyClass { KEY_NONE, KEY_NUMBER, KEY_FLOAT, KEY_TEXT, KEY_DATE };

int key_class(int type)
{
    switch (type) {
    case QDB_SMALLINT:
    case QDB_INTEGER:
    case QDB_DOUBLE: return KEY_NUMBER;
    case QDB_FLOAT: return KEY_FLOAT;
    case QDB_CHAR: return KEY_TEXT;
    case QDB_DATE: return KEY_DATE;
    default: return KEY_NONE;
    }
}

// The key of a value of the class; false for a null (which equals nothing).
bool make_key(const QdbValue &value, int cls, std::string &key)
{
    if (qdb_value_is_null(&value))
        return false;
    switch (cls) {
    case KEY_NUMBER: {
        double d = value.type == QDB_DOUBLE ? value.real : static_cast<double>(value.integer);
        if (d == 0)
            d = 0; // -0 and 0 are one
        key.assign(reinterpret_cast<const char *>(&d), sizeof d);
        return true;
    }
    case KEY_FLOAT:
        key.assign(reinterpret_cast<const char *>(&value.single), sizeof value.single);
        if (value.single == 0)
            key.assign(sizeof value.single, '\0');
        return true;
    case KEY_TEXT:
        key.assign(value.text ? value.text : "");
        return true;
    case KEY_DATE: {
        const auto *date = static_cast<const QdbDate *>(value.pointer);
        const int fields[] = {date->year, date->month, date->day, date->hour, date->minute, date->second};
        key.assign(reinterpret_cast<const char *>(fields), sizeof fields);
        return true;
    }
    default: return false;
    }
}

// The key of a number of the class as the bits of its value (equal values, equal bits: -0 is
// taken as 0); false for a null.
bool number_key(const QdbValue &value, int cls, uint64_t *bits)
{
    if (qdb_value_is_null(&value))
        return false;
    if (cls == KEY_FLOAT) {
        float f = value.single == 0 ? 0.0f : value.single;
        uint32_t word = 0;
        std::memcpy(&word, &f, sizeof word);
        *bits = word;
        return true;
    }
    double d = value.type == QDB_DOUBLE ? value.real : static_cast<double>(value.integer);
    if (d == 0)
        d = 0;
    std::memcpy(bits, &d, sizeof *bits);
    return true;
}

// The ranges an expression reads, as a bit set over the block's ranges (bit 63: something a
// lookup cannot use). Outer references, literals and binds read none.
uint64_t reads(const QdbExpr *expr, const std::vector<RangeRows> &ranges)
{
    if (!expr)
        return 0;
    switch (expr->code) {
    case QDB_NODE_LITERAL:
    case QDB_NODE_BIND: return 0;
    case QDB_NODE_COLUMN: {
        const auto *column_ref = static_cast<const QdbColumnSpec *>(expr->body);
        for (size_t r = 0; r < ranges.size() && r < 62; ++r)
            if (ranges[r].range == column_ref->range)
                return uint64_t{1} << r;
        return 0;
    }
    case QDB_NODE_OPERATOR: {
        const auto *op = static_cast<const QdbOperator *>(expr->body);
        if (qdb_operator_kind(op) != QDB_KIND_ARITHMETIC)
            return uint64_t{1} << 63;
        uint64_t bits = 0;
        for (int i = 0; i < op->count; ++i)
            bits |= reads(op->operands[i], ranges);
        return bits;
    }
    default: return uint64_t{1} << 63;
    }
}

// The AND-ed conjuncts of a condition.
void conjuncts(QdbExpr *expr, std::vector<QdbExpr *> &out)
{
    if (!expr)
        return;
    if (expr->code == QDB_NODE_OPERATOR) {
        auto *op = static_cast<QdbOperator *>(expr->body);
        if (op->op == QDB_OP_AND && op->count == 2) {
            conjuncts(op->operands[0], out);
            conjuncts(op->operands[1], out);
            return;
        }
    }
    out.push_back(expr);
}

// Chooses each range's equality lookup: a conjunct "column = expression" whose column is the
// range's and whose expression reads only earlier ranges, both of one key class.
void choose_lookups(QdbQuerySpec *query, std::vector<RangeRows> &ranges)
{
    std::vector<QdbExpr *> list;
    conjuncts(query->table.where, list);
    for (QdbExpr *expr : list) {
        if (expr->code != QDB_NODE_OPERATOR)
            continue;
        auto *op = static_cast<QdbOperator *>(expr->body);
        if (op->op != QDB_OP_EQ || op->count != 2)
            continue;
        for (int side = 0; side < 2; ++side) {
            QdbExpr *column = op->operands[side];
            QdbExpr *other = op->operands[1 - side];
            if (!column || column->code != QDB_NODE_COLUMN)
                continue;
            uint64_t own = reads(column, ranges);
            if (own == 0)
                continue;
            size_t r = static_cast<size_t>(__builtin_ctzll(own));
            uint64_t before = (uint64_t{1} << r) - 1;
            uint64_t need = reads(other, ranges);
            if ((need & ~before) != 0 || ranges[r].lookup_expr)
                continue;
            auto *column_ref = static_cast<QdbColumnSpec *>(column->body);
            QdbValue a{}, b{};
            if (qdb_eval_value(column, &a, 1, nullptr) != 0 || qdb_eval_value(other, &b, 1, nullptr) != 0) {
                qdb_put_error(0);
                continue;
            }
            int cls = key_class(a.type);
            if (cls == KEY_NONE || key_class(b.type) != cls)
                continue;
            ranges[r].lookup_column = column_ref->column;
            ranges[r].lookup_expr = other;
            ranges[r].lookup_conjunct = expr;
            ranges[r].lookup_class = cls;
            break;
        }
    }
}

QdbValue column_value_of(const QdbColumn &column)
{
    QdbValue v{};
    if (column.indicator == QDB_IND_NULL || !column.value) {
        v.type = QDB_NULL;
        return v;
    }
    v.type = column.type;
    v.length = column.length;
    switch (column.type) {
    case QDB_SMALLINT:
    case QDB_INTEGER: std::memcpy(&v.integer, column.value, sizeof v.integer); break;
    case QDB_FLOAT: std::memcpy(&v.single, column.value, sizeof v.single); break;
    case QDB_DOUBLE: std::memcpy(&v.real, column.value, sizeof v.real); break;
    case QDB_CHAR: v.text = static_cast<char *>(column.value); break;
    default: v.pointer = column.value; break;
    }
    return v;
}

// Whether a conjunct is unknown for every row while another table of the block delivers
// nulls: a comparison, BETWEEN or LIKE of plain columns and literals, one of them that table's.
// Its operands cannot fail, so leaving it out of that table's filter changes nothing.
bool unknown_while_filtering(const QdbExpr *expr, const std::vector<RangeRows> &ranges, size_t index)
{
    if (!expr || expr->code != QDB_NODE_OPERATOR)
        return false;
    const auto *op = static_cast<const QdbOperator *>(expr->body);
    QdbOperatorKind kind = qdb_operator_kind(op);
    if (kind != QDB_KIND_COMPARISON && kind != QDB_KIND_BETWEEN && kind != QDB_KIND_LIKE)
        return false;
    bool other = false;
    for (int i = 0; i < op->count; ++i) {
        const QdbExpr *operand = op->operands[i];
        if (!operand)
            return false;
        if (operand->code == QDB_NODE_LITERAL)
            continue;
        if (operand->code != QDB_NODE_COLUMN)
            return false;
        const auto *column_ref = static_cast<const QdbColumnSpec *>(operand->body);
        for (size_t r = 0; r < ranges.size(); ++r)
            if (ranges[r].range == column_ref->range && r != index)
                other = true;
    }
    return other;
}


// The test of a conjunct over the range's column `stored` names; false when it is no such
// conjunct.
bool make_raw_test(QdbExpr *conjunct, const RangeRows &r, QdbTable *stored, const std::vector<int> &positions,
                   RawTest *test)
{
    if (!conjunct || conjunct->code != QDB_NODE_OPERATOR)
        return false;
    const auto *op = static_cast<const QdbOperator *>(conjunct->body);
    unsigned accept = 0;
    switch (op->op) {
    case QDB_OP_EQ: accept = 2; break;
    case QDB_OP_NE: accept = 5; break;
    case QDB_OP_LT: accept = 1; break;
    case QDB_OP_LE: accept = 3; break;
    case QDB_OP_GT: accept = 4; break;
    case QDB_OP_GE: accept = 6; break;
    default: return false;
    }
    if (op->count != 2 || !op->operands[0] || !op->operands[1])
        return false;
    for (int side = 0; side < 2; ++side) {
        const QdbExpr *column = op->operands[side], *other = op->operands[1 - side];
        if (column->code != QDB_NODE_COLUMN || (other->code != QDB_NODE_LITERAL && other->code != QDB_NODE_BIND))
            continue;
        const auto *def = static_cast<const QdbColumnSpec *>(column->body);
        if (def->range != r.range)
            continue;
        const QdbTableColumn *found = nullptr;
        for (size_t j = 0; j < positions.size(); ++j)
            if (positions[j] == def->column)
                found = &stored->columns[j];
        if (!found)
            return false;
        QdbValue constant{};
        if (qdb_eval_value(other, &constant, 0, nullptr) != 0) {
            qdb_put_error(0);
            return false;
        }
        const bool whole = found->type == QDB_SMALLINT || found->type == QDB_INTEGER;
        const bool real = found->type == QDB_FLOAT || found->type == QDB_DOUBLE;
        test->column = found;
        test->accept = accept;
        test->flipped = side == 1;
        if (qdb_value_is_null(&constant)) {
            test->null_constant = true;
            return whole || real || found->type == QDB_CHAR;
        }
        const bool constant_whole = constant.type == QDB_SMALLINT || constant.type == QDB_INTEGER;
        const bool constant_real = constant.type == QDB_FLOAT || constant.type == QDB_DOUBLE;
        if (whole && constant_whole) {
            test->kind = RawTest::INTEGER;
            test->integer = constant.integer;
        } else if ((whole || real) && (constant_whole || constant_real)) {
            test->kind = RawTest::REAL;
            test->real = constant_whole ? static_cast<double>(constant.integer)
                         : constant.type == QDB_FLOAT ? static_cast<double>(constant.single) : constant.real;
        } else if (found->type == QDB_CHAR && constant.type == QDB_CHAR) {
            test->kind = RawTest::TEXT;
            test->text = constant.text ? constant.text : "";
        } else {
            return false;
        }
        return true;
    }
    return false;
}

// The leading conjuncts of a list that are raw tests; the rest are evaluated on the decoded row.
std::vector<RawTest> raw_tests(const std::vector<QdbExpr *> &list, const RangeRows &r, QdbTable *stored,
                               const std::vector<int> &positions)
{
    std::vector<RawTest> tests;
    for (QdbExpr *conjunct : list) {
        RawTest test;
        if (!make_raw_test(conjunct, r, stored, positions, &test))
            break;
        tests.push_back(std::move(test));
    }
    return tests;
}

bool block_is_grouped(const QdbQuerySpec *query)
{
    if (query->scope->aggregates.count > 0 || query->table.having)
        return true;
    for (const QdbColumnSpec *column_ref = query->scope->specs.first; column_ref; column_ref = column_ref->next)
        if (column_ref->grouping)
            return true;
    return false;
}

} // namespace

int compare_values(const QdbValue &a, const QdbValue &b)
{
    bool an = qdb_value_is_null(&a), bn = qdb_value_is_null(&b);
    if (an || bn)
        return an && bn ? 0 : an ? -1 : 1;
    if (a.type == b.type && a.type != QDB_FLOAT) {
        int c = qdb_compare(&a, &b);
        if (c != -2)
            return c;
    }
    int type = qdb_common_type(a.type, b.type);
    if (type != QDB_NO_TYPE) {
        QdbHeldValue x, y;
        int saved = qdb_warning();
        if (qdb_convert_held(&a, type, &x) == 0 && qdb_convert_held(&b, type, &y) == 0) {
            int c = qdb_compare(&x.value, &y.value);
            if (c != -2)
                return c;
        }
        if (saved == 0)
            qdb_clear_warning();
        qdb_put_error(0);
    }
    return a.type < b.type ? -1 : a.type > b.type ? 1 : 0;
}

void BlockCursor::set_live(int upto)
{
    if (upto == live)
        return;
    live = upto;
    for (size_t r = 0; r < ranges.size(); ++r) {
        int null = static_cast<int>(r) > upto;
        for (QdbColumnSpec *column_ref : ranges[r].specs)
            column_ref->deliver_null = null;
    }
}

void BlockCursor::load(RangeRows &r, uint32_t row)
{
    r.current = row;
    unpack(r, r.row_at(row));
}

// A range's kept columns as they stand, packed into row_size bytes (a null's value as zeros).
void BlockCursor::pack(RangeRows &r, unsigned char *p)
{
    QdbColumns &columns = r.range->table->columns;
    for (int c : r.kept_columns) {
        QdbColumn &column = columns.columns[c];
        std::memcpy(p, &column.indicator, sizeof column.indicator);
        p += sizeof column.indicator;
        if (column.value) {
            if (column.indicator == QDB_IND_NULL)
                std::memset(column.value, 0, static_cast<size_t>(column.length) + 1);
            std::memcpy(p, column.value, static_cast<size_t>(column.length) + 1);
            p += column.length + 1;
        }
    }
}

void BlockCursor::unpack(RangeRows &r, const unsigned char *p)
{
    QdbColumns &columns = r.range->table->columns;
    for (int c : r.kept_columns) {
        QdbColumn &column = columns.columns[c];
        std::memcpy(&column.indicator, p, sizeof column.indicator);
        p += sizeof column.indicator;
        if (column.value) {
            std::memcpy(column.value, p, static_cast<size_t>(column.length) + 1);
            p += column.length + 1;
        }
    }
}

// The columns of a range the statement reads (SELECT * names every one): kept in its copy.
std::vector<bool> BlockCursor::choose_columns(size_t index)
{
    RangeRows &r = ranges[index];
    QdbColumns &columns = r.range->table->columns;
    std::vector<bool> read(static_cast<size_t>(std::max(columns.count, 0)), false);
    for (const QdbColumnSpec *column_ref : r.specs)
        if (column_ref->column >= 0 && column_ref->column < columns.count)
            read[static_cast<size_t>(column_ref->column)] = true;
    r.kept_columns.clear();
    r.row_size = 0;
    for (int c = 0; c < columns.count; ++c) {
        if (!read[static_cast<size_t>(c)])
            continue;
        r.kept_columns.push_back(c);
        r.row_size += sizeof(short) + (columns.columns[c].value ? static_cast<size_t>(columns.columns[c].length) + 1 : 0);
    }
    return read;
}

int BlockCursor::open_stream()
{
    close_stream();
    RangeRows &r = ranges[0];
    r.blocks.clear();
    r.count = 0;
    std::vector<bool> read = choose_columns(0);
    QdbColumns &columns = r.range->table->columns;
    stream = qdb_open_scan(statement->database, r.range->table->name, nullptr);
    if (!stream)
        return qdb_error() ? qdb_error() : QDB_ENOTABLE;
    stream_positions.assign(static_cast<size_t>(std::max(qdb_scan_table(stream)->ncols, 0)), -1);
    qdb_column_positions(qdb_scan_table(stream), &columns, stream_positions.data());
    for (int &position : stream_positions)
        if (position >= 0 && !read[static_cast<size_t>(position)])
            position = -1; // no reference reads it
    stream_where.clear();
    conjuncts(query->table.where, stream_where);
    stream_tests = raw_tests(stream_where, r, qdb_scan_table(stream), stream_positions);
    live = -2;
    set_live(0);
    return 0;
}

BlockCursor::BlockCursor() = default;
BlockCursor::~BlockCursor() { close_stream(); }

void BlockCursor::close_stream()
{
    if (!stream)
        return;
    int pending = qdb_error();
    qdb_close_scan(stream);
    qdb_put_error(pending);
    stream = nullptr;
}

// The next row of the table for which the whole condition holds, fetched into the columns.
int BlockCursor::stream_next()
{
    QdbColumns &columns = ranges[0].range->table->columns;
    QdbTable *stored = qdb_scan_table(stream);
    for (;;) {
        const unsigned char *image = nullptr;
        if (qdb_fetch_row_image(stream, &image) != 0) {
            int code = qdb_error();
            if (code == QDB_ENOROWS)
                qdb_put_error(0);
            return code;
        }
        int truth = QDB_TRUE;
        for (const RawTest &test : stream_tests) {
            truth = qdb_truth_and(truth, test.truth(image));
            if (truth == QDB_FALSE)
                break;
        }
        if (truth == QDB_FALSE)
            continue;
        if (qdb_decode_row_at(image, stored, &columns, stream_positions.data()) != 0)
            return qdb_error() ? qdb_error() : QDB_EBADFILE;
        for (size_t c = stream_tests.size(); c < stream_where.size(); ++c) {
            truth = qdb_truth_and(truth, qdb_eval_condition(stream_where[c], 0));
            if (truth == QDB_FALSE)
                break;
        }
        if (int code = evaluation_error())
            return code;
        if (truth == QDB_TRUE)
            return 0;
    }
}

int BlockCursor::prefilter(size_t index)
{
    RangeRows &r = ranges[index];
    r.blocks.clear();
    r.count = 0;
    r.number_keys.clear();
    r.text_keys.clear();
    r.index_rows.clear();
    r.index_built = false;
    QdbColumns &columns = r.range->table->columns;
    std::vector<bool> read = choose_columns(index);
    r.rows_per_block = std::max<size_t>(1, (size_t{256} << 10) / std::max<size_t>(1, r.row_size));
    // Every other table of the block delivers null while this one is filtered.
    live = -2;
    for (size_t o = 0; o < ranges.size(); ++o)
        for (QdbColumnSpec *column_ref : ranges[o].specs)
            column_ref->deliver_null = o != index;
    // The conjuncts of the condition, in its order, that can rule a row out here.
    std::vector<QdbExpr *> all, filter;
    conjuncts(query->table.where, all);
    for (QdbExpr *conjunct : all)
        if (!unknown_while_filtering(conjunct, ranges, index))
            filter.push_back(conjunct);
    QdbScan *scan = qdb_open_scan(statement->database, r.range->table->name, nullptr);
    if (!scan)
        return qdb_error() ? qdb_error() : QDB_ENOTABLE;
    // Each stored column's entry found by name once, not again for every row.
    std::vector<int> positions(static_cast<size_t>(std::max(qdb_scan_table(scan)->ncols, 0)));
    qdb_column_positions(qdb_scan_table(scan), &columns, positions.data());
    for (int &position : positions)
        if (position >= 0 && !read[static_cast<size_t>(position)])
            position = -1; // no reference reads it
    QdbTable *stored = qdb_scan_table(scan);
    const std::vector<RawTest> tests = raw_tests(filter, r, stored, positions);
    int code = 0;
    for (;;) {
        const unsigned char *image = nullptr;
        if (qdb_fetch_row_image(scan, &image) != 0) {
            code = qdb_error();
            if (code == QDB_ENOROWS) {
                qdb_put_error(0);
                code = 0;
            }
            break;
        }
        bool ruled_out = false;
        for (const RawTest &test : tests)
            if ((ruled_out = test.truth(image) == QDB_FALSE))
                break;
        if (ruled_out)
            continue;
        if (qdb_decode_row_at(image, stored, &columns, positions.data()) != 0) {
            code = qdb_error() ? qdb_error() : QDB_EBADFILE;
            break;
        }
        bool kept = true;
        for (size_t f = tests.size(); f < filter.size(); ++f) {
            QdbExpr *conjunct = filter[f];
            int truth = qdb_eval_condition(conjunct, 1);
            if ((code = evaluation_error()) != 0)
                break;
            if (truth == QDB_FALSE) {
                kept = false;
                break;
            }
        }
        if (code)
            break;
        if (!kept)
            continue;
        if (r.count % r.rows_per_block == 0)
            r.blocks.emplace_back(new unsigned char[r.rows_per_block * r.row_size]);
        pack(r, r.row_at(r.count));
        ++r.count;
    }
    int pending = qdb_error();
    qdb_close_scan(scan);
    if (!code && pending)
        code = pending;
    if (code)
        qdb_put_error(code);
    return code;
}

void BlockCursor::begin_level(size_t index)
{
    RangeRows &r = ranges[index];
    r.position = 0;
    r.candidates = nullptr;
    if (!use_lookup || !r.lookup_expr)
        return;
    const bool numeric = r.lookup_class == KEY_NUMBER || r.lookup_class == KEY_FLOAT;
    if (!r.index_built) {
        r.number_keys.clear();
        r.text_keys.clear();
        r.index_rows.clear();
        std::vector<std::pair<uint64_t, uint32_t>> numbers;
        std::vector<std::pair<std::string, uint32_t>> texts;
        if (numeric)
            numbers.reserve(r.count);
        else
            texts.reserve(r.count);
        QdbColumns &columns = r.range->table->columns;
        // The key column read where it is packed, rather than every kept column loaded a row;
        // a date, kept unaligned there, goes through the load.
        long offset = -1;
        if (r.lookup_class != KEY_DATE) {
            long at = 0;
            for (int c : r.kept_columns) {
                const QdbColumn &column = columns.columns[c];
                if (c == r.lookup_column) {
                    offset = at;
                    break;
                }
                at += static_cast<long>(sizeof column.indicator) + (column.value ? column.length + 1 : 0);
            }
        }
        QdbColumn packed = columns.columns[r.lookup_column];
        std::string key;
        for (uint32_t row = 0; row < r.count; ++row) {
            if (offset >= 0 && packed.value) {
                unsigned char *p = r.row_at(row) + offset;
                std::memcpy(&packed.indicator, p, sizeof packed.indicator);
                packed.value = p + sizeof packed.indicator;
            } else {
                load(r, row);
                packed = columns.columns[r.lookup_column];
            }
            uint64_t bits = 0;
            if (numeric) {
                if (number_key(column_value_of(packed), r.lookup_class, &bits))
                    numbers.emplace_back(bits, row);
            } else if (make_key(column_value_of(packed), r.lookup_class, key)) {
                texts.emplace_back(key, row);
            }
        }
        // Rows were added in storage order: ordering by key then row keeps it within a key.
        if (numeric) {
            std::sort(numbers.begin(), numbers.end());
            r.number_keys.reserve(numbers.size());
            r.index_rows.reserve(numbers.size());
            for (const auto &entry : numbers) {
                r.number_keys.push_back(entry.first);
                r.index_rows.push_back(entry.second);
            }
        } else {
            std::sort(texts.begin(), texts.end(), [](const auto &a, const auto &b) {
                int c = a.first.compare(b.first);
                return c < 0 || (c == 0 && a.second < b.second);
            });
            r.text_keys.reserve(texts.size());
            r.index_rows.reserve(texts.size());
            for (auto &entry : texts) {
                r.text_keys.push_back(std::move(entry.first));
                r.index_rows.push_back(entry.second);
            }
        }
        r.index_built = true;
    }
    set_live(static_cast<int>(index) - 1);
    QdbHeldValue value;
    qdb_eval_held(r.lookup_expr, &value);
    static const uint32_t none = 0;
    r.candidates = &none; // not null: no row rather than every row
    r.candidate_count = 0;
    if (evaluation_error() != 0)
        return;
    size_t first = 0, last = 0;
    if (numeric) {
        uint64_t bits = 0;
        if (!number_key(value.value, r.lookup_class, &bits))
            return;
        auto range = std::equal_range(r.number_keys.begin(), r.number_keys.end(), bits);
        first = static_cast<size_t>(range.first - r.number_keys.begin());
        last = static_cast<size_t>(range.second - r.number_keys.begin());
    } else {
        std::string key;
        if (!make_key(value.value, r.lookup_class, key))
            return;
        auto range = std::equal_range(r.text_keys.begin(), r.text_keys.end(), key);
        first = static_cast<size_t>(range.first - r.text_keys.begin());
        last = static_cast<size_t>(range.second - r.text_keys.begin());
    }
    if (last != first) {
        r.candidates = r.index_rows.data() + first;
        r.candidate_count = last - first;
    }
}

int BlockCursor::join_next()
{
    const int last = static_cast<int>(ranges.size()) - 1;
    if (done || last < 0)
        return QDB_ENOROWS;
    if (!started) {
        started = true;
        level = 0;
        if (where_at.size() != ranges.size() || use_lookup != join_lookup) {
            use_lookup = join_lookup;
            std::vector<QdbExpr *> all;
            conjuncts(query->table.where, all);
            where_at.assign(ranges.size(), {});
            for (size_t l = 0; l < ranges.size(); ++l)
                for (QdbExpr *conjunct : all) {
                    bool proven = false;
                    for (size_t k = 0; k <= l && use_lookup; ++k)
                        proven = proven || (ranges[k].lookup_expr && ranges[k].lookup_conjunct == conjunct);
                    if (!proven)
                        where_at[l].push_back(conjunct);
                }
        }
        begin_level(0);
    }
    for (;;) {
        RangeRows &r = ranges[static_cast<size_t>(level)];
        size_t available = r.candidates ? r.candidate_count : r.count;
        if (r.position >= available) {
            if (level == 0) {
                done = true;
                return QDB_ENOROWS;
            }
            --level;
            continue;
        }
        uint32_t row = r.candidates ? r.candidates[r.position] : static_cast<uint32_t>(r.position);
        ++r.position;
        load(r, row);
        if (level < last) {
            if (level > 0 && query->table.where) {
                set_live(level);
                int truth = where_truth(level, 1);
                if (int code = evaluation_error())
                    return code;
                if (truth == QDB_FALSE)
                    continue;
            }
            ++level;
            begin_level(static_cast<size_t>(level));
            continue;
        }
        set_live(last);
        if (!query->table.where)
            return 0;
        int truth = where_truth(last, 0);
        if (int code = evaluation_error())
            return code;
        if (truth == QDB_TRUE)
            return 0;
    }
}

// The condition at a level, its conjuncts taken in order as the AND of them is: stopping at the
// first false.
int BlockCursor::where_truth(int at, int no_subqueries)
{
    int truth = QDB_TRUE;
    for (QdbExpr *conjunct : where_at[static_cast<size_t>(at)]) {
        truth = qdb_truth_and(truth, qdb_eval_condition(conjunct, no_subqueries));
        if (truth == QDB_FALSE)
            break;
    }
    return truth;
}

int BlockCursor::evaluate_select(Row &row)
{
    row.resize(static_cast<size_t>(query->select.count));
    size_t i = 0;
    for (QdbExpr *expr = query->select.first; expr; expr = expr->next, ++i) {
        qdb_eval_held(expr, &row[i]);
        if (int code = evaluation_error())
            return code;
    }
    return 0;
}

// A key equal for two values exactly when they fall into one group: the type, then the value's
// bytes (numbers, the date's fields, the text); nulls make one group.
static void group_key(const QdbValue &value, std::string &key)
{
    if (qdb_value_is_null(&value)) {
        key.push_back('\0');
        return;
    }
    key.push_back(static_cast<char>(value.type - 100));
    switch (value.type) {
    case QDB_SMALLINT:
    case QDB_INTEGER: key.append(reinterpret_cast<const char *>(&value.integer), sizeof value.integer); break;
    case QDB_FLOAT: {
        float f = value.single == 0 ? 0.0f : value.single;
        key.append(reinterpret_cast<const char *>(&f), sizeof f);
        break;
    }
    case QDB_DOUBLE: {
        double d = value.real == 0 ? 0.0 : value.real;
        key.append(reinterpret_cast<const char *>(&d), sizeof d);
        break;
    }
    case QDB_DATE: {
        const auto *date = static_cast<const QdbDate *>(value.pointer);
        const int fields[] = {date->year, date->month, date->day, date->hour, date->minute, date->second};
        key.append(reinterpret_cast<const char *>(fields), sizeof fields);
        break;
    }
    default:
        key.append(value.text ? value.text : "");
        key.push_back('\0');
        break;
    }
}

bool BlockCursor::distinct_aggregates() const
{
    for (QdbAggregate *aggregate = query->scope->aggregates.first; aggregate; aggregate = aggregate->next)
        if (aggregate->distinct)
            return true;
    return false;
}

int BlockCursor::produce_grouped()
{
    std::vector<QdbExpr> keys;
    for (QdbColumnSpec *column_ref = query->scope->specs.first; column_ref; column_ref = column_ref->next)
        if (column_ref->grouping)
            keys.push_back(QdbExpr{nullptr, QDB_NODE_COLUMN, column_ref});
    const size_t n = ranges.size();
    QdbList<QdbAggregate> *aggregates = &query->scope->aggregates;
    if (!distinct_aggregates())
        return produce_grouped_at_once(keys);
    // Each passing combination (its row numbers) goes to its group, groups in the order found.
    std::unordered_map<std::string, size_t> group_of;
    GroupMembers members(n);
    std::vector<uint32_t> combination(n);
    std::string key;
    int code;
    while ((code = join_next()) == 0) {
        key.clear();
        for (QdbExpr &expr : keys) {
            QdbValue value{};
            qdb_eval_value(&expr, &value, 0, nullptr);
            if ((code = evaluation_error()) != 0)
                return code;
            group_key(value, key);
        }
        auto found = group_of.try_emplace(key, group_of.size()).first;
        for (size_t r = 0; r < n; ++r)
            combination[r] = ranges[r].current;
        if ((code = members.add(found->second, combination.data())) != 0)
            return code;
    }
    if (code != QDB_ENOROWS)
        return code;
    qdb_put_error(0);
    const size_t group_count = group_of.size();
    std::unordered_map<std::string, size_t>().swap(group_of);
    if ((code = members.finish()) != 0)
        return code;
    auto begin_group = [&] {
        qdb_aggregates_start(aggregates);
        set_live(static_cast<int>(n) - 1);
    };
    auto end_group = [&](bool empty) -> int {
        qdb_aggregates_finish(aggregates);
        if (empty)
            set_live(-1); // no row: the columns are null
        if (query->table.having) {
            int truth = qdb_eval_condition(query->table.having, 0);
            if (int e = evaluation_error())
                return e;
            if (truth != QDB_TRUE)
                return 0;
        }
        Row row;
        if (int e = evaluate_select(row))
            return e;
        rows.push_back(std::move(row));
        return 0;
    };
    bool open = false;
    size_t at = 0, group;
    const uint32_t *member;
    while ((code = members.next(&group, &member)) == 0) {
        if (group >= group_count || (open && group < at)) {
            qdb_set_error(code = QDB_EOPEN); // a damaged work file
            break;
        }
        if (!open || group != at) {
            if (open && (code = end_group(false)) != 0)
                break;
            begin_group();
            open = true;
            at = group;
        }
        for (size_t r = 0; r < n; ++r) {
            if (member[r] >= ranges[r].count) {
                qdb_set_error(code = QDB_EOPEN);
                break;
            }
            load(ranges[r], member[r]);
        }
        if (code)
            break;
        qdb_aggregates_add_row(aggregates);
        if ((code = evaluation_error()) != 0)
            break;
    }
    if (code == QDB_ENOROWS) {
        code = 0;
        if (open) {
            code = end_group(false);
        } else if (keys.empty()) {
            begin_group(); // aggregates over no rows still give one row
            code = end_group(true);
        }
    }
    qdb_aggregates_release(aggregates);
    return code;
}

// Each group's aggregates take its rows as the join (or the stream of a block of one table)
// finds them, the groups' states side by side: one pass, and memory for the groups rather than
// for every row. A group's last row is loaded again for its HAVING and select list, as when its
// rows are gathered first: from the copies by its row numbers, or, streamed, from the packed
// copy of it the group keeps.
int BlockCursor::produce_grouped_at_once(std::vector<QdbExpr> &keys)
{
    const size_t n = ranges.size();
    QdbList<QdbAggregate> *aggregates = &query->scope->aggregates;
    std::unordered_map<std::string, size_t> group_of;
    std::vector<uint32_t> last_rows; // n a group
    std::vector<unsigned char> last_streamed; // row_size a group
    const size_t row_size = ranges[0].row_size;
    std::string key;
    int code;
    while ((code = next_combination()) == 0) {
        key.clear();
        for (QdbExpr &expr : keys) {
            QdbValue value{};
            qdb_eval_value(&expr, &value, 0, nullptr);
            if ((code = evaluation_error()) != 0)
                break;
            group_key(value, key);
        }
        if (code)
            break;
        auto [found, added] = group_of.try_emplace(key, group_of.size());
        const size_t group = found->second;
        qdb_aggregates_use_group(aggregates, group);
        if (added) {
            qdb_aggregates_start(aggregates);
            if (stream)
                last_streamed.resize(last_streamed.size() + row_size);
            else
                last_rows.resize(last_rows.size() + n);
        }
        qdb_aggregates_add_row(aggregates);
        if ((code = evaluation_error()) != 0)
            break;
        if (stream)
            pack(ranges[0], last_streamed.data() + group * row_size);
        else
            for (size_t r = 0; r < n; ++r)
                last_rows[group * n + r] = ranges[r].current;
    }
    const bool streamed = stream != nullptr;
    close_stream();
    if (code == QDB_ENOROWS) {
        qdb_put_error(0);
        code = 0;
    }
    const size_t group_count = group_of.size();
    std::unordered_map<std::string, size_t>().swap(group_of);
    auto finish = [&](bool empty) -> int {
        qdb_aggregates_finish(aggregates);
        if (empty)
            set_live(-1); // no row: the columns are null
        if (query->table.having) {
            int truth = qdb_eval_condition(query->table.having, 0);
            if (int e = evaluation_error())
                return e;
            if (truth != QDB_TRUE)
                return 0;
        }
        Row row;
        if (int e = evaluate_select(row))
            return e;
        rows.push_back(std::move(row));
        return 0;
    };
    if (code == 0 && group_count == 0 && keys.empty()) {
        qdb_aggregates_use_group(aggregates, 0);
        qdb_aggregates_start(aggregates); // aggregates over no rows still give one row
        code = finish(true);
    }
    for (size_t g = 0; g < group_count && code == 0; ++g) {
        qdb_aggregates_use_group(aggregates, g);
        set_live(static_cast<int>(n) - 1);
        if (streamed)
            unpack(ranges[0], last_streamed.data() + g * row_size);
        else
            for (size_t r = 0; r < n; ++r)
                load(ranges[r], last_rows[g * n + r]);
        code = finish(false);
    }
    qdb_aggregates_release(aggregates);
    return code;
}

// Past the sort limit the rows go to the disk sort as they come, a run at a time, instead of
// being held first; a row that does not suit the records laid out from the first ones (another
// kind of value, a longer text) brings every row back into memory, as when none went out.
// The memory a row of the result holds.
static size_t row_bytes(const Row &row)
{
    size_t bytes = sizeof(Row) + row.capacity() * sizeof(QdbHeldValue);
    for (const QdbHeldValue &value : row)
        if (value.text.capacity() > 15)
            bytes += value.text.capacity() + 1;
    return bytes;
}

int BlockCursor::produce_all()
{
    const size_t columns = static_cast<size_t>(std::max(query->select.count, 0));
    std::unique_ptr<DiskWriter> writer;
    bool held_only = false; // the rows do not suit the disk sort
    size_t held_bytes = 0;
    Row row;
    int code;
    while ((code = next_combination()) == 0) {
        if ((code = evaluate_select(row)) != 0)
            return code;
        if (writer) {
            code = writer->add(row);
            if (code == 0)
                continue;
            if (code != 1)
                return code;
            if ((code = writer->take_back(rows)) != 0)
                return code;
            writer.reset();
            held_only = true;
        }
        rows.push_back(row);
        held_bytes += row_bytes(rows.back());
        if (!held_only && !order.empty() &&
            (static_cast<long>(rows.size()) > sort_limit() || static_cast<long>(held_bytes) > sort_memory_limit() / 4)) {
            auto started = std::make_unique<DiskWriter>();
            bool ok = false;
            if ((code = started->start(rows, order, columns, &ok)) != 0)
                return code;
            if (ok)
                writer = std::move(started);
            else
                held_only = true;
        }
    }
    close_stream();
    if (code != QDB_ENOROWS)
        return code;
    qdb_put_error(0);
    return writer ? writer->finish(&disk) : 0;
}

static bool same_row(const Row &a, const Row &b)
{
    for (size_t c = 0; c < a.size(); ++c)
        if (compare_values(a[c].value, b[c].value) != 0)
            return false;
    return true;
}

int BlockCursor::sort_and_dedupe()
{
    if (order.empty())
        return 0;
    if (static_cast<long>(rows.size()) > sort_limit()) {
        if (int code = sort_rows_on_disk(rows, order, static_cast<size_t>(query->select.count), &disk))
            return code;
        if (disk)
            return 0; // DISTINCT passes over repeats as the rows are read back
    }
    sort_in_memory();
    if (query->distinct)
        rows.erase(std::unique(rows.begin(), rows.end(), same_row), rows.end());
    return 0;
}

void BlockCursor::sort_in_memory()
{
    // Sorted as row numbers: a row's held values are copied, not moved, so the rows themselves
    // move only once, whole, into their places.
    std::vector<size_t> sorted(rows.size());
    for (size_t i = 0; i < sorted.size(); ++i)
        sorted[i] = i;
    std::stable_sort(sorted.begin(), sorted.end(), [&](size_t x, size_t y) {
        const Row &a = rows[x], &b = rows[y];
        for (const auto &[column, descending] : order) {
            int c = compare_values(a[static_cast<size_t>(column)].value, b[static_cast<size_t>(column)].value);
            if (c)
                return descending ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<Row> in_order;
    in_order.reserve(rows.size());
    for (size_t i : sorted)
        in_order.push_back(std::move(rows[i]));
    rows = std::move(in_order);
}

int BlockCursor::open()
{
    started = done = false;
    rows.clear();
    next_row = 0;
    disk.reset();
    has_last = false;
    if (ranges.empty()) {
        QdbScope *scope = query->scope;
        for (QdbRangeVar *range = scope->ranges.first; range; range = range->next) {
            RangeRows r;
            r.range = range;
            for (QdbScope *s = statement->scopes.first; s; s = s->next)
                for (QdbColumnSpec *column_ref = s->specs.first; column_ref; column_ref = column_ref->next)
                    if (column_ref->range == range)
                        r.specs.push_back(column_ref);
            ranges.push_back(std::move(r));
        }
        grouped = block_is_grouped(query);
        choose_lookups(query, ranges);
        if (query->distinct && order.empty())
            for (int c = 0; c < query->select.count; ++c)
                order.emplace_back(c, false);
        materialized = grouped || !order.empty();
    }
    close_stream();
    // A block of one table reads it in one pass (no copy of it held): its rows produced whole,
    // or its groups' running aggregates. DISTINCT aggregates gather each group's rows first.
    if (materialized && ranges.size() == 1 && (!grouped || !distinct_aggregates())) {
        if (int code = open_stream())
            return code;
        int code = grouped ? produce_grouped() : produce_all();
        close_stream();
        return code ? code : disk ? 0 : sort_and_dedupe();
    }
    for (size_t r = 0; r < ranges.size(); ++r)
        if (int code = prefilter(r))
            return code;
    if (!materialized)
        return 0;
    int code = grouped ? produce_grouped() : produce_all();
    if (code)
        return code;
    return disk ? 0 : sort_and_dedupe();
}

int BlockCursor::next()
{
    if (!materialized) {
        int code = join_next();
        if (code)
            return code;
        return evaluate_select(current);
    }
    if (disk) {
        for (;;) {
            if (int code = disk_result_next(*disk, current))
                return code;
            if (!query->distinct)
                return 0;
            if (has_last && same_row(current, last))
                continue;
            last = current;
            has_last = true;
            return 0;
        }
    }
    if (next_row >= rows.size())
        return QDB_ENOROWS;
    current = std::move(rows[next_row++]);
    return 0;
}

} // namespace qdb_exec

void qdb_set_join_lookup(int on) { qdb_exec::join_lookup = on != 0; }
bool qdb_join_lookup_enabled(void) { return qdb_exec::join_lookup; }

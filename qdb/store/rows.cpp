/* Row images: one status byte (0 live, 1 deleted), then each column's stored value followed by
 * its 2-byte null indicator. Built and read in the engine's shared 1024-byte row buffer.
 * Values with no stored form (-32768 in a SMALLINT, -2147483648 in an INTEGER, a real that is
 * not finite, a year beyond the 2-byte field) are refused with error 29 rather than stored as
 * something else. */
#include <climits>
#include <cmath>
#include <cstring>

#include "qdb/store/store_internal.h"

namespace {

unsigned char row_buffer[QDB_BLOCK_SIZE];

const QdbColumn *find_value(const QdbColumns *values, int index, const char *name)
{
    if (!values || !values->columns)
        return nullptr;
    if (index < values->count && std::strcmp(values->columns[index].name, name) == 0)
        return &values->columns[index];
    for (int i = 0; i < values->count; ++i)
        if (std::strcmp(values->columns[i].name, name) == 0)
            return &values->columns[i];
    return nullptr;
}

int encode_value(unsigned char *out, const QdbTableColumn &column, const void *value)
{
    switch (column.type) {
    case QDB_SMALLINT:
        return qdb_put_int16_checked(out, *static_cast<const int *>(value));
    case QDB_INTEGER: {
        int v = *static_cast<const int *>(value);
        if (v == INT_MIN)
            return qdb_set_error(QDB_ERANGE);
        qdb_put_int32(out, v);
        return 0;
    }
    case QDB_FLOAT:
    case QDB_DOUBLE: {
        double v = column.type == QDB_FLOAT ? static_cast<double>(*static_cast<const float *>(value))
                                            : *static_cast<const double *>(value);
        if (!std::isfinite(v))
            return qdb_set_error(QDB_ERANGE);
        qdb_put_real(out, v);
        return 0;
    }
    case QDB_DATE: {
        const auto *date = static_cast<const QdbDate *>(value);
        // A time is stored as given, each part in its byte (a text such as 25:61:61 is a
        // date-time here as it is in a comparison); only what a byte cannot hold is refused.
        auto byte = [](int part) { return part >= 0 && part <= 255; };
        if (date->year < -32767 || date->year > 32767 || date->month < 0 || date->month > 11 || !byte(date->day) ||
            !byte(date->hour) || !byte(date->minute) || !byte(date->second))
            return qdb_set_error(QDB_ERANGE);
        qdb_put_date(out, date);
        return 0;
    }
    case QDB_CHAR: {
        const char *text = static_cast<const char *>(value);
        size_t n = strnlen(text, static_cast<size_t>(column.width));
        std::memcpy(out, text, n);
        return 0;
    }
    default:
        return qdb_set_error(QDB_EBADFILE);
    }
}

// One column of a row image into its entry.
int decode_value(const unsigned char *row, const QdbTableColumn &column, QdbColumn *entry)
{
    const unsigned char *field = row + column.offset;
    if (entry->value) {
        switch (column.type) {
        case QDB_SMALLINT: *static_cast<int *>(entry->value) = qdb_decode_int16(field); break;
        case QDB_INTEGER: *static_cast<int *>(entry->value) = static_cast<int>(qdb_decode_int32(field)); break;
        case QDB_FLOAT: *static_cast<float *>(entry->value) = qdb_decode_float(field); break;
        case QDB_DOUBLE: *static_cast<double *>(entry->value) = qdb_decode_real(field); break;
        case QDB_DATE: qdb_decode_date(static_cast<QdbDate *>(entry->value), field); break;
        case QDB_CHAR: {
            int n = std::min(column.width, entry->length);
            if (n < 0)
                n = 0;
            std::memcpy(entry->value, field, static_cast<size_t>(n));
            static_cast<char *>(entry->value)[n] = 0;
            break;
        }
        default: return qdb_set_error(QDB_EBADFILE);
        }
    }
    entry->indicator = static_cast<short>(qdb_decode_int16(field + column.width));
    return 0;
}

// The row image from the value given for each column (given_of(i) for the table's column i,
// null for none). A column given as NULL (indicator -1) becomes NULL; one not given keeps the
// old row's bytes, or is NULL in a new row.
template <typename GivenOf>
unsigned char *build_row(QdbTable *table, const unsigned char *old_row, int *length, GivenOf given_of)
{
    std::memset(row_buffer, 0, sizeof row_buffer);
    for (int i = 0; i < table->ncols; ++i) {
        const QdbTableColumn &column = table->columns[i];
        unsigned char *field = row_buffer + column.offset;
        unsigned char *indicator = field + column.width;
        const QdbColumn *given = given_of(i);
        const void *value = given ? given->value : nullptr;
        bool null = given ? given->indicator == -1 : !old_row;
        if (null && column.not_null) {
            qdb_set_error(QDB_ENULL);
            qdb_set_context(column.name);
            return nullptr;
        }
        if (null) {
            qdb_put_int16(indicator, -1);
        } else if (value) {
            if (encode_value(field, column, value) != 0) {
                qdb_set_context(column.name);
                return nullptr;
            }
            qdb_put_int16(indicator, given->indicator);
        } else if (old_row) {
            std::memcpy(field, old_row + column.offset, static_cast<size_t>(column.width + QDB_INDICATOR_WIDTH));
        } else {
            qdb_put_int16(indicator, -1);
        }
    }
    if (length)
        *length = table->row_length;
    return row_buffer;
}

} // namespace

unsigned char *qdb_read_row(QdbDatabase *db, long position, QdbTable *table)
{
    if (table->row_length <= 0 || table->row_length > QDB_MAX_ROW_LENGTH) {
        qdb_set_error(QDB_EBADFILE);
        return nullptr;
    }
    if (qdb_db_read(db, position, row_buffer, table->row_length) != 0)
        return nullptr;
    return row_buffer;
}

extern "C" {

unsigned char *qdb_row_buffer(void) { return row_buffer; }

int qdb_row_length(QdbTable *table)
{
    int length = 1;
    for (int i = 0; i < table->ncols; ++i) {
        const QdbTableColumn &c = table->columns[i];
        int width = qdb_stored_width(c.type, c.width);
        if (width <= 0) {
            qdb_set_error(QDB_EBADFILE);
            return 0;
        }
        length += width + QDB_INDICATOR_WIDTH;
    }
    return length;
}

unsigned char *qdb_build_row(const QdbColumns *values, QdbTable *table, const unsigned char *old_row, int *length)
{
    return build_row(table, old_row, length,
                     [&](int i) { return find_value(values, i, table->columns[i].name); });
}

unsigned char *qdb_build_row_at(const QdbColumns *values, QdbTable *table, const unsigned char *old_row,
                                int *length, const int *positions)
{
    return build_row(table, old_row, length, [&](int i) -> const QdbColumn * {
        return positions[i] >= 0 ? &values->columns[positions[i]] : nullptr;
    });
}

int qdb_decode_row(const unsigned char *row, QdbTable *table, QdbColumns *target)
{
    if (!target)
        return 0;
    for (int i = 0; i < table->ncols; ++i) {
        const QdbColumn *found = find_value(target, i, table->columns[i].name);
        if (found && decode_value(row, table->columns[i], const_cast<QdbColumn *>(found)) != 0)
            return -1;
    }
    return 0;
}

int qdb_decode_row_at(const unsigned char *row, QdbTable *table, QdbColumns *target, const int *positions)
{
    for (int i = 0; i < table->ncols; ++i)
        if (positions[i] >= 0 && decode_value(row, table->columns[i], &target->columns[positions[i]]) != 0)
            return -1;
    return 0;
}

int qdb_column_positions(QdbTable *table, const QdbColumns *target, int *positions)
{
    for (int i = 0; i < table->ncols; ++i) {
        const QdbColumn *found = find_value(target, i, table->columns[i].name);
        positions[i] = found ? static_cast<int>(found - target->columns) : -1;
    }
    return table->ncols;
}

} // extern "C"

// Engine column arrays: making and freeing them, value buffers, copies with and without
// values, and the entry-by-entry comparison by which the executor drops a result row equal to
// the one before it (DISTINCT over a sorted result).
#include <cstring>

#include "qdb/qdb_error.h"
#include "qdb/sql/sql_records.h"

// Manages arrays of QdbColumn entries in which each entry owns its value buffer. An array is made
// first, its lengths must then be set, and only after that can qdb_columns_buffers size the values
// from them. Copying values and comparing non-character ones use the same length + 1 size. A
// failed make leaves an empty array, which qdb_columns_free accepts.
bool qdb_columns_make(QdbColumns *columns, int n)
{
    columns->count = 0;
    columns->columns = nullptr;
    if (n <= 0)
        return true;
    QdbColumn *entries = static_cast<QdbColumn *>(qdb_alloc(sizeof(QdbColumn) * static_cast<size_t>(n)));
    if (!entries)
        return false;
    for (int i = 0; i < n; i++)
        entries[i].key_position = i;
    columns->count = n;
    columns->columns = entries;
    return true;
}

void qdb_columns_free(QdbColumns *columns)
{
    if (!columns->columns)
        return;
    for (int i = 0; i < columns->count; i++)
        qdb_free(columns->columns[i].value);
    qdb_free(columns->columns);
    columns->columns = nullptr;
    columns->count = 0;
}

bool qdb_columns_buffers(QdbColumns *columns)
{
    for (int i = 0; i < columns->count; i++) {
        QdbColumn *column = &columns->columns[i];
        qdb_free(column->value);
        column->value = nullptr;
        if (column->length <= 0)
            continue;
        // One byte more than the length, so a character value of length 10 has room for its
        // terminator in 11 bytes.
        column->value = qdb_alloc(static_cast<size_t>(column->length) + 1);
        if (!column->value) {
            // Entries before i give back their new buffers; entries after i still hold what they
            // had.
            for (int j = 0; j < i; j++) {
                qdb_free(columns->columns[j].value);
                columns->columns[j].value = nullptr;
            }
            return false;
        }
    }
    return true;
}

bool qdb_columns_copy(QdbColumns *target, const QdbColumns *source, bool with_values)
{
    // Entries beyond the shorter array stay as they are.
    int n = target->count < source->count ? target->count : source->count;
    for (int i = 0; i < n; i++) {
        QdbColumn *to = &target->columns[i];
        const QdbColumn *from = &source->columns[i];
        qdb_free(to->value);
        *to = *from;
        // The assignment above also copied the source's pointer. Without this reset both arrays
        // would free the same buffer.
        to->value = nullptr;
        if (!with_values || !from->value)
            continue;
        size_t size = from->length > 0 ? static_cast<size_t>(from->length) + 1 : 1;
        to->value = qdb_alloc(size);
        if (!to->value)
            return false;
        std::memcpy(to->value, from->value, size);
    }
    return true;
}

bool qdb_columns_equal(const QdbColumns *a, const QdbColumns *b)
{
    if (a->count != b->count)
        return false;
    for (int i = 0; i < a->count; i++) {
        const QdbColumn *x = &a->columns[i];
        const QdbColumn *y = &b->columns[i];
        // The two negations compare only whether a value is present, not the addresses.
        if (x->indicator != y->indicator || x->length != y->length || !x->value != !y->value)
            return false;
        if (!x->value)
            continue;
        // Character values count only up to their terminator; for other types a length of 4
        // compares 5 bytes.
        if (x->type == QDB_CHAR) {
            if (std::strcmp(static_cast<const char *>(x->value), static_cast<const char *>(y->value)) != 0)
                return false;
        } else if (std::memcmp(x->value, y->value, static_cast<size_t>(x->length) + 1) != 0) {
            return false;
        }
    }
    return true;
}

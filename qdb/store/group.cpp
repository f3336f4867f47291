/* The grouping walk over the levels of a grouped query: where a group ends, and how the walk
 * moves on to the next one, saving and restoring scan positions.
 *
 * An inner level is restarted from its beginning whenever an outer group moves: its saved
 * positions belong to the sort its rewind replaced, so they are refused rather than followed. */
#include <cstring>

#include "qdb/store/store_internal.h"

namespace {

// For QDB_CHAR the length runs up to and including the terminator, so stale bytes behind it take
// no part in saving or comparing: "AB" in a column of length 10 gives 3, an empty string 1, a null
// pointer 0. Other types use their declared length.
int value_length(const QdbColumn &column)
{
    if (column.type == QDB_CHAR)
        return column.value ? static_cast<int>(strnlen(static_cast<const char *>(column.value),
                                                       static_cast<size_t>(column.length))) + 1
                            : 0;
    return column.length;
}

void drop_position(QdbSavedPosition **slot)
{
    qdb_free_position(*slot);
    *slot = nullptr;
}

QdbGroupLevel *innermost_of(QdbGroupLevel *level)
{
    while (level && level->inner)
        level = level->inner;
    return level;
}

} // namespace

extern "C" {

int qdb_group_has_keys(const QdbGroupLevel *outermost)
{
    for (const QdbGroupLevel *level = outermost; level; level = level->inner)
        if (level->key_count > 0)
            return 1;
    return 0;
}

// Copies the key values of the row now in the columns, so they outlive the next fetch. Returns -1
// when memory runs out, with the keys before the failing one already replaced.
int qdb_group_save_keys(QdbGroupLevel *level)
{
    if (level->key_count <= 0)
        return 0;
    if (!level->saved) {
        level->saved = static_cast<QdbGroupKey *>(
            qdb_engine_alloc(sizeof(QdbGroupKey) * static_cast<size_t>(level->key_count)));
        if (!level->saved)
            return -1;
    }
    for (int k = 0; k < level->key_count; ++k) {
        const QdbColumn &column = level->columns->columns[level->keys[k]];
        QdbGroupKey &key = level->saved[k];
        qdb_free(key.bytes);
        // Cleared before the allocation below, so a failure leaves no pointer to freed bytes and
        // `saved` at 0; qdb_group_same then sees an incomplete set and saves again.
        key = QdbGroupKey{};
        key.indicator = column.indicator;
        key.length = value_length(column);
        if (key.length > 0 && column.value) {
            key.bytes = static_cast<unsigned char *>(qdb_engine_alloc(static_cast<size_t>(key.length)));
            if (!key.bytes)
                return -1;
            std::memcpy(key.bytes, column.value, static_cast<size_t>(key.length));
            if (column.type == QDB_CHAR)
                key.bytes[key.length - 1] = 0;
        }
        key.saved = 1;
    }
    return 0;
}

// Walks `key_count` entries, so that count must not change between saving and freeing.
void qdb_group_free_keys(QdbGroupLevel *level)
{
    if (!level->saved)
        return;
    for (int k = 0; k < level->key_count; ++k)
        qdb_free(level->saved[k].bytes);
    qdb_free(level->saved);
    level->saved = nullptr;
}

// With no complete set of saved keys, the current row defines the group: its keys are saved and it
// counts as belonging.
int qdb_group_same(QdbGroupLevel *level)
{
    // Without keys all rows of the level form one group, which only the end of the rows closes.
    if (level->key_count <= 0)
        return 1;
    bool all_saved = level->saved != nullptr;
    for (int k = 0; all_saved && k < level->key_count; ++k)
        all_saved = level->saved[k].saved != 0;
    if (!all_saved)
        return qdb_group_save_keys(level) == 0 ? 1 : 0;
    for (int k = 0; k < level->key_count; ++k) {
        const QdbColumn &column = level->columns->columns[level->keys[k]];
        const QdbGroupKey &key = level->saved[k];
        if (column.indicator != key.indicator)
            return 0;
        // Both indicators are null here, so two nulls fall into the same group and their value
        // bytes are not looked at.
        if (column.indicator == QDB_IND_NULL)
            continue;
        int length = value_length(column);
        if (length != key.length)
            return 0;
        if (length > 0 && (!key.bytes || !column.value))
            return 0;
        if (column.type == QDB_CHAR) {
            if (std::strcmp(static_cast<const char *>(column.value), reinterpret_cast<const char *>(key.bytes)) != 0)
                return 0;
        } else if (length > 0 && std::memcmp(column.value, key.bytes, static_cast<size_t>(length)) != 0) {
            return 0;
        }
    }
    return 1;
}

// Returns 0 for a row of the current group, QDB_EGROUPEND when the group is over, QDB_ENOROWS at
// the end of the rows, or another error code.
int qdb_group_next_row(QdbGroupLevel *level)
{
    QdbScan *scan = level->scan;
    if (level->next_group && qdb_position_unchanged(level->next_group))
        return QDB_EGROUPEND; // the next group begins here: nothing of this one is left
    level->at_group_start = level->group_start && qdb_position_unchanged(level->group_start);
    // Taken before the fetch, because only the fetched row tells whether a group ended. With keys
    // A, A, B the first two candidates are freed; the third, in front of B, becomes `next_group`,
    // so B can be read again as the first row of its own group.
    QdbSavedPosition *candidate = nullptr;
    if (!level->next_group && !(candidate = qdb_save_position(scan)))
        return qdb_error() ? qdb_error() : QDB_ENOMEM;
    // An end left over from an earlier call would otherwise be returned as this row's result by
    // the `qdb_error()` below.
    int pending = qdb_error();
    if (pending == QDB_ENOROWS || pending == QDB_EGROUPEND)
        qdb_put_error(0);
    if (qdb_fetch_row(scan, level->columns) != 0) {
        int code = qdb_error();
        if (code == QDB_ENOROWS) {
            qdb_put_error(0);
            if (!level->next_group)
                level->next_group = candidate;
            else
                qdb_free_position(candidate);
            // `next_group` is set here too, which ends the loop in qdb_group_advance; this flag
            // tells that no group follows it.
            level->at_end = 1;
            return QDB_ENOROWS;
        }
        qdb_free_position(candidate);
        return code ? code : QDB_EINTERNAL;
    }
    if (qdb_group_same(level)) {
        qdb_free_position(candidate);
        return qdb_error();
    }
    if (!level->next_group)
        level->next_group = candidate;
    else
        qdb_free_position(candidate);
    return QDB_EGROUPEND;
}

// Moves the innermost level that still has a group to go to, restarts the levels inside it and
// puts those outside back on their current group. Returns QDB_ENOROWS once every level is at its
// end.
int qdb_group_advance(QdbGroupLevel *outermost)
{
    QdbGroupLevel *level = innermost_of(outermost);
    QdbGroupLevel *moving = nullptr;
    for (; level; level = level->outer) {
        // A caller may leave a group half read, so the rest is read here until its end is known.
        while (!level->next_group) {
            int code = qdb_group_next_row(level);
            if (code != 0 && code != QDB_ENOROWS && code != QDB_EGROUPEND)
                return code;
        }
        if (!level->at_end) {
            moving = level;
            break;
        }
    }
    if (!moving)
        return QDB_ENOROWS;
    drop_position(&moving->group_start);
    // Ownership passes from `next_group` to `group_start`; clearing the former makes the next walk
    // look for the new group's end.
    moving->group_start = moving->next_group;
    moving->next_group = nullptr;
    if (qdb_restore_position(moving->group_start) != 0)
        return qdb_error();
    // The old keys must go, or the new group's first row would be compared with them and end the
    // group at once.
    qdb_group_free_keys(moving);
    for (QdbGroupLevel *inner = moving->inner; inner; inner = inner->inner) {
        if (qdb_rewind_scan(inner->scan, 0, 0) != 0)
            return qdb_error();
        // Asked after the rewind: a level keeps its state only if it stood at its group start and
        // that position still holds.
        if (!inner->group_start || !qdb_position_unchanged(inner->group_start))
            inner->at_group_start = 0;
        if (inner->at_group_start)
            continue;
        qdb_group_free_keys(inner);
        inner->at_end = 0;
        drop_position(&inner->group_start);
        drop_position(&inner->next_group);
        if (!(inner->group_start = qdb_save_position(inner->scan)))
            return qdb_error() ? qdb_error() : QDB_ENOMEM;
    }
    // Reading ahead for a group's end can leave an outer level's columns on a later row. Going
    // back to the group start and fetching once reloads a row of the current group; levels still
    // at their start are skipped.
    for (QdbGroupLevel *outer = moving->outer; outer; outer = outer->outer) {
        if (outer->at_group_start || !outer->group_start)
            continue;
        if (qdb_restore_position(outer->group_start) != 0)
            return qdb_error();
        int code = qdb_group_next_row(outer);
        if (code != 0 && code != QDB_ENOROWS && code != QDB_EGROUPEND)
            return code;
    }
    return 0;
}

// Leaves the scan and the columns alone; only what the walk itself saved is freed.
void qdb_group_release(QdbGroupLevel *level)
{
    qdb_group_free_keys(level);
    drop_position(&level->group_start);
    drop_position(&level->next_group);
    level->at_end = level->at_group_start = 0;
}

} // extern "C"
